// The page around the WebAssembly intro, wired together: it asks for the module and the
// address's article as soon as it arrives, while the page is still being parsed, and
// plays what the address, the controls or a dropped file name. Nothing of an article
// ever becomes markup: its bytes are glyphs on the canvas, and every text here is set
// as text.
import { SAMPLE, embedded, fetchArticle, linkFullPage, params, stillFirst, updateAddress } from './address.js';
import { displayKinds, loadModule, wasm } from './binding.js';
import { diskPartBuilt, loadDisks, openDisk, showListing } from './disk_part.js';
import { copyText, download } from './downloads.js';
import { current, playArticle } from './player.js';
import { waitForPlay } from './poster.js';
import { fit, initScreen, labelScreen } from './screen.js';
import { $, hideHandOver, say, setState } from './status.js';

window.introStarted = true;

// More than any article can be; a bigger file is refused before it is read.
const MAX_ARTICLE_BYTES = 16 * 1024 * 1024;

let loading = null;
// The article or disk the page plays: { bytes: Uint8Array or null, label, address (in
// ?article=), where }, or a disk (disk.js).
let chosen = null;

// The module and the article are asked for at once (an embed's after its Play): the
// module compiles as it arrives. ?disk= names a floppy image or an archive
// (disk_part.js), whose reading is asked for with it; ?article= an article file. A site
// built for articles only refuses ?disk= before anything is fetched.
const diskPath = params.get('disk');
const imagePath = params.get('image');
const asked = diskPath ?? params.get('article');
let modulePromise = null;
let articlePromise = null;

function askForAll() {
  modulePromise = (loading = loadModule());
  const diskRefused = diskPath !== null && !diskPartBuilt
    && `${diskPath} cannot be played: this site was built to play articles only`;
  articlePromise = diskRefused ? Promise.resolve({ refused: diskRefused }) : fetchArticle(asked ?? SAMPLE);
  if (diskPath !== null && diskPartBuilt) loadDisks().catch(() => {});
  // Where boot.js refuses, these fail unseen.
  modulePromise.catch(() => {});
}
if (!stillFirst) askForAll();

const tubeChecked = () => $('aspect').checked;
const refit = () => fit($('stage'), tubeChecked(), embedded || Boolean(document.fullscreenElement));

function showAddress() {
  const select = $('display');
  updateAddress({
    address: chosen?.address, disk: chosen?.diskAddress, image: chosen?.imageAddress,
    kind: select.selectedIndex ? select.value : null, tube: tubeChecked(),
  });
}

function play() {
  if (!wasm) {
    reload();
    return;
  }
  if (!chosen) return;
  hideHandOver();
  showAddress();
  const select = $('display');
  showListing(chosen.listing);
  labelScreen(select.value, tubeChecked());
  playArticle(chosen, select.value, select.selectedOptions[0].textContent);
}

// A set of images of which none was named, in the terminal's words, with its images to
// choose from; the one chosen plays, and the address names it beside its ?disk=.
function offerChoice(set, bytes, label, diskAddress) {
  say(`${set.says}; choose one:`);
  setState('choosing');
  set.offer(async (image) => {
    const disk = await openDisk(bytes, label, image);
    if (disk?.refused) {
      say(disk.refused, true);
      return;
    }
    chosen = Object.assign(disk, { diskAddress, imageAddress: image });
    play();
  });
}

// A floppy image or a ZIP is played as a disk (disk.js); anything else as an article.
async function playBytes(bytes, label) {
  const disk = wasm ? await openDisk(bytes, label) : null;
  if (disk?.refused) {
    say(disk.refused, true);
    return;
  }
  if (disk?.images) {
    offerChoice(disk, bytes, label, undefined);
    return;
  }
  chosen = disk ?? { bytes, label, where: label };
  play();
}

async function playFile(file) {
  if (!file) return;
  // A file dropped on an embed's still plays it as Play would.
  if (!modulePromise) $('embed-play').click();
  if (file.size > MAX_ARTICLE_BYTES) {
    say(`${file.name} is ${file.size} bytes, larger than any article; it was not read.`, true);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    say(`${file.name} could not be read: ${error.message}`, true);
    return;
  }
  await playBytes(bytes, file.name);
}

// The article of the address; after a refusal, the sample, which Replay and the
// display menu then play.
async function addressArticle(pending) {
  const found = await pending;
  if (asked === null && found.address === SAMPLE) delete found.address;
  if (!found.refused) return { found };
  return { found: { ...(await fetchArticle(SAMPLE)), address: undefined }, refused: found.refused };
}

// Loads the module again after a failure, and plays what is there to play.
async function reload() {
  if (loading) return;
  setState('loading');
  say('Loading the title screen…');
  loading = loadModule();
  try {
    await loading;
    if (!chosen) chosen = (await addressArticle(fetchArticle(asked ?? SAMPLE))).found;
  } catch (error) {
    say(`The intro could not be loaded: ${error.message}`, true);
    return;
  } finally {
    loading = null;
  }
  play();
}

function listenToControls() {
  const picker = $('article-file');
  picker.addEventListener('change', () => playFile(picker.files[0]));
  $('display').addEventListener('change', play);
  $('aspect').addEventListener('change', () => {
    refit();
    showAddress();
    labelScreen($('display').value, tubeChecked());
  });
  for (const id of ['replay', 'embed-replay']) $(id).addEventListener('click', play);
  $('copy-text').addEventListener('click', () => current() && copyText(current().shown));
  for (const button of document.querySelectorAll('.download')) {
    button.addEventListener('click', () => current() && download(current().shown, $('display').value, button.value));
  }
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch((error) => say(`No full screen here: ${error.message}`, true));
  });
}

// A file dropped anywhere is not opened by the browser; on the screen it is played. The
// screen is sized when it is laid out, by the observer.
function listenToTheScreen(canvas) {
  new ResizeObserver(refit).observe($('stage'));
  addEventListener('resize', refit);
  for (const type of ['dragover', 'drop']) addEventListener(type, (e) => e.preventDefault());
  canvas.addEventListener('dragover', (e) => {
    e.dataTransfer.dropEffect = 'copy';
    canvas.classList.add('drop-target');
  });
  canvas.addEventListener('dragleave', () => canvas.classList.remove('drop-target'));
  canvas.addEventListener('drop', (e) => {
    canvas.classList.remove('drop-target');
    playFile(e.dataTransfer.files[0]);
  });
}

// On touch the overlay's buttons are there before they are seen: a tap while they are not
// shows them for a while and presses nothing.
function touchShowsOverlay() {
  const overlay = $('overlay');
  let seen = false;
  let hiding = 0;
  $('stage').addEventListener('pointerdown', () => {
    seen = Number(getComputedStyle(overlay).opacity) > 0.5;
  }, { capture: true });
  overlay.addEventListener('click', (e) => {
    if (e.pointerType !== 'touch' || seen) return;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, { capture: true });
  $('stage').addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch') return;
    overlay.classList.add('shown');
    clearTimeout(hiding);
    hiding = setTimeout(() => overlay.classList.remove('shown'), 4000);
  });
}

// The controls as the address sets them; the display kind it names, if any.
function showControls() {
  document.body.classList.toggle('embed', embedded);
  $('overlay').hidden = !embedded || stillFirst;
  linkFullPage();
  $('controls').hidden = false;
  $('aspect').checked = params.get('aspect') === '4:3';
  const kind = params.get('display');
  const select = $('display');
  if (Array.from(select.options).some((o) => o.value === kind)) select.value = kind;
  return kind;
}

const listed = (words) => `${words.slice(0, -1).join(', ')} or ${words.at(-1)}`;

// The disk ?disk= names, its image ?image= where it is a set: null for a file that is no
// disk (played as an article), `{ refused }`, or a set to choose from.
async function addressDisk(found) {
  if (!found.bytes) return null;
  const disk = await openDisk(found.bytes, found.label, imagePath ?? undefined);
  if (disk && !disk.refused) Object.assign(disk, { diskAddress: diskPath, imageAddress: imagePath });
  return disk;
}

// The article of the address, as a disk where ?disk= names one; false after a refusal,
// which is said. After a refusal Replay and the display menu play the sample.
async function takeAddressArticle() {
  let { found, refused } = await addressArticle(articlePromise);
  const disk = diskPath !== null && !refused ? await addressDisk(found) : null;
  if (disk?.images && !chosen) {
    // Replay plays the sample until an image is chosen.
    chosen = (await addressArticle({ refused: true })).found;
    offerChoice(disk, found.bytes, found.label, diskPath);
    return false;
  }
  if (disk?.refused) ({ found, refused } = await addressArticle({ refused: disk.refused }));
  // A file the visitor chose while the module was loading is theirs to keep.
  if (!chosen) chosen = disk?.refused ? found : (disk ?? found);
  if (refused) say(refused, true);
  return !refused;
}

async function main() {
  // boot.js has told the visitor what this browser lacks.
  if (window.introRefused) return;
  const kind = showControls();
  listenToTheScreen(initScreen());
  listenToControls();
  touchShowsOverlay();
  if (stillFirst) {
    await waitForPlay(refit);
    askForAll();
    $('overlay').hidden = false;
    say('Loading the title screen…');
  }
  setState('loading');
  try {
    await modulePromise;
  } catch (error) {
    say(`The intro could not be loaded: ${error.message}`, true);
    return;
  } finally {
    loading = null;
  }
  if (!(await takeAddressArticle())) return;
  if (kind !== null && !displayKinds().includes(kind)) {
    say(`Unknown display kind "${kind}": use ${listed(displayKinds())}.`, true);
    return;
  }
  play();
}

// The page's script comes in while the page is parsed, or after; boot.js runs once it is,
// but only after the style sheets have come, and this script may run in between: it
// starts once boot.js has had its say, or (were boot.js never to come) once the page is
// parsed and loaded.
if (window.introChecked || document.readyState === 'complete') {
  main();
} else {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    main();
  };
  document.addEventListener('DOMContentLoaded', start, { once: true });
  window.addEventListener('load', start, { once: true });
}
