'use strict';
// Serves dist/ on 127.0.0.1 and drives Debian's Chromium with playwright-core.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const SOURCE_DIR = process.env.QUORVA_SOURCE_DIR || path.resolve(__dirname, '../..');
const DIST_DIR = path.join(SOURCE_DIR, 'dist');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.woff': 'font/woff', '.woff2': 'font/woff2', '.ics': 'text/calendar', '.csv': 'text/csv',
};

// Starts a static server for `root` (default dist/). `routes` maps a path to a
// handler (req, res) for test backends; `headers` go with every file served.
// Resolves to { origin, close }.
function serve({ root = DIST_DIR, routes = {}, headers = {} } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (routes[url.pathname]) return routes[url.pathname](req, res);
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root)) { res.writeHead(403).end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end('not found'); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', ...headers });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      server,
      close: () => new Promise((r) => server.close(r)),
    }));
  });
}

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Launches headless Chromium. Outside addresses (favicon service, backend)
// are answered locally by `blockOutside` so tests never leave the machine.
async function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

// Answers every request that does not go to 127.0.0.1 with an empty 204.
async function blockOutside(pageOrContext) {
  await pageOrContext.route((url) => !/^https?:\/\/127\.0\.0\.1[:/]/.test(url.href) && !url.href.startsWith('data:') && !url.href.startsWith('blob:'),
    (route) => route.fulfill({ status: 204, body: '' }));
}

const STATE_KEY = 'quorva-dashboard.v1';

// Opens the dashboard in a fresh context of `browser`, served from `origin`.
// storage: local-storage items set before the page's scripts run (once per
// context, so a reload keeps what the page wrote); now: a fixed start time
// for the page's clock (then the clock only moves by page.clock calls);
// api: path -> handler(route) for requests to /api/...; hash: the route;
// keepWelcome: leave the welcome overlay in place. Resolves to the page.
// With `now`, the page's clock stands still at that time until the test moves
// it (page.clock.runFor), so timers fire only when the test says.
async function openDashboard(browser, origin, {
  storage = {}, now, api = {}, hash = '', viewport = { width: 1280, height: 900 },
  timezoneId, keepWelcome = false, pageErrors = [],
} = {}) {
  const context = await browser.newContext({ viewport, timezoneId });
  const page = await context.newPage();
  page.on('pageerror', (err) => {
    pageErrors.push(err);
    // A view that threw (routes.js reports it): whatever the test awaits on
    // the page fails at once, with the view's error and where it was thrown.
    if (err.name === 'ViewFault') page.close({ reason: `${err.name}: ${err.message}` }).catch(() => {});
  });
  await blockOutside(page);
  await page.route((url) => url.pathname.startsWith('/api/'), (route) => {
    const handler = api[new URL(route.request().url()).pathname];
    return handler ? handler(route) : route.fulfill({ status: 503, body: '' });
  });
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('seeded')) return;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    sessionStorage.setItem('seeded', '1');
  }, storage);
  if (now !== undefined) {
    const at = new Date(now).getTime();
    await page.clock.install({ time: at - 1000 });
    await page.clock.pauseAt(at);
  }
  await page.goto(origin + '/quorva-dashboard/index.html' + hash);
  if (!keepWelcome) await page.evaluate(() => { const w = document.getElementById('welcome'); if (w) w.remove(); });
  return page;
}

// One static server for dist/ and one Chromium per test file, started before
// its first test and closed after its last: `const env = useBrowser();`.
function useBrowser() {
  const test = require('node:test');
  const env = {};
  test.before(async () => {
    env.server = await serve();
    env.browser = await launch();
  });
  test.after(async () => {
    await env.browser.close();
    await env.server.close();
  });
  return env;
}

// Makes the window `size` and waits until the long list whose rows match
// `rows` fills the main area again and the area scrolls; gives the rows drawn
// before and after.
async function growWindow(page, rows, size) {
  const count = () => page.$$eval(rows, (els) => els.length);
  const before = await count();
  await page.setViewportSize(size);
  await page.waitForFunction(([sel, height]) => {
    const m = document.getElementById('main');
    const drawn = m.querySelectorAll(sel);
    return m.clientHeight > height - 200 && drawn[drawn.length - 1].getBoundingClientRect().bottom >= m.getBoundingClientRect().bottom &&
      m.scrollHeight > m.clientHeight;
  }, [rows, size.height]);
  return { before, after: await count() };
}

module.exports = { useBrowser, serve, launch, blockOutside, openDashboard, growWindow, STATE_KEY, SOURCE_DIR, DIST_DIR };
