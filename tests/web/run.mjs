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
// What is missing, each with the Debian package that brings it (dist/optional-packages).
const missing = [];
if (!fs.existsSync(path.join(site, 'index.html')) || !fs.existsSync(path.join(site, 'files.json'))) {
  missing.push(['emscripten', `the web edition in ${site || '(INTRO_WEB_SITE unset)'}: build it ` +
    'with `cmake --preset web && cmake --build --preset web`']);
}
if (!fs.existsSync(chromium)) missing.push(['chromium', `Chromium at ${chromium}`]);
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  missing.push(['npm', `puppeteer-core: npm ci --prefix ${here}`]);
}
if (missing.length) {
  const required = Boolean(process.env.INTRO_WEB_TESTS_REQUIRED);
  const reasons = missing.map(([pkg, what]) => `${what} (Debian: ${pkg})`);
  console.log(`${required ? 'FAIL' : 'SKIP'}: missing ${reasons.join('; ')}`);
  if (required) process.exit(1);
  // The list of skips the test run prints at its end (tests/e2e/skips.py).
  const folder = process.env.INTRO_SKIPPED;
  if (folder) {
    const test = process.env.INTRO_TEST_NAME || process.argv[2];
    fs.mkdirSync(folder, { recursive: true });
    const lines = missing.map(([pkg, what]) =>
      JSON.stringify({ test, case: '', reason: `missing ${what}`, package: pkg }) + '\n');
    fs.appendFileSync(path.join(folder, `${test}-${process.pid}.jsonl`), lines.join(''));
  }
  process.exit(77);
}
const done = spawnSync(process.execPath, ['--test', path.join(here, process.argv[2])], { stdio: 'inherit' });
process.exit(done.status ?? 1);
