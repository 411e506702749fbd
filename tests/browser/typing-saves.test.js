'use strict';
// Typing in the settings fields: each key changes the page at once, the
// state is written once the typing pauses, and at once when the page is left.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');

const env = useBrowser();

async function openSettings() {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify({ invoices: [] }) }, now: '2025-06-15T10:00:00Z', hash: '#einstellungen', pageErrors: errors,
  });
  // Every write of the state, counted.
  await page.evaluate((key) => {
    window.__writes = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) { if (k === key) window.__writes += 1; return set.call(this, k, v); };
  }, STATE_KEY);
  const stored = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), STATE_KEY);
  const writes = () => page.evaluate(() => window.__writes);
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, stored, writes, close };
}

test('a typed name shows at each key and is written once, when the typing pauses', async () => {
  const { page, stored, writes, close } = await openSettings();
  await page.fill('[data-pr="name"]', '');
  await page.click('[data-pr="name"]');
  await page.keyboard.type('Berta Cramer');
  assert.equal(await page.locator('#meName').textContent(), 'Berta Cramer');
  assert.equal(await writes(), 0, 'no write per key');
  // The clock stands still until moved: just before the pause is over, nothing yet.
  const pause = await page.evaluate(() => SAVE_SOON_MS);
  assert.ok(pause <= 1000);
  await page.clock.runFor(pause - 1);
  assert.equal(await writes(), 0);
  await page.clock.runFor(1);
  assert.equal(await writes(), 1);
  assert.equal((await stored()).profile.name, 'Berta Cramer');
  await close();
});

test('what was typed just before the page is left (a reload) is stored', async () => {
  const { page, stored, close } = await openSettings();
  await page.fill('[data-co="iban"]', 'DE02 1203 0000 0000 2020 51');
  await page.reload();
  assert.equal((await stored()).company.iban, 'DE02 1203 0000 0000 2020 51');
  assert.equal(await page.inputValue('[data-co="iban"]'), 'DE02 1203 0000 0000 2020 51');
  await close();
});
