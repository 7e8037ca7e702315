// Splits the linked module in two: intro.wasm, what plays an article, and intro-disk.wasm,
// the disk room's code, which the page fetches only when a disk is given. Both are one
// program: the disk part shares the first part's memory, table and functions, so a disk
// is read lazily by the same code as natively, a fault met when the intro reaches it.
//
// The module comes linked without binaryen's optimiser, so that no function is folded
// into an identical one of another object and a function's name is still its symbol's;
// each part is optimised after the split.
//
// What is split out is what the page's article path cannot reach: every function that
// no export but the disk exports reaches by direct calls, counting as reachable from
// anywhere every function otherwise named (ref.func, a global) and every function in the
// table but the disk room's own. A function in the table is the disk room's own when a
// disk object defines it, it names one of this program's types, and no object of the
// article path names it, defined or not: only a disk object can then have put its
// address where a call finds it (a vtable, a std::function), so only code that has been
// handed a disk object calls it. Were any call of the article path to land in the disk
// part all the same, its placeholder throws with the reason rather than run anything.
//
//   node split_module.cjs WASM_SPLIT WASM_OPT WASM_DIS NM IN.wasm OUT.wasm OUT-disk.wasm
//        --disk OBJECT... --article OBJECT... --exports DISK_EXPORT...
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

const [wasmSplit, wasmOpt, wasmDis, nm, input, primary, secondary, ...rest] = process.argv.slice(2);

function option(name) {
  const from = rest.indexOf(name);
  if (from < 0) throw new Error(`split_module.cjs: ${name} missing`);
  const to = rest.findIndex((arg, i) => i > from && arg.startsWith('--'));
  return rest.slice(from + 1, to < 0 ? rest.length : to);
}
const diskExports = option('--exports');

// The demangled names of the symbols of `objects` (objects and archives), defined only or
// not; a missing file is an error, not an empty list.
function symbols(objects, definedOnly) {
  const args = ['-C', '--no-sort', ...(definedOnly ? ['--defined-only'] : []), ...objects];
  const text = execFileSync(nm, args, { encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe'] });
  const names = new Set();
  for (const line of text.split('\n')) {
    const m = /^[0-9a-f ]{8} [A-Za-z] (.*)$/.exec(line);
    if (m) names.add(m[1]);
  }
  return names;
}

function leb(bytes, at) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at.p++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
}

function lebBytes(value) {
  const out = [];
  do {
    let byte = value % 128;
    value = Math.floor(value / 128);
    if (value) byte |= 0x80;
    out.push(byte);
  } while (value);
  return out;
}

// The module's function names by index, and the module with every name replaced by
// "fINDEX", which wasm-split's list can name without quoting.
function renamed(bytes) {
  const names = new Map();
  const parts = [bytes.subarray(0, 8)];
  const at = { p: 8 };
  while (at.p < bytes.length) {
    const start = at.p;
    const id = bytes[at.p++];
    const end = leb(bytes, at) + at.p;
    const nameLength = id === 0 ? leb(bytes, at) : 0;
    if (id !== 0 || bytes.toString('utf8', at.p, at.p + nameLength) !== 'name') {
      parts.push(bytes.subarray(start, end));
      at.p = end;
      continue;
    }
    at.p += nameLength;
    while (at.p < end) {
      const sub = bytes[at.p++];
      const subEnd = leb(bytes, at) + at.p;
      for (let n = sub === 1 ? leb(bytes, at) : 0; n > 0; n -= 1) {
        const index = leb(bytes, at);
        const length = leb(bytes, at);
        names.set(index, bytes.toString('utf8', at.p, at.p + length));
        at.p += length;
      }
      at.p = subEnd;
    }
  }
  const entries = [...names.keys()].flatMap((i) => {
    const name = Buffer.from(`f${i}`);
    return [...lebBytes(i), ...lebBytes(name.length), ...name];
  });
  const sub = [1, ...lebBytes(lebBytes(names.size).length + entries.length), ...lebBytes(names.size), ...entries];
  const body = [...lebBytes(4), ...Buffer.from('name'), ...sub];
  parts.push(Buffer.from([0, ...lebBytes(body.length), ...body]));
  return { names, bytes: Buffer.concat(parts) };
}

// The functions the article path cannot reach.
function splitOut(names, diskExports, diskOwn) {
  const text = execFileSync(wasmDis, ['-all', `${work}.in.wasm`], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const calls = new Map();
  const roots = new Set();
  let current = null;
  let inTable = false;
  const defined = new Set();
  for (const line of text.split('\n')) {
    if (/^ \(elem /.test(line)) inTable = true;
    else if (/^ \(/.test(line)) inTable = false;
    const func = /^ \(func \$f(\d+)/.exec(line);
    if (func) defined.add(current = Number(func[1]));
    else if (/^ \(/.test(line)) current = null;
    const exported = /^ \(export "([^"]*)"/.exec(line);
    if (exported && diskExports.has(exported[1])) continue;
    const body = func ? line.slice(func[0].length) : line;
    // A function named anywhere but in a direct call (the table, an export, ref.func)
    // may be called from anywhere. A name ends where it does: $f64_=>_i32 is a type.
    for (const m of body.matchAll(/(\(call )?\$f(\d+)(?=[\s)]|$)/g)) {
      const callee = Number(m[2]);
      if (inTable && diskOwn(names.get(callee))) continue;
      if (!m[1] || current === null) roots.add(callee);
      else calls.set(current, (calls.get(current) ?? new Set()).add(callee));
    }
  }
  const kept = new Set();
  const pending = [...roots];
  while (pending.length) {
    const f = pending.pop();
    if (kept.has(f)) continue;
    kept.add(f);
    pending.push(...(calls.get(f) ?? []));
  }
  return new Set([...defined].filter((i) => !kept.has(i)));
}

// The linked module's own features and the table's references wasm-split names: the
// optimiser may use no other (typed function references, SIMD) that a browser of the
// page's may lack.
const features = ['--mvp-features', '--enable-mutable-globals', '--enable-sign-ext',
  '--enable-exception-handling', '--enable-reference-types'];
const { names, bytes } = renamed(fs.readFileSync(input));
if (!names.size) throw new Error(`${input} has no function names: link it with --profiling-funcs`);
const work = `${primary}.split`;
fs.writeFileSync(`${work}.in.wasm`, bytes);
const diskDefined = symbols(option('--disk'), true);
const articleNamed = symbols(option('--article'), false);
// The link tells apart functions of one demangled name (a destructor's two variants) by
// a suffix ".1", ".2": the symbols' tables name them without it.
const diskOwn = (name) => {
  const symbol = name?.replace(/\.\d+$/, '');
  return symbol !== undefined && diskDefined.has(symbol) && !articleNamed.has(symbol)
    && symbol.includes('intro::');
};
const split = [...splitOut(names, new Set(diskExports), diskOwn)].map((i) => `f${i}`);
fs.writeFileSync(`${work}.list`, `${split.join('\n')}\n`);
execFileSync(wasmSplit, ['-all', '--quiet', `${work}.in.wasm`, `--split-funcs=@${work}.list`,
  '-o1', `${work}.1.wasm`, '-o2', `${work}.2.wasm`, '--export-prefix=%',
  '--import-namespace=i', '--placeholder-namespace=p'], { stdio: 'inherit' });
// Both parts are optimised for size: the article path's code comes compiled for speed
// (-O3), which binaryen's size levels keep as fast (its frames and its run measured the
// same as after -O3) and 1.8 KB smaller; the disk part is run once per disk.
for (const [from, to] of [[`${work}.1.wasm`, primary], [`${work}.2.wasm`, secondary]]) {
  execFileSync(wasmOpt, [...features, '-Oz', '--strip-debug', '--strip-producers', from, '-o', to], { stdio: 'inherit' });
}
for (const file of [`${work}.in.wasm`, `${work}.list`, `${work}.1.wasm`, `${work}.2.wasm`]) fs.rmSync(file);
console.log(`${split.length} of ${names.size} functions in ${secondary}`);
