// The page and the terminal say the same of every error: a run that fails on the page
// shows, after the report, the very meaning the native program writes for the same
// article, and the errors no article can raise (out of memory, out of string space, a
// text too long) mean in the page's module what they mean in the terminal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { INTRO, SITE, TWENTY_ONE_LINES, launch, makeDisk, openPage, serve, siteFile, waitForEnd } from './support.mjs';

// The native words (tests/web/error_words.cpp), built beside the program's tests.
const WORDS = process.env.INTRO_ERROR_WORDS || path.join(path.dirname(INTRO), 'tests', 'intro_error_words');
// On the page an article of ?article=tests/NAME/R2.ASC is in tests/NAME, as the terminal
// names the directory of -C.
const ARTICLES = {
  long: TWENTY_ONE_LINES,
  cut: Buffer.from(`${'line\r\n'.repeat(19)}${'x'.repeat(600)}\r\n`),
  missing: null,
};

let server;
let chromium;
const disks = {};

before(async () => {
  const extra = {};
  for (const [name, bytes] of Object.entries(ARTICLES)) {
    disks[name] = makeDisk(bytes);
    if (bytes) extra[`/tests/${name}/R2.ASC`] = path.join(disks[name], 'R2.ASC');
  }
  server = await serve(SITE, extra);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of Object.values(disks)) fs.rmSync(dir, { recursive: true, force: true });
});

// The page's status line at the end of the run of ?article=tests/NAME/R2.ASC.
async function pageStatus(name) {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?article=tests/${name}/R2.ASC`);
    const end = await waitForEnd(page);
    assert.equal(end.state, 'error', end.status);
    return end.status;
  } finally {
    await page.close();
  }
}

// The report and the meaning the terminal writes for the same article, its directory
// named as the page names it.
function nativeLines(name) {
  // No picture is needed, so a build without PNG screenshots asks the same.
  const { status, stderr } = spawnSync(INTRO, ['-C', disks[name], '--instant', '--headless',
    '--no-handover', '--display', 'vga'], { encoding: 'utf8' });
  assert.equal(status, 1, stderr);
  // Advice on the article's form, if any, comes before the report.
  const lines = stderr.trim().split('\n').map((line) => line.replace(/^intro: /, ''));
  const at = lines.findIndex((line) => line.startsWith('Error '));
  return { report: lines[at], meaning: lines[at + 1].replaceAll(disks[name], `tests/${name}`) };
}

for (const name of Object.keys(ARTICLES)) {
  test(`the ${name} article's error means the same on the page and in the terminal`, async () => {
    const native = nativeLines(name);
    const status = await pageStatus(name);
    assert.ok(status.startsWith(`${native.report} (${native.meaning})`), `${status}\n${native.meaning}`);
  });
}

test('errors no article raises mean the same on the page and in the terminal', async () => {
  // Raised where the long article's error 9 is, while reading the article.
  const position = nativeLines('long').report.match(/pgm-ctr: (\d+)$/)[1];
  const numbers = [7, 9, 14, 15, 53];
  const where = 'tests/long';
  const words = spawnSync(WORDS, [...numbers.map(String), position, where], { encoding: 'utf8' });
  assert.equal(words.status, 0, words.stderr);
  const terminal = words.stdout.trim().split('\n');
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    // The page's own module, asked as the page asks it when a run fails.
    const onPage = await page.evaluate(async (asked, at, dir, module) => {
      // The module's disk part stands in as "p" until it is loaded; none of it is called here.
      const imports = { env: { emscripten_notify_memory_growth() {} }, wasi_snapshot_preview1: { proc_exit() {} }, p: new Proxy({}, { get: () => () => { throw new Error('disk part'); } }) };
      const { instance } = await WebAssembly.instantiate(await (await fetch(module)).arrayBuffer(), imports);
      const wasm = instance.exports;
      wasm._initialize();
      const text = (ptr) => {
        const memory = new Uint8Array(wasm.memory.buffer);
        return new TextDecoder('latin1').decode(memory.subarray(ptr, memory.indexOf(0, ptr)));
      };
      return asked.map((n) => {
        const where = new TextEncoder().encode(dir);
        new Uint8Array(wasm.memory.buffer, wasm.intro_input(where.length), where.length).set(where);
        return text(wasm.intro_error_meaning(n, Number(at), where.length));
      });
    }, numbers, position, where, siteFile('intro.wasm'));
    assert.deepEqual(onPage, terminal);
    assert.match(onPage[3], /^a text grew longer than 32767 bytes while reading the article; /);
  } finally {
    await page.close();
  }
});
