// What a file is by its first bytes, and little-endian numbers in it.
export const u16 = (b, at) => b[at] | (b[at + 1] << 8);
export const u32 = (b, at) => (u16(b, at) | (u16(b, at + 2) << 16)) >>> 0;

const LOCAL_HEADER = 0x04034B50;
const DIRECTORY_END = 0x06054B50;

// A self-extracting ZIP is a DOS program ("MZ") with the ZIP after it: the directory's
// end record is last, but for a comment of at most 64 KiB.
function endsAsZip(b) {
  if (b.length < 26 || b[0] !== 0x4D || b[1] !== 0x5A) return false;
  for (let at = b.length - 22; at >= Math.max(0, b.length - 22 - 0xFFFF); at -= 1) {
    if (b[at] === 0x50 && u32(b, at) === DIRECTORY_END) return true;
  }
  return false;
}

// A ZIP starts with a member's local header or, empty, with the directory's end, or is
// a self-extracting one.
export function isZip(bytes) {
  const signature = bytes.length >= 4 ? u32(bytes, 0) : 0;
  return signature === LOCAL_HEADER || signature === DIRECTORY_END || endsAsZip(bytes);
}

// No floppy is smaller than 160K, and every one that boots says so at the end of its
// first sector.
const hasBootSector = (bytes) => bytes.length >= 160 * 1024 && bytes[510] === 0x55 && bytes[511] === 0xAA;

// On a site built to play articles only, a ZIP or a disk is refused with the reason
// rather than shown as an article's garbage; null for anything else.
export function refusedAsArticlesOnly(bytes, label) {
  if (!isZip(bytes) && !hasBootSector(bytes)) return null;
  return { refused: `${label} cannot be played: this site was built to play articles only` };
}
