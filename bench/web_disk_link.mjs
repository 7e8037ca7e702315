// A floppy image on the slow link of bench/web_site.mjs (1.6 Mbit/s down, 150 ms round
// trip, the CPU four times slower), three ways: the .img sent whole, the same image as an
// .img.gz (which the page unpacks), and the .img sent gzip-encoded by the server
// (Content-Encoding, which the browser unpacks). Two images made by mkfs.fat and mcopy:
// the sample disk, and a full floppy (600 KB of text and 600 KB that does not compress).
// The time is from navigation start to the first picture, median of the loads.
//
//   node bench/web_disk_link.mjs [--runs 3]      (INTRO_WEB_SITE, INTRO_DISK as for the tests)
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { DISK, SITE, launch, serve, tempDir } from '../tests/web/support.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 3;
const work = tempDir('intro-link-');
const run = (...argv) => {
  const done = spawnSync(argv[0], argv.slice(1), { env: { ...process.env, MTOOLS_NO_VFAT: '1' } });
  if (done.status !== 0) throw new Error(`${argv[0]}: ${done.stderr}`);
};
const text = Buffer.from(fs.readFileSync(path.join(DISK, 'R2.ASC'), 'latin1').repeat(1000).slice(0, 600000), 'latin1');
fs.writeFileSync(path.join(work, 'TEXT.TXT'), text);
fs.writeFileSync(path.join(work, 'DATA.BIN'), crypto.randomBytes(600000));
const extra = {};
for (const [name, more] of [['sample', []], ['full', ['TEXT.TXT', 'DATA.BIN']]]) {
  // Plain, with no FILE.gz beside it, which the tests' server would send in its place.
  fs.mkdirSync(path.join(work, 'plain'), { recursive: true });
  const image = path.join(work, 'plain', `${name}.img`);
  run('mkfs.fat', '-C', image, '1440');
  run('mcopy', '-i', image, path.join(DISK, 'R2.ASC'), path.join(DISK, 'MAIN.TBC'), ...more.map((f) => path.join(work, f)), '::/');
  const gz = zlib.gzipSync(fs.readFileSync(image), { level: 9 });
  // The server's own gzip: the same file, its FILE.gz sent in its place.
  fs.mkdirSync(path.join(work, 'encoded'), { recursive: true });
  fs.copyFileSync(image, path.join(work, 'encoded', `${name}.img`));
  fs.writeFileSync(path.join(work, 'encoded', `${name}.img.gz`), gz);
  fs.writeFileSync(path.join(work, `${name}.img.gz`), gz);
  extra[`/disks/${name}.img`] = image;
  extra[`/disks/${name}.img.gz`] = path.join(work, `${name}.img.gz`);
  extra[`/encoded/${name}.img`] = path.join(work, 'encoded', `${name}.img`);
}
const server = await serve(SITE, extra);
const chromium = await launch();
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
try {
  for (const name of ['sample', 'full']) {
    const sizes = [fs.statSync(extra[`/disks/${name}.img`]).size, fs.statSync(extra[`/disks/${name}.img.gz`]).size];
    for (const [how, address] of [['.img', `disks/${name}.img`], ['.img.gz', `disks/${name}.img.gz`], ['.img, gzip-encoded', `encoded/${name}.img`]]) {
      const times = [];
      for (let i = 0; i < runs; i += 1) {
        const page = await chromium.browser.newPage();
        await page.setCacheEnabled(false);
        await page.emulateNetworkConditions({ download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 });
        await page.emulateCPUThrottling(4);
        await page.goto(`${server.url}?disk=${address}`);
        await page.waitForFunction(() => window.introTimeline?.firstPaintAt, { timeout: 120000 });
        times.push(await page.evaluate(() => window.introTimeline.firstPaintAt));
        await page.close();
      }
      console.log(`${name} (${sizes[0]} bytes, ${sizes[1]} gzip-compressed), ${how}: first picture median ${(median(times) / 1000).toFixed(2)} s`);
    }
  }
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
