// Clicks through the demo site in headless Chromium, as a person evaluating the controls would:
// opens every page, expands and collapses a tree node by its plus/minus image, moves the
// calendar forward and back and opens a day, switches the list through its four views, and
// saves a screenshot of each page; books a day through the booking form (with a file, its token,
// a 303 and the cookie read back) and reads the booking as JSON; then runs a host per locale
// (de-DE, en-US, fr-FR, ja-JP) for the calendar's names, weekday row and links in that language,
// and one of a small test site for its own 404 page and a form posted from another origin.
//
// Environment: HXHOST (the host program, required), HX_SCREENSHOTS (folder for the screenshots,
// default ./screenshots), CHROMIUM (the browser, default the chromium found on PATH).

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.error(
    'tests/browser/node_modules is missing: run `npm ci --prefix tests/browser` ' +
      '(tools/install-deps.sh does it) and try again.');
  process.exit(1);
}

function findOnPath(names) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of names) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  return undefined;
}

const hostProgram = process.env.HXHOST;
const browserPath = process.env.CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
const screenshots = process.env.HX_SCREENSHOTS || join(process.cwd(), 'screenshots');
const runningAsRoot = process.getuid?.() === 0;

let base;
let browser;

// Starts a host on a free port with a fixed today, so the calendar's months are known; resolves
// to its address. Each process serves one locale, since the date setting is process-wide.
const hosts = [];
function startHost(options = ['--today', '2024-02-15']) {
  return new Promise((resolve, reject) => {
    const host = spawn(hostProgram, ['--port', '0', ...options], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    hosts.push(host);
    let output = '';
    const timer = setTimeout(() => reject(new Error(`hxhost did not start:\n${output}`)), 30000);
    const listen = (chunk) => {
      output += chunk;
      const match = output.match(/serving (http:\/\/[^/]+\/)/);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    };
    host.stdout.on('data', listen);
    host.stderr.on('data', (chunk) => { output += chunk; });
    host.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`hxhost exited with ${code}:\n${output}`));
    });
  });
}

before(async () => {
  assert.ok(hostProgram && existsSync(hostProgram), 'HXHOST must name the built hxhost');
  assert.ok(browserPath, 'no chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
  mkdirSync(screenshots, { recursive: true });
  base = await startHost();
  browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    // The sandbox stays on unless we run as root, where Chromium will not start with it.
    chromiumSandbox: !runningAsRoot,
    // Playwright gives the browser a new empty profile; these keep it off the network, which
    // a closed machine refuses many times a second otherwise.
    args: [
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
});

after(async () => {
  await browser?.close();
  for (const host of hosts) host.kill('SIGTERM');
});

// The address with the classic markup named (markup=classic): the tests below were written for
// it; the modern markup, the demo's default, has its own tests at the end.
function classic(path) {
  return path + (path.includes('?') ? '&' : '?') + 'markup=classic';
}

async function open(path, from = base) {
  const page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
  const response = await page.goto(new URL(classic(path), from).href);
  assert.equal(response.status(), 200, `${path} answered ${response.status()}`);
  return page;
}

async function imagesLoaded(page, selector) {
  const broken = await page.$$eval(selector, (images) =>
    images.filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.src));
  assert.deepEqual(broken, [], 'images that did not load');
}

test('the overview links every control', async () => {
  const page = await open('/');
  for (const name of ['TreeView', 'ListView', 'MonthView']) {
    assert.ok(await page.locator('.card h2 a', { hasText: name }).count(), `${name} not linked`);
  }
  await page.screenshot({ path: join(screenshots, 'index.png'), fullPage: true });
  await page.close();
});

test('the tree opens and closes a node by its plus and minus images', async () => {
  const page = await open('/treeview');
  const tree = page.locator('#tree');
  await imagesLoaded(page, '#tree img');
  assert.equal(await tree.getByText('System (C:)').count(), 0, 'child shown before opening');

  // The first toggle: the plus image of the first root, Computer.
  await Promise.all([page.waitForNavigation(), tree.locator('a img[src*="tv_plus"]').first().click()]);
  assert.ok(await tree.getByText('System (C:)').isVisible(), 'child not shown after the plus');
  assert.ok(await tree.locator('a img[src*="tv_minus"]').count(), 'no minus image');
  assert.equal(await page.locator('#full-path').textContent(), 'Computer');
  await imagesLoaded(page, '#tree img');

  // Deeper: open the first drive too, for a screenshot with lines, pictures and open folders.
  await Promise.all([page.waitForNavigation(), tree.locator('a img[src*="tv_plus"]').first().click()]);
  assert.ok(await tree.getByText('Programs').isVisible(), 'grandchild not shown');
  assert.match(await page.locator('#full-path').textContent(), /^Computer\\System \(C:\)$/);
  await page.screenshot({ path: join(screenshots, 'treeview.png'), fullPage: true });

  // Close Computer again by its minus image: its children go.
  await Promise.all([page.waitForNavigation(), tree.locator('a img[src*="tv_minus"]').first().click()]);
  assert.equal(await tree.getByText('System (C:)').count(), 0, 'child still shown after closing');
  assert.equal(await tree.locator('a img[src*="tv_minus"]').count(), 0);
  await page.close();
});

test('the tree switches its styles', async () => {
  const page = await open('/treeview');
  for (const style of ['0 Text only', '2 Plus/minus, text', '5 Lines, picture, text']) {
    await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: style }).click()]);
    assert.equal(await page.locator('.switch b.current').first().textContent(), style);
    assert.ok(await page.locator('#tree').getByText('Computer').isVisible());
  }
  await page.close();
});

test('the calendar moves between months and opens a day', async () => {
  const page = await open('/monthview');
  const title = page.locator('#calendar').getByText(/^(January|February|March) 2024$/);
  assert.equal(await title.textContent(), 'February 2024');
  // A colour scheme and a wider calendar; the month and the settings travel in every link.
  for (const choice of ['Ocean', '320']) {
    await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: choice }).click()]);
    assert.equal(await title.textContent(), 'February 2024');
  }
  await page.screenshot({ path: join(screenshots, 'monthview.png'), fullPage: true });

  // The arrows are named after their months (AccessibleMarkup is on by default).
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: 'Next month, March 2024' }).click()]);
  assert.equal(await title.textContent(), 'March 2024');
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: /^Previous month, February/ }).click()]);
  assert.equal(await title.textContent(), 'February 2024');

  // 29 February: the leap day of the shown month.
  await Promise.all([
    page.waitForNavigation(),
    page.locator('#calendar a[href^="day?"]', { hasText: /^29$/ }).click(),
  ]);
  assert.equal(new URL(page.url()).pathname, '/day');
  assert.equal(await page.locator('#chosen').textContent(), '2/29/2024');
  assert.match(new URL(page.url()).search, /scheme=1&today=1&wide=1/);
  await page.screenshot({ path: join(screenshots, 'day.png'), fullPage: true });
  await page.close();
});

test('a booking posts with its file, is redirected (303) and read back from its cookie and as JSON', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  const page = await context.newPage();
  await page.goto(new URL('/booking', base).href);
  // A day of the calendar fills the form's day.
  await Promise.all([
    page.waitForNavigation(),
    page.locator('#calendar a[href^="booking?"]', { hasText: /^20$/ }).click(),
  ]);
  assert.equal(await page.locator('#day').inputValue(), '2/20/2024');
  await page.locator('#name').fill('Ann <b>& "Bo"');
  await page.locator('#note').setInputFiles({
    name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('bring the key\n'),
  });
  const posted = page.waitForResponse((response) => response.request().method() === 'POST');
  await Promise.all([page.waitForNavigation(), page.getByRole('button', { name: 'Book the day' }).click()]);
  const answer = await posted;
  assert.equal(answer.status(), 303);
  assert.equal(answer.headers().location, '/booked');
  assert.match(answer.request().headers()['content-type'], /^multipart\/form-data; boundary=/);
  assert.equal(new URL(page.url()).pathname, '/booked');
  assert.equal(await page.locator('#booked-day').textContent(), '2/20/2024');
  assert.equal(await page.locator('#booked-name').textContent(), 'Ann <b>& "Bo"');
  assert.equal(await page.locator('#booked-note').textContent(), 'note.txt (14 bytes)');
  await page.screenshot({ path: join(screenshots, 'booked.png'), fullPage: true });

  // The cookies as the browser keeps them: the host's defaults.
  const cookies = Object.fromEntries((await context.cookies()).map((c) => [c.name, c]));
  for (const name of ['booking', 'hx_browser']) {
    assert.ok(cookies[name], `no ${name} cookie`);
    assert.equal(cookies[name].httpOnly, true);
    assert.equal(cookies[name].sameSite, 'Lax');
    assert.equal(cookies[name].path, '/');
  }

  const json = await page.goto(new URL('/api-booking', base).href);
  assert.equal(json.status(), 200);
  assert.equal(json.headers()['content-type'], 'application/json');
  assert.deepEqual(JSON.parse(await json.text()),
                   { booked: { day: '2/20/2024', name: 'Ann <b>& "Bo"', note: 'note.txt', size: 14 } });
  await context.close();
});

test('a test site answers with its own 404 page, and a form from another origin is refused', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'hxhost-browser-site-'));
  try {
    writeFileSync(join(folder, '_404.lua'),
                  'Response.Write("<h1 id=\\"missing\\">No page at ", ' +
                  'Server.HTMLEncode(Request.ServerVariables("URL")), "</h1>")\n');
    // A page of this other origin whose form posts to the demo's booking page.
    writeFileSync(join(folder, 'cross.lua'),
                  `Response.Write([[<form method="post" action="${new URL('/booking', base).href}">` +
                  '<input name="day" value="1/1/2024"><input name="name" value="x">' +
                  '<button>Send</button></form>]])\n');
    const other = await startHost(['--site', folder]);
    const page = await browser.newPage();
    const missing = await page.goto(new URL('/no-such-page%3Cb%3E', other).href);
    assert.equal(missing.status(), 404);
    assert.equal(await page.locator('#missing').textContent(), 'No page at /no-such-page%3Cb%3E');

    await page.goto(new URL('/cross', other).href);
    const [refused] = await Promise.all([
      page.waitForResponse((response) => response.request().method() === 'POST'),
      page.getByRole('button', { name: 'Send' }).click(),
    ]);
    assert.equal(refused.status(), 403);
    assert.match(await refused.text(), /a form from another site/);
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the list shows its four views', async () => {
  const page = await open('/listview');
  const list = page.locator('#list');
  const views = [
    { name: '0 Icon', file: 'listview-icon.png', images: '32.gif' },
    { name: '1 SmallIcon', file: 'listview-smallicon.png', images: '16.gif' },
    { name: '2 List', file: 'listview-list.png', images: '16.gif' },
    { name: '3 Report', file: 'listview-report.png', images: '16.gif' },
  ];
  for (const view of views) {
    await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: view.name }).click()]);
    assert.equal(await page.locator('.switch b.current').first().textContent(), view.name);
    assert.ok(await list.getByText('README.md').isVisible(), `${view.name}: item missing`);
    assert.ok(await list.locator(`img[src$="${view.images}"]`).count(), `${view.name}: icons`);
    await imagesLoaded(page, '#list img');
    const headers = await list.getByText('Modified', { exact: true }).count();
    assert.equal(headers > 0, view.name === '3 Report', `${view.name}: column headers`);
    await page.screenshot({ path: join(screenshots, view.file), fullPage: true });
  }
  // A folder item links to its own list.
  await Promise.all([page.waitForNavigation(), list.locator('a', { hasText: /^\s*Source$/ }).click()]);
  assert.ok(await list.getByText('main.cpp').isVisible());
  await page.close();
});

// The 5,000-file list below the folder list (shown with many=1): a header click sorts by its
// column, a second one reverses the order, and the pager moves on; the order, the page and the
// page's own settings all travel in the links.
test('the long list sorts by a header click and pages through plain links', async () => {
  const page = await open('/listview?view=0');
  assert.equal(await page.locator('#many').count(), 0, 'shown only when asked for');
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: 'Shown' }).click()]);
  const many = page.locator('#many');
  // The Size column of the shown rows (the first row of the list's table is its header).
  const sizes = async () => (await many.locator('table').first().locator('tr').evaluateAll(
    (rows) => rows.slice(1).map((row) => Number(row.cells[1].textContent.trim()))));
  const query = () => new URL(page.url()).searchParams;
  assert.equal((await sizes()).length, 20);

  const sizeHeader = many.getByRole('link', { name: 'Size (KB)' });
  await Promise.all([page.waitForNavigation(), sizeHeader.click()]);
  assert.equal(query().get('LVSort'), '1');
  assert.equal(query().get('LVOrder'), 'A');
  const ascending = await sizes();
  assert.deepEqual(ascending, [...ascending].sort((a, b) => a - b), 'sorted by value ascending');

  await Promise.all([page.waitForNavigation(), sizeHeader.click()]);
  assert.equal(query().get('LVOrder'), 'D');
  const firstPage = await sizes();
  assert.deepEqual(firstPage, [...firstPage].sort((a, b) => b - a), 'sorted by value descending');
  assert.ok(firstPage[0] > ascending[ascending.length - 1]);

  await Promise.all([page.waitForNavigation(), many.getByRole('link', { name: 'Next', exact: true }).click()]);
  assert.equal(query().get('LVPage'), '2');
  assert.equal(query().get('view'), '0', 'the page\'s own settings kept');
  const secondPage = await sizes();
  assert.equal(secondPage.length, 20);
  assert.deepEqual(secondPage, [...secondPage].sort((a, b) => b - a));
  assert.ok(secondPage[0] <= firstPage[firstPage.length - 1], 'page 2 follows page 1');
  assert.match(await page.locator('p.note').last().textContent(), /^Page 2 of 250\.$/);
  await page.screenshot({ path: join(screenshots, 'listview-sorted.png'), fullPage: true });

  // A switch of the folder list keeps the long list's order and page.
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: '3 Report' }).click()]);
  assert.deepEqual(await sizes(), secondPage);
  await page.close();
});

// The weekday row of the calendar: the first row of its day grid (header cells in the
// accessible markup, plain cells in the classic one).
async function weekdayRow(page) {
  return page.locator('#calendar table table').nth(1).locator('tr').first().locator('th, td')
    .allTextContents();
}

// The next-month arrow, whatever the language of its name: the title row's last link.
function nextMonthArrow(page) {
  return page.locator('#calendar table table').first().locator('a').last();
}

test('a de-DE host writes the calendar in German and its links lead back', async () => {
  const german = await startHost(['--locale', 'de-DE', '--today', '2026-12-15']);
  const page = await open('/monthview', german);
  const title = page.locator('#calendar').getByText(/^(Dezember 2026|Januar 2027)$/);
  assert.equal(await title.textContent(), 'Dezember 2026');
  // The fixed texts until the page asks for the server's language.
  assert.deepEqual(await weekdayRow(page), ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
  const labels = page.locator('.switch', { hasText: 'LocalizedLabels' });
  await Promise.all([page.waitForNavigation(), labels.getByRole('link', { name: 'True' }).click()]);
  assert.deepEqual(await weekdayRow(page), ['Mo.', 'Di.', 'Mi.', 'Do.', 'Fr.', 'Sa.', 'So.']);
  assert.match(await page.locator('#calendar').textContent(), /Heute:\s15\.12\.2026/);
  await page.locator('#calendar').screenshot({ path: join(screenshots, 'monthview-de-DE.png') });

  // Round trip: the next month, a day there, and back to that month with the settings kept.
  await Promise.all([page.waitForNavigation(), nextMonthArrow(page).click()]);
  assert.equal(await title.textContent(), 'Januar 2027');
  await Promise.all([
    page.waitForNavigation(),
    page.locator('#calendar a[href^="day?"]', { hasText: /^5$/ }).click(),
  ]);
  assert.equal(await page.locator('#chosen').textContent(), '05.01.2027');
  await Promise.all([page.waitForNavigation(), page.getByRole('link', { name: 'Back to the calendar' }).click()]);
  assert.equal(new URL(page.url()).pathname, '/monthview');
  assert.equal(await title.textContent(), 'Januar 2027');
  assert.deepEqual(await weekdayRow(page), ['Mo.', 'Di.', 'Mi.', 'Do.', 'Fr.', 'Sa.', 'So.']);
  await page.close();
});

test('en-US, fr-FR and ja-JP hosts start their weeks on the locale\'s first day', async () => {
  const locales = [
    { name: 'en-US', title: 'December 2026', row: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'] },
    { name: 'fr-FR', title: 'décembre 2026', row: ['lun.', 'mar.', 'mer.', 'jeu.', 'ven.', 'sam.', 'dim.'] },
    { name: 'ja-JP', title: '2026年12月', row: ['日', '月', '火', '水', '木', '金', '土'] },
  ];
  for (const locale of locales) {
    const address = await startHost(['--locale', locale.name, '--today', '2026-12-15']);
    const page = await open('/monthview?labels=1&first=8', address);
    assert.ok(await page.locator('#calendar').getByText(locale.title, { exact: true }).isVisible());
    assert.deepEqual(await weekdayRow(page), locale.row, locale.name);
    await page.locator('#calendar').screenshot({ path: join(screenshots, `monthview-${locale.name}.png`) });
    await page.close();
  }
});

test('the folders tree opens three levels and keeps them when a list link is followed', async () => {
  const page = await open('/folders');
  const tree = page.locator('#tree');
  await imagesLoaded(page, '#tree img');
  // Each step opens the first closed child of the folder opened before (a root at first).
  let opened = '';
  const names = [];
  for (let level = 1; level <= 3; level += 1) {
    const prefix = opened ? `sNode=${opened}%2F` : 'sNode=';
    const toggle = tree.locator(`a[href*="${prefix}"][href$="&Exp=Y"]:has(img[src*="tv_plus"])`).first();
    const href = await toggle.getAttribute('href');
    opened = href.match(/sNode=([^&]*)&Exp=Y/)[1];
    names.push(decodeURIComponent(opened).split('/').pop());
    await Promise.all([page.waitForNavigation(), toggle.click()]);
    assert.equal(await tree.locator('a img[src*="tv_minus"]').count(), level, `level ${level}`);
  }
  await page.screenshot({ path: join(screenshots, 'folders.png'), fullPage: true });

  // A folder of the list: selected below the three open ones, which stay open.
  const entry = page.locator('#list a[title^="Open "]').first();
  const chosen = (await entry.textContent()).trim();
  await Promise.all([page.waitForNavigation(), entry.click()]);
  assert.equal(await tree.locator('a img[src*="tv_minus"]').count(), 3, 'the open branch closed');
  const shown = await tree.textContent();
  for (const name of [...names, chosen]) {
    assert.ok(shown.includes(`\u00a0${name}`), `${name} not shown`);
  }
  assert.equal(await page.locator('#crumbs b').textContent(), chosen);
  await imagesLoaded(page, '#tree img, #list img');
  await page.close();
});

// The Folders page's list sorts and pages, and the tree beside it opens folders: a header click,
// the pager's Next and a tree toggle each keep the order, the page and the open folders.
test('the folders list keeps its order and page and the tree its open folders', async () => {
  const page = await open('/folders');
  const tree = page.locator('#tree');
  const list = page.locator('#list');
  const query = () => new URL(page.url()).searchParams;
  const minusBoxes = () => tree.locator('a img[src*="tv_minus"]').count();
  const pageNote = async () => (await page.locator('#page').textContent()).match(/^Page (\d+) of (\d+)/);
  const selected = () => page.locator('#crumbs b').textContent();
  // The Size column of the shown rows: numbers in ascending order, then the folders' empty cells.
  const sizesAscend = async () => {
    const sizes = await list.locator('table').first().locator('tr').evaluateAll(
      (rows) => rows.slice(1).map((row) => row.cells[1].textContent.trim()));
    const numbers = sizes.filter((size) => size !== '').map(Number);
    return sizes.length > 0 && sizes.slice(numbers.length).every((size) => size === '') &&
      numbers.every((size, i) => i === 0 || numbers[i - 1] <= size);
  };
  const click = (locator) => Promise.all([page.waitForNavigation(), locator.click()]);
  // Clicks the plus boxes of the children of an open folder in turn (back after each miss), up
  // to the first whose page passes the check; gives that child's key, or none.
  const openChild = async (parent, check) => {
    const toggles = tree.locator(
      `a[href*="sNode=${parent}%2F"][href$="&Exp=Y"]:has(img[src*="tv_plus"])`);
    for (let i = 0; i < await toggles.count(); i += 1) {
      const key = (await toggles.nth(i).getAttribute('href')).match(/sNode=([^&]*)&Exp=Y/)[1];
      await click(toggles.nth(i));
      if (await check()) return key;
      await page.goBack();
    }
    return undefined;
  };

  // Open the first root, then a child of it whose list has more than one page.
  const rootToggle = tree.locator('a[href$="&Exp=Y"]:has(img[src*="tv_plus"])').first();
  const root = (await rootToggle.getAttribute('href')).match(/sNode=([^&]*)&Exp=Y/)[1];
  await click(rootToggle);
  const folder = await openChild(root, async () => Number((await pageNote())[2]) > 1);
  assert.ok(folder, `no child of ${root} with two pages`);
  const folderName = decodeURIComponent(folder).split('/').pop();
  assert.equal(await minusBoxes(), 2);

  await click(list.getByRole('link', { name: 'Size (KB)' }));
  assert.equal(query().get('LVSort'), '1');
  assert.ok(await sizesAscend(), 'sorted by size');
  assert.equal(await minusBoxes(), 2, 'the header link closed the tree');
  assert.equal(await selected(), folderName, 'the header link lost the selection');

  await click(list.getByRole('link', { name: 'Next', exact: true }));
  assert.equal((await pageNote())[1], '2');
  assert.ok(await sizesAscend(), 'page 2 sorted by size');
  assert.equal(await minusBoxes(), 2, 'the pager closed the tree');
  assert.equal(await selected(), folderName, 'the pager lost the selection');

  // A toggle opens a child of the folder and selects it: its list is in the same order, on
  // page 2, with the folders above still open.
  const child = await openChild(folder, async () => (await pageNote())[1] === '2');
  assert.ok(child, `no child of ${folder} opened on page 2`);
  assert.equal(query().get('LVSort'), '1');
  assert.ok(await sizesAscend(), 'the child\'s list sorted by size');
  assert.equal(await minusBoxes(), 3, 'the root, the folder and its child open');
  assert.equal(await selected(), decodeURIComponent(child).split('/').pop());
  await page.screenshot({ path: join(screenshots, 'folders-sorted.png'), fullPage: true });
  await page.close();
});

// The Folders page's tree, list and calendar share one page state: after a toggle, a folder
// selection, a header click, a pager click, a month step and a day click, each control shows its
// state and every link of each control carries the other two's (the links' queries parsed).
test('the folders page keeps the tree, the list and the calendar through every kind of click', async () => {
  const page = await open('/folders');
  const click = (locator) => Promise.all([page.waitForNavigation(), locator.click()]);
  const treeNames = ['Node', 'sNode', 'Exp'];
  const listNames = ['LVSort', 'LVOrder', 'LVPage'];
  const calendarNames = ['MV'];
  const pick = (href, names) => {
    const query = new URL(href).searchParams;
    return Object.fromEntries(names.map((name) => [name, query.getAll(name)]));
  };
  const hrefs = (selector) => page.locator(selector).evaluateAll((links) => links.map((a) => a.href));
  const pageNote = async () => (await page.locator('#page').textContent()).match(/^Page (\d+) of (\d+)/);
  const title = () => page.locator('#calendar td.mv > b').first().textContent();
  const openKeys = () => page.locator('#tree a:has(img[src*="tv_minus"])').evaluateAll(
    (links) => links.map((a) => new URL(a.href).searchParams.get('sNode')));

  // Every link of each control carries the other two controls' state exactly; a folder link
  // (a list entry or a crumb) carries the list's order but starts its page afresh.
  const expectCarried = async (step, want) => {
    const groups = [
      ['tree toggle', '#tree a[href]', [[treeNames, null], [listNames, want.list], [calendarNames, want.calendar]]],
      ['list header or pager', '#list th a, #list nav a', [[treeNames, want.tree], [calendarNames, want.calendar]]],
      ['calendar', '#calendar a[href]', [[treeNames, want.tree], [listNames, want.list]]],
      ['folder link', '#list a[title^="Open "], #crumbs a',
        [[listNames, { ...want.list, LVPage: [] }], [calendarNames, want.calendar]]],
    ];
    for (const [kind, selector, checks] of groups) {
      const links = await hrefs(selector);
      if (kind !== 'folder link') assert.ok(links.length > 0, `${step}: no ${kind} link`);
      for (const href of links) {
        for (const [names, expected] of checks) {
          if (expected) assert.deepEqual(pick(href, names), expected, `${step}: ${kind} ${href}`);
        }
      }
    }
  };

  // A toggle: the first root opens and is selected.
  const rootToggle = page.locator('#tree a[href$="&Exp=Y"]:has(img[src*="tv_plus"])').first();
  const root = new URL(await rootToggle.evaluate((a) => a.href)).searchParams.get('sNode');
  await click(rootToggle);
  const want = {
    tree: { Node: [root], sNode: [root], Exp: ['Y'] },
    list: { LVSort: [], LVOrder: [], LVPage: ['1'] },
    calendar: { MV: [] },
  };
  assert.deepEqual(await openKeys(), [root]);
  await expectCarried('a toggle', want);

  // A selection: a folder of the list whose entries fill two pages.
  const entries = page.locator('#list a[title^="Open "]');
  let chosen;
  for (let i = 0; i < await entries.count() && !chosen; i += 1) {
    const key = new URL(await entries.nth(i).evaluate((a) => a.href)).searchParams.get('sNode');
    await click(entries.nth(i));
    if (Number((await pageNote())[2]) > 1) chosen = key; else await page.goBack();
  }
  assert.ok(chosen, `no folder of ${root} with two pages`);
  const chosenName = chosen.split('/').pop();
  want.tree = { Node: [root], sNode: [chosen], Exp: ['N'] };
  assert.deepEqual(await openKeys(), [root]);
  assert.equal(await page.locator('#crumbs b').textContent(), chosenName);
  const month = await title();
  await expectCarried('a selection', want);

  // A header click sorts by size, a pager click goes to page 2; the tree and the month stay.
  await click(page.locator('#list').getByRole('link', { name: 'Size (KB)' }));
  want.list = { LVSort: ['1'], LVOrder: ['A'], LVPage: ['1'] };
  assert.equal(await page.locator('#list th[aria-sort="ascending"]').textContent(), '\u00a0Size (KB)');
  assert.equal(await title(), month);
  assert.deepEqual(await openKeys(), [root]);
  await expectCarried('a header click', want);

  await click(page.locator('#list').getByRole('link', { name: 'Next', exact: true }));
  want.list.LVPage = ['2'];
  assert.equal((await pageNote())[1], '2');
  assert.equal(await title(), month);
  await expectCarried('a pager click', want);

  // A month step back, then a day of that month (a marked one when it has any).
  const previous = page.locator('#calendar a[aria-label^="Previous month, "]');
  const previousMonth = (await previous.getAttribute('aria-label')).replace('Previous month, ', '');
  want.calendar = { MV: pick(await previous.evaluate((a) => a.href), calendarNames).MV };
  await click(previous);
  assert.equal(await title(), previousMonth);
  assert.equal((await pageNote())[1], '2');
  assert.deepEqual(await openKeys(), [root]);
  assert.equal(await page.locator('#crumbs b').textContent(), chosenName);
  await expectCarried('a month step', want);

  const marked = page.locator('#calendar a.changed');
  const day = await marked.count() > 0 ? marked.first()
    : page.locator('#calendar a').filter({ hasText: /^\s*15\s*$/ }).first();
  want.calendar = { MV: pick(await day.evaluate((a) => a.href), calendarNames).MV };
  await click(day);
  assert.equal(await title(), previousMonth);
  assert.equal((await pageNote())[1], '2');
  assert.equal(await page.locator('#list th[aria-sort="ascending"]').textContent(), '\u00a0Size (KB)');
  assert.deepEqual(await openKeys(), [root]);
  assert.equal(await page.locator('#crumbs b').textContent(), chosenName);
  await expectCarried('a day click', want);
  await page.screenshot({ path: join(screenshots, 'folders-calendar.png'), fullPage: true });
  await page.close();
});

// ---- Accessibility: axe-core on every page in both states, narrow screens, the keyboard ----
//
// axe-core (npm, pinned in package-lock.json) is injected into each page through playwright-core
// and runs the WCAG 2.0 and 2.1 A and AA rules. With AccessibleMarkup on (the demo's default)
// every page must have no violation; with it off (a11y=0) the counts are printed, not asserted.

// The Packages page over the database the build imported from apt's lists: a section opened in
// the tree, a column sorted and a page turned in SQL; each keeps the section, the order and the
// page, and a package's page encodes what the database holds.
test('the packages page opens a section, sorts a column and turns a page', async () => {
  const packages = process.env.HX_PACKAGES;
  assert.ok(packages && existsSync(packages), 'HX_PACKAGES must name the demo package database');
  const address = await startHost(['--today', '2024-02-15', '--database', `packages=sqlite:${packages}`]);
  const page = await open('/packages', address);
  const tree = page.locator('#tree');
  const list = page.locator('#list');
  const query = () => new URL(page.url()).searchParams;
  const click = (locator) => Promise.all([page.waitForNavigation(), locator.click()]);
  const crumbs = () => page.locator('#crumbs b').textContent();
  const column = (n) => list.locator('table').first().locator('tr').evaluateAll(
    (rows, k) => rows.slice(1).map((row) => row.cells[k]?.textContent.trim()).filter(Boolean), n);

  // The first component is open; its section with the most packages is chosen.
  assert.ok(await tree.locator('a img[src*="tv_minus"]').count() >= 1, 'a component open');
  const sections = tree.locator('a[title^="The "]');
  let best = 0;
  let bestCount = -1;
  for (let i = 0; i < await sections.count(); i += 1) {
    const count = Number((await sections.nth(i).getAttribute('title')).match(/^The (\d+)/)[1]);
    if (count > bestCount) [best, bestCount] = [i, count];
  }
  assert.ok(bestCount > 50, 'a section of more than two pages');
  const section = (await sections.nth(best).getAttribute('title')).match(/section (.*)$/)[1];
  await click(sections.nth(best));
  assert.equal(await crumbs(), section);
  assert.equal((await column(0)).length, 25, 'a full first page');

  await click(list.getByRole('link', { name: 'Size (KiB)' }));
  assert.equal(query().get('LVSort'), '2');
  const sizes = (await column(2)).map(Number);
  assert.ok(sizes.every((size, i) => i === 0 || sizes[i - 1] <= size), `sizes ascend: ${sizes}`);
  assert.equal(await crumbs(), section, 'the header link lost the section');

  await click(list.getByRole('link', { name: 'Next', exact: true }));
  assert.equal(query().get('LVPage'), '2');
  assert.ok(query().get('LVAfter'), 'Next carries the boundary row');
  const next = (await column(2)).map(Number);
  assert.ok(next.length > 0 && next[0] >= sizes[sizes.length - 1], 'page 2 goes on from page 1');
  assert.ok(next.every((size, i) => i === 0 || next[i - 1] <= size), 'page 2 sorted by size');
  assert.equal(await crumbs(), section, 'the pager lost the section');
  await page.screenshot({ path: join(screenshots, 'packages.png'), fullPage: true });

  // A package's page, opened by name: its fields, encoded; an unknown name is a 404 page.
  const name = (await column(0))[0];
  await page.fill('input[name="package"]', name);
  await click(page.getByRole('button', { name: 'Open' }));
  assert.equal(await page.locator('h1').textContent(), `Package ${name}`);
  const missing = await page.goto(new URL('/packages?package=%3Cb%3Enone', address).href);
  assert.equal(missing.status(), 404);
  assert.equal(await page.locator('main b').count(), 0, 'the name was not encoded');
  await page.close();
});

const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const demoPages = [
  '/', '/treeview', '/treeview?sNode=computer&Exp=Y&scroll=1', '/treeview?style=0&class=1',
  '/treeview?style=1&lines=0&class=2&sNode=fav&Exp=Y', '/listview', '/listview?view=0',
  '/listview?view=1', '/listview?view=2', '/listview?view=3&picture=1&grid=1',
  '/listview?view=3&headers=1&folder=c', '/monthview', '/monthview?scheme=1&labels=1',
  '/monthview?scheme=2&range=1', '/monthview?scheme=3&wide=1', '/day?MV=2/29/2024',
  '/listview?many=1&LVSort=1&LVOrder=D&LVPage=2', '/folders', '/folders?style=4&sNode=review&Exp=Y',
];
const widths = [390, 1280];

function withA11y(path, value) {
  return path + (path.includes('?') ? '&' : '?') + `a11y=${value}`;
}

let axeSource;
async function axeViolations(page) {
  if (!axeSource) {
    const { createRequire } = await import('node:module');
    const { readFile } = await import('node:fs/promises');
    const require = createRequire(import.meta.url);
    axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  }
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async (tags) => {
    const results = await window.axe.run(document, { runOnly: { type: 'tag', values: tags } });
    return results.violations.map((v) => ({
      id: v.id,
      nodes: v.nodes.length,
      targets: v.nodes.slice(0, 3).map((n) => n.target.join(' ')),
    }));
  }, axeTags);
}

async function openAt(path, width, { markup = 'classic', colorScheme = 'light' } = {}) {
  const page = await browser.newPage({ viewport: { width, height: 800 }, colorScheme });
  const address = markup === 'classic' ? classic(path) : path;
  const response = await page.goto(new URL(address, base).href);
  assert.equal(response.status(), 200, `${path} answered ${response.status()}`);
  return page;
}

test('axe-core finds no WCAG 2.1 AA violation with AccessibleMarkup on, and counts them off', async () => {
  const rows = [];
  const failures = [];
  for (const path of demoPages) {
    const row = { path };
    for (const width of widths) {
      for (const [state, value] of [['on', 1], ['off', 0]]) {
        const page = await openAt(withA11y(path, value), width);
        const violations = await axeViolations(page);
        await page.close();
        const count = violations.reduce((sum, v) => sum + v.nodes, 0);
        row[`${state} ${width}`] = violations.length === 0 ? '0' :
          `${count} (${violations.map((v) => `${v.id} ${v.nodes}`).join(', ')})`;
        if (state === 'on' && violations.length) failures.push({ path, width, violations });
      }
    }
    rows.push(row);
  }
  const columns = ['path', 'on 390', 'on 1280', 'off 390', 'off 1280'];
  const table = [
    '| ' + columns.join(' | ') + ' |',
    '|' + columns.map(() => '---').join('|') + '|',
    ...rows.map((row) => '| ' + columns.map((c) => row[c]).join(' | ') + ' |'),
  ].join('\n');
  console.log(`axe-core ${axeTags.join(', ')}: violating elements per page, AccessibleMarkup on and off\n${table}`);
  const { writeFile } = await import('node:fs/promises');
  await writeFile(join(screenshots, 'axe-results.md'), table + '\n');
  assert.deepEqual(failures, [], 'violations with AccessibleMarkup on');
});

// 390 px, a phone; 320 px, the narrowest the layout is made for.
test('at 390 px (and 320 px) no demo page scrolls sideways', async () => {
  const wide = [];
  for (const width of [390, 320]) {
    for (const path of demoPages) {
      for (const value of [1, 0]) {
        const page = await openAt(withA11y(path, value), width);
        const { scrollWidth, innerWidth } = await page.evaluate(() => ({
          scrollWidth: document.scrollingElement.scrollWidth, innerWidth: window.innerWidth,
        }));
        if (scrollWidth > innerWidth) wide.push(`${withA11y(path, value)}: ${scrollWidth} > ${innerWidth}`);
        await page.close();
      }
    }
  }
  assert.deepEqual(wide, []);
});

// Presses Tab until the focused element matches the selector; fails after `limit` presses.
async function tabTo(page, selector, limit = 150) {
  for (let i = 0; i < limit; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
  }
  assert.fail(`no element ${selector} reached with Tab`);
}

test('the keyboard alone opens a tree node and moves the calendar to the next month', async () => {
  // AutoScrolling on: the toggle link's anchor brings Tab back to the opened node.
  const tree = await openAt('/treeview?scroll=1', 1280);
  await tabTo(tree, '#tree a[aria-expanded="false"]');
  assert.equal(await tree.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Open Computer');
  await Promise.all([tree.waitForNavigation(), tree.keyboard.press('Enter')]);
  assert.ok(await tree.locator('#tree').getByText('System (C:)').isVisible(), 'Enter did not open Computer');
  assert.equal(await tree.locator('#tree a[aria-expanded="true"]').first().getAttribute('aria-label'),
    'Close Computer');
  await tree.keyboard.press('Tab');
  assert.equal(await tree.evaluate(() => document.activeElement.closest('#tree') !== null &&
    document.activeElement.textContent.trim()), 'Computer', 'Tab after opening left the node');
  await tree.close();

  const calendar = await openAt('/monthview', 1280);
  await tabTo(calendar, '#calendar a[aria-label^="Next month"]');
  await Promise.all([calendar.waitForNavigation(), calendar.keyboard.press('Enter')]);
  assert.ok(await calendar.locator('#calendar').getByText('March 2024', { exact: true }).isVisible());
  await calendar.close();
});

// ---- The modern markup, the demo's default: axe-core in both colour schemes, touch sizes and
// narrow screens ----

const modernPages = [
  '/', '/treeview', '/treeview?sNode=computer&Exp=Y&scroll=1', '/treeview?style=0&class=1',
  '/treeview?style=1&lines=0&class=2&sNode=fav&Exp=Y', '/treeview?style=4&sNode=c-users&Exp=Y&Node=computer',
  '/listview', '/listview?view=0', '/listview?view=1', '/listview?view=2',
  '/listview?view=3&picture=1&grid=1', '/listview?view=3&headers=1&folder=c',
  '/listview?many=1&LVSort=1&LVOrder=D&LVPage=2', '/monthview', '/monthview?scheme=1&labels=1',
  '/monthview?scheme=2&range=1', '/monthview?scheme=3&wide=1', '/day?MV=2/29/2024', '/folders',
  '/folders?style=4&sNode=review&Exp=Y', '/booking',
];

test('axe-core finds no WCAG 2.1 AA violation in the modern markup, light and dark', async () => {
  const failures = [];
  for (const colorScheme of ['light', 'dark']) {
    for (const width of widths) {
      for (const path of modernPages) {
        const page = await openAt(path, width, { markup: 'modern', colorScheme });
        const violations = await axeViolations(page);
        await page.close();
        if (violations.length) failures.push({ path, width, colorScheme, violations });
      }
    }
  }
  assert.deepEqual(failures, [], 'violations in the modern markup');
});

// Every toggle, pager link and day link at least 24 by 24 CSS px on a phone: stricter than
// WCAG 2.5.8, which would let a smaller target pass by its spacing.
test('in the modern markup at 390 px every toggle, pager link and day link is 24 by 24 px or more', async () => {
  const targets = [
    '.hx-tree a[aria-expanded]', '.hx-tree a.hx-toggle-picture', '.hx-pager a',
    '.hx-month td a', '.hx-month caption a',
  ].join(', ');
  const small = [];
  let measured = 0;
  for (const path of ['/treeview', '/treeview?style=0', '/treeview?style=1', '/treeview?style=4&sNode=c-users&Exp=Y&Node=computer',
    '/listview?many=1&LVPage=2', '/monthview', '/monthview?range=1&MV=12/20/2026', '/folders',
    '/folders?sNode=review&Exp=Y&LVPage=2']) {
    const page = await openAt(path, 390, { markup: 'modern' });
    const sizes = await page.$$eval(targets, (links) => links.map((link) => {
      const box = link.getBoundingClientRect();
      return { text: link.textContent.trim().slice(0, 40), width: box.width, height: box.height };
    }));
    measured += sizes.length;
    for (const size of sizes) {
      if (size.width < 24 || size.height < 24) {
        small.push(`${path}: "${size.text}" ${size.width.toFixed(1)} x ${size.height.toFixed(1)}`);
      }
    }
    await page.close();
  }
  assert.ok(measured > 100, `only ${measured} targets measured`);
  assert.deepEqual(small, []);
});

test('in the modern markup no demo page scrolls sideways at 320 px', async () => {
  const wide = [];
  for (const path of modernPages) {
    const page = await openAt(path, 320, { markup: 'modern' });
    const { scrollWidth, innerWidth } = await page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth, innerWidth: window.innerWidth,
    }));
    if (scrollWidth > innerWidth) wide.push(`${path}: ${scrollWidth} > ${innerWidth}`);
    await page.close();
  }
  assert.deepEqual(wide, []);
});
