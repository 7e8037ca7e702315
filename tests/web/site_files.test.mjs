// The site's file names (web/site_files.cjs): the files a page fetches are named by their
// content, a change gives new names to what changed and to what names it and to nothing
// else, the page and the scripts name files the site has, an earlier build's names go
// while a visitor's own files stay, and a page naming a file the site lacks stops the
// build. Also the built site's own page, where there is one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ACORN = process.env.INTRO_ACORN_DIR || '/usr/share/nodejs';
const missing = fs.existsSync(path.join(ACORN, 'acorn')) ? false : `no acorn in ${ACORN} (node-acorn)`;
const BUILT = process.env.INTRO_WEB_SITE || path.join(SOURCE, 'build-web/site');
const noBuiltSite = fs.existsSync(path.join(BUILT, 'files.json')) ? false : `no built site in ${BUILT}`;

const PAGE = `<!DOCTYPE html>
<link rel="preload" href="intro.wasm" as="fetch" crossorigin>
<link rel="stylesheet" href="intro.css">
<script src="boot.js" defer></script>
<script type="module" src="intro.js" async></script>
<a href="./">again</a> <a href="notes.txt">notes</a> <a href="https://example.invalid/x.js">x</a>
`;
const FILES = {
  'intro.wasm': 'module bytes',
  'intro.css': 'body { margin: 0; }\n',
  'boot.js': 'window.booted = 1;\n',
  'intro.js': "fetch('intro.wasm');\nconst later = () => import('./later.js');\nconst words = 'intro.wasm is not here';\n",
  'later.js': "import { x } from './intro.js';\nexport const y = x;\n",
  'notes.txt': 'kept as it is\n',
  'index.html': PAGE,
};

function make(files, site, extra = []) {
  const from = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-site-files-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(from, name), text);
  const done = spawnSync(process.execPath, [path.join(SOURCE, 'web/site_files.cjs'), ACORN, from, site,
    '--hash', 'intro.wasm', 'intro.css', 'boot.js', '--scripts', 'intro.js', 'later.js',
    '--pages', 'index.html', '--keep', 'notes.txt', ...extra], { encoding: 'utf8' });
  fs.rmSync(from, { recursive: true, force: true });
  return done;
}

const read = (site, name) => fs.readFileSync(path.join(site, name), 'utf8');
const names = (site) => JSON.parse(read(site, 'files.json'));
const pageRefs = (text) => [...text.matchAll(/\b(?:src|href)="([^"]*)"/g)].map((m) => m[1])
  .filter((v) => !/^(https?:|\.\/$)/.test(v));

// Every file the site's page refers to, and every one its scripts name in a string.
function assertEveryReferenceIsThere(site) {
  const table = names(site);
  const page = read(site, 'index.html');
  for (const ref of pageRefs(page)) assert.ok(fs.existsSync(path.join(site, ref)), `index.html refers to ${ref}`);
  for (const hashed of Object.values(table)) {
    assert.ok(fs.existsSync(path.join(site, hashed)), `files.json names ${hashed}`);
    assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(site, `${hashed}.gz`))).equals(fs.readFileSync(path.join(site, hashed))));
    if (!hashed.endsWith('.js')) continue;
    for (const [, quoted] of read(site, hashed).matchAll(/'(?:\.\/)?([a-z-]+\.[0-9a-f]{8}\.[a-z]+)'/g)) {
      assert.ok(fs.existsSync(path.join(site, quoted)), `${hashed} names ${quoted}`);
    }
    for (const logical of Object.keys(table)) assert.doesNotMatch(read(site, hashed), new RegExp(`'(\\./)?${logical.replace('.', '\\.')}'`));
  }
  // The header names the page's own files: what the page refers to, and the module and
  // font its script fetches (which the head does not preload, for an embed's sake).
  const link = read(site, 'link-header.txt');
  const served = new Set([...pageRefs(page), table['intro.wasm'], table['font.psf']]);
  for (const [, ref] of link.matchAll(/<([^>]+)>/g)) assert.ok(served.has(ref), `the header's ${ref} is not the page's`);
  assert.match(link, new RegExp(`<${table['intro.wasm'].replace(/\./g, '\\.')}>; rel=preload`));
}

test('a page and its scripts name the files by their content, and each is there', { skip: missing }, () => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-site-'));
  try {
    const done = make(FILES, site);
    assert.equal(done.status, 0, done.stderr);
    const table = names(site);
    assert.deepEqual(Object.keys(table), ['boot.js', 'intro.css', 'intro.js', 'intro.wasm', 'later.js']);
    for (const [name, hashed] of Object.entries(table)) {
      const ext = path.extname(name);
      assert.match(hashed, new RegExp(`^${path.basename(name, ext)}\\.[0-9a-f]{8}\\${ext}$`));
      assert.ok(!fs.existsSync(path.join(site, name)), `${name} is served under its own name too`);
    }
    // The scripts name each other, so they share one hash.
    assert.equal(table['intro.js'].split('.')[1], table['later.js'].split('.')[1]);
    assertEveryReferenceIsThere(site);
    assert.match(read(site, table['intro.js']), /'intro\.wasm is not here'/);
    assert.equal(read(site, 'notes.txt'), FILES['notes.txt']);
    assert.equal(read(site, 'link-header.txt'), `Link: <${table['intro.wasm']}>; rel=preload; as=fetch; crossorigin, <${table['intro.js']}>; rel=modulepreload\n`);
  } finally {
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test('a change names anew what changed and what names it, and the old names go', { skip: missing }, () => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-site-'));
  try {
    assert.equal(make(FILES, site).status, 0);
    const first = names(site);
    const bytes = fs.readFileSync(path.join(site, first['intro.js']));
    assert.equal(make(FILES, site).status, 0);
    assert.deepEqual(names(site), first, 'the same files got other names');
    assert.ok(fs.readFileSync(path.join(site, first['intro.js'])).equals(bytes));
    // A visitor's own article beside the site stays.
    fs.writeFileSync(path.join(site, 'R2.ASC'), 'mine');
    const rows = [
      { what: 'the module', change: { 'intro.wasm': 'other module bytes' }, renamed: ['intro.wasm', 'intro.js', 'later.js'] },
      { what: 'a style sheet', change: { 'intro.css': 'body { margin: 1px; }\n' }, renamed: ['intro.css'] },
      { what: 'the lazy script', change: { 'later.js': "import { x } from './intro.js';\nexport const y = x + 1;\n" }, renamed: ['intro.js', 'later.js'] },
    ];
    let before = first;
    let files = FILES;
    for (const row of rows) {
      files = { ...files, ...row.change };
      const done = make(files, site);
      assert.equal(done.status, 0, done.stderr);
      const now = names(site);
      for (const name of Object.keys(now)) {
        assert.equal(now[name] !== before[name], row.renamed.includes(name), `${row.what}: ${name}`);
        if (now[name] !== before[name]) {
          assert.ok(!fs.existsSync(path.join(site, before[name])), `${row.what}: ${before[name]} stayed`);
          assert.ok(!fs.existsSync(path.join(site, `${before[name]}.gz`)), `${row.what}: ${before[name]}.gz stayed`);
        }
      }
      assertEveryReferenceIsThere(site);
      before = now;
    }
    assert.equal(read(site, 'R2.ASC'), 'mine');
  } finally {
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test('a page that names a file the site lacks stops the build with its name', { skip: missing }, () => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-site-'));
  try {
    const done = make({ ...FILES, 'index.html': `${PAGE}<img src="poster.png">\n` }, site);
    assert.notEqual(done.status, 0);
    assert.match(done.stderr, /index\.html refers to poster\.png, which the site does not have/);
  } finally {
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test("the built site's page and scripts name only files it has", { skip: missing || noBuiltSite }, () => {
  assertEveryReferenceIsThere(BUILT);
  assert.ok(names(BUILT)['intro.wasm'], 'the module is not named in files.json');
});
