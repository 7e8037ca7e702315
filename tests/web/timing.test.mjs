// The frames keep the tick grid: the page has the native run's frames at the native
// run's ticks, and shows each one in the first display refresh at or after its tick,
// counted from the run's start, with none skipped; a replay starts the grid again.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { DISK, INTRO, SITE, TICKS_PER_SECOND, launch, openPage, serve, tempDir, waitForEnd } from './support.mjs';

let server;
let chromium;

before(async () => {
  server = await serve(SITE);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

// The ticks of the native run's frames, from its recording on the virtual clock: every
// write but the set-up and the restore is a frame.
function nativeFrameTicks() {
  const dir = tempDir('intro-web-cast-');
  try {
    const cast = path.join(dir, 'run.cast');
    const done = spawnSync(INTRO, ['-C', DISK, '--instant', '--headless', '--no-handover',
      '--record', cast], { encoding: 'utf8' });
    assert.equal(done.status, 0, done.stderr);
    const events = fs.readFileSync(cast, 'utf8').trim().split('\n').slice(1).map((l) => JSON.parse(l));
    return events.slice(1, -1).map(([seconds]) => Math.round(seconds * TICKS_PER_SECOND));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function checkGrid(run) {
  assert.equal(run.frames[0].drawnAt, run.start, 'the first frame is drawn at the start');
  for (const [i, frame] of run.frames.entries()) {
    assert.equal(frame.dueMs, (frame.tick * 1000) / TICKS_PER_SECOND, `frame ${i}`);
    assert.ok(frame.drawnAt !== undefined, `frame ${i} was never drawn`);
    if (i === 0) continue;
    const due = run.start + frame.dueMs;
    assert.ok(frame.drawnAt >= due, `frame ${i} drawn ${due - frame.drawnAt} ms early`);
    assert.ok(frame.refreshBefore < due,
      `frame ${i} due at ${due} waited past the refresh at ${frame.refreshBefore}`);
  }
}

const latestRun = (page) => page.evaluate(() => {
  const run = window.introTimeline.runs.at(-1);
  return { start: run.start, frames: run.frames };
});

test('every frame at its tick, in the first display refresh after it', async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    assert.equal((await waitForEnd(page)).state, 'done');
    const run = await latestRun(page);
    assert.deepEqual(run.frames.map((f) => f.tick), nativeFrameTicks());
    checkGrid(run);
    const first = await page.evaluate(() => window.introTimeline.firstFrameAt);
    assert.ok(first > 0, 'the first frame was drawn');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a replay starts the tick grid again', async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    const before = await latestRun(page);
    await page.click('#replay');
    await page.waitForFunction(() => window.introTimeline.runs.length === 2);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'playing');
    assert.equal(await page.evaluate(() => document.getElementById('handover').hidden), true);
    assert.equal((await waitForEnd(page)).state, 'done');
    const again = await latestRun(page);
    assert.ok(again.start > before.start);
    assert.deepEqual(again.frames.map((f) => f.tick), before.frames.map((f) => f.tick));
    checkGrid(again);
  } finally {
    await page.close();
  }
});
