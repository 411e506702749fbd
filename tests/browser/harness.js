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
// handler (req, res) for test backends. Resolves to { origin, close }.
function serve({ root = DIST_DIR, routes = {} } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (routes[url.pathname]) return routes[url.pathname](req, res);
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root)) { res.writeHead(403).end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end('not found'); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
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

// Launches headless Chromium. Outside addresses (web fonts, favicon service)
// are answered locally by `blockOutside` so tests never leave the machine.
async function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

// Answers every request that does not go to 127.0.0.1 with an empty 204.
async function blockOutside(pageOrContext) {
  await pageOrContext.route((url) => !/^https?:\/\/127\.0\.0\.1[:/]/.test(url.href) && !url.href.startsWith('data:') && !url.href.startsWith('blob:'),
    (route) => route.fulfill({ status: 204, body: '' }));
}

module.exports = { serve, launch, blockOutside, SOURCE_DIR, DIST_DIR };
