// Splits the linked module in two: intro.wasm, what plays an article, and intro-disk.wasm,
// the disk room's code, which the page fetches only when a disk is given. Both are one
// program: the disk part shares the first part's memory, table and functions, so a disk
// is read lazily by the same code as natively, a fault met when the intro reaches it.
//
// What is split out is what the page's article path cannot reach: every function that
// no export but the disk exports (DISK_EXPORT...) reaches by direct calls, counting
// every function in the table, or otherwise named, as reachable from anywhere. So no
// call of the article path can land in the disk part; were one to, its placeholder
// throws with the reason rather than run anything.
//
//   node split_module.cjs WASM_SPLIT WASM_OPT WASM_DIS IN.wasm OUT.wasm OUT-disk.wasm
//        DISK_EXPORT...
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

const [wasmSplit, wasmOpt, wasmDis, input, primary, secondary, ...diskExports] = process.argv.slice(2);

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
function splitOut(names, diskExports) {
  const text = execFileSync(wasmDis, ['-all', `${work}.in.wasm`], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const calls = new Map();
  const roots = new Set();
  let current = null;
  for (const line of text.split('\n')) {
    const func = /^ \(func \$f(\d+)/.exec(line);
    if (func) current = Number(func[1]);
    else if (/^ \(/.test(line)) current = null;
    const exported = /^ \(export "([^"]*)"/.exec(line);
    if (exported && diskExports.has(exported[1])) continue;
    const body = func ? line.slice(func[0].length) : line;
    // A function named anywhere but in a direct call (the table, an export, ref.func)
    // may be called from anywhere.
    for (const m of body.matchAll(/(\(call )?\$f(\d+)/g)) {
      const callee = Number(m[2]);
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
  return new Set([...names.keys()].filter((i) => !kept.has(i)));
}

const { names, bytes } = renamed(fs.readFileSync(input));
if (!names.size) throw new Error(`${input} has no function names: link it with --profiling-funcs`);
const work = `${primary}.split`;
fs.writeFileSync(`${work}.in.wasm`, bytes);
const split = [...splitOut(names, new Set(diskExports))].map((i) => `f${i}`);
fs.writeFileSync(`${work}.list`, `${split.join('\n')}\n`);
execFileSync(wasmSplit, ['-all', '--quiet', `${work}.in.wasm`, `--split-funcs=@${work}.list`,
  '-o1', `${work}.1.wasm`, '-o2', `${work}.2.wasm`, '--export-prefix=%',
  '--import-namespace=i', '--placeholder-namespace=p'], { stdio: 'inherit' });
for (const [from, to] of [[`${work}.1.wasm`, primary], [`${work}.2.wasm`, secondary]]) {
  execFileSync(wasmOpt, ['-all', '--strip-debug', '--strip-producers', from, '-o', to], { stdio: 'inherit' });
}
for (const file of [`${work}.in.wasm`, `${work}.list`, `${work}.1.wasm`, `${work}.2.wasm`]) fs.rmSync(file);
console.log(`${split.length} of ${names.size} functions in ${secondary}`);
