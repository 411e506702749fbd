'use strict';
// The company app catalogue: applying a document, its cache, loading it, the
// download, guide and tool addresses, and the tool page's markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage, SOURCE_DIR } = require('./harness');

const LH = 'https://lagerhain.brenvik.de/';

const FULL = {
  _info: 'nur für die Pflege',
  updated: '2026-12-01',
  apps: [
    { id: 'kasse', name: 'Quorva Kasse', kind: 'macOS', version: '2.1.0', web: 'apps/kasse/', download: 'downloads/Quorva Kasse.zip',
      icon: 'assets/icons/kasse-neu.png', text: 'Kasse für den Laden', pro: true, windows: 'bald' },
    { id: 'mac', name: 'Nur Mac', web: null },
  ],
  downloads: [
    { id: 'farben', name: 'Farben', kind: 'PLUG-IN', version: '1', download: 'downloads/plugins/Farben 2.zip', icon: 'assets/icons/farben.png', text: 'Profile' },
    { id: 'leer' },
  ],
};

const rows = (p) => JSON.parse(p.run('JSON.stringify({ apps: WEBQUORVAS, downloads: DOWNLOADS })'));

test('applyCatalog refuses anything without a non-empty list of apps and changes nothing', () => {
  const p = loadPage();
  const before = rows(p);
  for (const doc of [null, undefined, 42, 'apps', [], {}, { apps: [] }, { apps: 'x' }, { apps: {} },
    { apps: [null, 3, 'x', ['list']] }, { downloads: FULL.downloads }]) {
    p.doc = doc;
    assert.equal(p.run('applyCatalog(doc)'), false, JSON.stringify(doc));
    assert.deepEqual(rows(p), before, JSON.stringify(doc));
  }
});

test('applyCatalog fills the rows in place from apps and downloads, with the defaults of missing fields', () => {
  const p = loadPage();
  p.run('var appsList = WEBQUORVAS, dlList = DOWNLOADS');
  p.doc = FULL;
  assert.equal(p.run('applyCatalog(doc)'), true);
  assert.equal(p.run('appsList === WEBQUORVAS && dlList === DOWNLOADS'), true);
  assert.deepEqual(rows(p), {
    apps: [
      ['w-kasse', 'Quorva Kasse', 'apps/kasse/', 'grid', 'kasse-neu.png', '2.1.0', 'downloads/Quorva Kasse.zip', 'Kasse für den Laden', true],
      ['w-mac', 'Nur Mac', '', 'grid', 'mac.png', '1.0.0', '', '', false],
    ],
    downloads: [
      ['farben', 'Farben', 'PLUG-IN', 'Profile', 'plugins/Farben 2.zip', 'farben.png'],
      ['leer', '', '', '', '', ''],
    ],
  });
});

test('only a text names a web edition; a download path with "." or ".." segments is refused', () => {
  // [web, stored web path]
  const webs = [[false, ''], [0, ''], [true, ''], [{}, ''], ['apps/x/', 'apps/x/']];
  // [download, stored download path]
  const paths = [
    ['downloads/../admin/x.zip', ''], ['downloads/./x.zip', ''], ['downloads/%2E%2e/x.zip', ''], ['..', ''],
    ['downloads/a..b.zip', 'downloads/a..b.zip'], ['downloads/.x/y.zip', 'downloads/.x/y.zip'],
  ];
  const p = loadPage();
  p.doc = {
    apps: webs.map(([web], i) => ({ id: 'w' + i, name: 'W' + i, web }))
      .concat(paths.map(([download], i) => ({ id: 'd' + i, name: 'D' + i, download }))),
    downloads: paths.map(([download], i) => ({ id: 'f' + i, name: 'F' + i, download })),
  };
  assert.equal(p.run('applyCatalog(doc)'), true);
  const { apps, downloads } = rows(p);
  assert.deepEqual(apps.slice(0, webs.length).map((r) => r[2]), webs.map(([, want]) => want));
  assert.deepEqual(apps.slice(webs.length).map((r) => r[6]), paths.map(([, want]) => want));
  // A refused path falls back to the built name in the downloads folder.
  assert.equal(p.run('macZip(WEBQUORVAS[' + webs.length + '])'), LH + 'downloads/D0%20-%20Version%201.0.0.zip');
  assert.deepEqual(downloads.map((r) => r[0]), ['f4', 'f5']);
  // The tile of web: false offers no web edition.
  const tile = p.run('catalogTile(WEBQUORVAS[0])');
  assert.doesNotMatch(tile, /Web-Edition|#tool\//);
});

test('a catalogue with apps but no downloads keeps the download rows it found', () => {
  const p = loadPage();
  p.doc = FULL;
  p.run('applyCatalog(doc)');
  const downloads = rows(p).downloads;
  for (const extra of [{}, { downloads: [] }, { downloads: null }, { downloads: 'x' }]) {
    p.doc = { apps: [{ id: 'neu', name: 'Neu' }], ...extra };
    assert.equal(p.run('applyCatalog(doc)'), true);
    assert.deepEqual(rows(p).apps.map((r) => r[0]), ['w-neu']);
    assert.deepEqual(rows(p).downloads, downloads, JSON.stringify(extra));
  }
});

test('download, guide and tool addresses', () => {
  const p = loadPage();
  const app = (fields) => JSON.stringify(['w-x', 'App', '', 'grid', 'x.png', '', '', '', false].map((v, i) => (i in fields ? fields[i] : v)));
  const cases = [
    // [expression, address]
    ['dlURL("Farben.zip")', LH + 'downloads/Farben.zip'],
    ['dlURL("Größe & Mehr #1.zip")', LH + 'downloads/Gr%C3%B6%C3%9Fe%20%26%20Mehr%20%231.zip'],
    ['dlURL("plugins/neu/Farben 2.zip")', LH + 'downloads/plugins/neu/Farben%202.zip'],
    [`macZip(${app({ 1: 'Quorva Kasse', 5: '2.0' })})`, LH + 'downloads/Quorva%20Kasse%20-%20Version%202.0.zip'],
    [`macZip(${app({ 1: 'Quorva Kasse' })})`, LH + 'downloads/Quorva%20Kasse%20-%20Version%201.0.0.zip'],
    [`macZip(${app({ 1: 'AC/DC' })})`, LH + 'downloads/AC%2FDC%20-%20Version%201.0.0.zip'],
    [`macZip(${app({ 6: 'downloads/mac/Über Äpfel?.zip' })})`, LH + 'downloads/mac/%C3%9Cber%20%C3%84pfel%3F.zip'],
    [`guideURL(${app({ 6: 'downloads/mac/Über Äpfel.zip' })})`, LH + 'downloads/mac/%C3%9Cber%20%C3%84pfel%20-%20Anleitung.pdf'],
    [`guideURL(${app({ 1: 'Quorva Zeit' })})`, LH + 'downloads/Quorva%20Zeit%20-%20Version%201.0.0%20-%20Anleitung.pdf'],
    [`guideURL(${app({ 6: 'downloads/Quorva Zeit.dmg' })})`, LH + 'downloads/Quorva%20Zeit.dmg'],
    [`guideURL(${app({ 6: 'downloads/Quorva.ZIP' })})`, LH + 'downloads/Quorva.ZIP'],
    ['toolURL("tools/kalender/#woche")', LH + 'tools/kalender/#woche'],
    ['toolURL("https://andere.example/x/")', 'https://andere.example/x/'],
    ['toolURL("http://andere.example/")', 'http://andere.example/'],
    ['toolURL("HTTPS://gross.example/")', LH + 'HTTPS://gross.example/'],
    ['toolURL("")', LH],
  ];
  for (const [expr, want] of cases) assert.equal(p.run(expr), want, expr);
  assert.equal(p.run(`appVer(${app({ 5: '3.1' })})`), '3.1');
  assert.equal(p.run(`appVer(${app({})})`), '1.0.0');
});

test('the built-in tables: tools with their internal folders, icons for every built-in row', () => {
  const p = loadPage();
  const tools = JSON.parse(p.run('JSON.stringify(TOOLS)'));
  assert.equal(tools.length, 17);
  assert.ok(tools.every(([id, , path]) => !id.startsWith('w-') && /^[^#]*\/(#.+)?$/.test(path)), 'folders end in "/"');
  assert.equal(tools.filter(([, , path]) => /-intern-[A-Za-z0-9]{4}\/$/.test(path)).length, 6);
  assert.equal(tools.filter(([, , path]) => path.includes('#')).length, 1);
  assert.equal(p.run('Object.keys(WICON).length'), 26);
  assert.equal(p.run('WEBQUORVAS.every((r) => WICON[r[4]]) && DOWNLOADS.every((r) => WICON[r[0] + ".png"])'), true);
  assert.equal(p.run('WEBQUORVAS.filter((r) => !r[2]).length'), 1);
  assert.equal(p.run('WICON.constructor'), undefined);
  // Every embedded icon is a 128 x 128 PNG that the artwork tool wrote.
  for (const address of JSON.parse(p.run('JSON.stringify(Object.values(WICON))'))) {
    const png = fs.readFileSync(path.join(SOURCE_DIR, 'dist/quorva-dashboard', address));
    assert.equal(png.toString('latin1', 1, 4), 'PNG', address);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [128, 128], address);
  }
  assert.deepEqual(JSON.parse(p.run('JSON.stringify(ALLTOOLS().map((r) => r[0]))')),
    tools.map((t) => t[0]).concat(JSON.parse(p.run('JSON.stringify(WEBQUORVAS.map((r) => r[0]))'))));
});

test('the cache is applied when the script starts; an unreadable or refused one leaves the built-in rows', () => {
  const builtIn = rows(loadPage());
  const cached = loadPage({ storage: { 'quorva-catalog': JSON.stringify(FULL) } });
  assert.deepEqual(rows(cached).apps.map((r) => r[0]), ['w-kasse', 'w-mac']);
  for (const text of ['{nicht json', JSON.stringify({ apps: [] }), 'null', '']) {
    assert.deepEqual(rows(loadPage({ storage: { 'quorva-catalog': text } })), builtIn, text);
  }
  const blocked = loadPage({ globals: { localStorage: { getItem() { throw new Error('blocked'); }, setItem() { throw new Error('blocked'); } } } });
  assert.deepEqual(rows(blocked), builtIn);
});

const drawn = (p) => JSON.parse(p.run('JSON.stringify(drawn)'));

// A page whose fetch answers from `answer` and whose redraws are counted.
function loadingPage(storage = {}) {
  const p = loadPage({ storage });
  p.answer = () => ({ ok: true, json: async () => FULL });
  p.fetch = async (url, init) => { p.requests.push([url, init]); return p.answer(); };
  p.requests = [];
  p.run('var drawn = []; renderNav = () => drawn.push("nav"); render = () => drawn.push("main");');
  return p;
}

test('loadCatalog applies and caches an accepted document and redraws; the apps view only on its route', async () => {
  const p = loadingPage();
  p.location.hash = '#apps';
  await p.run('loadCatalog()');
  const [url, init] = p.requests[0];
  assert.match(url, /^https:\/\/lagerhain\.brenvik\.de\/assets\/quorva-apps\.json\?t=\d+$/);
  assert.equal(init.cache, 'no-store');
  assert.deepEqual(JSON.parse(p.localStorage.getItem('quorva-catalog')), FULL);
  assert.deepEqual(drawn(p), ['nav', 'main']);

  const q = loadingPage();
  q.location.hash = '#heute';
  await q.run('loadCatalog()');
  assert.deepEqual(drawn(q), ['nav']);
});

test('loadCatalog ends silently on a failed answer, bad JSON, a refused document or a network error', async () => {
  const answers = [
    () => ({ ok: false, status: 503, json: async () => FULL }),
    () => ({ ok: true, json: async () => { throw new SyntaxError('bad'); } }),
    () => ({ ok: true, json: async () => ({ apps: [] }) }),
    () => { throw new TypeError('offline'); },
  ];
  for (const answer of answers) {
    const p = loadingPage();
    const before = rows(p);
    p.answer = answer;
    await p.run('loadCatalog()');
    assert.deepEqual(rows(p), before);
    assert.equal(p.localStorage.getItem('quorva-catalog'), null);
    assert.deepEqual(drawn(p), []);
  }
});

test('a load that brings the catalogue already shown draws nothing', async () => {
  const p = loadingPage({ 'quorva-catalog': JSON.stringify(FULL) });
  p.location.hash = '#apps';
  await p.run('loadCatalog()');
  assert.deepEqual(drawn(p), [], 'same as the cache');
  p.answer = () => ({ ok: true, json: async () => ({ ...FULL, updated: '2026-12-02' }) });
  await p.run('loadCatalog()');
  assert.deepEqual(drawn(p), ['nav', 'main'], 'something new');
  await p.run('loadCatalog()');
  assert.deepEqual(drawn(p), ['nav', 'main'], 'the same again');
});

test('a catalogue that cannot be cached is still applied', async () => {
  const p = loadingPage();
  p.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  await p.run('loadCatalog()');
  assert.deepEqual(rows(p).apps.map((r) => r[0]), ['w-kasse', 'w-mac']);
  assert.deepEqual(drawn(p), ['nav']);
});

test('catalogue values reach the markup escaped', () => {
  const p = loadPage();
  p.doc = {
    apps: [{ id: 'x"><img src=a onerror=alert(1)>', name: '<b>Name</b>', web: 'a"b/', version: '<1>', icon: 'assets/icons/"q.png', pro: 1 }],
    downloads: [{ id: "d'x", name: '<i>D</i>', kind: '<k>', text: '<t>', download: 'downloads/"x.zip', icon: 'i"c.png' }],
  };
  p.run('applyCatalog(doc)');
  const html = p.run('catalogSections() + quorvaIcon(WEBQUORVAS[0]) + pageTool(WEBQUORVAS[0][0])');
  assert.doesNotMatch(html, /<img src=a|<b>Name|<i>D|<k>|<t>|<1>|"q\.png|'x/);
  assert.match(html, /data-guide="w-x&quot;&gt;&lt;img src=a onerror=alert\(1\)&gt;"/);
  assert.match(html, /&lt;b&gt;Name&lt;\/b&gt;/);
});

test('the tool page: a tool, a web edition, an app without one, and an unknown id', () => {
  const p = loadPage();
  const tool = p.run('pageTool("lager")');
  assert.match(tool, /<div class="eyebrow">Tools · aus dem Lagerhain<\/div><h1>\.lagerbestand<\/h1>/);
  assert.match(tool, /<iframe class="frame" id="toolFrame" sandbox="[^"]*" title="Lagerbestand" src="https:\/\/lagerhain\.brenvik\.de\/tools\/lagerbestand-intern-q7x2\/"/);
  // The tool keeps scripts, forms, its origin, new windows and downloads, but cannot move the dashboard away.
  const sandbox = /id="toolFrame" sandbox="([^"]*)"/.exec(tool)[1].split(' ').sort();
  assert.deepEqual(sandbox, ['allow-downloads', 'allow-forms', 'allow-popups', 'allow-popups-to-escape-sandbox',
    'allow-same-origin', 'allow-scripts']);
  assert.match(tool, /data-act="reloadTool" title="Neu laden" aria-label="Neu laden"/);
  assert.match(tool, /<a class="btn" href="https:\/\/lagerhain\.brenvik\.de\/tools\/lagerbestand-intern-q7x2\/" target="_blank" rel="noopener">.*Im neuen Tab<\/a>/);

  const web = p.run('pageTool("w-kasse")');
  assert.match(web, /Quorva Web Apps · Web-Edition<\/div><h1>\.quorva kasse<\/h1>/);
  assert.match(web, /src="https:\/\/lagerhain\.brenvik\.de\/apps\/kasse\/"/);
  assert.match(p.run('pageTool("w-studio")'), /id="toolFrame" sandbox="[^"]*" title="Quorva Studio" src="https:\/\/lagerhain\.brenvik\.de\/"/);

  for (const id of ['nope', '', 'W-KASSE']) {
    assert.equal(p.run(`pageTool(${JSON.stringify(id)})`), p.run('pageHeute()'), id);
    assert.equal(p.run(`navCrumb({ page: 'tool', arg: ${JSON.stringify(id)} })`), 'Tool');
  }
  assert.equal(p.run("navCrumb({ page: 'tool', arg: 'w-kasse' })"), 'Quorva Kasse');
  assert.equal(p.run("navCrumb({ page: 'tool', arg: 'kalender' })"), 'Kalender');
});
