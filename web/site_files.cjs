// The site as it is served, made of the files the build wrote under their own names: each
// file a page fetches gets a name that carries a hash of its content (intro.3f2a9c1e.wasm),
// so a server may let browsers keep it for good and an updated page never meets a cached
// file of an older build; the pages (index.html) keep their names, refer to the new
// names, and are the only files a browser must ask for again.
//
//   node site_files.cjs ACORN_DIR FROM SITE --hash FILE... --scripts FILE... --pages FILE...
//        --keep FILE... [--preload FILE...]
//
// --hash files are named by their own bytes. --scripts are the page's modules, which name
// files (their string literals 'intro.wasm' and './intro-disk.js') and each other: those
// names are rewritten, and since the modules name each other, all of them are named by
// one hash of them all. --pages have the names in their src and href attributes
// rewritten, and every file they refer to must be in the site. --keep files go as they
// are (the sample article, the font's licence: addresses a visitor may keep). --preload
// files are named in the preload header though the page's head does not preload them
// (an embed's still must not fetch the module): the full page's answer may.
//
// Into SITE go those files, files.json (each name the build gave a file, with the name it
// is served under) and link-header.txt (the page's preload header with these names), each
// also gzip-compressed beside it (FILE.gz); what an earlier build left there under a
// hashed name of the same files goes. The pages are written after the files they name, so
// a server reading SITE during a build never sends a page whose files are not there.
//
//   node site_files.cjs ACORN_DIR FROM OUT --names SITE --pages FILE...
//
// writes further pages for a site already made (as the tests make pages of their own):
// the names of SITE's files.json, the files SITE holds, the pages alone into OUT.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [acornDir, from, site, ...rest] = process.argv.slice(2);
const acorn = require(path.join(acornDir, 'acorn'));
const HASH_DIGITS = 8;

function fail(why) {
  console.error(`site_files.cjs: ${why}`);
  process.exit(1);
}

const groups = { '--hash': [], '--scripts': [], '--pages': [], '--keep': [], '--names': [], '--preload': [] };
let group = null;
for (const word of rest) {
  if (word in groups) group = groups[word];
  else if (group) group.push(word);
  else fail(`${word}: a file before any of ${Object.keys(groups).join(' ')}`);
}

const read = (name) => {
  try {
    return fs.readFileSync(path.join(from, name));
  } catch (error) {
    return fail(`${name}: ${error.message}`);
  }
};
const hashOf = (...parts) => {
  const hash = crypto.createHash('sha256');
  for (const part of parts) hash.update(part);
  return hash.digest('hex').slice(0, HASH_DIGITS);
};
// intro-disk.js with hash h: intro-disk.h.js.
const hashedName = (name, hash) => {
  const ext = path.extname(name);
  return `${name.slice(0, name.length - ext.length)}.${hash}${ext}`;
};

// Each string literal of a script that is a name `names` has (or ./ and one) in its
// new name, in the quotes it had.
function renamed(name, text, names) {
  const edits = [];
  const onToken = (token) => {
    if (token.type !== acorn.tokTypes.string) return;
    const dot = token.value.startsWith('./') ? './' : '';
    const to = names.get(token.value.slice(dot.length));
    if (to) edits.push([token.start, token.end, `${text[token.start]}${dot}${to}${text[token.start]}`]);
  };
  try {
    acorn.parse(text, { ecmaVersion: 2022, sourceType: 'module', onToken });
  } catch (error) {
    fail(`${name}: ${error.message}`);
  }
  let out = text;
  for (const [start, end, put] of edits.reverse()) out = out.slice(0, start) + put + out.slice(end);
  return out;
}

// What no browser reads is left out: a style sheet's comments and the blanks at its line
// breaks and around its braces, semicolons and commas (never inside a string), and a
// page's comments.
function shippedStyle(text) {
  return text.split(/("[^"\n]*"|'[^'\n]*')/).map((part, i) => (i % 2 ? part : part
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s*\n\s*/g, ' ')
    .replace(/\s*([{};,])\s*/g, '$1'))).join('').trim().concat('\n');
}

const shippedPage = (text) => text.replace(/[ \t]*<!--[\s\S]*?-->[ \t]*\n?/g, '');

// The attribute values of a page that name a file of the site: not an address of
// another site, a fragment, a query or the page's own folder.
const REFERENCE = /\b(src|href)="([^"]*)"/g;
const isFile = (value) => value !== '' && !/^([a-z][a-z0-9+.-]*:|\/\/|#|\?|\.\/?$|\.\/\?)/i.test(value);

// A page's comments go first: a file they name is none the page needs.
function renamedPage(name, text, names, shipped) {
  return shippedPage(text).replace(REFERENCE, (whole, attribute, value) => {
    if (!isFile(value)) return whole;
    const file = value.replace(/^\.\//, '');
    const to = names.get(file) ?? file;
    if (!shipped.has(to)) fail(`${name} refers to ${value}, which the site does not have`);
    return `${attribute}="${to}"`;
  });
}

// The Link header that preloads the --preload files, what the page's head preloads, and
// its module script.
function linkHeader(page) {
  const links = groups['--preload'].map((name) => `<${names.get(name) ?? name}>; rel=preload; as=fetch; crossorigin`);
  for (const [tag, element] of page.matchAll(/<(link|script)\b[^>]*>/g)) {
    const has = Object.fromEntries([...tag.matchAll(/\s([a-z-]+)(?:="([^"]*)")?/g)].map(([, key, value]) => [key, value ?? '']));
    if (element === 'link' && has.rel === 'preload') {
      links.push(`<${has.href}>; rel=preload; as=${has.as}${'crossorigin' in has ? '; crossorigin' : ''}`);
    } else if (element === 'script' && has.type === 'module') {
      links.push(`<${has.src}>; rel=modulepreload`);
    }
  }
  return `Link: ${links.join(', ')}\n`;
}

function write(name, bytes) {
  const file = path.join(site, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const put = (to, data) => {
    fs.writeFileSync(`${to}.part`, data);
    fs.renameSync(`${to}.part`, to);
  };
  put(file, bytes);
  // Level 9 and no name or time in the header: the same bytes from each build.
  put(`${file}.gz`, zlib.gzipSync(bytes, { level: 9 }));
}

// The hashed names of an earlier build, and the build's own names, which a site of
// hashed names never holds.
function removeStale(names) {
  for (const [name, now] of names) {
    const folder = path.join(site, path.dirname(name));
    const ext = path.extname(name);
    const stem = path.basename(name, ext);
    const old = new RegExp(`^${stem.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\.[0-9a-f]{${HASH_DIGITS}}${ext.replace('.', '\\.')}(\\.gz)?$`);
    const entries = fs.existsSync(folder) ? fs.readdirSync(folder) : [];
    for (const entry of entries) {
      const current = entry === path.basename(now) || entry === `${path.basename(now)}.gz`;
      if (!current && (old.test(entry) || entry === path.basename(name) || entry === `${path.basename(name)}.gz`)) {
        fs.rmSync(path.join(folder, entry), { force: true });
      }
    }
  }
}

const names = new Map();
const files = new Map();
const [made] = groups['--names'];
if (made) {
  const list = (at) => fs.readdirSync(at, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? list(path.join(at, e.name)) : [path.relative(made, path.join(at, e.name))]));
  const shipped = new Set(list(made));
  const given = new Map(Object.entries(JSON.parse(fs.readFileSync(path.join(made, 'files.json'), 'utf8'))));
  for (const name of groups['--pages']) write(name, Buffer.from(renamedPage(name, read(name).toString('utf8'), given, shipped)));
  process.exit(0);
}
for (const name of groups['--hash']) {
  const bytes = name.endsWith('.css') ? Buffer.from(shippedStyle(read(name).toString('utf8'))) : read(name);
  names.set(name, hashedName(name, hashOf(bytes)));
  files.set(names.get(name), bytes);
}
const scripts = groups['--scripts'].map((name) => ({ name, text: renamed(name, read(name).toString('utf8'), names) }));
const together = hashOf(...scripts.flatMap(({ name, text }) => [name, '\0', text, '\0']));
for (const { name } of scripts) names.set(name, hashedName(name, together));
for (const { name, text } of scripts) files.set(names.get(name), Buffer.from(renamed(name, text, names)));
for (const name of groups['--keep']) files.set(name, read(name));

for (const [name, bytes] of files) write(name, bytes);
const shipped = new Set([...files.keys(), ...groups['--pages']]);
let header = null;
for (const name of groups['--pages']) {
  const page = renamedPage(name, read(name).toString('utf8'), names, shipped);
  header ??= linkHeader(page);
  write(name, Buffer.from(page));
}
write('link-header.txt', header ?? '');
write('files.json', `${JSON.stringify(Object.fromEntries([...names].sort()), null, 2)}\n`);
removeStale(names);
