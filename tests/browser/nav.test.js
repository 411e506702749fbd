'use strict';
// The sidebar in Chromium: reordering by real drags, folding, the quick-start
// form and removal, the crumb and escaping of stored names.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, blockOutside } = require('./harness');

const KEY = 'quorva-dashboard.v1';

const env = useBrowser();

// A fresh page with `state` (or nothing) stored, the welcome overlay gone.
async function openDashboard(state, hash = '') {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await blockOutside(page);
  if (state !== undefined) {
    await page.addInitScript(([key, text]) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.setItem(key, text);
        sessionStorage.setItem('seeded', '1');
      }
    }, [KEY, JSON.stringify(state)]);
  }
  await page.goto(env.server.origin + '/quorva-dashboard/index.html' + hash);
  await dismissWelcome(page);
  return page;
}

async function dismissWelcome(page) {
  await page.evaluate(() => { const w = document.getElementById('welcome'); if (w) w.remove(); });
}

const ids = (page, list) => page.$$eval('#' + list + ' > [data-id]', (els) => els.map((e) => e.dataset.id));
// The sidebar's main pages in their registered order, as the page itself lists them.
const registered = (page) => page.evaluate(() => PAGES.map(([id]) => id));
// `list` with `id` moved next to `to`: after it, or before it with `before`.
function moved(list, id, to, before = false) {
  const rest = list.filter((x) => x !== id);
  rest.splice(rest.indexOf(to) + (before ? 0 : 1), 0, id);
  return rest;
}
const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KEY);

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, h: box.height };
}

// Moves the pointer in steps to `to`, shifted by dy times its height.
async function moveTo(page, to, dy = 0) {
  const b = await centre(page, to);
  await page.mouse.move(b.x, b.y + dy * b.h, { steps: 8 });
  await page.mouse.move(b.x, b.y + dy * b.h + 1, { steps: 2 });
}

// Presses on `from`, then moves to `to`, leaving the button down.
async function dragTo(page, from, to, dy = 0) {
  const a = await centre(page, from);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(a.x, a.y + 6, { steps: 3 });
  await moveTo(page, to, dy);
}

test('a drag in the pages list reorders live and the order survives a reload', async () => {
  const page = await openDashboard();
  const pages = await registered(page);
  assert.deepEqual(await ids(page, 'nav'), pages);
  const [first, , third] = pages;
  const order = moved(pages, first, third);

  await dragTo(page, `#nav [data-id="${first}"]`, `#nav [data-id="${third}"]`, 0.3);
  // Moved while the button is still down.
  assert.deepEqual(await ids(page, 'nav'), order);
  await page.mouse.up();

  await page.waitForFunction(() => !document.querySelector('.dragging'));
  assert.deepEqual((await stored(page)).order.pages, order);
  await page.reload();
  assert.deepEqual(await ids(page, 'nav'), order);
  await page.context().close();
});

test('a drag released outside every list keeps the order it reached', async () => {
  const page = await openDashboard();
  const pages = await registered(page);
  const [, second] = pages, last = pages.at(-1);
  await dragTo(page, `#nav [data-id="${last}"]`, `#nav [data-id="${second}"]`, -0.3);
  // Leave the lists and let go over the main area: no drop happens.
  const m = await centre(page, '#main');
  await page.mouse.move(m.x, m.y, { steps: 6 });
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('.dragging'));
  const order = moved(pages, last, second, true);
  assert.deepEqual(await ids(page, 'nav'), order);
  assert.deepEqual((await stored(page)).order.pages, order);
  await page.context().close();
});

test('a drag never crosses lists', async () => {
  const page = await openDashboard();
  const pages = await registered(page);
  const quick = await ids(page, 'quick');
  await dragTo(page, `#nav [data-id="${pages[1]}"]`, '#quick [data-id="dropbox"]', 0.3);
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('.dragging'));
  assert.deepEqual(await ids(page, 'quick'), quick);
  assert.deepEqual(await ids(page, 'nav'), pages);

  await dragTo(page, '#quick [data-id="spotify"]', `#nav [data-id="${pages[0]}"]`, 0.3);
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('.dragging'));
  assert.deepEqual(await ids(page, 'quick'), quick);
  assert.deepEqual(await ids(page, 'nav'), pages);
  await page.context().close();
});

test('the quick-start form adds an entry with the scheme put in front', async () => {
  const page = await openDashboard();
  await page.click('#qAddBtn');
  assert.equal(await page.isVisible('#qForm'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qName');
  // Listed addresses are not suggested; the extra service is.
  const chips = await page.$$eval('#qSugg button', (els) => els.map((e) => e.dataset.n));
  assert.equal(chips.includes('Dropbox'), false);
  assert.equal(chips.at(-1), 'Grok');
  await page.click('#qSugg button[data-n="Grok"]');
  assert.equal(await page.inputValue('#qName'), 'Grok');
  assert.match(await page.inputValue('#qUrl'), /^https:\/\//);

  await page.fill('#qName', '  Beispiel ');
  await page.fill('#qUrl', 'example.org');
  await page.click('#qForm button[type="submit"]');
  assert.equal(await page.isVisible('#qForm'), false);
  assert.equal(await page.textContent('#toast'), 'Beispiel hinzugefügt');
  const quick = (await stored(page)).quick;
  assert.deepEqual({ name: quick.at(-1).name, url: quick.at(-1).url }, { name: 'Beispiel', url: 'https://example.org' });
  const last = page.locator('#quick > [data-id]').last();
  assert.equal(await last.locator('a').getAttribute('href'), 'https://example.org');
  assert.equal(await last.locator('a').getAttribute('target'), '_blank');

  // An address that is not a web address is kept but never clickable.
  await page.click('#qAddBtn');
  await page.fill('#qName', 'Böse');
  await page.fill('#qUrl', 'javascript:alert(1)');
  await page.click('#qForm button[type="submit"]');
  const bad = page.locator('#quick > [data-id]').last();
  assert.equal(await bad.locator('.nl').textContent(), 'Böse');
  // The favicon service answers nothing here: the icon gives way to the first letter.
  await page.waitForFunction(() => document.querySelector('#quick > [data-id]:last-child .qi').textContent === 'B');
  assert.equal(await bad.locator('a').getAttribute('href'), null);
  assert.equal((await stored(page)).quick.at(-1).url, 'javascript:alert(1)');
  await page.context().close();
});

test('the add form keeps its fields and buttons inside the sidebar, also at the largest scale', async () => {
  for (const scale of [1, 1.6]) {
    const page = await openDashboard({ scale });
    await page.click('#qAddBtn');
    const out = await page.evaluate(() => {
      const form = document.getElementById('qForm');
      const box = form.getBoundingClientRect();
      const right = box.right - parseFloat(getComputedStyle(form).paddingRight) - parseFloat(getComputedStyle(form).borderRightWidth);
      const parts = [...form.querySelectorAll('input, button')].filter((el) => el.getBoundingClientRect().right > right + 0.5);
      const side = document.querySelector('.side');
      return { parts: parts.map((el) => el.id || el.textContent), sideOverflow: side.scrollWidth - side.clientWidth };
    });
    assert.deepEqual(out.parts, [], 'scale ' + scale);
    assert.equal(out.sideOverflow, 0, 'scale ' + scale);
    await page.context().close();
  }
});

test('the remove button removes the entry and opens nothing', async () => {
  const page = await openDashboard();
  // Stands in for the desktop window's handler of outside links.
  await page.evaluate(() => {
    window.linkClicks = [];
    document.addEventListener('click', (e) => {
      const a = e.target.closest('a[href]');
      if (a) window.linkClicks.push(a.href);
    }, true);
  });
  let popups = 0;
  page.on('popup', () => { popups += 1; });
  await page.hover('#quick [data-id="claude"]');
  await page.click('#quick [data-qdel="claude"]');
  assert.equal(await page.textContent('#toast'), 'Entfernt');
  assert.deepEqual(await ids(page, 'quick'), ['chatgpt', 'dropbox', 'spotify', 'icloud-mail', 'icloud-kalender']);
  assert.deepEqual((await stored(page)).quick.map((e) => e.id), ['chatgpt', 'dropbox', 'spotify', 'icloud-mail', 'icloud-kalender']);
  assert.deepEqual(await page.evaluate(() => window.linkClicks), []);
  assert.equal(popups, 0);
  assert.equal(await page.getAttribute('#quick [data-qdel="dropbox"]', 'aria-label'), 'Dropbox entfernen');
  await page.context().close();
});

test('folding is stored, survives a reload and closes the add form with the quick list', async () => {
  const page = await openDashboard();
  const btn = '[data-fold="quick"]';
  assert.equal(await page.getAttribute(btn, 'aria-expanded'), 'true');
  assert.equal(await page.getAttribute(btn, 'title'), 'Zuklappen');
  await page.click('#qAddBtn');
  await page.click(btn);
  assert.deepEqual((await stored(page)).fold, { quick: true });
  assert.equal(await page.getAttribute(btn, 'aria-expanded'), 'false');
  assert.equal(await page.getAttribute(btn, 'title'), 'Aufklappen');
  assert.equal(await page.isVisible('#quick'), false);
  assert.equal(await page.isVisible('#qForm'), false);

  await page.click('[data-fold="tools"]');
  await page.reload();
  await dismissWelcome(page);
  assert.deepEqual((await stored(page)).fold, { quick: true, tools: true });
  assert.equal(await page.getAttribute('[data-fold="tools"]', 'aria-expanded'), 'false');
  assert.equal(await page.$eval('#tools', (el) => el.classList.contains('folded')), true);
  await page.click(btn);
  assert.equal(await page.isVisible('#quick'), true);
  assert.equal(await page.getAttribute('[data-fold="webapps"]', 'title'), 'Zuklappen');
  await page.context().close();
});

test('stored names and ids are drawn as text; crumb and profile follow the state', async () => {
  const evil = '<img src=x onerror="window.hit=1">';
  const page = await openDashboard({
    noGrok: true,
    profile: { name: '  anna berta carl', role: evil },
    quick: [{ id: '"><b id=inj>', name: evil, url: 'https://a.example/?q="<b>' }],
  }, '#tool/gibt-es-nicht');
  assert.equal(await page.textContent('#crumb'), '/ Tool');
  assert.equal(await page.textContent('#meAv'), 'AB');
  assert.equal(await page.textContent('#meRole'), evil);
  assert.equal(await page.$('#inj'), null);
  assert.equal(await page.$('#quick img[src="x"]'), null);
  const entry = page.locator('#quick > [data-id]');
  assert.equal(await entry.getAttribute('data-id'), '"><b id=inj>');
  assert.equal(await entry.locator('a .nl').textContent(), evil);
  assert.equal(await entry.locator('a').getAttribute('href'), 'https://a.example/?q="<b>');
  assert.equal(await page.evaluate(() => window.hit), undefined);

  await page.evaluate(() => { location.hash = '#einstellungen'; });
  await page.waitForFunction(() => document.getElementById('crumb').textContent === '/ Einstellungen');
  await page.evaluate(() => { location.hash = '#jobs'; });
  await page.waitForFunction(() => document.getElementById('crumb').textContent === '/ Jobs');
  assert.equal(await page.getAttribute('#nav a.on', 'data-id'), 'jobs');
  await page.context().close();
});

// Fills the page's app, download and tool rows (in place when their script declares them).
async function seedRows(page) {
  await page.evaluate(() => {
    const fill = (name, rows) => {
      if (typeof window[name] === 'undefined' && !(name in globalThis)) window[name] = [];
      const list = eval(name); // eslint-disable-line no-eval
      list.splice(0, list.length, ...rows);
    };
    fill('WEBQUORVAS', [
      ['w-pro', 'Pro Eins', 'pro/', 'grid', 'pro.png', '1.0.0', '', '', true],
      ['w-a', 'App A', 'a/', 'grid', 'a.png', '1.0.0', '', '', false],
      ['w-b', 'App B', '', 'grid', 'b.png', '2.0.0', 'downloads/b.zip', '', false],
      ['w-c', 'App C', 'c/', 'grid', 'c.png', '1.0.0', '', '', false],
    ]);
    fill('DOWNLOADS', [['d1', 'Paket Eins', 'PLUG-IN', '', 'eins.zip', ''], ['d2', 'Paket Zwei', 'PRESET', '', 'zwei.zip', '']]);
    fill('TOOLS', [['rechner', 'Rechner', 'rechner/', 'euro'], ['planer', 'Planer', 'planer/', 'calendar']]);
    renderNav();
  });
}

test('company apps, downloads and tools: what is dragged, and where it may go', async () => {
  const page = await openDashboard(undefined, '#tool/w-pro');
  await seedRows(page);
  assert.deepEqual(await ids(page, 'masterapps'), ['w-pro']);
  assert.equal(await page.getAttribute('#masterapps a', 'draggable'), 'false');
  assert.equal(await page.getAttribute('#masterapps a', 'class'), 'on');
  assert.deepEqual(await ids(page, 'webapps'), ['w-a', 'w-b', 'w-c']);
  assert.equal(await page.getAttribute('#webapps [data-id="w-b"]', 'title'), 'Nur als macOS-App: herunterladen');
  assert.equal(await page.getAttribute('#webapps [data-id="w-b"]', 'download'), '');
  const downloads = page.locator('#webapps a:not([data-id])');
  assert.equal(await downloads.count(), 2);
  assert.equal(await downloads.first().getAttribute('title'), 'Herunterladen: Paket Eins');
  assert.deepEqual(await ids(page, 'tools'), ['rechner', 'planer']);

  // Over the downloads nothing moves; an app goes back only among the apps,
  // and after the last app it lands before the sub-heading.
  await dragTo(page, '#webapps [data-id="w-c"]', '#webapps a:not([data-id]) >> nth=1', 0.3);
  assert.deepEqual(await ids(page, 'webapps'), ['w-a', 'w-b', 'w-c']);
  await moveTo(page, '#webapps [data-id="w-a"]', -0.3);
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('.dragging'));
  assert.deepEqual(await ids(page, 'webapps'), ['w-c', 'w-a', 'w-b']);
  await dragTo(page, '#webapps [data-id="w-c"]', '#webapps [data-id="w-b"]', 0.3);
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('.dragging'));
  assert.deepEqual(await ids(page, 'webapps'), ['w-a', 'w-b', 'w-c']);
  assert.equal(await page.$eval('#webapps [data-id="w-c"]', (a) => a.nextElementSibling.className), 'navsub');
  assert.deepEqual((await stored(page)).order.webapps, ['w-a', 'w-b', 'w-c']);

  // The jobs badge counts open jobs and is gone when there are none.
  await page.evaluate(() => {
    const jobs = [{ title: 'Aufbau', notes: '' }, { title: 'Abbau', notes: '' }];
    if (typeof JOBS === 'undefined') window.JOBS = jobs; else JOBS = jobs; // eslint-disable-line no-global-assign
    renderNav();
  });
  assert.equal(await page.textContent('#nav [data-id="jobs"] .cnt'), '2');
  await page.evaluate(() => { JOBS.length = 0; renderNav(); });
  assert.equal(await page.$('#nav .cnt'), null);
  await page.context().close();
});
