#!/usr/bin/env node
// Measures the web edition: the size of the site, the first picture painted after
// navigation start in headless Chromium, side by side with a trivial page from the same
// server (bench/trivial: one rectangle from a deferred script, the floor of this browser
// and server), the same on a slow link and a slow CPU, and the frames against the tick
// grid. The server sends the site's pre-compressed files, as the README says to. Writes
// the figures into docs/performance.md between <!-- web:begin --> and <!-- web:end -->
// (a section appended when they are missing). Uses the browser tests' support code, so
// run `npm ci --prefix tests/web` first.
//
//   node bench/web_site.mjs [--site build-web/site] [--runs 20] [--doc docs/performance.md]
//
// Exit status 1 when a target is not met.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { FRAME_ANCESTORS, TICKS_PER_SECOND, launch, preloadHeader, serve } from '../tests/web/support.mjs';

const BEGIN = '<!-- web:begin -->';
const END = '<!-- web:end -->';
const MAX_SITE_BYTES = 150 * 1000;
// The module's disk part and the page's disk scripts, fetched only when a disk is given;
// with them the site (the disk path) at most this.
const DISK_PART = new Set(['intro-disk.wasm', 'intro-disk.js']);
const MAX_DISK_PATH_BYTES = 200 * 1000;
// The first picture at most this many times the trivial page's (medians), and on the
// slow link at most this many milliseconds after navigation start.
const MAX_FIRST_PICTURE_RATIO = 1.5;
const MAX_SLOW_FIRST_PICTURE_MS = 700;
// The slow link: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip, a CPU four times slower.
const SLOW_LINK = { download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 };
const SLOW_CPU = 4;
const trivial = path.join(path.dirname(fileURLToPath(import.meta.url)), 'trivial');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const site = path.resolve(option('--site', 'build-web/site'));
const runs = Number(option('--runs', '20'));
const slowRuns = Number(option('--slow-runs', '7'));
const doc = option('--doc', 'docs/performance.md');

// The site's files under the names the build gave them (intro.js, not intro.3f2a9c1e.js),
// but for the lists of names, which no browser fetches.
function siteFiles(dir, prefix = '', named = Object.fromEntries(Object.entries(
  JSON.parse(fs.readFileSync(path.join(dir, 'files.json'), 'utf8'))).map(([name, hashed]) => [hashed, name]))) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const name = named[path.join(prefix, entry.name)] ?? path.join(prefix, entry.name);
    if (entry.isDirectory()) return siteFiles(path.join(dir, entry.name), name, named);
    // A FILE.gz is the same file compressed, sent in its place: not a file of its own.
    if (entry.name.endsWith('.gz') || ['files.json', 'link-header.txt'].includes(name)) return [];
    const file = path.join(dir, entry.name);
    const bytes = fs.readFileSync(file);
    const gzip = fs.existsSync(`${file}.gz`) ? fs.statSync(`${file}.gz`).size
      : zlib.gzipSync(bytes, { level: 9 }).length;
    return [{ name, bytes: bytes.length, gzip, shipped: fs.existsSync(`${file}.gz`) }];
  });
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const median = (values) => percentile(values, 50);
const ms = (value) => value.toFixed(1);

// One fresh page with the cache off: when the first picture was painted, by the page's
// own clock (the display refresh after it was put on the canvas).
async function load(browser, url, slow) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  if (slow) {
    await page.emulateNetworkConditions(SLOW_LINK);
    await page.emulateCPUThrottling(SLOW_CPU);
  }
  await page.goto(url);
  await page.waitForFunction(() => window.trivialPaintAt ||
    (document.body.dataset.state === 'done' && window.introTimeline.firstPaintAt), { timeout: 60000 });
  const result = await page.evaluate(() => {
    if (window.trivialPaintAt) return { picture: window.trivialPaintAt };
    const last = window.introTimeline.runs.at(-1);
    return {
      picture: window.introTimeline.firstPaintAt,
      firstFrameAt: window.introTimeline.firstFrameAt,
      // The loading line is in the page as it comes and stays until the first frame.
      firstPaint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      start: last.start,
      frames: last.frames,
    };
  });
  await page.close();
  return result;
}

async function measure() {
  const pages = {
    '/trivial/': path.join(trivial, 'index.html'),
    '/trivial/draw.js': path.join(trivial, 'draw.js'),
  };
  const headers = { 'Content-Security-Policy': FRAME_ANCESTORS };
  const server = await serve(site, pages, headers);
  // The same with the page's preload header, as the README suggests serving it.
  const preloading = await serve(site, pages, headers, preloadHeader(site));
  const chromium = await launch();
  const m = { picture: [], trivial: [], slowPicture: [], slowPlain: [], slowTrivial: [], slowLoading: 0, slowFirstPaint: [],
    lateness: [], refreshes: [], frames: 0, inFirstRefresh: 0 };
  try {
    // Side by side: one of each in turn, so both meet the same machine.
    for (let run = 0; run < runs; run += 1) {
      const result = await load(chromium.browser, server.url, false);
      m.picture.push(result.picture);
      m.trivial.push((await load(chromium.browser, `${server.url}trivial/`, false)).picture);
      for (const frame of result.frames.slice(1)) {
        const due = result.start + (frame.tick * 1000) / TICKS_PER_SECOND;
        m.frames += 1;
        m.lateness.push(frame.drawnAt - due);
        m.refreshes.push(frame.drawnAt - frame.refreshBefore);
        if (frame.refreshBefore < due && frame.drawnAt >= due) m.inFirstRefresh += 1;
      }
    }
    for (let run = 0; run < slowRuns; run += 1) {
      for (const [from, into] of [[preloading, m.slowPicture], [server, m.slowPlain]]) {
        const result = await load(chromium.browser, from.url, true);
        into.push(result.picture);
        // The loading line is painted before the picture.
        if (result.firstPaint < result.firstFrameAt) m.slowLoading += 1;
        m.slowFirstPaint.push(result.firstPaint);
      }
      m.slowTrivial.push((await load(chromium.browser, `${server.url}trivial/`, true)).picture);
    }
  } finally {
    await chromium.close();
    await server.close();
    await preloading.close();
  }
  return m;
}

function section(files, m) {
  const article = files.filter((f) => !DISK_PART.has(f.name));
  const total = article.reduce((sum, f) => sum + f.bytes, 0);
  const gzip = article.reduce((sum, f) => sum + f.gzip, 0);
  const diskPath = files.reduce((sum, f) => sum + f.bytes, 0);
  const diskGzip = files.reduce((sum, f) => sum + f.gzip, 0);
  const ok = (flag) => (flag ? 'met' : '**not met**');
  const ratio = median(m.picture) / median(m.trivial);
  const met = {
    size: total <= MAX_SITE_BYTES,
    disks: diskPath <= MAX_DISK_PATH_BYTES,
    ratio: ratio <= MAX_FIRST_PICTURE_RATIO,
    slow: median(m.slowPicture) <= MAX_SLOW_FIRST_PICTURE_MS,
    loading: m.slowLoading === 2 * slowRuns,
    ticks: m.inFirstRefresh === m.frames,
  };
  const spread = (values) => `median ${ms(median(values))} ms (${ms(Math.min(...values))} to ${ms(Math.max(...values))})`;
  const lines = [
    BEGIN,
    '',
    `Measured by \`bench/web_site.mjs\` (${runs} page loads each of the site and of the`,
    `trivial page, one after the other, and ${slowRuns} each on the slow link, the cache off,`,
    `served from 127.0.0.1 by Node with the pre-compressed files; on the slow link also with`,
    `the page's \`Link\` preload header, as the README suggests), in Debian's Chromium`,
    `headless on this machine (${os.cpus().length} logical CPUs, load average`,
    `${os.loadavg()[0].toFixed(1)}), ${new Date().toISOString().slice(0, 16).replace('T', ' ')}.`,
    'The first picture is the time from navigation start to the display refresh after the',
    "first frame was put on the canvas, by the page's own clock (`performance.now()`); the",
    'trivial page (`bench/trivial/`) is measured the same way after its one rectangle.',
    'The slow link is DevTools\' emulation: 1.6 Mbit/s down, 150 ms added to each answer,',
    'the CPU four times slower. Lateness is how long after its tick boundary a frame was',
    'drawn, in the display refresh (`requestAnimationFrame`) that showed it.',
    '',
    '| Target | Measured | |',
    '|---|---|---|',
    `| The article path at most 150 KB uncompressed (every file but the disk part) | ${total} bytes (${gzip} sent gzip-compressed) | ${ok(met.size)} |`,
    `| The disk path at most 200 KB uncompressed (the whole site) | ${diskPath} bytes (${diskGzip} sent gzip-compressed) | ${ok(met.disks)} |`,
    `| First picture at most 1.5 times the trivial page's (medians) | ${ms(median(m.picture))} ms against ${ms(median(m.trivial))} ms: ${ratio.toFixed(2)} times | ${ok(met.ratio)} |`,
    `| Slow link: a loading line at the first paint, before the picture | in ${m.slowLoading} of ${2 * slowRuns} loads; first paint ${spread(m.slowFirstPaint)} | ${ok(met.loading)} |`,
    `| Slow link: first picture at most 700 ms after navigation start (median), served with the preload header | ${spread(m.slowPicture)} | ${ok(met.slow)} |`,
    `| Every frame in the first display refresh at or after its tick | ${m.inFirstRefresh} of ${m.frames} | ${ok(met.ticks)} |`,
    '',
    '| File | Bytes | gzip |',
    '|---|---|---|',
    ...files.map((f) => `| \`${f.name}\` | ${f.bytes} | ${f.gzip}${f.shipped ? '' : ' (not shipped)'} |`),
    `| total, the article path | ${total} | ${gzip} |`,
    `| total, the disk path | ${diskPath} | ${diskGzip} |`,
    '',
    '| Figure | Value |',
    '|---|---|',
    `| first picture, median / 90th percentile / max (ms) | ${ms(median(m.picture))} / ${ms(percentile(m.picture, 90))} / ${ms(Math.max(...m.picture))} |`,
    `| trivial page's picture, median / 90th percentile / max (ms) | ${ms(median(m.trivial))} / ${ms(percentile(m.trivial, 90))} / ${ms(Math.max(...m.trivial))} |`,
    `| slow link: first picture, with the preload header | ${spread(m.slowPicture)} |`,
    `| slow link: first picture, without it | ${spread(m.slowPlain)} |`,
    `| slow link: trivial page's picture | ${spread(m.slowTrivial)} |`,
    `| display refresh, median (ms) | ${ms(median(m.refreshes))} |`,
    `| frame after its tick boundary, median (ms) | ${ms(median(m.lateness))} |`,
    `| frame after its tick boundary, 99th percentile (ms) | ${ms(percentile(m.lateness, 99))} |`,
    `| frame after its tick boundary, max (ms) | ${ms(Math.max(...m.lateness))} |`,
    `| frames drawn before their tick | ${m.lateness.filter((l) => l < 0).length} |`,
    '',
    END,
  ];
  return { text: lines.join('\n'), met: Object.values(met).every(Boolean) };
}

function writeInto(file, text) {
  let content = fs.readFileSync(file, 'utf8');
  const begin = content.indexOf(BEGIN);
  const end = content.indexOf(END);
  if (begin >= 0 && end > begin) {
    content = content.slice(0, begin) + text + content.slice(end + END.length);
  } else {
    content = `${content.trimEnd()}\n\n## The web edition\n\n${text}\n`;
  }
  fs.writeFileSync(file, content);
}

const files = siteFiles(site);
const measured = await measure();
const { text, met } = section(files, measured);
console.log(text);
writeInto(doc, text);
console.log(`== figures written to ${doc}`);
process.exit(met ? 0 : 1);
