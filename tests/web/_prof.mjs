import { launch, serve } from './support.mjs';
const server = await serve('/work/wt-web/build-web/site'); const c = await launch();
const slow = process.argv[2] === 'slow';
for (let i = 0; i < 4; i++) {
  const page = await c.browser.newPage(); await page.setCacheEnabled(false);
  if (slow) { await page.emulateNetworkConditions({ download: 2e5, upload: 9e4, latency: 150 }); await page.emulateCPUThrottling(4); }
  await page.goto(server.url);
  await page.waitForFunction(() => window.introTimeline?.firstPaintAt, { timeout: 60000 });
  const r = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const res = performance.getEntriesByType('resource').map(e => `${e.name.split('/').pop()} ${e.startTime.toFixed(0)}-${e.responseEnd.toFixed(0)}`);
    return [`html ${nav.responseEnd.toFixed(0)} dcl ${nav.domContentLoadedEventStart.toFixed(0)}`, ...res, `frame ${window.introTimeline.firstFrameAt.toFixed(0)} paint ${window.introTimeline.firstPaintAt.toFixed(0)} marks ${performance.getEntriesByType('mark').map(m=>m.name+' '+m.startTime.toFixed(0)).join(', ')}`];
  });
  console.log(r.join(' | '));
  await page.close();
}
await c.close(); await server.close();
