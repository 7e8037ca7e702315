// The disk side of the page, loaded with the module's disk part (disk_part.js): a
// gzip-compressed image (.img.gz) unpacked by the browser's own DecompressionStream,
// then the disk read as disk.js reads it, its listing given the file's SHA-256 by the
// module's disk part, as the native --list computes it.
import { cString, put, wasm } from './binding.js';
import { openDisk, showListing } from './disk.js';

function sha256(bytes) {
  put(bytes);
  return cString(wasm.intro_disk_sha256(bytes.length));
}

// More than any floppy, or any archive of one, unpacked.
const MAX_UNPACKED_BYTES = 16 * 1024 * 1024;

export const gzipped = (b) => b.length > 18 && b[0] === 0x1F && b[1] === 0x8B && b[2] === 8;

async function gunzip(bytes) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > MAX_UNPACKED_BYTES) {
      await reader.cancel();
      throw new Error('it unpacks to more than any disk');
    }
    parts.push(value);
  }
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

export async function openDiskFile(bytes, label, image) {
  let inner = bytes;
  try {
    if (gzipped(bytes)) inner = await gunzip(bytes);
  } catch (error) {
    return { refused: `${label} cannot be played: it is no sound gzip file (${error.message})` };
  }
  // Hashed first: opening the disk puts its own bytes into the module's input.
  const hash = sha256(bytes);
  const disk = await openDisk(inner, label, image);
  if (disk?.listing) disk.listing = disk.listing.replace("see the browser's own tools", hash);
  return disk;
}

export const showDiskListing = (text) => showListing(text);
