// Disks for the page: a floppy image, a ZIP of a disk's files, or a ZIP of its image
// (.imz) or of several (a set), also one that extracts itself, read by the same C++ disk
// room as the native `intro -C`: the module is handed the file's bytes and reads the
// image or the ZIP itself (every ZIP method, each member's CRC-32 checked), so the page
// holds no decoder of its own. The disk's listing and a set's images are set as text.
// The module has the disk functions only when built with INTRO_WEB_DISKS; without them
// it refuses disks as disk_refused.js does.
import { cString, put, wasm } from './binding.js';
import { isZip, refusedAsArticlesOnly } from './sniff.js';

const MODULE_NOTE = 'MAIN.TBC on this disk passed every check of its header and its sizes. '
  + 'No main module runs in a browser: the intro stopped where it would start it, as '
  + 'intro --no-handover does. These are the 18 bytes it would have handed over.';

// The disk is where its files are, as the terminal names the image -C gives, and the
// image of a set inside it as -C set.zip:/DISK2.IMG does.
function played(label, image) {
  return {
    label,
    where: image ? `${label}:/${image.replace(/^[/\\]+/, '')}` : label,
    listing: cString(wasm.intro_disk_text()),
    moduleNote: MODULE_NOTE,
    run() {
      const count = wasm.intro_run_disk();
      this.fault = cString(wasm.intro_disk_fault()) || undefined;
      return count;
    },
  };
}

function cannotPlay(label) {
  return { refused: `${label} cannot be played: ${cString(wasm.intro_disk_text())}` };
}

// An archive of several disk images, none named: what it holds in the terminal's words
// and its images, which `offer` shows for the visitor to choose from.
function setOfImages() {
  const [says, ...images] = cString(wasm.intro_disk_text()).split('\n');
  return { says, images, offer: (choose) => showChoices(images, choose) };
}

// What the module makes of the file (web/module/disk_exports.cpp).
const PLAYS = 1;
const NO_DISK = 0;
const CHOOSE = 2;

// The file handed to the module as a ZIP or as an image, with the image of a set it names.
function useDisk(name, bytes, image) {
  const [nameLength, , wantedLength] = put(name, bytes, new TextEncoder().encode(image ?? ''));
  const use = isZip(bytes) ? wasm.intro_disk_use_zip : wasm.intro_disk_use_image;
  return use(nameLength, bytes.length, wantedLength);
}

// A disk for the page to play, its image `image` where it is a set of them (as -C
// set.zip:/DISK2.IMG names one), `{ refused }` when it is one that cannot be played, a
// set to choose from where none is named, or null when the bytes are no disk (an
// article, then).
export async function openDisk(bytes, label, image) {
  // A module built without disks (INTRO_WEB_DISKS off) plays articles only.
  if (typeof wasm.intro_disk_use_image !== 'function') return refusedAsArticlesOnly(bytes, label);
  wasm.intro_disk_reset();
  const use = useDisk(new TextEncoder().encode(label), bytes, image);
  if (use === PLAYS) return played(label, image);
  if (use === CHOOSE) return setOfImages();
  return use === NO_DISK ? null : cannotPlay(label);
}

let choices = null;
// A set's images as buttons under the status line, each name set as text; the one
// clicked is handed to `choose`. None once anything plays.
function showChoices(images, choose) {
  if (!choices) {
    choices = document.createElement('div');
    choices.id = 'disk-choices';
    document.getElementById('status').after(choices);
  }
  choices.replaceChildren(...images.map((image) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = image;
    button.addEventListener('click', () => choose(image));
    return button;
  }));
  choices.hidden = images.length === 0;
}

let listing = null;
// The disk's listing under the status line, as text; none for an article. Whatever
// plays, a set's choices are gone.
export function showListing(text) {
  if (!listing) {
    listing = document.createElement('pre');
    listing.id = 'disk-listing';
    document.getElementById('status').after(listing);
  }
  listing.textContent = text ?? '';
  listing.hidden = !text;
  if (choices) showChoices([], null);
}
