#!/usr/bin/env node
// Measures what embeds of the web edition cost the browser: a page of 30 frames (the
// README's snippet, each with its poster) before any is played and after one is, against
// the same page with every frame playing at once (poster=0) and an empty page. The memory
// is the private memory (Private_Clean and Private_Dirty of /proc/PID/smaps_rollup: what is
// no other process's too) of Chromium's renderers and of all its processes, a fresh
// browser for each figure, after the page has settled; the
// JavaScript heap is DevTools' JSHeapUsedSize of the host page's renderer. Prints a
// Markdown table for docs/performance.md. Uses the browser tests' support code, so run
// `npm ci --prefix tests/web` first.
//
//   node bench/web_embeds.mjs [--site build-web/site] [--intro build/intro] [--disk build/disk] [--runs 3]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { FRAME_ANCESTORS, launch, serve, tempDir } from '../tests/web/support.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const site = path.resolve(option('--site', 'build-web/site'));
const intro = path.resolve(option('--intro', 'build/intro'));
const disk = path.resolve(option('--disk', 'build/disk'));
const runs = Number(option('--runs', '3'));
const FRAMES = 30;

// The poster an archive would make for the sample: the native screenshot.
const work = tempDir('intro-embeds-');
const poster = path.join(work, 'poster.png');
const made = spawnSync(intro, ['-C', disk, '--instant', '--headless', '--no-handover', '--screenshot', poster]);
if (made.status !== 0) throw new Error(`${intro} --screenshot: ${made.stderr}`);

const server = await serve(site, { '/posters/sample.png': poster }, { 'Content-Security-Policy': FRAME_ANCESTORS });
let hostPage = '';
const host = http.createServer((request, response) => {
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  response.end(hostPage);
});
await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));

// Chromium's processes: the browser's and all below it.
function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // A process that ended while it was read.
    }
  }
  const all = [];
  for (const queue = [root]; queue.length;) {
    const pid = queue.pop();
    all.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return all;
}

function privateBytes(pids, only = () => true) {
  let kilobytes = 0;
  for (const pid of pids) {
    try {
      if (!only(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'))) continue;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      for (const field of ['Private_Clean', 'Private_Dirty']) {
        kilobytes += Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
      }
    } catch {
      // Gone, or not ours to read.
    }
  }
  return kilobytes * 1024;
}

const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One figure: the host page with `frames` embeds of `query`, `played` of them played.
async function measure(frames, query, played) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1500, height: 900 });
    hostPage = '<!DOCTYPE html><body style="margin:0">' + Array.from({ length: frames }, () =>
      `<iframe src="${server.url}?embed=1${query}" width="720" height="400" style="border:0"` +
      ' allow="fullscreen" title="The title screen"></iframe>').join('\n') + '</body>';
    await page.goto(`http://127.0.0.1:${host.address().port}/`);
    const inside = await Promise.all((await page.$$('iframe')).map((h) => h.contentFrame()));
    const state = (frame, ...wanted) => frame.waitForFunction((s) => s.includes(document.body.dataset.state),
      { timeout: 60000 }, wanted);
    // A frame out of sight gets no display refreshes, so it may stay at its first frame.
    await Promise.all(inside.map((frame) => (query.includes('poster=0') ? state(frame, 'playing', 'done')
      : state(frame, 'still'))));
    for (const frame of inside.slice(0, played)) {
      await frame.click('#embed-play');
      await state(frame, 'done');
    }
    await settle(1500);
    const session = await page.createCDPSession();
    await session.send('HeapProfiler.collectGarbage');
    await settle(500);
    const heap = (await page.metrics()).JSHeapUsedSize;
    const pids = processTree(chromium.browser.process().pid);
    return { pss: privateBytes(pids), renderers: privateBytes(pids, (line) => line.includes('--type=renderer')), heap };
  } finally {
    await chromium.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const scenarios = [
  ['an empty page', 0, '', 0],
  [`${FRAMES} embeds without a poster (a plain box), none played`, FRAMES, '', 0],
  [`${FRAMES} embeds with their posters, none played`, FRAMES, '&poster=/posters/sample.png', 0],
  [`${FRAMES} embeds with their posters, one played`, FRAMES, '&poster=/posters/sample.png', 1],
  [`${FRAMES} embeds playing at once (poster=0)`, FRAMES, '&poster=0', 0],
];
const results = [];
for (const [what, frames, query, played] of scenarios) {
  const figures = [];
  for (let i = 0; i < runs; i += 1) figures.push(await measure(frames, query, played));
  const middle = (key) => median(figures.map((f) => f[key]));
  results.push({ what, pss: middle('pss'), renderers: middle('renderers'), heap: middle('heap') });
}
const base = results[0];
const mb = (bytes) => (bytes / 1e6).toFixed(1);
console.log(`Measured by \`bench/web_embeds.mjs\` (median of ${runs}, a fresh headless Chromium each, ` +
  `${os.cpus().length} logical CPUs, ${new Date().toISOString().slice(0, 16).replace('T', ' ')}):\n`);
console.log('| Page | Renderers, private memory | Above the empty page | All of Chromium, private memory | Above the empty page | JavaScript heap of the host renderer |');
console.log('|---|---|---|---|---|---|');
for (const r of results) {
  console.log(`| ${r.what} | ${mb(r.renderers)} MB | ${mb(r.renderers - base.renderers)} MB | ${mb(r.pss)} MB | ` +
    `${mb(r.pss - base.pss)} MB | ${mb(r.heap)} MB |`);
}
await server.close();
await new Promise((resolve) => host.close(resolve));
fs.rmSync(work, { recursive: true, force: true });
