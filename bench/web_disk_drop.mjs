// From the drop of a 1.44M floppy image on the page to its first frame on the canvas
// (target: at most 50 ms, median), in Debian's headless Chromium, on a site built with
// INTRO_WEB_DISKS. The image is made by mkfs.fat and mcopy from the sample disk.
//
//   node bench/web_disk_drop.mjs [--runs 20]     (INTRO_WEB_SITE, INTRO_DISK as for the tests)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DISK, SITE, launch, openPage, serve, tempDir, waitForEnd } from '../tests/web/support.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const work = tempDir('intro-drop-');
const image = path.join(work, 'issue.img');
for (const argv of [['mkfs.fat', '-C', image, '1440'],
  ['mcopy', '-i', image, path.join(DISK, 'R2.ASC'), path.join(DISK, 'MAIN.TBC'), '::/']]) {
  const done = spawnSync(argv[0], argv.slice(1));
  if (done.status !== 0) throw new Error(`${argv[0]}: ${done.stderr}`);
}
const bytes = [...fs.readFileSync(image)];
const server = await serve(SITE);
const chromium = await launch();
const times = [];
try {
  const { page } = await openPage(chromium.browser);
  await page.goto(server.url);
  await waitForEnd(page);
  for (let i = 0; i < runs; i += 1) {
    const ms = await page.evaluate(async (data) => {
      const before = window.introTimeline.runs.length;
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'issue.img'));
      const dropped = performance.now();
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      while (window.introTimeline.runs.length === before) await new Promise((r) => setTimeout(r, 1));
      return window.introTimeline.runs[before].start - dropped;
    }, bytes);
    times.push(ms);
    await waitForEnd(page);
  }
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`drop of a 1.44M image to its first frame: median ${median.toFixed(1)} ms, max ${times.at(-1).toFixed(1)} ms (${runs} runs)`);
process.exit(median <= 50 ? 0 : 1);
