'use strict';
// The stored state in Chromium when things go wrong: local storage full to
// its real quota, an unreadable stored text, damaged invoices, and a view that
// fails to draw.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, blockOutside, STATE_KEY } = require('./harness');

const env = useBrowser();

const open = (opts = {}) => openDashboard(env.browser, env.server.origin, opts);
const toastIs = (page, text) => page.waitForFunction((t) => document.getElementById('toast').textContent === t, text);
const stored = (page, key = STATE_KEY) => page.evaluate((k) => localStorage.getItem(k), key);

// Fills local storage up to its quota with filler items, halving the piece
// size until not even one character fits.
async function fillStorage(page) {
  return page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 22; size >= 1; size = Math.floor(size / 2)) {
      const piece = 'x'.repeat(size);
      for (;;) {
        try { localStorage.setItem('filler-' + n, piece); n++; } catch (e) { break; }
      }
    }
    try { localStorage.setItem('probe', 'xx'); return false; } catch (e) { return e.name; }
  });
}

const invoice = (id, number, status, extra = {}) => ({
  id, number, customer: 'Muster GmbH', email: '', date: '2025-06-01', due: '', category: 'Models',
  items: [{ desc: 'Dreh', qty: 1, price: 100 }], status, note: '', ...extra,
});

test('storage full: "Entwurf", an import and a quick-start entry keep the failure message; nothing is there after a reload', async () => {
  const state = { invoices: [invoice('a', 'RE-2025-0001', 'open')], noGrok: true, quick: [] };
  const page = await open({ storage: { [STATE_KEY]: JSON.stringify(state) }, hash: '#rechnungen' });
  await page.click('button[data-act="newInvoice"]');
  await page.fill('[data-f="customer"]', 'Neue Kundin');
  assert.equal(await fillStorage(page), 'QuotaExceededError');
  const before = await stored(page);

  await page.click('button[data-act="saveDraft"]');
  await toastIs(page, 'Speichern im Browser nicht möglich');
  assert.equal(await page.locator('.invtable tr[data-edit]').count(), 2, 'the draft stays in memory');

  const csv = 'Datum;Name;Betrag\n2025-06-03;Muster GmbH;119,00\n';
  await page.evaluate((text) => importStatement(new File([text], 'k.csv'), 'Kontoauszug'), csv);
  assert.equal(await page.textContent('#toast'), 'Speichern im Browser nicht möglich');
  assert.equal(await stored(page), before);

  // The quick start: adding grows the state, so it fails; the list shows the entry until the reload.
  await page.click('#qAddBtn');
  await page.fill('#qName', 'Beispiel');
  await page.fill('#qUrl', 'example.org');
  await page.click('#qForm button[type="submit"]');
  assert.equal(await page.textContent('#toast'), 'Speichern im Browser nicht möglich');
  assert.equal(await page.isVisible('#qForm'), false);
  assert.equal(await page.locator('#quick > [data-id]').count(), 1);

  await page.evaluate(() => { for (const k of Object.keys(localStorage)) if (k.startsWith('filler-')) localStorage.removeItem(k); });
  await page.reload();
  await page.waitForSelector('.invtable');
  assert.deepEqual(await page.locator('.invtable tr[data-edit] td.cust').allTextContents(), ['Muster GmbH']);
  assert.equal(await page.locator('#quick > [data-id]').count(), 0);
  await page.context().close();
});

test('an unreadable stored text is kept under its own key, the user is told once, and the copy survives a reload', async () => {
  const broken = '{"invoices":[{"id":"a","number":"RE-2025-00';
  const page = await open({ storage: { [STATE_KEY]: broken } });
  await toastIs(page, 'Gespeicherte Daten konnten nicht gelesen werden – eine Kopie wurde aufbewahrt');
  assert.equal(await stored(page, STATE_KEY + '.unreadable'), broken);
  const written = await stored(page);
  assert.deepEqual(JSON.parse(written).invoices, [], 'the start wrote the defaults over the unreadable text');

  await page.reload();
  await page.waitForSelector('#nav a');
  assert.equal(await stored(page, STATE_KEY + '.unreadable'), broken);
  assert.equal(await page.evaluate(() => LOAD_NOTICE), '', 'no notice for a readable text');
  await page.context().close();
});

test('damaged invoices: the invoice book still draws, and a statement import still pays the sound ones', async () => {
  const errors = [];
  const state = {
    invoices: [
      invoice('a', 'RE-2025-0001', 'open'),
      { id: 'b', number: 'RE-2025-0002', items: 'kaputt', status: 'open' },
      { id: 'c', number: 'RE-2025-0003', items: [null, { qty: 'x' }], status: 'draft' },
      null,
    ],
  };
  const page = await open({ storage: { [STATE_KEY]: JSON.stringify(state) }, hash: '#rechnungen', pageErrors: errors });
  await page.waitForSelector('.invtable');
  assert.deepEqual(await page.locator('.invtable tr[data-edit] td:first-child').allTextContents(),
    ['RE-2025-0003', 'RE-2025-0002', 'RE-2025-0001']);
  await page.click('tr[data-edit="b"]');
  await page.waitForSelector('#editor [data-act="addItem"]');

  const csv = 'Datum;Name;Verwendungszweck;Betrag\n2025-06-03;Muster GmbH;RE-2025-0001;119,00\n';
  await page.evaluate((text) => importStatement(new File([text], 'k.csv'), 'Kontoauszug'), csv);
  assert.equal(await page.textContent('#toast'), 'Kontoauszug: 1 Buchungen gelesen · 1 Rechnung(en) bezahlt');
  assert.deepEqual(errors.map(String), []);
  await page.context().close();
});

test('a view that fails to draw shows its error in the main area; start-up and the other views go on', async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await blockOutside(page);
  // The day overview breaks: its declaration, read after the stand-ins, throws.
  await page.route('**/js/heute.js', async (route) => {
    const res = await route.fetch();
    route.fulfill({ response: res, body: (await res.text()) + '\nfunction pageHeute() { throw new Error("Testfehler"); }\n' });
  });
  await page.addInitScript((key) => {
    if (!sessionStorage.getItem('seeded')) localStorage.setItem(key, 'kaputt');
    sessionStorage.setItem('seeded', '1');
  }, STATE_KEY);
  await page.goto(env.server.origin + '/quorva-dashboard/index.html');
  assert.match(await page.textContent('#main'), /Diese Ansicht konnte nicht gezeigt werden\.\s*Testfehler/);
  assert.ok(await page.locator('#nav a').count() > 0, 'the sidebar is drawn');
  // The steps after the first drawing ran: the notice of the unreadable text comes.
  await toastIs(page, 'Gespeicherte Daten konnten nicht gelesen werden – eine Kopie wurde aufbewahrt');
  await page.evaluate(() => document.getElementById('welcome')?.remove());
  await page.click('#nav a[href="#rechnungen"]');
  await page.waitForSelector('#editor');
  assert.equal(await page.textContent('#crumb'), '/ Rechnungen');
  await context.close();
});
