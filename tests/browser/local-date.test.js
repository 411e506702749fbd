'use strict';
// Dates the page writes or compares are the user's calendar dates, not UTC
// ones: checked with a fixed clock in a zone east and one west of UTC.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');

const env = useBrowser();

const invoice = (fields) => ({
  id: fields.number, customer: 'Müller & Söhne', email: '', category: 'Models',
  items: [{ desc: 'Dreh', qty: 1, price: 100 }], note: '', ...fields,
});

async function open(state, now, timezoneId, hash) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now, timezoneId, hash, pageErrors: errors,
  });
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), STATE_KEY);

test('00:30 in Berlin on 1 January: new invoice, payment and export carry the new year', async () => {
  const state = {
    invoices: [
      invoice({ number: 'RE-2026-0007', date: '2026-12-20', due: '2026-12-30', status: 'open' }),
    ],
  };
  const { page, close } = await open(state, '2027-01-01T00:30:00+01:00', 'Europe/Berlin', '#rechnungen');

  await page.click('[data-act="newInvoice"]');
  assert.equal(await page.inputValue('#editor [data-f="number"]'), 'RE-2027-0001');
  assert.equal(await page.inputValue('#editor [data-f="date"]'), '2027-01-01');
  assert.equal(await page.inputValue('#editor [data-f="due"]'), '2027-01-01');

  await page.click('[data-edit="RE-2026-0007"]');
  await page.click('#editor [data-act="markPaid"]');
  assert.equal((await stored(page)).invoices[0].paidAt, '2027-01-01');

  const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => ACTIONS.exportCSV())]);
  assert.equal(download.suggestedFilename(), 'Velmora-Rechnungen-2027-01-01.csv');
  await close();
});

test('17:00 in Los Angeles on the due day: the invoice is still open, overdue the next morning', async () => {
  const state = {
    invoices: [invoice({ number: 'RE-2026-0001', date: '2026-06-01', due: '2026-06-15', status: 'open' })],
    sumupInvoices: [{ number: 'S-1', customer: 'Kunde', amount: 50, date: '2026-06-01', due: '2026-06-15', status: 'open' }],
  };
  const { page, close } = await open(state, '2026-06-15T17:00:00-07:00', 'America/Los_Angeles', '#rechnungen');
  const pills = () => page.evaluate(() => [
    stat(S.invoices[0])[1], suiLate(S.sumupInvoices[0]),
    document.querySelector('[data-edit="RE-2026-0001"] .pill').textContent,
  ]);
  assert.deepEqual(await pills(), ['Offen', false, 'Offen']);

  await page.clock.pauseAt(new Date('2026-06-16T00:05:00-07:00'));
  await page.evaluate(() => render());
  assert.deepEqual(await pills(), ['Überfällig', true, 'Überfällig']);
  await close();
});
