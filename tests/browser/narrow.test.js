'use strict';
// The narrow layout in Chromium: what a window of 960 x 600 shows with the
// desktop's text at 160 % (the page is zoomed, so it has 600 x 375 CSS pixels).
// Everything the wide layout offers stays in reach, by mouse and by keyboard.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness');

const env = useBrowser();
const NARROW = { width: 600, height: 375 };
const NOW = '2026-06-15T10:00:00+02:00';

async function open(hash = '#heute') {
  const errors = [];
  const state = { sounds: false, quick: [{ id: 'q-1', name: 'Wiki', url: 'https://wiki.example/' }], noGrok: true };
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, viewport: NARROW, hash, now: NOW, pageErrors: errors,
  });
  await page.evaluate(() => document.fonts.ready);
  return { page, close: async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); } };
}

// Scrolls `el` into view (inside the strip or the panel) and tells whether a
// click at its centre lands on it, i.e. it is there to be used.
const usable = (page, selector) => page.$$eval(selector, (els) => els.map((el) => {
  el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return { name: el.textContent.trim() || el.getAttribute('aria-label'), usable: r.width > 0 && !!hit && el.contains(hit) };
}).filter((e) => !e.usable).map((e) => e.name));

test('the search field stays in the top bar and Ctrl+F reaches it', async () => {
  const { page, close } = await open();
  assert.deepEqual(await usable(page, '#q'), []);
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  await page.keyboard.type('Wiki');
  assert.equal(await page.textContent('#main .eyebrow'), 'Suche');
  await close();
});

test('"Mehr" opens the company apps, downloads, tools and the quick start below the strip; every link can be used', async () => {
  const { page, close } = await open();
  assert.deepEqual(await usable(page, '#nav a, #sideMore'), [], 'the main pages and "Mehr"');
  assert.equal(await page.isVisible('#sideTools'), false);
  await page.click('#sideMore');
  assert.equal(await page.getAttribute('#sideMore', 'aria-expanded'), 'true');
  const lists = ['#masterapps', '#webapps', '#tools', '#quick'];
  const links = await page.$$eval(lists.map((l) => l + ' a').join(','), (els) => els.length);
  assert.ok(links > 20, links + ' links');
  assert.deepEqual(await usable(page, lists.map((l) => l + ' a').join(',') + ', #sideTools .fold, #qAddBtn'), []);

  // The quick start is extended and shortened in the panel, which stays open meanwhile.
  await page.click('#qAddBtn');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qName');
  await page.fill('#qName', 'Kalender');
  await page.fill('#qUrl', 'kalender.example');
  await page.click('#qForm [type="submit"]');
  assert.deepEqual(await page.$$eval('#quick .nl', (els) => els.map((e) => e.textContent)), ['Wiki', 'Kalender']);
  await page.hover('#quick .qrow:first-child');
  await page.click('#quick [data-qdel="q-1"]');
  assert.deepEqual(await page.$$eval('#quick .nl', (els) => els.map((e) => e.textContent)), ['Kalender']);
  assert.equal(await page.isVisible('#sideTools'), true);

  // A click elsewhere closes it; choosing a tool shows the tool and closes it too.
  await page.mouse.click(20, 300);
  assert.equal(await page.isVisible('#sideTools'), false);
  await page.click('#sideMore');
  const tool = await page.$eval('#tools a', (a) => a.getAttribute('href'));
  await page.click('#tools a');
  await page.waitForFunction((h) => location.hash === h, tool);
  assert.equal(await page.isVisible('#sideTools'), false);
  assert.equal(await page.getAttribute('#sideMore', 'aria-expanded'), 'false');
  await close();
});

test('from the keyboard: Tab reaches "Mehr", Enter opens the panel, Tab goes on into it, Escape closes it', async () => {
  const { page, close } = await open();
  await page.focus('#nav a:last-child');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sideMore');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#sideTools'), true);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('#sideTools')), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#sideTools'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sideMore');
  await close();
});

test('the invoice editor keeps each item\'s line total and remove button', async () => {
  const { page, close } = await open('#rechnungen');
  await page.click('#editor [data-act="addItem"]');
  assert.deepEqual(await usable(page, '#editor [data-act="delItem"], #editor .items .lt'), []);
  await page.click('#editor [data-act="delItem"][data-k="1"]');
  assert.equal(await page.locator('#editor .items').count(), 1);
  await close();
});
