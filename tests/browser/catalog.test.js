'use strict';
// The company app catalogue in Chromium, with a fake backend serving the
// catalogue and a tool: sidebar entries, tiles and download boxes, the cache
// when offline, redraws, the tool page with its reload, the guide overlay and
// the search.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, blockOutside } = require('./harness');

const LH = 'https://lagerhain.brenvik.de/';
const TOOL = LH + 'tools/lagerbestand-intern-q7x2/';

const CATALOGUE = {
  _info: 'Pflegehinweis',
  updated: '2026-12-01',
  apps: [
    { id: 'atelier', name: 'Quorva Atelier', version: '1.4.0', web: 'apps/atelier/', download: 'downloads/Quorva Atelier.zip',
      icon: 'assets/icons/atelier.png', text: 'Entwürfe und Freigaben', pro: true },
    { id: 'planer', name: 'Quorva Planer', version: '0.9.2', web: null, icon: 'assets/icons/planer.png', pro: true },
    { id: 'kasse', name: 'Quorva Kasse', version: '2.4.1', web: 'apps/kasse/', download: 'downloads/Quorva Kasse.zip',
      icon: 'assets/icons/kasse.png', text: 'Kasse und Tagesabschluss' },
    { id: 'neu', name: 'Quorva Neu', web: 'apps/neu/', icon: 'assets/icons/fehlt.png' },
    { id: 'studio', name: 'Quorva Studio', version: '3.0.0', web: null, download: 'downloads/mac/Quorva Studio.zip', icon: 'assets/icons/studio.png' },
  ],
  downloads: [
    { id: 'plug-farben', name: 'Farbprofile', kind: 'PLUG-IN', download: 'downloads/plugins/Quorva Farbprofile.zip',
      icon: 'assets/icons/plug-farben.png', text: 'Abgestimmte Farbprofile.' },
    { id: 'fremd', name: 'Fremd', kind: 'PRESET', download: 'downloads/Fremd.zip', icon: 'assets/icons/fremd.png', text: 'Ohne eigenes Bild.' },
  ],
};

const env = useBrowser();

// A dashboard whose backend serves `backend.catalogue` (unless `backend.offline`)
// and a tool of two pages. The context keeps local storage across reloads.
async function openDashboard(hash = '', backend = { catalogue: CATALOGUE }) {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await blockOutside(page);
  await page.route((url) => url.href.startsWith(LH), (route) => {
    const url = new URL(route.request().url());
    const cors = { 'access-control-allow-origin': '*' };
    if (url.pathname === '/assets/quorva-apps.json') {
      if (backend.offline) return route.abort('internetdisconnected');
      return route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: JSON.stringify(backend.catalogue) });
    }
    const pages = {
      [TOOL]: '<!doctype html><h1>Lagerbestand</h1><a id="weiter" href="zwei.html">weiter</a>',
      [TOOL + 'zwei.html']: '<!doctype html><h1>Zwei</h1>',
      [LH + 'tools/kalender/']: '<!doctype html><h1 id="woche">Woche</h1>',
    };
    if (pages[url.href]) {
      (backend.served ||= []).push(url.href);
      if (backend.onServed) backend.onServed(url.href);
      return route.fulfill({ contentType: 'text/html', body: pages[url.href] });
    }
    return route.fulfill({ status: 404, body: '' });
  });
  await page.goto(env.server.origin + '/quorva-dashboard/index.html' + hash);
  await page.evaluate(() => { const w = document.getElementById('welcome'); if (w) w.remove(); });
  page.errors = errors;
  page.backend = backend;
  return page;
}

const catalogueApplied = (page) => page.waitForFunction(() => WEBQUORVAS.some((r) => r[0] === 'w-atelier'));

test('the catalogue from the backend fills the sidebar, the tiles and the download boxes', async () => {
  const page = await openDashboard('#apps');
  await catalogueApplied(page);
  await page.waitForFunction(() => document.querySelectorAll('#main .qtiles .tile').length === 5);

  const sidebar = await page.evaluate(() => ({
    pro: [...document.querySelectorAll('#masterapps a')].map((a) => [a.getAttribute('href'), a.textContent]),
    apps: [...document.querySelectorAll('#webapps a[data-id]')].map((a) => [a.dataset.id, a.getAttribute('href'), a.title, a.hasAttribute('download')]),
    downloads: [...document.querySelectorAll('#webapps a:not([data-id])')].map((a) => [a.getAttribute('href'), a.title, a.querySelector('img').getAttribute('src')]),
  }));
  assert.deepEqual(sidebar.pro, [['#tool/w-atelier', 'Quorva Atelier'], ['#tool/w-planer', 'Quorva Planer']]);
  assert.deepEqual(sidebar.apps, [
    ['w-kasse', '#tool/w-kasse', 'Gedrückt halten und ziehen zum Verschieben', false],
    ['w-neu', '#tool/w-neu', 'Gedrückt halten und ziehen zum Verschieben', false],
    ['w-studio', LH + 'downloads/mac/Quorva%20Studio.zip', 'Nur als macOS-App: herunterladen', true],
  ]);
  assert.deepEqual(sidebar.downloads, [
    [LH + 'downloads/plugins/Quorva%20Farbprofile.zip', 'Herunterladen: Farbprofile', '../assets/appicons/plug-farben.png'],
    [LH + 'downloads/Fremd.zip', 'Herunterladen: Fremd', LH + 'assets/icons/fremd.png'],
  ]);

  const tiles = await page.$$eval('#main .qtiles .tile', (els) => els.map((t) => ({
    name: t.querySelector('.tname').textContent,
    guide: [t.querySelector('.glink').getAttribute('href'), t.querySelector('.glink').dataset.guide],
    pro: t.querySelector('.prob') ? t.querySelector('.prob').textContent : null,
    beta: t.querySelector('.beta').textContent,
    mac: [t.querySelector('.tbtn.on').getAttribute('href'), t.querySelector('.tbtn.on').hasAttribute('download')],
    web: t.querySelector('.tbtn:not(.on)') ? t.querySelector('.tbtn:not(.on)').getAttribute('href') : t.querySelector('.maconly').textContent,
  })));
  assert.deepEqual(tiles.map((t) => [t.name, t.pro, t.beta, t.web]), [
    ['Quorva Atelier', 'QUORVA PRO', 'Early Beta · Version 1.4.0', '#tool/w-atelier'],
    ['Quorva Planer', 'QUORVA PRO', 'Early Beta · Version 0.9.2', 'NUR MACOS'],
    ['Quorva Kasse', null, 'Early Beta · Version 2.4.1', '#tool/w-kasse'],
    ['Quorva Neu', null, 'Early Beta · Version 1.0.0', '#tool/w-neu'],
    ['Quorva Studio', null, 'Early Beta · Version 3.0.0', 'NUR MACOS'],
  ]);
  assert.deepEqual(tiles[2].guide, [LH + 'downloads/Quorva%20Kasse%20-%20Anleitung.pdf', 'w-kasse']);
  assert.deepEqual(tiles[3].mac, [LH + 'downloads/Quorva%20Neu%20-%20Version%201.0.0.zip', true]);

  // An icon that is neither embedded nor on the backend leaves the glyph.
  await page.waitForFunction(() => !document.querySelector('#main .qtiles .tile:nth-child(4) .wi img'));
  assert.equal(await page.$eval('#main .qtiles .tile:nth-child(4) .wi', (el) => !!el.querySelector('svg')), true);

  const boxes = await page.$$eval('#main .dl', (els) => els.map((d) => [d.querySelector('.k').textContent,
    d.querySelector('b').textContent, d.querySelector('a.btn').getAttribute('href'), d.querySelector('a.btn').hasAttribute('download')]));
  assert.deepEqual(boxes, [
    ['PLUG-IN', 'Farbprofile', LH + 'downloads/plugins/Quorva%20Farbprofile.zip', true],
    ['PRESET', 'Fremd', LH + 'downloads/Fremd.zip', true],
  ]);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('quorva-catalog'))), CATALOGUE);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('offline after a reload, the first drawing already shows the cached catalogue', async () => {
  const backend = { catalogue: CATALOGUE };
  const page = await openDashboard('#apps', backend);
  await catalogueApplied(page);
  backend.offline = true;
  await page.reload({ waitUntil: 'domcontentloaded' });
  const first = await page.evaluate(() => ({
    tiles: [...document.querySelectorAll('#main .qtiles .tile .tname')].map((b) => b.textContent),
    pro: document.querySelectorAll('#masterapps a').length,
  }));
  assert.deepEqual(first.tiles, ['Quorva Atelier', 'Quorva Planer', 'Quorva Kasse', 'Quorva Neu', 'Quorva Studio']);
  assert.equal(first.pro, 2);
  await page.context().close();
});

test('a reload that brings nothing new keeps what the user is typing; a new catalogue redraws', async () => {
  const backend = { catalogue: CATALOGUE };
  const page = await openDashboard('#apps', backend);
  await catalogueApplied(page);
  await page.evaluate(() => document.getElementById('main').insertAdjacentHTML('afterbegin', '<input id="typing">'));
  await page.fill('#typing', 'Canva');
  await page.evaluate(() => loadCatalog());
  assert.equal(await page.inputValue('#typing'), 'Canva');

  backend.catalogue = { ...CATALOGUE, apps: CATALOGUE.apps.slice(0, 2) };
  await page.evaluate(() => loadCatalog());
  assert.equal(await page.$('#typing'), null);
  assert.equal(await page.$$eval('#main .qtiles .tile', (els) => els.length), 2);
  await page.context().close();
});

test('the tool page: its frame, crumb and reload back to the first address; an unknown id draws the day overview', async () => {
  const page = await openDashboard('#tool/lager');
  assert.equal(await page.textContent('#crumb'), '/ Lagerbestand');
  assert.equal(await page.getAttribute('#toolFrame', 'src'), TOOL);
  assert.equal(await page.getAttribute('#toolFrame', 'title'), 'Lagerbestand');
  assert.equal(await page.getAttribute('#main a.btn[target="_blank"]', 'href'), TOOL);
  assert.equal(await page.getAttribute('#tools a[href="#tool/lager"]', 'class'), 'on');

  // Resolves when the fake backend has served `href` (the frame's documents
  // are of another origin, so the test watches what they ask for).
  const backend = page.backend;
  const served = (href) => new Promise((done) => { backend.onServed = (h) => { if (h === href) done(); }; });
  const frame = () => page.frames().find((f) => f.parentFrame() === page.mainFrame());

  let next = served(TOOL + 'zwei.html');
  await page.frameLocator('#toolFrame').locator('#weiter').click();
  await next;
  next = served(TOOL);
  await page.click('[data-act="reloadTool"]');
  await next;
  await page.frameLocator('#toolFrame').locator('h1', { hasText: 'Lagerbestand' }).waitFor();
  assert.equal(frame().url(), TOOL);

  // A tool whose address ends in a fragment is loaded again too, not just scrolled.
  next = served(LH + 'tools/kalender/');
  await page.evaluate(() => { location.hash = '#tool/kalender'; });
  await next;
  assert.equal(await page.getAttribute('#toolFrame', 'src'), LH + 'tools/kalender/#woche');
  next = served(LH + 'tools/kalender/');
  await page.click('[data-act="reloadTool"]');
  await next;
  await page.frameLocator('#toolFrame').locator('#woche').waitFor();
  assert.equal(frame().url(), LH + 'tools/kalender/#woche');

  await page.evaluate(() => { location.hash = '#tool/w-kasse'; });
  await page.waitForFunction(() => document.getElementById('crumb').textContent === '/ Quorva Kasse');
  assert.equal(await page.getAttribute('#toolFrame', 'src'), LH + 'apps/kasse/');

  await page.evaluate(() => { location.hash = '#tool/nope'; });
  await page.waitForFunction(() => document.getElementById('crumb').textContent === '/ Tool');
  // Compared as parsed markup: the browser writes attributes and glyph paths back in its own form.
  assert.equal(await page.evaluate(() => {
    const t = document.createElement('template');
    t.innerHTML = pageHeute();
    return document.getElementById('main').innerHTML === t.innerHTML;
  }), true);
  assert.equal(await page.$('#toolFrame'), null);
  await page.context().close();
});

test('the guide overlay: opens over the view, survives a redraw, stacks, and closes by Escape, backdrop or button', async () => {
  const page = await openDashboard('#apps');
  await catalogueApplied(page);
  await page.waitForSelector('[data-guide="w-kasse"]');
  await page.click('[data-guide="w-kasse"]');
  assert.equal(page.url().endsWith('#apps'), true, 'the link itself does not navigate');
  const ov = await page.evaluate(() => {
    const o = document.querySelector('body > .ov');
    return { role: o.getAttribute('role'), label: o.getAttribute('aria-label'), src: o.querySelector('iframe.guide').getAttribute('src'),
      title: o.querySelector('iframe.guide').title, tab: [o.querySelector('a.btn').getAttribute('href'), o.querySelector('a.btn').target] };
  });
  assert.deepEqual(ov, {
    role: 'dialog', label: 'Anleitung Quorva Kasse',
    src: LH + 'downloads/Quorva%20Kasse%20-%20Anleitung.pdf#view=FitH', title: 'Anleitung Quorva Kasse',
    tab: [LH + 'downloads/Quorva%20Kasse%20-%20Anleitung.pdf', '_blank'],
  });
  await page.evaluate(() => render());
  assert.equal(await page.$$eval('.ov', (els) => els.length), 1, 'a redraw leaves it open');

  await page.keyboard.press('Escape');
  assert.equal(await page.$$eval('.ov', (els) => els.length), 0);

  await page.evaluate(() => { openGuide(WEBQUORVAS[0]); openGuide(WEBQUORVAS[2]); });
  assert.equal(await page.$$eval('.ov', (els) => els.length), 2);
  await page.click('.ov:last-of-type iframe.guide');
  assert.equal(await page.$$eval('.ov', (els) => els.length), 2, 'a click inside the guide does not close it');
  await page.click('.ov:last-of-type [data-p="close"]');
  assert.deepEqual(await page.$$eval('.ov', (els) => els.map((e) => e.getAttribute('aria-label'))), ['Anleitung Quorva Atelier']);
  await page.mouse.click(5, 5);
  assert.equal(await page.$$eval('.ov', (els) => els.length), 0, 'the backdrop closes it');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the search finds company apps by name and text and the tools by label', async () => {
  const page = await openDashboard('#heute');
  await catalogueApplied(page);
  const card = (title) => page.$$eval('#main .card', (cards, t) => {
    const c = cards.find((x) => x.querySelector('.ch').textContent === t);
    return [...c.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href'), a.hasAttribute('download')]);
  }, title);
  await page.fill('#q', 'tagesabschluss');
  assert.deepEqual(await card('Quorva Apps'), [['Quorva Kasse', '#tool/w-kasse', false]]);
  await page.fill('#q', 'studio');
  assert.deepEqual(await card('Quorva Apps'), [['Quorva Studio', LH + 'downloads/mac/Quorva%20Studio.zip', true]]);
  await page.fill('#q', 'lagerbest');
  assert.deepEqual(await card('Tools'), [['Lagerbestand', '#tool/lager', false]]);
  await page.context().close();
});
