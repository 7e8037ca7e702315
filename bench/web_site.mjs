#!/usr/bin/env node
// Measures the web edition: the size of the site, the first frame on the canvas after
// navigation start in headless Chromium, and the frames against the tick grid. Writes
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
import { TICKS_PER_SECOND, launch, serve } from '../tests/web/support.mjs';

const BEGIN = '<!-- web:begin -->';
const END = '<!-- web:end -->';
const MAX_SITE_BYTES = 150 * 1000;
const MAX_FIRST_FRAME_MS = 100;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const site = path.resolve(option('--site', 'build-web/site'));
const runs = Number(option('--runs', '20'));
const doc = option('--doc', 'docs/performance.md');

function siteFiles(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const name = path.join(prefix, entry.name);
    if (entry.isDirectory()) return siteFiles(path.join(dir, entry.name), name);
    const bytes = fs.readFileSync(path.join(dir, entry.name));
    return [{ name, bytes: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length }];
  });
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const median = (values) => percentile(values, 50);
const ms = (value) => value.toFixed(1);

async function measure() {
  const server = await serve(site);
  const chromium = await launch();
  const first = [];
  const paint = [];
  const lateness = [];
  const refreshes = [];
  let frames = 0;
  let inFirstRefresh = 0;
  try {
    for (let run = 0; run < runs; run += 1) {
      const page = await chromium.browser.newPage();
      await page.setCacheEnabled(false);
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
      const result = await page.evaluate(() => {
        const fcp = performance.getEntriesByName('first-contentful-paint')[0];
        const last = window.introTimeline.runs.at(-1);
        return {
          firstFrameAt: window.introTimeline.firstFrameAt,
          firstPaint: fcp ? fcp.startTime : null,
          start: last.start,
          frames: last.frames,
        };
      });
      first.push(result.firstFrameAt);
      if (result.firstPaint !== null) paint.push(result.firstPaint);
      for (const frame of result.frames.slice(1)) {
        const due = result.start + (frame.tick * 1000) / TICKS_PER_SECOND;
        frames += 1;
        lateness.push(frame.drawnAt - due);
        refreshes.push(frame.drawnAt - frame.refreshBefore);
        if (frame.refreshBefore < due && frame.drawnAt >= due) inFirstRefresh += 1;
      }
      await page.close();
    }
  } finally {
    await chromium.close();
    await server.close();
  }
  return { first, paint, lateness, refreshes, frames, inFirstRefresh };
}

function section(files, m) {
  const total = files.reduce((sum, f) => sum + f.bytes, 0);
  const gzip = files.reduce((sum, f) => sum + f.gzip, 0);
  const ok = (flag) => (flag ? 'met' : '**not met**');
  const refresh = median(m.refreshes);
  const lines = [
    BEGIN,
    '',
    `Measured by \`bench/web_site.mjs\` (${runs} page loads with the cache off, served from`,
    `127.0.0.1 by Node), in Debian's Chromium headless on this machine (${os.cpus().length}`,
    `logical CPUs, load average ${os.loadavg()[0].toFixed(1)}), ${new Date().toISOString().slice(0, 16).replace('T', ' ')}.`,
    'The first frame is the time from navigation start to the first frame put on the',
    "canvas (the page's own clock, `performance.now()`); first contentful paint is the",
    "browser's. Lateness is how long after its tick boundary a frame was drawn, in the",
    'display refresh (`requestAnimationFrame`) that showed it.',
    '',
    '| Target | Measured | |',
    '|---|---|---|',
    `| Whole site at most 150 KB uncompressed | ${total} bytes (${gzip} gzip-compressed) | ${ok(total <= MAX_SITE_BYTES)} |`,
    `| First frame at most 100 ms after navigation start (median) | median ${ms(median(m.first))} ms, max ${ms(Math.max(...m.first))} ms | ${ok(median(m.first) <= MAX_FIRST_FRAME_MS)} |`,
    `| Every frame in the first display refresh at or after its tick | ${m.inFirstRefresh} of ${m.frames} | ${ok(m.inFirstRefresh === m.frames)} |`,
    '',
    '| File | Bytes | gzip |',
    '|---|---|---|',
    ...files.map((f) => `| \`${f.name}\` | ${f.bytes} | ${f.gzip} |`),
    `| total | ${total} | ${gzip} |`,
    '',
    '| Figure | Value |',
    '|---|---|',
    `| first frame on the canvas, median / 90th percentile / max (ms) | ${ms(median(m.first))} / ${ms(percentile(m.first, 90))} / ${ms(Math.max(...m.first))} |`,
    `| first contentful paint, median (ms) | ${m.paint.length ? ms(median(m.paint)) : '-'} |`,
    `| display refresh, median (ms) | ${ms(refresh)} |`,
    `| frame after its tick boundary, median (ms) | ${ms(median(m.lateness))} |`,
    `| frame after its tick boundary, 99th percentile (ms) | ${ms(percentile(m.lateness, 99))} |`,
    `| frame after its tick boundary, max (ms) | ${ms(Math.max(...m.lateness))} |`,
    `| frames drawn before their tick | ${m.lateness.filter((l) => l < 0).length} |`,
    '',
    END,
  ];
  const met = total <= MAX_SITE_BYTES && median(m.first) <= MAX_FIRST_FRAME_MS &&
    m.inFirstRefresh === m.frames;
  return { text: lines.join('\n'), met };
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
