// What a file is by its first bytes, and little-endian numbers in it.
export const u16 = (b, at) => b[at] | (b[at + 1] << 8);
export const u32 = (b, at) => (u16(b, at) | (u16(b, at + 2) << 16)) >>> 0;

// A ZIP starts with a member's local header or, empty, with the directory's end.
export function isZip(bytes) {
  const signature = bytes.length >= 4 ? u32(bytes, 0) : 0;
  return signature === 0x04034B50 || signature === 0x06054B50;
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
