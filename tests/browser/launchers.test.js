'use strict';
// The launchers in Chromium: tiles and their icons, addresses that must not
// become links, the add forms and edit mode, the messenger and bank rows, the
// social accounts, and a save refused by full storage.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness');

const env = useBrowser();

const open = (state, hash, opts = {}) => openDashboard(env.browser, env.server.origin, {
  storage: state === undefined ? {} : { [STATE_KEY]: JSON.stringify({ noGrok: true, ...state }) }, hash, ...opts,
});
const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), STATE_KEY);
const toastSays = (page, text) => page.waitForFunction((t) => document.getElementById('toast').textContent === t, text);
const tileNames = (page, sel = '#main .tiles') => page.$$eval(sel + ' .tile .tn', (els) => els.map((e) => e.textContent));

test('a failing favicon gives way to the first character, set as text; long names stay inside their tiles', async () => {
  const evil = '"><img src=x onerror="window.__ran=1">';
  const page = await open({
    apps: [
      { id: 'a', name: 'Ärzte', url: 'https://aerzte.example/' },
      { id: 'b', name: '𝄞 Noten', url: 'https://noten.example/' },
      { id: 'c', name: evil, url: 'https://x.example/' },
      { id: 'd', name: 'Buchhaltung und Lohnabrechnung Premium Deluxe Edition ohne Leerzeichenumbruchmöglichkeit', url: 'https://b.example/' },
    ],
  }, '#apps', { viewport: { width: 960, height: 600 } });
  // The favicon service answers nothing here, so every icon fails.
  await page.waitForFunction(() => document.querySelectorAll('#main .tiles .ti img').length === 0);
  const icons = await page.$$eval('#main .apptiles .ti', (els) => els.map((e) => [e.textContent, e.children.length]));
  assert.deepEqual(icons.slice(0, 3), [['Ä', 0], ['𝄞', 0], ['"', 0]]);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.$$eval('#main img[src="x"]', (els) => els.length), 0);
  assert.equal((await tileNames(page))[2], evil);
  const overflow = await page.$$eval('#main .tile', (els) => els.filter((e) => e.scrollWidth > e.clientWidth + 1).length);
  assert.equal(overflow, 0);
  await page.context().close();
});

test('an address that must not become a link cannot be clicked; mail and phone addresses can', async () => {
  const page = await open({
    apps: [
      { id: 'j', name: 'Skript', url: 'javascript:window.__ran=1' },
      { id: 'd', name: 'Daten', url: 'data:text/html,<script>alert(1)</script>' },
      { id: 'm', name: 'Postfach', url: 'mailto:info@velmora.de' },
    ],
    messengers: [{ id: 'x', name: 'Skript', url: 'javascript:window.__ran=2' }],
    quick: [{ id: 'q1', name: 'Anrufen', url: 'tel:+49301234' }, { id: 'q2', name: 'Mail', url: 'mailto:a@velmora.de' },
      { id: 'q3', name: 'Böse', url: 'javascript:window.__ran=3' }],
  }, '#apps');
  const popups = [];
  page.context().on('page', (p) => popups.push(p.url()));
  const hrefs = await page.$$eval('#main .tiles .tile', (els) => els.map((e) => e.getAttribute('href')));
  assert.deepEqual(hrefs.slice(0, 3), [null, null, 'mailto:info@velmora.de']);
  await page.click('#main .tile:has-text("Skript")');
  await page.click('#main .tile:has-text("Daten")');
  await page.goto(page.url().replace('#apps', '#kommunikation'));
  await page.evaluate(() => document.getElementById('welcome') && document.getElementById('welcome').remove());
  await page.click('#main .tile:has-text("Skript")');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(popups.length, 0);
  assert.match(page.url(), /#kommunikation$/);
  // The sidebar's quick start follows the same rule.
  assert.deepEqual(await page.$$eval('#quick > [data-id] > a', (els) => els.map((e) => e.getAttribute('href'))),
    ['tel:+49301234', 'mailto:a@velmora.de', null]);
  // So does the day overview's, for the same entries.
  await page.goto(page.url().replace('#kommunikation', '#heute'));
  await page.evaluate(() => document.getElementById('welcome') && document.getElementById('welcome').remove());
  await page.click('#main .quicklinks a:has-text("Böse")');
  assert.deepEqual(await page.$$eval('#main .quicklinks a', (els) => els.map((e) => e.getAttribute('href'))),
    ['tel:+49301234', 'mailto:a@velmora.de', null]);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(popups.length, 0);
  await page.context().close();
});

test('apps view: the add form, edit mode and removal', async () => {
  const page = await open({ apps: [{ id: 'x', name: 'Notion', url: 'https://www.notion.so/' }] }, '#apps');
  assert.equal(await page.isVisible('#appForm'), false);
  await page.click('[data-act="appAdd"]');
  assert.equal(await page.isVisible('#appForm'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'appName');
  await page.fill('#appName', ' Canva ');
  await page.fill('#appUrl', 'canva.com');
  await page.press('#appUrl', 'Enter');
  await toastSays(page, 'Canva hinzugefügt');
  assert.equal(await page.isVisible('#appForm'), false, 'a redraw hides the form again');
  assert.deepEqual((await tileNames(page)).slice(0, 2), ['Notion', 'Canva']);
  assert.equal(await page.getAttribute('#main .tile:has-text("Canva")', 'href'), 'https://canva.com');
  assert.equal(await page.getAttribute('#main .tile:has-text("Canva")', 'target'), '_blank');

  await page.click('[data-act="appEdit"]');
  assert.equal(await page.textContent('[data-act="appEdit"]'), 'Fertig');
  // The remove badge sits at the tile's top right, outside its link.
  const inLink = await page.$eval('[data-appdel="x"]', (b) => !!b.closest('a'));
  assert.equal(inLink, false);
  const [tile, badge] = await Promise.all(['#main .tilebox:has([data-appdel="x"]) .tile', '[data-appdel="x"]']
    .map((s) => page.locator(s).boundingBox()));
  assert.ok(badge.x + badge.width <= tile.x + tile.width && badge.x > tile.x + tile.width / 2 && badge.y < tile.y + tile.height / 2);
  await page.click('[aria-label="Notion entfernen"]');
  await page.waitForFunction(() => !document.querySelector('[data-appdel="x"]'));
  assert.deepEqual((await stored(page)).apps.map((e) => e.name), ['Canva']);
  assert.equal(await page.textContent('[data-act="appEdit"]'), 'Fertig', 'edit mode stays on');
  await page.click('[data-act="appEdit"]');
  assert.equal(await page.$$eval('#main .appx', (els) => els.length), 0);
  await page.context().close();
});

test('music: a catalogue service from the select, an own service from its form', async () => {
  const page = await open({}, '#apps');
  const music = '#main .musictiles';
  assert.deepEqual(await tileNames(page, music), ['Spotify', 'Apple Music']);
  await page.selectOption('#musicAdd', 'qobuz');
  await toastSays(page, 'Qobuz hinzugefügt');
  assert.deepEqual(await tileNames(page, music), ['Spotify', 'Apple Music', 'Qobuz']);
  assert.equal(await page.$$eval('#musicAdd option[value="qobuz"]', (els) => els.length), 0);

  await page.selectOption('#musicAdd', '__own');
  assert.equal(await page.$eval('#musicOwn', (f) => getComputedStyle(f).flexWrap), 'wrap');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'musicName');
  await page.fill('#musicName', 'Radio');
  await page.fill('#musicUrl', 'mailto:radio@velmora.de');
  await page.press('#musicUrl', 'Enter');
  await page.waitForFunction(() => document.querySelectorAll('#main .musictiles .tile').length === 4);
  const own = (await stored(page)).music.at(-1);
  assert.equal(own.url, 'https://mailto:radio@velmora.de');
  assert.match(own.id, /^m-\d+$/);
  assert.equal(await page.isVisible('#musicOwn'), false);
  await page.context().close();
});

test('messenger and bank rows: choose, add an own entry, open, remove', async () => {
  const page = await open({}, '');
  // The settings view places the card; here a stand-in view shows the same parts.
  await page.evaluate(() => {
    window.pageEinstellungen = () => '<div class="card">' + svcRows(msgList(), 'msg') + svcAdd('msg', MSG_CATALOG, msgList()) +
      '<div class="hr"></div>' + svcRows(bankList(), 'bank') + svcAdd('bank', BANK_CATALOG, bankList()) + '</div>';
    go('#einstellungen');
  });
  await page.waitForSelector('#msgPick');
  await page.click('[data-act="svcAdd"][data-kind="msg"]');
  await toastSays(page, 'Bitte erst auswählen');

  await page.selectOption('#msgPick', '__custom');
  assert.equal(await page.isVisible('#msgCustom'), false);
  await page.click('[data-act="svcAdd"][data-kind="msg"]');
  assert.equal(await page.isVisible('#msgCustom'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'msgName');
  await page.click('[data-act="svcAdd"][data-kind="msg"]');
  await toastSays(page, 'Bitte Adresse eintragen');
  await page.fill('#msgUrl', 'chat.velmora.de');
  await page.click('[data-act="svcAdd"][data-kind="msg"]');
  await page.waitForSelector('.svcrow:has-text("chat.velmora.de")');
  assert.equal(await page.isVisible('#msgCustom'), false);
  const id = (await stored(page)).messengers.at(-1).id;
  assert.equal(await page.getAttribute(`.svcrow:has([data-svcdel="msg:${id}"]) a`, 'target'), id);

  await page.selectOption('#bankPick', 'dkb');
  await page.click('[data-act="svcAdd"][data-kind="bank"]');
  await page.waitForSelector('[data-svcdel="bank:dkb"]');
  await page.click('[aria-label="DKB entfernen"]');
  await page.waitForFunction(() => !document.querySelector('[data-svcdel="bank:dkb"]'));
  await page.click('[data-svcdel="msg:whatsapp"] svg');
  await page.waitForFunction(() => !document.querySelector('[data-svcdel="msg:whatsapp"]'));
  const s = await stored(page);
  assert.deepEqual([s.messengers.map((e) => e.id), s.banks.map((e) => e.id)], [['telegram', id], ['sumup', 'revolut']]);
  await page.context().close();
});

test('social accounts: add with a typed "@", switch, remove', async () => {
  const page = await open({}, '#social');
  assert.match(await page.textContent('#main'), /Noch keine Kanäle/);
  await page.selectOption('#socPlat', 'tiktok');
  await page.fill('#socHandle', '@@velmora');
  await page.click('[data-act="addSocial"]');
  await page.waitForSelector('[data-soc]');
  assert.equal(await page.textContent('[data-soc]'), 'TikTok · @@velmora');
  assert.equal(await page.getAttribute('a:has-text("Profil öffnen")', 'href'), 'https://www.tiktok.com/@@velmora');

  await page.fill('#socHandle', 'velmora-gmbh');
  await page.selectOption('#socPlat', 'linkedin');
  await page.click('[data-act="addSocial"]');
  await page.waitForSelector('[data-soc].on:has-text("LinkedIn")');
  await page.click('[data-soc]:has-text("TikTok")');
  await page.waitForSelector('[data-soc].on:has-text("TikTok")');
  await page.click('[data-act="delSocial"]');
  await page.waitForSelector('[data-soc].on:has-text("LinkedIn")');
  assert.equal(await page.getAttribute('a:has-text("Profil öffnen")', 'href'), 'https://www.linkedin.com/company/velmora-gmbh/');
  assert.deepEqual((await stored(page)).social.map((a) => a.handle), ['velmora-gmbh']);
  await page.context().close();
});

test('with storage full an added app is shown but no success is claimed', async () => {
  const page = await open({ apps: [] }, '#apps');
  // Fill local storage to the last character, so that any bigger state fails to save.
  await page.evaluate(() => {
    let chunk = 'x'.repeat(1 << 20);
    for (let i = 0; chunk.length; i += 1) {
      try { localStorage.setItem('filler-' + i, chunk); } catch (e) { chunk = chunk.slice(0, chunk.length >> 1); }
    }
  });
  await page.click('[data-act="appAdd"]');
  await page.fill('#appName', 'Canva');
  await page.fill('#appUrl', 'canva.com');
  await page.press('#appUrl', 'Enter');
  await page.waitForSelector('#main .tile:has-text("Canva")');
  assert.equal(await page.textContent('#toast'), 'Speichern im Browser nicht möglich');
  assert.deepEqual((await stored(page)).apps, []);
  await page.context().close();
});
