// Runs one browser test file under CTest: node run.mjs FILE.test.mjs
//
// Needs the built site (INTRO_WEB_SITE), Debian's Chromium, and puppeteer-core installed
// here (npm ci). Where one is missing it says which and exits 77, which CTest counts as
// skipped, unless INTRO_WEB_TESTS_REQUIRED is set (as CI does): then it fails.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.INTRO_WEB_SITE || '';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const missing = [];
if (!fs.existsSync(path.join(site, 'index.html')) || !fs.existsSync(path.join(site, 'intro.wasm'))) {
  missing.push(`the web edition in ${site || '(INTRO_WEB_SITE unset)'}: build it with ` +
    '`cmake --preset web && cmake --build --preset web`');
}
if (!fs.existsSync(chromium)) missing.push(`Chromium at ${chromium}: apt-get install chromium`);
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  missing.push(`puppeteer-core: npm ci --prefix ${here}`);
}
if (missing.length) {
  const required = Boolean(process.env.INTRO_WEB_TESTS_REQUIRED);
  console.log(`${required ? 'FAIL' : 'SKIP'}: missing ${missing.join('; ')}`);
  process.exit(required ? 1 : 77);
}
const done = spawnSync(process.execPath, ['--test', path.join(here, process.argv[2])], { stdio: 'inherit' });
process.exit(done.status ?? 1);
