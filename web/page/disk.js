// Disks for the page: a floppy image, a ZIP of a disk's files, or a ZIP of its image
// (.imz), read by the same C++ disk room as the native `intro -C`: the module is handed
// the file's bytes and reads the image or the ZIP itself (every ZIP method, each member's
// CRC-32 checked), so the page holds no decoder of its own. The disk's listing is set as
// text. The module has the disk functions only when built with INTRO_WEB_DISKS; without
// them it refuses disks as disk_refused.js does.
import { cString, put, wasm } from './binding.js';
import { isZip, refusedAsArticlesOnly } from './sniff.js';

const MODULE_NOTE = 'MAIN.TBC on this disk passed every check of its header and its sizes. '
  + 'No main module runs in a browser: the intro stopped where it would start it, as '
  + 'intro --no-handover does. These are the 18 bytes it would have handed over.';

// The disk is where its files are, as the terminal names the image -C gives.
function played(label) {
  return {
    label,
    where: label,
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

// The file handed to the module as a ZIP or as an image; whether it plays.
function tryDisk(name, bytes, zip) {
  const [nameLength] = put(name, bytes);
  const use = zip ? wasm.intro_disk_use_zip : wasm.intro_disk_use_image;
  return use(nameLength, bytes.length) === 1;
}

// A disk for the page to play, `{ refused }` when it is one that cannot be played, or
// null when the bytes are no disk (an article, then).
export async function openDisk(bytes, label) {
  // A module built without disks (INTRO_WEB_DISKS off) plays articles only.
  if (typeof wasm.intro_disk_use_image !== 'function') return refusedAsArticlesOnly(bytes, label);
  const name = new TextEncoder().encode(label);
  wasm.intro_disk_reset();
  if (isZip(bytes)) return tryDisk(name, bytes, true) ? played(label) : cannotPlay(label);
  return tryDisk(name, bytes, false) ? played(label) : null;
}

let listing = null;
// The disk's listing under the status line, as text; none for an article.
export function showListing(text) {
  if (!listing) {
    listing = document.createElement('pre');
    listing.id = 'disk-listing';
    document.getElementById('status').after(listing);
  }
  listing.textContent = text ?? '';
  listing.hidden = !text;
}
