// The build's check and shipping of the page's scripts (web/page_scripts.cjs): what
// breaks the page's limits or would change the program stops the build with the place,
// and what ships runs as the modules did.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ACORN = process.env.INTRO_ACORN_DIR || '/usr/share/nodejs';
const missing = !fs.existsSync(path.join(ACORN, 'acorn')) ? `no acorn in ${ACORN} (node-acorn)`
  : !fs.existsSync(path.join(ACORN, 'terser')) ? `no terser in ${ACORN} (node-terser)` : false;
// As the build runs it: terser finds its own imports through NODE_PATH.
const env = { ...process.env, NODE_PATH: ACORN };

const lines = (count, line) => Array.from({ length: count }, () => line).join('\n');
const fn = (name, count) => `export function ${name}() {\n${lines(count - 2, '  work();')}\n}\n`;

// Writes `files` into a fresh folder and ships `entry` from it (classic for boot.js).
function ship(files, entry = 'intro.js', extra = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-page-scripts-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  const out = path.join(dir, 'shipped.js');
  const mode = entry === 'boot.js' ? 'classic' : 'modules';
  const done = spawnSync(process.execPath, [path.join(SOURCE, 'web/page_scripts.cjs'), ACORN, mode,
    path.join(dir, entry), out, ...extra.map((e) => (e.endsWith('.js') && e !== 'disk.js' ? path.join(dir, e) : e))],
  { encoding: 'utf8', env });
  const shipped = fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null;
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: done.status, stderr: done.stderr, shipped };
}

const REFUSED = [
  { what: 'a function of 41 lines', files: { 'intro.js': fn('long', 41) }, says: /intro\.js:1: a function of 41 lines/ },
  { what: 'an arrow function of 41 lines', files: { 'intro.js': `const f = () => {\n${lines(39, 'work();')}\n};\n` }, says: /a function of 41 lines/ },
  { what: 'a file of 301 lines', files: { 'intro.js': `${lines(301, 'work();')}\n` }, says: /301 lines, more than 300/ },
  { what: 'a module a browser cannot parse', files: { 'intro.js': 'const = ;\n' }, says: /intro\.js:1: Unexpected token/ },
  { what: 'boot.js in a syntax old browsers lack', entry: 'boot.js', files: { 'boot.js': 'let x = 1;\n' }, says: /boot\.js:1:/ },
  { what: 'a function inside boot.js of 41 lines', entry: 'boot.js', files: { 'boot.js': `(function () {\nfunction f() {\n${lines(39, 'work();')}\n}\n})();\n` }, says: /boot\.js:2: a function of 41 lines/ },
  { what: 'an import under another name', files: { 'a.js': 'export const a = 1;\n', 'intro.js': "import { a as b } from './a.js';\nb;\n" }, says: /import names as they are exported/ },
  { what: 'a name declared by two modules', files: { 'a.js': 'export const a = 1;\nconst twice = 2;\n', 'intro.js': "import { a } from './a.js';\nconst twice = a;\n" }, says: /twice is also declared by/ },
  { what: "another module's name used without its import", files: { 'a.js': 'export const a = 1;\nconst hidden = 2;\n', 'intro.js': "import { a } from './a.js';\nconsole.log(a, typeof hidden);\n" }, says: /uses hidden of .*a\.js without importing it/ },
  { what: 'a module held to the limits alone', files: { 'intro.js': 'work();\n', 'other.js': fn('long', 41) }, extra: ['--check', 'other.js'], says: /other\.js:1: a function of 41 lines/ },
];

for (const row of REFUSED) {
  test(`the build refuses ${row.what}`, { skip: missing }, () => {
    const done = ship(row.files, row.entry, row.extra);
    assert.notEqual(done.status, 0);
    assert.match(done.stderr, row.says);
    assert.equal(done.shipped, null);
  });
}

test('what ships runs as the modules did, minified', { skip: missing }, () => {
  const files = {
    'count.js': '// The count.\nexport let count = 0;\n\nexport function bump() {\n  count += 1;  // one more\n}\n',
    'words.js': "export const text = `first\n    second`;\n",
    'refused.js': "export const kind = 'refused';\n",
    'intro.js': "import { bump, count } from './count.js';\nimport { text } from './words.js';\nimport { kind } from './disk.js';\n/* all at once */\nbump();\nbump();\nconsole.log(count, JSON.stringify(text), kind);\n",
  };
  const done = ship(files, 'intro.js', ['--as', 'disk.js', 'refused.js']);
  assert.equal(done.status, 0, done.stderr);
  assert.doesNotMatch(done.shipped, /\/\/|\/\*|import|export/);
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', done.shipped], { encoding: 'utf8' });
  assert.equal(run.stdout, '2 "first\\n    second" refused\n', run.stderr);
});

test('boot.js may be one function as long as the file', { skip: missing }, () => {
  const done = ship({ 'boot.js': `(function () {\n  'use strict';\n${lines(60, '  work();')}\n})();\n` }, 'boot.js');
  assert.equal(done.status, 0, done.stderr);
  assert.match(done.shipped, /^!function\(\)\{"use strict";work\(\)/);
});

// The page's disk script ships apart: what it shares with the page stays in intro.js,
// which exports it, the page's import() names the file it ships as, and the two run
// together as the modules did, one count between them.
test('a lazy module ships as a second file that shares the first one\'s modules', { skip: missing }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-page-scripts-'));
  try {
    const files = {
      'count.js': 'export let count = 0;\nexport function bump() {\n  count += 1;\n}\n',
      'later.js': "import { bump, count } from './count.js';\nimport { twice } from './twice.js';\nexport function show() {\n  bump();\n  return twice(count);\n}\n",
      'twice.js': 'export const twice = (n) => 2 * n;\n',
      // Not awaited at the top: the second file imports the first, which must have run.
      'intro.js': "import { bump, count } from './count.js';\nbump();\nimport('./later.js').then((later) => console.log(later.show(), count));\n",
    };
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
    const out = path.join(dir, 'out', 'intro.js');
    fs.mkdirSync(path.dirname(out));
    fs.writeFileSync(path.join(dir, 'out', 'package.json'), '{ "type": "module" }\n');
    const done = spawnSync(process.execPath, [path.join(SOURCE, 'web/page_scripts.cjs'), ACORN, 'modules',
      path.join(dir, 'intro.js'), out, '--lazy', path.join(dir, 'later.js'), path.join(dir, 'out', 'intro-later.js')],
    { encoding: 'utf8', env });
    assert.equal(done.status, 0, done.stderr);
    const lazy = fs.readFileSync(path.join(dir, 'out', 'intro-later.js'), 'utf8');
    assert.match(lazy, /^import\{bump as \w+,count as \w+\}from"\.\/intro\.js";/);
    assert.doesNotMatch(lazy, /let count/);
    assert.match(fs.readFileSync(out, 'utf8'), /import\("\.\/intro-later\.js"\)/);
    const run = spawnSync(process.execPath, [out], { encoding: 'utf8' });
    assert.equal(run.stdout, '4 2\n', run.stderr);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
