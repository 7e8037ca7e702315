// What the browser tests share: the site served on the loopback address, Debian's
// Chromium driven through the DevTools protocol, the native binary's screenshots, and a
// PNG reader to compare them with the canvas.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const SITE = process.env.INTRO_WEB_SITE;
export const INTRO = process.env.INTRO;
export const DISK = process.env.INTRO_DISK;
export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const DISPLAY_KINDS = ['vga', 'mcga', 'ega', 'ega-mono', 'cga', 'hercules', 'mda'];
export const TICKS_PER_SECOND = 1193180 / 65536;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Embedding is allowed on purpose: the site says which pages may frame it, here those of
// the tests' own loopback servers, as an archive's server would say it.
export const FRAME_ANCESTORS = "frame-ancestors 'self' http://127.0.0.1:*";

// Serves `root` on 127.0.0.1 at a free port; `extra` maps further URL paths to files
// (articles the site does not ship, a page of the test's own). GET only, no directory
// listings, nothing outside. A file's FILE.gz is sent in its place to a browser that
// accepts gzip, as a server set up for the site's pre-compressed files does; `headers`
// go with every answer, `pageHeaders` with the page's own. `requests` lists the paths
// asked for. `slow` maps paths to milliseconds their answers are held back.
export async function serve(root, extra = {}, headers = { 'Content-Security-Policy': FRAME_ANCESTORS },
  pageHeaders = {}, slow = {}) {
  const requests = [];
  const server = http.createServer(async (request, response) => {
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    requests.push(pathname);
    if (slow[pathname]) await new Promise((resolve) => setTimeout(resolve, slow[pathname]));
    let file = extra[pathname];
    if (!file) {
      const local = path.normalize(path.join(root, decodeURIComponent(pathname)));
      file = local.startsWith(root) ? local : null;
      if (file && pathname.endsWith('/')) file = path.join(file, 'index.html');
    }
    if (request.method !== 'GET' || !file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain', ...headers });
      response.end('not found');
      return;
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(`${file}.gz`);
    response.writeHead(200, {
      'Content-Type': type, Vary: 'Accept-Encoding', ...headers,
      ...(pathname === '/' || pathname === '/index.html' ? pageHeaders : {}),
      ...(gzip ? { 'Content-Encoding': 'gzip' } : {}),
    });
    response.end(fs.readFileSync(gzip ? `${file}.gz` : file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The name `name` (intro.wasm) is served under in `site`, with its content's hash
// (intro.3f2a9c1e.wasm), from the files.json the build writes; undefined for a file the
// site does not have.
export function siteFile(name, site = SITE) {
  return JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'))[name];
}

// The preload header the README suggests with the page, as the build writes it for its
// names (link-header.txt): the browser asks for the module, the font and the script as
// the page's headers arrive, before it has read the page.
export function preloadHeader(site = SITE) {
  const line = fs.readFileSync(path.join(site, 'link-header.txt'), 'utf8').trim();
  return { Link: line.replace(/^Link: /, '') };
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Debian's browser, headless, with a fresh profile that is removed with it.
export async function launch() {
  const profile = tempDir('intro-web-profile-');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  // Chromium refuses to sandbox itself as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page that records its console errors, uncaught exceptions and CSP violations.
export async function openPage(browser) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      window.cspViolations = (window.cspViolations || []).concat(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  return { page, problems };
}

// Waits until the run on the page has reached its end: the title screen complete or an
// error shown.
export async function waitForEnd(page) {
  await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state),
    { timeout: 20000 });
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
  }));
}

// The canvas as RGB triples, row-major.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 4) {
      binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}

// Why the sample disk's MAIN.TBC cannot go on a 1.44M floppy with the article, or
// false: a sanitizer build's (some 10 MB) does not fit, and the floppy tests say so.
export function floppyMissing() {
  const tbc = DISK ? path.join(DISK, 'MAIN.TBC') : '';
  if (!tbc || !fs.existsSync(tbc)) return 'the sample disk (INTRO_DISK)';
  const size = fs.statSync(tbc).size;
  return size > 1400 * 1024 ? `a MAIN.TBC that fits a 1.44M floppy (this build's is ${size} bytes)` : false;
}

// A disk for the native binary: the article (or none) and the sample disk's MAIN.TBC.
export function makeDisk(articleBytes) {
  const dir = tempDir('intro-web-disk-');
  if (articleBytes !== null) fs.writeFileSync(path.join(dir, 'R2.ASC'), articleBytes);
  fs.copyFileSync(path.join(DISK, 'MAIN.TBC'), path.join(dir, 'MAIN.TBC'));
  return dir;
}

// The native .png screenshot of `dir` on `kind`, as RGB triples.
export function nativeScreenshot(dir, kind) {
  const png = path.join(dir, `final-${kind}.png`);
  const done = spawnSync(INTRO, ['-C', dir, '--instant', '--headless', '--no-handover',
    '--screenshot', png, '--display', kind], { encoding: 'utf8' });
  if (done.error) throw done.error;
  return { status: done.status, stderr: done.stderr, rgb: readPngRgb(fs.readFileSync(png)) };
}

// The native screenshot of `dir` on `kind` in the format of `ending`, as bytes.
export function nativeScreenshotFile(dir, kind, ending) {
  const file = path.join(dir, `final-${kind}.${ending}`);
  const done = spawnSync(INTRO, ['-C', dir, '--instant', '--headless', '--no-handover',
    '--screenshot', file, '--display', kind], { encoding: 'utf8' });
  if (done.error) throw done.error;
  if (done.status !== 0) throw new Error(`intro --screenshot ${file}: ${done.stderr}`);
  return fs.readFileSync(file);
}

// Where two RGB images of 720x400 differ: the count and the first few places.
export function pixelDifferences(a, b) {
  if (a.length !== b.length) return { count: -1, first: [`sizes ${a.length} and ${b.length}`] };
  let count = 0;
  const first = [];
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      count += 1;
      const p = i / 3;
      if (first.length < 5) first.push(`(${p % 720}, ${Math.floor(p / 720)})`);
    }
  }
  return { count, first };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// A PNG reader for the screenshots: indexed (bit depth 1 to 8), 8-bit RGB or RGBA (the
// browser's own screenshots, alpha left out), not interlaced. Returns RGB triples,
// row-major; readPng also gives the size.
export function readPng(data) {
  const width = data.readUInt32BE(16);
  const height = data.readUInt32BE(20);
  return { width, height, rgb: readPngRgb(data) };
}

// See readPng.
export function readPngRgb(data) {
  if (!data.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) {
    throw new Error('not a PNG file');
  }
  let pos = 8;
  let width = 0;
  let height = 0;
  let depth = 0;
  let colour = 0;
  let palette = null;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const kind = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      idat.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    pos += 12 + length;
  }
  if (!(colour === 3 || ((colour === 2 || colour === 6) && depth === 8))) {
    throw new Error(`PNG colour type ${colour}`);
  }
  const bits = { 2: 24, 3: depth, 6: 32 }[colour];
  const stride = Math.ceil((width * bits) / 8);
  const bpp = Math.max(1, bits / 8);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i += 1) {
      const a = i >= bpp ? line[i - bpp] : 0;
      const b = previous[i];
      const c = i >= bpp ? previous[i - bpp] : 0;
      const add = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (add === undefined) throw new Error(`PNG filter ${filter}`);
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x += 1) {
      const o = (y * width + x) * 3;
      if (colour !== 3) {
        line.copy(out, o, x * (bits / 8), x * (bits / 8) + 3);
      } else {
        const perByte = 8 / depth;
        const shift = 8 - depth * ((x % perByte) + 1);
        const index = (line[Math.floor(x / perByte)] >> shift) & ((1 << depth) - 1);
        palette.copy(out, o, index * 3, index * 3 + 3);
      }
    }
    previous = line;
  }
  return out;
}

// Articles of the tests, CR LF lines in code page 437.
export function articleOf(lines) {
  return Buffer.from(lines.map((line) => `${line}\r\n`).join(''), 'latin1');
}

// Markup of every kind an article could smuggle in, on each of its 20 lines.
export const HOSTILE_ARTICLE = articleOf([
  '<script>window.pwned = 1</script>',
  '<img src=x onerror="window.pwned = 2">',
  '&#60;script&#62;window.pwned = 3&#60;/script&#62;',
  '&lt;b&gt;bold&lt;/b&gt; &amp;amp; &#x3C;i&#x3E;',
  '"><svg onload=window.pwned=4>',
  "'; window.pwned = 5; //",
  '<iframe src="javascript:window.pwned=6">',
  '</canvas><p id=status>replaced</p>',
  '<style>body{display:none}</style>',
  '${window.pwned = 7} `backtick`',
  '<a href="javascript:alert(1)">x</a>',
  '&#0; &#xFFFF; &#1114112; &',
  '<!-- comment --> <![CDATA[ x ]]>',
  '<meta http-equiv="refresh" content="0;url=http://example.invalid/">',
  '<base href="http://example.invalid/">',
  '<object data="x"></object><embed src="x">',
  '<math><mi xlink:href="javascript:1">',
  '<template><script>1</script></template>',
  '\u00e9\u00fc <\u0000> \u001b[2J',
  '<script src="http://example.invalid/x.js"></script>',
]);

export const TWENTY_ONE_LINES = articleOf(Array.from({ length: 21 }, (_, i) => `Regel ${i + 1}`));
