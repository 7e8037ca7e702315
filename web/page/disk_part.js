// The page's way to its disks: the disk room's code (intro-disk.wasm, the second part of
// the module) and the page's disk scripts (disks.js) are fetched only when a file may be
// a disk, so the article path loads neither.
import { loadDiskPart } from './binding.js';
import { isZip } from './sniff.js';

export const diskPartBuilt = true;
let loaded = null;

// Starts fetching both, once; ?disk= asks as soon as the page's script runs.
export function loadDisks() {
  loaded ??= Promise.all([loadDiskPart(), import('./disks.js')]).then(([, script]) => script);
  loaded.catch(() => { loaded = null; });
  return loaded;
}

// What is surely no disk goes to the article path without the disk part: a ZIP (also a
// self-extracting one), a gzip file, an ImageDisk or TeleDisk image, a boot sector or a
// floppy's size may be one.
function mayBeDisk(b) {
  const text = new TextDecoder('latin1').decode(b.subarray(0, 4));
  return isZip(b) || (b[0] === 0x1F && b[1] === 0x8B)
    || text === 'IMD ' || /^(TD|td)\0/.test(text) || b.length >= 160 * 1024
    || (b[510] === 0x55 && b[511] === 0xAA);
}

// A disk for the page to play (`image` the one of a set, if named), `{ refused }` when it
// cannot be played, a set to choose from (disk.js), or null when the bytes are no disk
// (an article, then).
export async function openDisk(bytes, label, image) {
  if (!mayBeDisk(bytes)) return null;
  let script;
  try {
    script = await loadDisks();
  } catch (error) {
    return { refused: `${label} cannot be played: the page's disk part could not be loaded (${error.message})` };
  }
  return script.openDiskFile(bytes, label, image);
}

// The disk's listing under the status line; none for an article.
export function showListing(text) {
  if (loaded || text) loadDisks().then((script) => script.showDiskListing(text), () => {});
}
