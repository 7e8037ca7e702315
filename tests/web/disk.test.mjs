// Disks on the page: a floppy image, a ZIP of the disk's files, and a ZIP of its image
// (.imz), made by mkfs.fat, mtools and zip (and shrunk, reduced and imploded by the tests'
// own compressors, which no tool writes; Deflate64 by 7z where it is there), linked with
// ?disk= or dropped on the screen,
// end on the canvas the native .png shows for the same disk as a directory, pixel for
// pixel; the disk's listing is shown as text, and a broken chain ends in error 72 with
// its reason.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  DISK, INTRO, canvasRgb, floppyMissing, launch, makeDisk, nativeScreenshot, openPage, pixelDifferences,
  serve, SITE, siteFile, tempDir, waitForEnd,
} from './support.mjs';

let server;
let chromium;
let files;
let work;
// The tests' own PKZIP 1 compressors (tests/disk/write_pkzip1_fixtures.cpp).
const PKZIP1_WRITER = process.env.PKZIP1_WRITER
  ?? path.join(path.dirname(INTRO ?? ''), 'tests', 'write_pkzip1_fixtures');
const have = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const missingTools = ['mkfs.fat', 'mcopy', 'zip'].filter((t) => !have(t));
const noFloppy = floppyMissing();
if (noFloppy) missingTools.push(noFloppy);
const missing = [...missingTools];
// ImageDisk and TeleDisk images where dsktrans (Debian: libdsk-utils) is there to write them.
const haveDsktrans = have('dsktrans');
// The site holds disks only when built with INTRO_WEB_DISKS (the default; not the web-articles preset).
const exports = WebAssembly.Module.exports(new WebAssembly.Module(fs.readFileSync(path.join(SITE, siteFile('intro.wasm')))));
const readsDisks = exports.some((e) => e.name === 'intro_disk_use_image');
if (!readsDisks) missing.push('a site built with INTRO_WEB_DISKS');

function run(...argv) {
  const done = spawnSync(argv[0], argv.slice(1), { cwd: work, env: { ...process.env, MTOOLS_NO_VFAT: '1' } });
  assert.equal(done.status, 0, `${argv.join(' ')}: ${done.stderr}`);
}

before(async () => {
  if (missingTools.length) return;
  files = makeDisk(fs.readFileSync(path.join(DISK, 'R2.ASC')));
  work = tempDir('intro-web-disks-');
  run('zip', '-q', '-X', '-j', path.join(work, 'issue.zip'), path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC'));
  const extra = { '/tests/disk/issue.zip': path.join(work, 'issue.zip') };
  const both = [path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC')];
  for (const variant of ['shrunk', 'reduced-3', 'imploded-8k-3']) {
    run(PKZIP1_WRITER, '--zip', path.join(work, `${variant}.zip`), variant, ...both);
    extra[`/tests/disk/${variant}.zip`] = path.join(work, `${variant}.zip`);
  }
  if (have('7z')) {
    run('7z', 'a', '-tzip', '-mm=Deflate64', '-bd', '-y', path.join(work, 'deflate64.zip'), ...both);
    extra['/tests/disk/deflate64.zip'] = path.join(work, 'deflate64.zip');
  }
  // The images only where the site reads them: a sanitized build's demo module is larger
  // than a floppy.
  if (readsDisks) {
    const image = path.join(work, 'issue.img');
    run('mkfs.fat', '-C', '-n', 'KORMB7', image, '1440');
    run('mcopy', '-i', image, path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC'), '::/');
    run('zip', '-q', '-X', '-j', path.join(work, 'issue.imz'), image);
    run(PKZIP1_WRITER, '--zip', path.join(work, 'imploded.imz'), 'imploded-8k-3', image);
    // R2.ASC's chain made to loop back on its first cluster (the FAT entry of cluster 2).
    const broken = Buffer.from(fs.readFileSync(image));
    for (const fat of [512, 512 + 9 * 512]) broken.set([0x02, 0xF0], fat + 3);
    fs.writeFileSync(path.join(work, 'broken.img'), broken);
    if (haveDsktrans) {
      run('dsktrans', '-itype', 'raw', '-otype', 'imd', image, path.join(work, 'issue.imd'));
      run('dsktrans', '-itype', 'raw', '-otype', 'tele', image, path.join(work, 'issue.td0'));
    }
    for (const name of ['issue.img', 'issue.imz', 'imploded.imz', 'broken.img',
      ...(haveDsktrans ? ['issue.imd', 'issue.td0'] : [])]) {
      extra[`/tests/disk/${name}`] = path.join(work, name);
    }
  }
  server = await serve(SITE, extra);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of [files, work]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function assertNative(page) {
  const native = nativeScreenshot(files, 'vga');
  const differences = pixelDifferences(await canvasRgb(page), native.rgb);
  assert.equal(differences.count, 0, `pixels differ at ${differences.first.join(' ')}`);
}

const IMAGE_IN_ZIP = 'FAT12 1.44M, BPB as found, in ZIP';
const sectorImages = haveDsktrans ? [['issue.imd', 'ImageDisk 1.44M: FAT12 1.44M, BPB as found'],
  ['issue.td0', 'TeleDisk 1.44M: FAT12 1.44M, BPB as found']] : [];
for (const [name, kind, method] of [['issue.img', 'FAT12 1.44M, BPB as found'],
  ['issue.zip', 'ZIP', 'deflated'], ['issue.imz', IMAGE_IN_ZIP], ['shrunk.zip', 'ZIP', 'shrunk'],
  ['reduced-3.zip', 'ZIP', 'reduced (factor 3)'], ['imploded-8k-3.zip', 'ZIP', 'imploded (8K, 3 trees)'],
  ['imploded.imz', IMAGE_IN_ZIP], ['deflate64.zip', 'ZIP', 'Deflate64'], ...sectorImages]) {
  const skip = missing.length ? `missing ${missing}` : name === 'deflate64.zip' && !have('7z') && 'missing 7z';
  test(`?disk= plays ${name}`, { skip }, async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.goto(`${server.url}?disk=tests/disk/${name}`);
      const end = await waitForEnd(page);
      assert.equal(end.state, 'done', end.status);
      await assertNative(page);
      const listing = await page.$eval('#disk-listing', (e) => e.textContent);
      assert.match(listing, new RegExp(`kind: +${kind.replace(/[.()]/g, '\\$&')}\n`));
      assert.ok(listing.includes(`/R2.ASC${method ? `  ${method}` : ''}\n`), listing);
      const note = await page.$eval('#module-note', (e) => e.textContent);
      assert.match(note, /MAIN\.TBC on this disk passed every check/);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}

test('an image dropped on the screen is played', { skip: missing.length ? `missing ${missing}` : false }, async () => {
  const { page, problems } = await openPage(chromium.browser);
  try {
    await page.goto(server.url);
    await waitForEnd(page);
    const bytes = [...fs.readFileSync(path.join(work, 'issue.zip'))];
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'dropped.zip'));
      document.body.dataset.state = 'dropping';
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    const end = await waitForEnd(page);
    assert.equal(end.state, 'done', end.status);
    assert.match(end.status, /^dropped\.zip: /);
    await assertNative(page);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a broken chain ends in error 72 with its reason', { skip: missing.length ? `missing ${missing}` : false }, async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?disk=tests/disk/broken.img`);
    const end = await waitForEnd(page);
    assert.equal(end.state, 'error');
    assert.match(end.status, /^Error 72 {2}at pgm-ctr: \d+: R2\.ASC in tests\/disk\/broken\.img: its cluster chain loops back to cluster 2$/);
  } finally {
    await page.close();
  }
});

test('a site built for articles only refuses a disk in words', {
  skip: missingTools.length ? `missing ${missingTools}` : readsDisks && 'this site reads disks',
}, async () => {
  const { page } = await openPage(chromium.browser);
  try {
    await page.goto(`${server.url}?disk=tests/disk/issue.zip`);
    const end = await waitForEnd(page);
    assert.equal(end.state, 'error');
    assert.match(end.status, /issue\.zip cannot be played: this site was built to play articles only$/);
    // Refused before anything is fetched.
    assert.ok(!server.requests.includes('/tests/disk/issue.zip'));
  } finally {
    await page.close();
  }
});
