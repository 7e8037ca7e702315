// Disks for the page: a floppy image, a ZIP of a disk's files, or a ZIP of its image
// (.imz), read by the same C++ disk room as the native `intro -C`. The module mounts
// images itself; of a ZIP this script reads the directory and unpacks the members the
// intro opens (R2.ASC and MAIN.TBC, or the one image) with the browser's own
// DecompressionStream('deflate-raw'), so the page needs no decoder of its own; every
// member's CRC-32 is checked. The disk's listing is set as text. The module has the disk
// functions only when built with INTRO_WEB_DISKS; without them it refuses disks as
// disk_refused.js does.
import { cString, put, wasm } from './binding.js';
import { isZip, refusedAsArticlesOnly, u16, u32 } from './sniff.js';

// A member larger than this unpacked is no part of a magazine disk.
const MAX_MEMBER_BYTES = 16 * 1024 * 1024;
const STORED = 0;
const DEFLATED = 8;
const PROBLEM = { encrypted: 1, method: 2, tooLarge: 3 };
const MODULE_NOTE = 'MAIN.TBC on this disk passed every check of its header and its sizes. '
  + 'No main module runs in a browser: the intro stopped where it would start it, as '
  + 'intro --no-handover does. These are the 18 bytes it would have handed over.';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// The central directory's entries, or why there is none.
function zipDirectory(bytes) {
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); at -= 1) {
    if (u32(bytes, at) === 0x06054B50) {
      end = at;
      break;
    }
  }
  if (end < 0) return { refused: 'the archive is damaged (no ZIP directory at its end)' };
  const members = [];
  let at = u32(bytes, end + 16);
  for (let i = 0; i < u16(bytes, end + 10); i += 1) {
    if (at + 46 > bytes.length || u32(bytes, at) !== 0x02014B50) {
      return { refused: 'the archive is damaged (its ZIP directory is cut short)' };
    }
    const nameLength = u16(bytes, at + 28);
    members.push({
      flags: u16(bytes, at + 8), method: u16(bytes, at + 10), time: u16(bytes, at + 12),
      date: u16(bytes, at + 14), crc: u32(bytes, at + 16), packed: u32(bytes, at + 20),
      size: u32(bytes, at + 24), local: u32(bytes, at + 42),
      name: bytes.slice(at + 46, at + 46 + nameLength),
    });
    at += 46 + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
  }
  return { members };
}

async function inflate(packed) {
  const reader = new Blob([packed]).stream()
    .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > MAX_MEMBER_BYTES) {
      await reader.cancel();
      throw new Error('it expands beyond what the page unpacks');
    }
    parts.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// The member's bytes, checked against its CRC-32; throws with the reason.
async function unpack(bytes, m) {
  if (u32(bytes, m.local) !== 0x04034B50) throw new Error('its local header is missing');
  const start = m.local + 30 + u16(bytes, m.local + 26) + u16(bytes, m.local + 28);
  const packed = bytes.subarray(start, start + m.packed);
  if (packed.length !== m.packed) throw new Error('the archive is cut short inside it');
  const data = m.method === STORED ? packed.slice() : await inflate(packed);
  if (crc32(data) !== m.crc) throw new Error('its CRC-32 does not match: the archive is damaged');
  return data;
}

const lastPart = (name) => name.replace(/\\/g, '/').replace(/\/$/, '').split('/').pop().toUpperCase();
const problemOf = (m) => {
  if (m.flags & 1) return PROBLEM.encrypted;
  if (m.method !== STORED && m.method !== DEFLATED) return PROBLEM.method;
  return m.size > MAX_MEMBER_BYTES ? PROBLEM.tooLarge : 0;
};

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

function cannotPlay(label, why) {
  return { refused: `${label} cannot be played: ${why ?? cString(wasm.intro_disk_text())}` };
}

function tryImage(name, bytes) {
  const [nameLength] = put(name, bytes);
  return wasm.intro_disk_use_image(nameLength, bytes.length) === 1;
}

async function openZip(bytes, label, name) {
  const { members, refused: damaged } = zipDirectory(bytes);
  if (damaged) return cannotPlay(label, damaged);
  const files = members.filter((m) => !/[/\\]$/.test(new TextDecoder('latin1').decode(m.name)));
  // The one file of a ZIP that holds nothing else may be its image (an .imz): the
  // module's rules decide, so it is unpacked too.
  wasm.intro_disk_reset();
  for (const m of members) {
    const part = lastPart(new TextDecoder('latin1').decode(m.name));
    const problem = problemOf(m);
    const wanted = !problem && (part === 'R2.ASC' || part === 'MAIN.TBC' || files.length === 1);
    let data = new Uint8Array(0);
    if (wanted) {
      try {
        data = await unpack(bytes, m);
      } catch (error) {
        return cannotPlay(label, `${part}: ${error.message}`);
      }
    }
    const [nameLength, dataLength] = put(m.name, data);
    if (!wasm.intro_disk_member(nameLength, dataLength, m.size, m.date, m.time,
      wanted ? 1 : 0, problem)) {
      return cannotPlay(label);
    }
  }
  put(name);
  if (!wasm.intro_disk_use_members(name.length)) return cannotPlay(label);
  return played(label);
}

// A disk for the page to play, `{ refused }` when it is one that cannot be played, or
// null when the bytes are no disk (an article, then).
export async function openDisk(bytes, label) {
  // A module built without disks (INTRO_WEB_DISKS off) plays articles only.
  if (typeof wasm.intro_disk_use_image !== 'function') return refusedAsArticlesOnly(bytes, label);
  const name = new TextEncoder().encode(label);
  wasm.intro_disk_reset();
  if (isZip(bytes)) return openZip(bytes, label, name);
  return tryImage(name, bytes) ? played(label) : null;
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
