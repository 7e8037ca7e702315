// The page's disks as an archive's operator meets them: the article path fetches neither
// the module's disk part nor the sample when the address names another file; a disk's
// listing carries the file's SHA-256, also where the browser has no crypto.subtle; a
// gzip-compressed image plays; a dropped image plays, and the address then no longer
// names the ?disk= the page was opened with; a refused ?disk= leaves the sample for Replay.
// The archives BBSes and old dumps ship play as the terminal plays them, its listing and
// its screen: an image beside a FILE_ID.DIZ and an .NFO, a self-extracting ZIP (a DOS
// program with a ZIP appended and its offsets fixed by zip -A), one image of a set named
// by ?image=, or chosen from the set's images the page lists; a damaged ImageDisk or
// TeleDisk image (dsktrans's, cut short or with a sector marked bad) ends with the
// terminal's reason.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import {
  DISK, INTRO, SITE, canvasRgb, floppyMissing, launch, makeDisk, openPage, pixelDifferences, readPng,
  serve, siteFile, tempDir, waitForEnd,
} from './support.mjs';

const have = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const missing = ['mkfs.fat', 'mcopy', 'zip', 'unzip'].filter((t) => !have(t));
const noFloppy = floppyMissing();
if (noFloppy) missing.push(noFloppy);
if (!siteFile('intro-disk.wasm')) missing.push('a site with its disk part (INTRO_WEB_DISKS)');
const skip = missing.length ? `missing ${missing}` : false;

let server;
let chromium;
let work;
let files;

function run(...argv) {
  const done = spawnSync(argv[0], argv.slice(1), { cwd: work, env: { ...process.env, MTOOLS_NO_VFAT: '1' } });
  assert.equal(done.status, 0, `${argv.join(' ')}: ${done.stderr}`);
}

// A DOS program that only ends, as the stub before a self-extracting ZIP: its header
// (one 512-byte page, a 4-paragraph header) and the code of "exit".
const DOS_STUB = Buffer.concat([Buffer.from('MZ'), Buffer.from([0x44, 0, 1, 0, 0, 0, 4, 0]),
  Buffer.alloc(54), Buffer.from([0xB4, 0x4C, 0xCD, 0x21])]);

// The sector record of R2.ASC's first cluster in dsktrans's ImageDisk image (sector 16 of
// cylinder 0, head 1) made "read with a data error".
function markArticleSectorBad(imd) {
  const bad = Buffer.from(imd);
  let at = bad.indexOf(0x1A) + 1;
  while (at < bad.length) {
    const [cylinder, head, count, size] = bad.subarray(at + 1, at + 5);
    const numbers = bad.subarray(at + 5, at + 5 + count);
    at += 5 + count * (1 + Number(Boolean(head & 0x80)) + Number(Boolean(head & 0x40)));
    for (const number of numbers) {
      const kind = bad[at];
      if (cylinder === 0 && (head & 0x3F) === 1 && number === 16) bad[at] = kind + 4;
      at += 1 + ([1, 3, 5, 7].includes(kind) ? 128 << size : Number(kind !== 0));
    }
  }
  return bad;
}

// The archives of the disk edges, made beside `image` and `zip` (R2.ASC alone); their names.
function archiveFixtures(image, zip) {
  fs.copyFileSync(image, path.join(work, 'DISK2.IMG'));
  run('mkfs.fat', '-C', '-n', 'DISK1', path.join(work, '<B>1.IMG'), '1440');
  fs.writeFileSync(path.join(work, 'FILE_ID.DIZ'), '\xC9\xCD Issue 7 \xCD\xBB\r\n', 'latin1');
  fs.writeFileSync(path.join(work, 'ISSUE7.NFO'), '\x1B[1mIssue 7\x1B[0m\r\n\x1A', 'latin1');
  run('zip', '-q', '-X', '-j', 'bbs.zip', image, 'FILE_ID.DIZ', 'ISSUE7.NFO');
  run('zip', '-q', '-X', '-j', 'set.zip', '<B>1.IMG', 'DISK2.IMG');
  run('zip', '-q', '-X', '-j', 'both.zip', path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC'));
  fs.writeFileSync(path.join(work, 'sfx.exe'), Buffer.concat([DOS_STUB, fs.readFileSync(path.join(work, 'both.zip'))]));
  run('zip', '-q', '-A', 'sfx.exe');
  run('unzip', '-q', '-t', 'sfx.exe');
  const names = ['bbs.zip', 'set.zip', 'sfx.exe'];
  if (!have('dsktrans')) return names;
  run('dsktrans', '-itype', 'raw', '-otype', 'imd', image, 'issue.imd');
  run('dsktrans', '-itype', 'raw', '-otype', 'tele', image, 'issue.td0');
  for (const [name, from, size] of [['cut.imd', 'issue.imd', 40000], ['cut.td0', 'issue.td0', 20000]]) {
    fs.writeFileSync(path.join(work, name), fs.readFileSync(path.join(work, from)).subarray(0, size));
  }
  fs.writeFileSync(path.join(work, 'bad.imd'), markArticleSectorBad(fs.readFileSync(path.join(work, 'issue.imd'))));
  return [...names, 'cut.imd', 'cut.td0', 'bad.imd'];
}

before(async () => {
  if (skip) return;
  files = makeDisk(fs.readFileSync(path.join(DISK, 'R2.ASC')));
  work = tempDir('intro-web-disk-page-');
  const image = path.join(work, 'issue.img');
  for (const argv of [['mkfs.fat', '-C', '-n', 'KORMB7', image, '1440'],
    ['mcopy', '-i', image, path.join(files, 'R2.ASC'), path.join(files, 'MAIN.TBC'), '::/']]) {
    const done = spawnSync(argv[0], argv.slice(1), { env: { ...process.env, MTOOLS_NO_VFAT: '1' } });
    assert.equal(done.status, 0, `${argv.join(' ')}: ${done.stderr}`);
  }
  fs.writeFileSync(`${image}.gz`, zlib.gzipSync(fs.readFileSync(image), { level: 9 }));
  // A ZIP cut short: its directory is gone.
  const zip = path.join(work, 'issue.zip');
  assert.equal(spawnSync('zip', ['-q', '-X', '-j', zip, path.join(files, 'R2.ASC')]).status, 0);
  fs.writeFileSync(path.join(work, 'cut.zip'), fs.readFileSync(zip).subarray(0, 100));
  const extra = {};
  for (const name of ['issue.img', 'issue.img.gz', 'cut.zip', ...archiveFixtures(image, zip)]) {
    extra[`/disks/${name}`] = path.join(work, name);
  }
  extra['/mags/R2.ASC'] = path.join(files, 'R2.ASC');
  server = await serve(SITE, extra);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  for (const dir of [files, work]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const sha256 = (file) => createHash('sha256').update(fs.readFileSync(file)).digest('hex');
const disk = [`/${siteFile('intro-disk.wasm')}`, `/${siteFile('intro-disk.js')}`];

async function load(address, { noSubtle } = {}) {
  const { page, problems } = await openPage(chromium.browser);
  if (noSubtle) await page.evaluateOnNewDocument(() => Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined }));
  const from = server.requests.length;
  await page.goto(`${server.url}${address}`);
  const end = await waitForEnd(page);
  return { page, problems, end, requests: () => server.requests.slice(from) };
}

test('what each address fetches: the disk part only for a disk, the sample only for itself', { skip }, async () => {
  for (const [address, wanted, unwanted] of [
    ['', ['/sample/R2.ASC'], disk],
    ['?article=mags/R2.ASC', ['/mags/R2.ASC'], [...disk, '/sample/R2.ASC']],
    ['?disk=disks/issue.img', ['/disks/issue.img', ...disk], ['/sample/R2.ASC']],
  ]) {
    const { page, end, problems, requests } = await load(address);
    try {
      assert.equal(end.state, 'done', `${address}: ${end.status}`);
      for (const file of wanted) assert.ok(requests().includes(file), `${address} fetches ${file}`);
      for (const file of unwanted) assert.ok(!requests().includes(file), `${address} does not fetch ${file}`);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

test("the listing gives the file's SHA-256, with or without crypto.subtle, also of an .img.gz", { skip }, async () => {
  for (const [name, noSubtle] of [['issue.img', false], ['issue.img', true], ['issue.img.gz', false]]) {
    const { page, end } = await load(`?disk=disks/${name}`, { noSubtle });
    try {
      assert.equal(end.state, 'done', end.status);
      const listing = await page.$eval('#disk-listing', (e) => e.textContent);
      assert.match(listing, new RegExp(`sha256: +${sha256(path.join(work, name))}\n`));
      assert.match(listing, /kind: +FAT12 1\.44M/);
    } finally {
      await page.close();
    }
  }
});

// After the sample, the image is larger than the module's memory has room for: the
// page's copy into it must survive the memory's growth.
test('a dropped or picked image plays after the sample, a ?disk= or an ?image=, and the address then names none', { skip }, async () => {
  for (const [address, how] of [['', 'drop'], ['?disk=disks/issue.img', 'drop'],
    ['?disk=disks/set.zip&image=/DISK2.IMG', 'pick']]) {
    const { page, end, problems } = await load(address);
    try {
      assert.equal(end.state, 'done', end.status);
      if (how === 'pick') {
        await page.evaluate(() => { document.body.dataset.state = 'picking'; });
        await (await page.$('#article-file')).uploadFile(path.join(work, 'issue.img'));
      } else {
        await page.evaluate((data) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(data)], 'dropped.img'));
          document.body.dataset.state = 'dropping';
          document.getElementById('screen').dispatchEvent(
            new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, [...fs.readFileSync(path.join(work, 'issue.img'))]);
      }
      const dropped = await waitForEnd(page);
      assert.equal(dropped.state, 'done', `${address}: ${dropped.status}`);
      assert.match(dropped.status, how === 'pick' ? /^issue\.img: / : /^dropped\.img: /);
      assert.doesNotMatch(await page.evaluate(() => location.search), /disk=|article=|image=/);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

// After a refusal, Replay plays the sample.
async function assertReplaysTheSample(page) {
  await page.evaluate(() => {
    document.body.dataset.state = 'replaying';
    document.getElementById('replay').click();
  });
  const replayed = await waitForEnd(page);
  assert.equal(replayed.state, 'done', replayed.status);
  assert.match(replayed.status, /^sample\/R2\.ASC: /);
}

test('a refused ?disk= is said, and Replay then plays the sample', { skip }, async () => {
  const { page, end } = await load('?disk=disks/cut.zip');
  try {
    assert.equal(end.state, 'error');
    assert.match(end.status, /^disks\/cut\.zip cannot be played: /);
    await assertReplaysTheSample(page);
  } finally {
    await page.close();
  }
});

// The terminal's run of `disk` (as -C names it, in the fixtures' folder): its status, its
// words, the screen it ends on (null where it drew none) and its --list.
function nativeRun(disk) {
  const png = path.join(work, 'native.png');
  fs.rmSync(png, { force: true });
  const argv = ['-C', disk, '--instant', '--headless', '--no-handover', '--screenshot', png];
  const done = spawnSync(INTRO, argv, { cwd: work, encoding: 'latin1' });
  const listed = spawnSync(INTRO, ['--list', '-C', disk], { cwd: work, encoding: 'latin1' });
  const rgb = fs.existsSync(png) ? readPng(fs.readFileSync(png)).rgb : null;
  return { status: done.status, stderr: done.stderr, rgb, listing: listed.stdout };
}

async function assertScreen(page, native) {
  const differences = pixelDifferences(await canvasRgb(page), native.rgb);
  assert.equal(differences.count, 0, `pixels differ at ${differences.first.join(' ')}`);
}

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
const nativeMissing = skip || (!INTRO && 'missing the native intro (INTRO)');

test('an image beside a FILE_ID.DIZ and an .NFO, a self-extracting ZIP and the image of a set ?image= names play as the terminal plays them', { skip: nativeMissing }, async () => {
  for (const [address, disk, image] of [
    ['?disk=disks/bbs.zip', 'bbs.zip'],
    ['?disk=disks/sfx.exe', 'sfx.exe'],
    ['?disk=disks/set.zip&image=/DISK2.IMG', 'set.zip:/DISK2.IMG', '/DISK2.IMG'],
    ['?disk=disks/set.zip&image=disk2.img', 'set.zip:disk2.img', 'disk2.img'],
  ]) {
    const native = nativeRun(disk);
    assert.equal(native.status, 0, native.stderr);
    const { page, end, problems } = await load(address);
    try {
      assert.equal(end.state, 'done', `${address}: ${end.status}`);
      assert.match(end.status, /^disks\/(bbs\.zip|sfx\.exe|set\.zip): the title screen is complete/);
      await assertScreen(page, native);
      // The same listing, but for the file's name as the page was given it.
      const listing = await page.$eval('#disk-listing', (e) => e.textContent);
      assert.equal(listing, native.listing.replace(/^disk: +/, (field) => `${field}disks/`));
      const search = await page.evaluate(() => Object.fromEntries(new URLSearchParams(location.search)));
      assert.equal(search.image, image, `${address} keeps its image`);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

async function drop(page, name) {
  await page.evaluate((data, file) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], file));
    document.body.dataset.state = 'dropping';
    document.getElementById('screen').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [...fs.readFileSync(path.join(work, name))], name);
}

test("a set named without its image offers its images in the terminal's words, linked or dropped, and plays the one chosen", { skip: nativeMissing }, async () => {
  const refused = nativeRun('set.zip');
  assert.equal(refused.status, 2);
  // "set.zip holds 2 disk images and no R2.ASC (/<B>1.IMG, /DISK2.IMG); name one, as in -C ..."
  const words = refused.stderr.match(/^intro: set\.zip (holds [^(]*) \(/m)[1];
  const native = nativeRun('set.zip:/DISK2.IMG');
  for (const [address, label] of [['?disk=disks/set.zip', 'disks/set.zip'], ['', 'set.zip']]) {
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.goto(`${server.url}${address}`);
      if (!address) {
        const end = await waitForEnd(page);
        assert.equal(end.state, 'done', end.status);
        await drop(page, 'set.zip');
      }
      await page.waitForFunction(() => document.body.dataset.state === 'choosing', { timeout: 20000 });
      assert.equal(await page.$eval('#status', (e) => e.textContent), `${label} ${words}; choose one:`);
      assert.deepEqual(await page.$$eval('#disk-choices button', (all) => all.map((b) => b.textContent)),
        ['/<B>1.IMG', '/DISK2.IMG']);
      assert.equal(await page.$$eval('#disk-choices *:not(button)', (all) => all.length), 0, 'names stay text');
      await page.evaluate(() => {
        document.body.dataset.state = 'chosen';
        document.querySelectorAll('#disk-choices button')[1].click();
      });
      const played = await waitForEnd(page);
      assert.equal(played.state, 'done', played.status);
      assert.match(played.status, new RegExp(`^${escaped(label)}: the title screen is complete`));
      await assertScreen(page, native);
      assert.ok(await page.$eval('#disk-choices', (e) => e.hidden), 'the choices go once one plays');
      const search = await page.evaluate(() => Object.fromEntries(new URLSearchParams(location.search)));
      assert.deepEqual([search.disk, search.image], address ? ['disks/set.zip', '/DISK2.IMG'] : [undefined, undefined]);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

test("a damaged ImageDisk or TeleDisk image ends with the terminal's reason, and Replay then plays the sample", {
  skip: nativeMissing || (!have('dsktrans') && 'missing dsktrans'),
}, async () => {
  for (const name of ['cut.imd', 'cut.td0', 'bad.imd']) {
    const native = nativeRun(name);
    assert.equal(native.status, 1, native.stderr);
    const lines = native.stderr.trimEnd().split('\n');
    // Refused before the run ("cannot play cut.imd: ..."), or a run that fails on the
    // sector the image marks bad.
    const cut = lines.at(-1).match(new RegExp(`^intro: cannot play ${escaped(name)}: (.*)$`));
    const wanted = cut ? `disks/${name} cannot be played: ${cut[1]}`
      : `${lines.at(-2).replace(/^intro: /, '')}: ${lines.at(-1).replace(/^intro: R2\.ASC in /, 'R2.ASC in disks/')}`;
    const { page, end } = await load(`?disk=disks/${name}`);
    try {
      assert.equal(end.state, 'error', end.status);
      assert.equal(end.status, wanted);
      if (!cut) {
        assert.match(end.status, /^Error 72 .*: the image marks sector 16 of cylinder 0, head 1 as read with a data error/);
        continue;
      }
      assert.match(cut[1], /cut short/);
      await assertReplaysTheSample(page);
    } finally {
      await page.close();
    }
  }
});
