// The page's one binding to the WebAssembly module: it instantiates the module itself
// (no generated glue), and every byte that crosses between the page and the module's
// memory crosses here. What the page says of a run (what an error means, the fields of
// the hand-over block, the display kinds) is the module's own words.
export const WIDTH = 720;
export const HEIGHT = 400;

// The module's exports once it is loaded; null before, and after a failed load.
export let wasm = null;

async function fetchOk(url) {
  const response = await fetch(url, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`${url}: the server answered ${response.status}`);
  return response;
}

async function fetchBytes(url) {
  return new Uint8Array(await (await fetchOk(url)).arrayBuffer());
}

// The parts one after the other in the module's input buffer; their lengths.
export function put(...parts) {
  const total = parts.reduce((n, p) => n + p.length, 0);
  // The buffer is made first: making it may grow the memory, which detaches its old view.
  const at = wasm.intro_input(total);
  const memory = new Uint8Array(wasm.memory.buffer, at, total);
  let offset = 0;
  for (const p of parts) {
    memory.set(p, offset);
    offset += p.length;
  }
  return parts.map((p) => p.length);
}

export const putText = (text) => put(new TextEncoder().encode(text))[0];

// The module's text at `at`, up to its NUL; its bytes are Latin-1 (names from a disk).
export function cString(at) {
  const memory = new Uint8Array(wasm.memory.buffer);
  let end = at;
  while (memory[end] !== 0) end += 1;
  return new TextDecoder('latin1').decode(memory.subarray(at, end));
}

// A copy of `size` bytes of the module's memory at `at`.
const bytesAt = (at, size) => new Uint8Array(wasm.memory.buffer, at, size).slice();

// The functions of the module's disk part stand in its first part until it is loaded;
// nothing calls them before.
const notLoaded = new Proxy({}, {
  get: () => () => { throw new Error("the module's disk part (intro-disk.wasm) is not loaded"); },
});
let moduleLoading = null;

export function loadModule() {
  moduleLoading = instantiate();
  return moduleLoading;
}

async function instantiate() {
  const imports = {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: { proc_exit(status) { throw new Error(`the module ended (${status})`); } },
    p: notLoaded,
  };
  // The module compiles while it arrives, where the server names its type.
  const compiled = fetchOk('intro.wasm').then(async (response) =>
    (/^application\/wasm\b/.test(response.headers.get('Content-Type'))
      ? WebAssembly.instantiateStreaming(response, imports)
      : WebAssembly.instantiate(await response.arrayBuffer(), imports)));
  const [{ instance }, font] = await Promise.all([compiled, fetchBytes('font.psf')]);
  wasm = instance.exports;
  wasm._initialize();
  if (!wasm.intro_load_font(put(font)[0])) {
    wasm = null;
    throw new Error('font.psf is not an 8x16 PSF font');
  }
}

// The module's disk part, which shares the first part's memory, table and functions:
// compiled while the first part loads, then instantiated on it, which puts the disk
// room's functions in its table.
export async function loadDiskPart() {
  const compiled = fetchOk('intro-disk.wasm').then(async (response) =>
    (/^application\/wasm\b/.test(response.headers.get('Content-Type'))
      ? WebAssembly.compileStreaming(response) : WebAssembly.compile(await response.arrayBuffer())));
  const [module] = await Promise.all([compiled, moduleLoading]);
  if (!wasm) throw new Error('the module is not loaded');
  await WebAssembly.instantiate(module, { i: wasm });
}

// Screenshot file `format` (0 .txt, 1 .ans) of frame `index`, as the native one.
export function frameFile(index, format) {
  return bytesAt(wasm.intro_frame_file(index, format), wasm.intro_file_size());
}

// The frame's pixels in the module's memory: valid until the module is next called.
export function pixelsOf(frame, blinkHidden) {
  const at = wasm.intro_frame_pixels(frame, blinkHidden ? 1 : 0);
  return new ImageData(new Uint8ClampedArray(wasm.memory.buffer, at, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
}

// What error `number` at code position `position` means, in the terminal's words, for
// a run on the files of `where`.
export function errorMeaning(number, position, where) {
  return cString(wasm.intro_error_meaning(number, position, putText(where)));
}

// The hand-over block's fields as [offset, value, name, meaning] texts, in block order.
export function blockFields() {
  const rows = [];
  for (let i = 0; ; i += 1) {
    const words = cString(wasm.intro_block_field_words(i));
    if (!words) return rows;
    const [offset, name, meaning] = words.split('\t');
    rows.push([offset, String(wasm.intro_block_field(i)), name, meaning]);
  }
}

// The display kinds as ?display= and --display spell them, the best first.
export const displayKinds = () => cString(wasm.intro_display_kinds()).split(' ');

// The bytes of the hand-over block of the latest run.
export const blockBytes = () => bytesAt(wasm.intro_block_bytes(), wasm.intro_block_size());
