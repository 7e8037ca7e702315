// From the drop of a disk on the page to its first frame on the canvas, from the bytes
// in hand (the page's reading of the dropped file answered at once, so the browser's own
// File.arrayBuffer() is left out): a 1.44M floppy image made by mkfs.fat and mcopy from
// the sample disk, a ZIP (deflated, by zip) of the same files, and the same files
// imploded (8K window, 3 trees) by the tests' own PKZIP 1 compressor, which no tool at
// hand writes. The first drop also fetches and instantiates the module's disk part; it
// is given apart. Debian's headless Chromium, a site with the disk part (target: at most
// 50 ms, median).
//
//   node bench/web_disk_drop.mjs [--runs 20]     (INTRO_WEB_SITE, INTRO_DISK, INTRO as for
//                                                 the tests; PKZIP1_WRITER beside INTRO's)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DISK, INTRO, SITE, launch, openPage, serve, tempDir, waitForEnd } from '../tests/web/support.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const work = tempDir('intro-drop-');
const image = path.join(work, 'issue.img');
const zip = path.join(work, 'issue.zip');
const imploded = path.join(work, 'imploded.zip');
const pkzip1Writer = process.env.PKZIP1_WRITER
  ?? path.join(path.dirname(INTRO ?? ''), 'tests', 'write_pkzip1_fixtures');
for (const argv of [['mkfs.fat', '-C', image, '1440'],
  ['mcopy', '-i', image, path.join(DISK, 'R2.ASC'), path.join(DISK, 'MAIN.TBC'), '::/'],
  ['zip', '-q', '-X', '-j', zip, path.join(DISK, 'R2.ASC'), path.join(DISK, 'MAIN.TBC')],
  [pkzip1Writer, '--zip', imploded, 'imploded-8k-3', path.join(DISK, 'R2.ASC'), path.join(DISK, 'MAIN.TBC')]]) {
  const done = spawnSync(argv[0], argv.slice(1));
  if (done.status !== 0) throw new Error(`${argv[0]}: ${done.stderr}`);
}
const server = await serve(SITE);
const chromium = await launch();
const results = [];

async function dropTimes(page, file, name) {
  const bytes = [...fs.readFileSync(file)];
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    times.push(await page.evaluate(async (data, label) => {
      const before = window.introTimeline.runs.length;
      const inHand = new Uint8Array(data).buffer;
      const dropped = new File([inHand], label);
      // The page's reading of the dropped file is answered with the bytes in hand.
      File.prototype.arrayBuffer = () => Promise.resolve(inHand.slice(0));
      const transfer = new DataTransfer();
      transfer.items.add(dropped);
      const at = performance.now();
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const until = performance.now() + 5000;
      while (window.introTimeline.runs.length === before) {
        if (performance.now() > until) return document.getElementById('status').textContent;
        await new Promise((r) => setTimeout(r, 0));
      }
      return window.introTimeline.runs[before].start - at;
    }, bytes, name));
    await waitForEnd(page);
  }
  return times;
}

try {
  for (const [file, name] of [[image, 'issue.img'], [zip, 'issue.zip'], [imploded, 'imploded.zip']]) {
    const { page } = await openPage(chromium.browser);
    await page.goto(server.url);
    await waitForEnd(page);
    const [first, ...rest] = await dropTimes(page, file, name);
    rest.sort((a, b) => a - b);
    if (typeof first === "string") throw new Error(`${name}: ${first}`);
    results.push({ name, first, median: rest[Math.floor(rest.length / 2)], max: rest.at(-1) });
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
for (const r of results) {
  console.log(`${r.name}: first drop (disk part fetched) ${r.first.toFixed(1)} ms; then median ${r.median.toFixed(1)} ms, max ${r.max.toFixed(1)} ms (${runs - 1} drops)`);
}
process.exit(results.every((r) => r.median <= 50) ? 0 : 1);
