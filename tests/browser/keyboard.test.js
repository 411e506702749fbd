'use strict';
// The page by keyboard alone, in Chromium: the file pickers reached with Tab
// and opened with Enter or Space, the focus after actions that redraw, the
// invoice preview keeping the focus, Escape on the restore question, and a
// ring on every focused control.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useBrowser, openDashboard, STATE_KEY, SOURCE_DIR } = require('./harness');

const env = useBrowser();
const NOW = '2026-06-15T10:00:00Z';
const fixture = (name) => fs.readFileSync(path.join(SOURCE_DIR, 'tests/page/fixtures', name));

const invoice = (n, status, extra = {}) => ({
  id: 'i-' + n, number: 'RE-2026-000' + n, customer: 'Kunde ' + n, email: '', date: '2026-06-0' + n, due: '2026-07-01',
  category: 'Models', items: [{ desc: 'Dreh', qty: 1, price: 100 * n }], status, note: '', ...extra,
});
const BOOK = { sounds: false, invoices: [invoice(1, 'open'), invoice(2, 'open'), invoice(3, 'open'), invoice(4, 'draft')] };

async function open(hash, state = BOOK) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now: NOW, hash, pageErrors: errors,
  });
  return { page, close: async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); } };
}

// The focused element, told by the attributes that name it.
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  const names = ['id', 'data-act', 'data-filter', 'data-edit', 'data-f', 'data-it', 'data-k', 'data-drop', 'data-id'];
  return a.nodeName.toLowerCase() + names.filter((n) => a.hasAttribute(n)).map((n) => `[${n}=${a.getAttribute(n)}]`).join('') +
    (a.querySelector('input[type=file]') ? '>' + (a.querySelector('input[type=file]').id || 'file') : '');
});

// Presses Tab from the top of the page until `want` is focused; how many presses.
async function tabTo(page, want) {
  await page.evaluate(() => { document.activeElement && document.activeElement.blur(); });
  for (let i = 1; i <= 150; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((sel) => document.activeElement === document.querySelector(sel), want)) return i;
  }
  assert.fail(want + ' never reached with Tab');
}

test('the file pickers are reached with Tab and open their file dialog with Enter or Space', async () => {
  const CASES = [
    // [route, the label, key, file chosen, what shows that it was read]
    ['#einstellungen', 'label[data-drop="SumUp"]', 'Space', ['sumup.csv', fixture('sumup-statement.csv')], /^SumUp: \d+ Buchungen gelesen/],
    ['#einstellungen', 'label[data-drop="Kontoauszug"]', 'Enter', ['bank.csv', fixture('bank-utf8.csv')], /^Kontoauszug: \d+ Buchungen gelesen/],
    ['#einstellungen', 'label:has(#restore)', 'Enter', ['sicherung.json', Buffer.from('{"invoices":[]}')], /^Sicherung geladen$/],
    ['#finanzen', 'label:has([data-suinv])', 'Space', ['rechnungen.csv', fixture('sumup-invoices.csv')], /^\d+ Rechnungen aus SumUp eingelesen$/],
    ['#heute', 'label:has([data-suinv])', 'Enter', ['rechnungen.csv', fixture('sumup-invoices.csv')], /^\d+ Rechnungen aus SumUp eingelesen$/],
  ];
  for (const [hash, label, key, [name, buffer], done] of CASES) {
    const { page, close } = await open(hash, { sounds: false });
    // Waited for from the start: the page hands the dialog over only once it is told to.
    const chooser = page.waitForEvent('filechooser');
    await tabTo(page, '#main ' + label);
    await page.keyboard.press(key);
    await (await chooser).setFiles({ name, mimeType: 'text/plain', buffer });
    await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('toast').textContent), done.source);
    await close();
  }

  // The profile photo opens the chooser for images.
  const { page, close } = await open('#einstellungen', { sounds: false });
  const chooser = page.waitForEvent('filechooser');
  await tabTo(page, '#main label:has(#photo)');
  assert.equal(await page.getAttribute('#main label:has(#photo)', 'aria-label'), 'Foto wählen');
  await page.keyboard.press('Enter');
  assert.equal(await (await chooser).element().evaluate((i) => i.id), 'photo');
  await close();
});

test('after an action that redraws, the focus stays on or next to the control used, never on the body', async () => {
  const { page, close } = await open('#rechnungen');
  const press = async (selector, key = 'Enter') => { await page.focus(selector); await page.keyboard.press(key); };

  // A filter by keyboard and by mouse: the button drawn anew keeps the focus.
  await press('[data-filter="offen"]');
  assert.equal(await focused(page), 'button[data-filter=offen]');
  await page.click('[data-filter="alle"]');
  assert.equal(await focused(page), 'button[data-filter=alle]');

  // "+ Position hinzufügen": into the new item's description, where typing goes on.
  await press('[data-edit="i-2"]');
  await press('#editor [data-act="addItem"]');
  assert.equal(await focused(page), 'input[data-it=1][data-k=desc]');
  await page.keyboard.type('Schnitt');
  assert.equal(await page.evaluate(() => EDIT.items[1].desc), 'Schnitt');
  // Removing the last item: its neighbour's remove button.
  await press('#editor [data-act="delItem"][data-k="1"]');
  assert.equal(await focused(page), 'button[data-act=delItem][data-k=0]');

  // "Als bezahlt" goes with the payment: the focus stays beside it, on "PDF".
  await press('#editor [data-act="markPaid"]');
  assert.equal(await page.evaluate(() => EDIT.status), 'paid');
  assert.equal(await focused(page), 'button[data-act=pdf]');

  // "Löschen", twice: the row that took the deleted one's place.
  await press('#editor [data-act="del"]');
  assert.equal(await focused(page), 'button[data-act=del]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => S.invoices.some((inv) => inv.id === 'i-2')), false);
  assert.equal(await focused(page), 'tr[data-edit=i-1]');
  // The last row of the list: the one before it.
  await press('[data-edit="i-1"]');
  await press('#editor [data-act="del"]');
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'tr[data-edit=i-3]');
  await close();

  // In the finances list of unpaid invoices, the next row's button.
  const fin = await open('#finanzen');
  await fin.page.focus('#main [data-act="markPaid"][data-id="i-2"]');
  const next = await fin.page.$$eval('#main [data-act="markPaid"]', (all) => all.map((b) => b.dataset.id));
  await fin.page.keyboard.press('Enter');
  assert.equal(await focused(fin.page), `button[data-act=markPaid][data-id=${next[next.indexOf('i-2') + 1]}]`);
  await fin.close();
});

test('the invoice preview keeps Tab and Shift+Tab inside it until it is closed', async () => {
  const { page, close } = await open('#rechnungen');
  await page.focus('[data-edit="i-1"]');
  await page.keyboard.press('Enter');
  await page.focus('#editor [data-act="pdf"]');
  await page.keyboard.press('Enter');
  const inside = () => page.evaluate(() => {
    const a = document.activeElement;
    return a.closest('.invpreview') ? (a.nodeName === 'IFRAME' ? 'frame' : a.textContent) : 'outside: ' + a.outerHTML.slice(0, 60);
  });
  assert.equal(await inside(), 'Drucken / als PDF sichern');
  const forward = [];
  for (let i = 0; i < 6; i++) { await page.keyboard.press('Tab'); forward.push(await inside()); }
  assert.deepEqual(forward, ['Schließen', 'frame', 'Drucken / als PDF sichern', 'Schließen', 'frame', 'Drucken / als PDF sichern']);
  const back = [];
  for (let i = 0; i < 4; i++) { await page.keyboard.press('Shift+Tab'); back.push(await inside()); }
  assert.deepEqual(back, ['frame', 'Schließen', 'Drucken / als PDF sichern', 'frame']);
  // Escape in the frame closes it and gives the focus back.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.invpreview').count(), 0);
  assert.equal(await focused(page), 'button[data-act=pdf]');
  await close();
});

test('Escape closes the restore question as "Abbrechen" does, and the focus goes back to "Sicherung laden"', async () => {
  const { page, close } = await open('#einstellungen');
  const chooser = page.waitForEvent('filechooser');
  await tabTo(page, '#main label:has(#restore)');
  await page.keyboard.press('Enter');
  await (await chooser).setFiles({ name: 'sicherung.json', mimeType: 'application/json', buffer: Buffer.from('{"invoices":[]}') });
  await page.locator('.restoreask').waitFor();
  assert.equal(await focused(page), 'button[data-act=restoreCancel]');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.restoreask').count(), 0);
  assert.equal(await page.textContent('#toast'), 'Sicherung nicht geladen – nichts geändert');
  assert.equal(await page.evaluate(() => S.invoices.length), 4);
  assert.equal(await focused(page), 'label>restore');
  await close();
});

test('every focused control shows a ring in the accent colour', async () => {
  const { page, close } = await open('#rechnungen');
  // The ring of the focused control (or of the box that draws it for a field without a border).
  const ring = () => page.evaluate(() => {
    const a = document.activeElement;
    const box = a.id === 'q' ? a.closest('.search') : a;
    const s = getComputedStyle(box);
    return [a.id || a.dataset.f || a.dataset.filter || a.nodeName, s.outlineStyle, s.outlineWidth, s.outlineColor];
  });
  const purple = 'rgb(180, 156, 224)';
  await page.keyboard.press('Control+f');
  assert.deepEqual(await ring(), ['q', 'solid', '2px', purple]);
  await page.keyboard.press('Escape');
  await page.focus('[data-edit="i-1"]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await ring(), ['customer', 'solid', '2px', purple]);
  await page.keyboard.press('Tab');
  assert.deepEqual(await ring(), ['email', 'solid', '2px', purple]);
  await page.click('#editor [data-f="note"]');
  assert.deepEqual(await ring(), ['note', 'solid', '2px', purple]);

  // The contact pop-up: Escape gives its button the focus, with a ring that
  // the window's edge does not cut.
  await page.click('#splBtn');
  await page.clock.runFor(50);
  await page.waitForFunction(() => document.activeElement.id === 'splText');
  await page.keyboard.press('Escape');
  assert.deepEqual(await ring(), ['splBtn', 'solid', '2px', purple]);
  const edge = await page.evaluate(() => {
    const b = document.getElementById('splBtn');
    const s = getComputedStyle(b);
    return innerHeight - (b.getBoundingClientRect().bottom + parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth));
  });
  assert.ok(edge >= 0, 'the ring ends ' + -edge + ' px beyond the window');
  await close();
});
