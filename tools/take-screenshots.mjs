// The screenshots of the demo in docs/screenshots/, at a phone's 390 px and a desktop's 1280 px:
// every page in the modern markup (the demo's default) in the light and the dark colour scheme,
// modern-PAGE-SCHEME-WIDTH.png; and the TreeView (a node open and selected), the ListView (report
// view) and the MonthView in the classic markup with AccessibleMarkup on, accessible-PAGE-WIDTH.png.
// Not part of `make test`; run it after changing the demo:
//
//   node tools/take-screenshots.mjs build/release/host/hxhost [docs/screenshots]
//
// Uses the browser test's playwright-core (npm ci --prefix tests/browser) and the system's
// Chromium (CHROMIUM, else chromium on PATH); the host serves a fixed today, 15 February 2024.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, join, resolve } from 'node:path';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [hostProgram, folder = 'docs/screenshots'] = process.argv.slice(2);
if (!hostProgram || !existsSync(hostProgram)) {
  console.error('usage: node tools/take-screenshots.mjs HXHOST [FOLDER]');
  process.exit(2);
}
const browserPath = process.env.CHROMIUM ||
  (process.env.PATH ?? '').split(delimiter).flatMap((d) => [join(d, 'chromium'), join(d, 'chromium-browser')])
    .find((candidate) => existsSync(candidate));
if (!browserPath) {
  console.error('no chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
  process.exit(2);
}

const modernPages = [
  { name: 'index', path: '/' },
  { name: 'treeview', path: '/treeview?sNode=c&Exp=Y&Node=computer' },
  { name: 'listview', path: '/listview?view=3' },
  { name: 'monthview', path: '/monthview?MV=2/20/2024' },
  { name: 'day', path: '/day?MV=2/29/2024' },
  { name: 'folders', path: '/folders?sNode=review&Exp=Y' },
];
const shots = [
  ...modernPages.flatMap((shot) => ['light', 'dark'].map((colorScheme) => (
    { name: `modern-${shot.name}-${colorScheme}`, path: shot.path, colorScheme }))),
  { name: 'accessible-treeview', path: '/treeview?sNode=c&Exp=Y&Node=computer&scroll=1&markup=classic' },
  { name: 'accessible-listview', path: '/listview?view=3&markup=classic' },
  { name: 'accessible-monthview', path: '/monthview?MV=2/20/2024&markup=classic' },
];

const host = spawn(resolve(hostProgram), ['--port', '0', '--today', '2024-02-15'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((done, fail) => {
  let output = '';
  host.stdout.on('data', (chunk) => {
    output += chunk;
    const match = output.match(/serving (http:\/\/[^/]+\/)/);
    if (match) done(match[1]);
  });
  host.on('exit', (code) => fail(new Error(`hxhost exited with ${code}`)));
});

const browser = await chromium.launch({
  executablePath: browserPath,
  headless: true,
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
});
try {
  mkdirSync(folder, { recursive: true });
  for (const width of [390, 1280]) {
    for (const shot of shots) {
      const page = await browser.newPage({
        viewport: { width, height: 800 }, colorScheme: shot.colorScheme ?? 'light',
      });
      await page.goto(new URL(shot.path, base).href);
      const file = join(folder, `${shot.name}-${width}.png`);
      await page.screenshot({ path: file, fullPage: true });
      await page.close();
      console.log(file);
    }
  }
} finally {
  await browser.close();
  host.kill('SIGTERM');
}
