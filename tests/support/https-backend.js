#!/usr/bin/env node
// A stand-in for the Lagerhain backend: a real HTTPS server on 127.0.0.1 with a
// certificate from a throw-away CA made at start. When ready it prints one JSON
// line {"port":N,"ca":"<path of the CA certificate>","host":"<backend host>"}.
// It ends when its standard input closes or on SIGTERM.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const settings = JSON.parse(
  fs.readFileSync(path.join(__dirname, '..', '..', 'config', 'build-settings.json'), 'utf8'));
const host = new URL(settings.backend_origin).hostname;

function makeCertificates(dir) {
  const run = (args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  run(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem',
    '-days', '2', '-subj', '/CN=Quorva Test CA']);
  run(['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', 'server.key', '-out', 'server.csr',
    '-subj', `/CN=${host}`]);
  fs.writeFileSync(path.join(dir, 'san.ext'),
    `subjectAltName=DNS:${host},DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n` +
    'keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n');
  run(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'server.pem', '-days', '2', '-extfile', 'san.ext']);
  return {
    ca: path.join(dir, 'ca.pem'),
    key: fs.readFileSync(path.join(dir, 'server.key')),
    cert: fs.readFileSync(path.join(dir, 'server.pem')),
  };
}

// Byte i of every generated body is i % 251, so any slice can be checked.
function patterned(size) {
  const buf = Buffer.allocUnsafe(size);
  for (let i = 0; i < size; i++) buf[i] = i % 251;
  return buf;
}
const MiB64 = 64 * 1024 * 1024;
let bigCache = null;
function sendPattern(res, size) {
  if (!bigCache || bigCache.length < size) bigCache = patterned(Math.max(size, MiB64 + 1));
  res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': size });
  res.end(bigCache.subarray(0, size));
}

const GZIP_TEXT = 'Hallo aus dem Lager! '.repeat(50);
const hanging = new Set();

const routes = {
  '/': (req, res) => res.end('root'),
  '/empty': (req, res) => res.end(),
  '/one': (req, res) => res.end('A'),
  '/echo': (req, res, body) => {
    const headers = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ method: req.method, url: req.url, headers, body: body.toString('utf8') }));
  },
  '/set-cookie': (req, res) => {
    res.setHeader('Set-Cookie', ['first=1; Path=/', 'second=2; Path=/']);
    res.end('cookies');
  },
  // Node writes header values as UTF-8: this one carries the bytes of "grüße".
  '/umlaut': (req, res) => {
    res.setHeader('X-Umlaut', 'grüße');
    res.setHeader('X-Plain', 'ok');
    res.end('umlaut');
  },
  '/gzip': (req, res) => {
    const packed = zlib.gzipSync(GZIP_TEXT);
    res.writeHead(200, { 'content-encoding': 'gzip', 'content-length': packed.length, 'x-kind': 'gzip' });
    res.end(packed);
  },
  '/x-gzip': (req, res) => {
    const packed = zlib.gzipSync(GZIP_TEXT);
    res.writeHead(200, { 'content-encoding': 'x-gzip', 'content-length': packed.length });
    res.end(packed);
  },
  '/bad-gzip': (req, res) => {
    res.writeHead(200, { 'content-encoding': 'gzip' });
    res.end(Buffer.from('this is not gzip at all'));
  },
  '/gzip-big': (req, res) => {  // 64 MiB + 1 of pattern, compressed
    if (!bigCache || bigCache.length < MiB64 + 1) bigCache = patterned(MiB64 + 1);
    res.writeHead(200, { 'content-encoding': 'gzip' });
    res.end(zlib.gzipSync(bigCache.subarray(0, MiB64 + 1), { level: 1 }));
  },
  '/loop': (req, res) => { res.writeHead(302, { location: '/loop' }); res.end('again'); },
  '/see-other': (req, res) => { res.writeHead(303, { location: '/echo?after=303' }); res.end(); },
  '/temporary': (req, res) => { res.writeHead(307, { location: '/echo?after=307' }); res.end('moved'); },
  // Redirects wherever the query's `to` says (another origin, plain http).
  '/away': (req, res) => {
    res.writeHead(302, { location: new URL(req.url, 'https://x').searchParams.get('to') });
    res.end();
  },
  '/no-location': (req, res) => { res.writeHead(302); res.end('stay'); },
  '/not-modified': (req, res) => { res.writeHead(304, { etag: '"x"' }); res.end(); },
  '/hang': (req, res) => { hanging.add(res.socket); },
  '/cut': (req, res) => {  // promises 1000 bytes, sends 10, then drops the connection
    res.writeHead(200, { 'content-length': 1000 });
    res.write('0123456789', () => setTimeout(() => res.socket.destroy(), 20));
  },
};

// Fixture documents of the backend (calendar, news, catalogue, tools, guides):
// a request whose exact path names a file under backend-files/ gets that file,
// and one for a folder (ending in "/") gets the folder's index.html.
const FILES_DIR = path.join(__dirname, 'backend-files');
const FILE_TYPES = {
  '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.ics': 'text/calendar; charset=utf-8',
  '.pdf': 'application/pdf', '.png': 'image/png', '.svg': 'image/svg+xml', '.zip': 'application/zip',
};
function sendFixture(pathname, res) {
  let file;
  try { file = path.join(FILES_DIR, decodeURIComponent(pathname)); } catch { return false; }
  if (pathname.endsWith('/')) file = path.join(file, 'index.html');
  if (!file.startsWith(FILES_DIR + path.sep)) return false;
  let data;
  try { data = fs.readFileSync(file); } catch { return false; }
  // The page reads the catalogue straight from its own origin, as it does from the real backend.
  res.writeHead(200, {
    'content-type': FILE_TYPES[path.extname(file)] || 'text/plain; charset=utf-8',
    'access-control-allow-origin': '*',
  });
  res.end(data);
  return true;
}

function handle(req, res, body) {
  const url = new URL(req.url, 'https://x');
  if (sendFixture(url.pathname, res)) return;
  // The page's requests arrive under /api/; they reach the same routes.
  const p = url.pathname.startsWith('/api/') ? url.pathname.slice(4) : url.pathname;
  let m;
  if ((m = /^\/status\/(\d{3})$/.exec(p))) {
    res.writeHead(Number(m[1]), { 'content-type': 'text/plain' });
    return res.end(`status ${m[1]}`);
  }
  if ((m = /^\/bytes\/(\d+)$/.exec(p))) return sendPattern(res, Number(m[1]));
  // /redirect/N answers N redirects in a row, then the echo.
  if ((m = /^\/redirect\/(\d+)$/.exec(p))) {
    const n = Number(m[1]);
    res.writeHead(302, { location: n > 1 ? `/redirect/${n - 1}` : '/echo?after=redirects' });
    return res.end();
  }
  const route = routes[p];
  if (!route) { res.writeHead(404); return res.end('no such route'); }
  route(req, res, body);
}

function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorva-backend-'));
  const cleanup = () => { try { fs.rmSync(dir, { recursive: true, force: true }); } catch {} };
  process.on('exit', cleanup);
  const { ca, key, cert } = makeCertificates(dir);
  const server = https.createServer({ key, cert }, (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => handle(req, res, Buffer.concat(chunks)));
  });
  server.keepAliveTimeout = 1000;
  server.listen(0, '127.0.0.1', () => {
    process.stdout.write(JSON.stringify({ port: server.address().port, ca, host }) + '\n');
  });
  const stop = () => {
    for (const s of hanging) s.destroy();
    server.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdin.on('end', stop);
  process.stdin.on('error', stop);
  process.stdin.resume();
}

main();
