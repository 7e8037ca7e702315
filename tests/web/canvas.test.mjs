// The final canvas equals the native .png screenshot of the same article and display
// kind, pixel for pixel: the sample on every display kind, the hostile-markup article,
// a 21-line article (error 9) and a missing one (error 53).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  DISK, DISPLAY_KINDS, HOSTILE_ARTICLE, SITE, TWENTY_ONE_LINES, canvasRgb, launch, makeDisk,
  nativeScreenshot, openPage, pixelDifferences, serve, waitForEnd,
} from './support.mjs';

let server;
let chromium;
const disks = {};

before(async () => {
  disks.sample = makeDisk(fs.readFileSync(path.join(DISK, 'R2.ASC')));
  disks.hostile = makeDisk(HOSTILE_ARTICLE);
  disks.long = makeDisk(TWENTY_ONE_LINES);
  disks.missing = makeDisk(null);
  // The sample as an editor of today saves it: LF line ends (dos2unix's doing).
  disks.lf = makeDisk(execFileSync('dos2unix', { input: fs.readFileSync(path.join(DISK, 'R2.ASC')) }));
  disks.cut = makeDisk(Buffer.from(`${'line\r\n'.repeat(19)}${'x'.repeat(600)}\r\n`));
  server = await serve(SITE, {
    '/tests/hostile/R2.ASC': path.join(disks.hostile, 'R2.ASC'),
    '/tests/long/R2.ASC': path.join(disks.long, 'R2.ASC'),
    '/tests/lf/R2.ASC': path.join(disks.lf, 'R2.ASC'),
    '/tests/cut/R2.ASC': path.join(disks.cut, 'R2.ASC'),
  });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of Object.values(disks)) fs.rmSync(dir, { recursive: true, force: true });
});

async function compare(query, disk, kind, expected) {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url + query);
    const end = await waitForEnd(page);
    assert.equal(end.state, expected.state, end.status);
    if (expected.status) assert.match(end.status, expected.status);
    const native = nativeScreenshot(disk, kind);
    assert.equal(native.status, expected.state === 'done' ? 0 : 1, native.stderr);
    const differences = pixelDifferences(await canvasRgb(page), native.rgb);
    assert.equal(differences.count, 0, `pixels differ at ${differences.first.join(' ')}`);
    const violations = await page.evaluate(() => window.cspViolations || []);
    assert.deepEqual(violations, []);
    assert.deepEqual(problems.filter((p) => !expected.problem?.test(p)), []);
  } finally {
    await page.close();
  }
}

for (const kind of DISPLAY_KINDS) {
  test(`the sample on ${kind}`, () =>
    compare(kind === 'vga' ? '' : `?display=${kind}`, disks.sample, kind, { state: 'done' }));
}

test('the hostile-markup article', () =>
  compare('?article=tests/hostile/R2.ASC', disks.hostile, 'vga', { state: 'done' }));

test('a 21-line article ends in error 9', () =>
  compare('?article=/tests/long/R2.ASC&display=cga', disks.long, 'cga',
    { state: 'error', status: /^Error 9 {2}at pgm-ctr: \d+ \(R2\.ASC in \/tests\/long has more than the 20 lines the intro can hold; shorten the article to 20 lines\)$/ }));

test('an article with LF line ends plays by the DOS rules and says how to convert it', () =>
  compare('?article=tests/lf/R2.ASC', disks.lf, 'vga', {
    state: 'done',
    status: /^tests\/lf\/R2\.ASC: the title screen is complete\. R2\.ASC: LF line ends, not CR LF; convert: unix2dos\.$/,
  }));

test('an error 9 of a cut long line says so', () =>
  compare('?article=tests/cut/R2.ASC', disks.cut, 'vga', {
    state: 'error',
    status: /^Error 9 {2}at pgm-ctr: \d+ \(R2\.ASC in tests\/cut has a line of 255 bytes or more, which the intro cuts into lines of its own, more than the 20 it can hold; break the long lines\) R2\.ASC: a 600-byte line, cut at 255; split long lines\.$/,
  }));

test('a missing article ends in error 53', () =>
  compare('?article=tests/none/R2.ASC', disks.missing, 'vga', {
    state: 'error',
    status: /^Error 53 {2}at pgm-ctr: \d+ \(R2\.ASC was not found in tests\/none; run the intro in the magazine's directory or give -C DIR\): the server has no file tests\/none\/R2\.ASC \(404\)$/,
    problem: /404/,
  }));
