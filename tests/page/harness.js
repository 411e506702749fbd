'use strict';
// Loads the page's classic scripts into a fresh V8 context, the way the page
// loads them (same files, same order, shared globals), for unit tests of the
// page's functions. The DOM is not emulated: functions that draw are tested in
// Chromium (tests/browser); here `document` answers lookups with null.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE_DIR = process.env.QUORVA_SOURCE_DIR || path.resolve(__dirname, '../..');
const PAGE_DIR = path.join(SOURCE_DIR, 'dist/quorva-dashboard');

// The scripts that index.html loads, in order.
function pageScripts() {
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
  return [...html.matchAll(/<script[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
}

// The page's frame without its views: the views' functions are plain
// stand-ins (fixtures/view-stand-ins.js) that a test can replace.
const VIEW_STAND_INS = path.join(__dirname, 'fixtures/view-stand-ins.js');
const FRAME_SCRIPTS = ['js/settings.js', 'js/icons.js', 'js/helpers.js', 'js/state.js', 'js/seams.js', VIEW_STAND_INS,
  'js/routes.js'];

class MemoryStorage {
  constructor(init = {}) { this.map = new Map(Object.entries(init)); }
  getItem(k) { return this.map.has(k) ? this.map.get(k) : null; }
  setItem(k, v) { this.map.set(k, String(v)); }
  removeItem(k) { this.map.delete(k); }
  clear() { this.map.clear(); }
  get length() { return this.map.size; }
  key(i) { return [...this.map.keys()][i] ?? null; }
}

function fakeDocument() {
  const noop = () => {};
  return {
    getElementById: () => null,
    querySelector: () => null,
    querySelectorAll: () => [],
    addEventListener: noop,
    removeEventListener: noop,
    createElement: () => ({ style: {}, setAttribute: noop, appendChild: noop, click: noop, remove: noop }),
    documentElement: { style: { setProperty: noop }, classList: { toggle: noop, add: noop, remove: noop, contains: () => false } },
    hasFocus: () => true,
    getAnimations: () => [],
    body: { appendChild: noop },
    readyState: 'complete',
    visibilityState: 'visible',
  };
}

// A Date whose "now" is fixed at `now` (a Date, text or milliseconds).
function frozenDate(now) {
  const fixed = new Date(now).getTime();
  return class extends Date {
    constructor(...args) { if (args.length === 0) super(fixed); else super(...args); }
    static now() { return fixed; }
  };
}

// Loads `files` (paths relative to the page folder, or absolute; default:
// every script of index.html) and returns the context, whose properties are the page's globals.
// Top-level `const`/`let`/function names are reachable through `ctx.run(code)`.
function loadPage({ files = pageScripts(), storage = {}, now, globals = {} } = {}) {
  const ctx = {
    console,
    setTimeout, clearTimeout, setInterval, clearInterval, performance,
    localStorage: new MemoryStorage(storage),
    document: fakeDocument(),
    location: { hash: '', href: 'http://127.0.0.1/quorva-dashboard/index.html' },
    navigator: { userAgent: 'node' },
    TextEncoder, TextDecoder, URL, URLSearchParams,
    structuredClone, atob, btoa, crypto: globalThis.crypto,
    addEventListener: () => {}, removeEventListener: () => {},
    MutationObserver: class { observe() {} disconnect() {} },
    // What the page reports as uncaught (a view that threw) ends the test at once.
    reportError: (e) => { throw e; },
    ...globals,
  };
  ctx.window = ctx;
  ctx.globalThis = ctx;
  vm.createContext(ctx);
  if (now !== undefined) ctx.Date = frozenDate(now);
  for (const f of files) {
    const file = path.resolve(PAGE_DIR, f);
    vm.runInContext(fs.readFileSync(file, 'utf8'), ctx, { filename: file });
  }
  // Evaluates an expression in the page's global scope (sees top-level const/let too).
  ctx.run = (code) => vm.runInContext(code, ctx);
  return ctx;
}

module.exports = { loadPage, pageScripts, FRAME_SCRIPTS, VIEW_STAND_INS, MemoryStorage, SOURCE_DIR, PAGE_DIR };
