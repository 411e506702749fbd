'use strict';
// The day overview in Chromium with the clock and the time zone fixed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');

const env = useBrowser();

// German euro text as the page writes it ("1,50 €" with a no-break space).
const EUR = (text) => text + '\u00a0€';

async function openHeute({ state = {}, now, timezoneId = 'Europe/Berlin', hash = '#heute' } = {}) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now, timezoneId, hash, pageErrors: errors,
  });
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

const kpis = (page) => page.$$eval('#main .heutekpis .kpi', (cards) => cards.map((c) => ({
  k: c.querySelector('.k').textContent, v: c.querySelector('.v').textContent,
  s: c.querySelector('.s') ? c.querySelector('.s').textContent : '',
})));

test('the greeting follows the local hour and shows the name as text', async () => {
  const { page, close } = await openHeute({
    state: { profile: { name: '<img/src=x/onerror=window.hit=1>Ada Lovelace' } },
    now: '2025-06-15T10:59:00+02:00',
  });
  const titles = [];
  for (const at of ['10:59', '11:00', '17:59', '18:00']) {
    await page.clock.setFixedTime(new Date(`2025-06-15T${at}:00+02:00`));
    await page.evaluate(() => render());
    titles.push(await page.textContent('#main h1'));
  }
  const who = '<img/src=x/onerror=window.hit=1>Ada';
  assert.deepEqual(titles, ['Guten Morgen, ' + who, 'Hallo, ' + who, 'Hallo, ' + who, 'Guten Abend, ' + who]);
  assert.equal(await page.locator('#main h1 img').count(), 0);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  assert.equal(await page.textContent('#main .eyebrow'), 'Sonntag, 15. Juni 2025');
  await close();
});

test('in January the previous-month card shows December of the year before', async () => {
  const statements = [
    { src: 'Revolut', date: '2026-01-05', amount: 40, name: 'Kunde', purpose: '' },
    { src: 'Revolut', date: '2025-12-31', amount: 123, name: 'Kunde', purpose: '' },
    { src: 'Revolut', date: '2025-01-31', amount: 999, name: 'Kunde', purpose: '' },
  ];
  const { page, close } = await openHeute({ state: { statements }, now: '2026-01-10T09:00:00+01:00' });
  const cards = await kpis(page);
  assert.deepEqual(cards.slice(0, 3), [
    { k: 'Umsatz Dezember', v: EUR('123,00'), s: 'aus Revolut Business' },
    { k: 'Umsatz Januar', v: EUR('40,00'), s: 'aus Revolut Business' },
    { k: 'Umsatz 2026', v: EUR('40,00'), s: 'Januar bis heute · aus Revolut Business' },
  ]);
  await close();
});

test('next jobs: the first three not taken, with day, time and place; hints while loading and without jobs', async () => {
  const { page, close } = await openHeute({ now: '2025-06-15T09:00:00+02:00' });
  const rows = () => page.$$eval('#main .heutegrid .card:first-child .row', (rs) => rs.map((r) => r.innerText.replace(/\s+/g, ' ').trim()));
  // The start-up load of the jobs ends first (the test server has no calendar).
  await page.waitForFunction(() => JOBS_STATE === 'fail');
  await page.evaluate(() => {
    JOBS = [
      { title: 'Dreh <Imagefilm>', location: 'Berlin', start: new Date('2025-06-16T07:30:00Z'), allDay: false, notes: '' },
      { title: 'Schnitt', location: '', start: new Date('2025-06-17T00:00:00+02:00'), allDay: true, notes: '[BESETZT]' },
      { title: 'Messe', location: '', start: new Date('2025-06-18T00:00:00+02:00'), allDay: true, notes: '' },
      { title: 'Ausbesetzt', location: '', start: new Date('2025-06-19T10:00:00+02:00'), allDay: false, notes: '' },
      { title: 'DJ Set', location: 'Hamburg', start: new Date('2025-06-20T20:00:00+02:00'), allDay: false, notes: '' },
      { title: 'Fotos', location: '', start: new Date('2025-06-21T10:00:00+02:00'), allDay: false, notes: '' },
    ];
    render();
  });
  assert.deepEqual(await rows(), [
    'Dreh <Imagefilm> Mo., 16. Juni · 09:30 · Berlin OFFEN',
    'Messe Mi., 18. Juni OFFEN',
    'DJ Set Fr., 20. Juni · 20:00 · Hamburg OFFEN',
  ]);
  const card = page.locator('#main .heutegrid .card').first();
  assert.equal(await card.locator('.ch a[href="#jobs"]').textContent(), 'Alle');

  await page.evaluate(() => { JOBS = null; JOBS_STATE = 'loading'; render(); });
  assert.equal(await card.locator('.finhint').textContent(), 'Lade Jobs …');
  // Never loaded is no empty calendar; a loaded empty one is.
  await page.evaluate(() => { JOBS_STATE = 'fail'; render(); });
  assert.equal(await card.locator('.finhint').textContent(), 'Jobs konnten nicht geladen werden.');
  await page.evaluate(() => { JOBS = []; render(); });
  assert.equal(await card.locator('.finhint').textContent(), 'Gerade keine offenen Jobs.');
  await close();
});

test('latest invoices: the invoice book newest first until a SumUp list is picked in the card', async () => {
  const inv = (id, date, customer, price) => ({ id, number: 'RE-' + id, customer, email: '', date, due: '2025-07-01',
    category: 'Models', items: [{ desc: '', qty: 1, price }], status: 'open' });
  const state = { invoices: [inv('1', '2025-05-01', 'Alt', 10), inv('2', '', '', 20), inv('3', '2025-06-01', 'Neu', 30)] };
  const { page, close } = await openHeute({ state, now: '2025-06-15T09:00:00+02:00' });
  const card = page.locator('#main [data-drop="sumupinv"]');
  const names = () => card.locator('.row .main > b').allTextContents();
  assert.deepEqual(await names(), ['Neu', 'Alt', 'Kunde']);
  assert.equal(await card.locator('.ch').innerText(), 'LETZTE RECHNUNGEN\nSumUp-Liste einlesen\nIn SumUp öffnen');
  const offen = (await kpis(page))[3];
  assert.deepEqual(offen, { k: 'Offen', v: EUR('71,40'), s: '3 Rechnungen' });

  const csv = 'Rechnungsnummer;Kunde;Betrag;Rechnungsdatum;Fälligkeitsdatum;Status\n' +
    'S-1;Studio Nord;100,00;01.06.2025;30.06.2025;Offen\nS-2;Café Süd;50,00;01.05.2025;01.06.2025;Offen\n';
  await card.locator('input[data-suinv]').setInputFiles({ name: 'liste.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.locator('#main .ch', { hasText: 'LETZTE RECHNUNGEN · SUMUP' }).waitFor();
  assert.deepEqual(await names(), ['Studio Nord', 'Café Süd']);
  const cards = await kpis(page);
  assert.deepEqual(cards.slice(3), [
    { k: 'Offen', v: EUR('100,00'), s: '1 Rechnungen · SumUp' },
    { k: 'Überfällig', v: EUR('50,00'), s: '1 Rechnungen · SumUp' },
  ]);
  await close();
});

test('without invoices, news or jobs the overview shows its hints and the outside links open new windows', async () => {
  const { page, close } = await openHeute({ now: '2025-06-15T09:00:00+02:00', hash: '#Heute' });
  assert.equal(await page.locator('#main [data-drop="sumupinv"] .finhint').textContent(),
    'Rechnungsliste aus SumUp als CSV hier reinziehen – dann siehst du alle Rechnungen, Offen und Überfällig.');
  const links = await page.$$eval('#main a[target]', (as) => as.map((a) => [a.textContent, a.target, a.rel]));
  const byText = Object.fromEntries(links.map(([t, target, rel]) => [t, [target, rel]]));
  assert.deepEqual(byText['Neue Rechnung in SumUp'], ['_blank', 'noopener']);
  assert.deepEqual(byText['WhatsApp Business'], ['wa', 'noopener']);
  assert.deepEqual(byText.Telegram, ['tg', 'noopener']);
  assert.deepEqual(byText.Mail, ['mail', 'noopener']);
  // Every quick-start entry is a button of its own.
  const quick = await page.evaluate(() => quickList().map((e) => e.name));
  assert.ok(quick.length > 0);
  assert.deepEqual(await page.locator('#main .quicklinks a').allTextContents(), quick);
  await close();
});
