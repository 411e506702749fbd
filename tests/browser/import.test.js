'use strict';
// Statement and invoice-list files in Chromium: through the file picker and
// through a drop zone, read by the web view itself (file.text()).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useBrowser, blockOutside, SOURCE_DIR } = require('./harness');

const KEY = 'quorva-dashboard.v1';
const FIXTURES = path.join(SOURCE_DIR, 'tests/page/fixtures');
const fixture = (name) => fs.readFileSync(path.join(FIXTURES, name));

const env = useBrowser();

// The dashboard with a test view holding the three statement boxes and an
// invoice-list card, as the settings and finances views place them.
async function openImportView() {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await blockOutside(page);
  await page.goto(env.server.origin + '/quorva-dashboard/index.html#einstellungen');
  await page.evaluate(() => {
    document.getElementById('welcome')?.remove();
    window.pageEinstellungen = () =>
      '<div class="card">' + stmtBox('SumUp', 'Hilfe SumUp') + stmtBox('Revolut', 'Hilfe Revolut') +
      stmtBox('Kontoauszug', 'Hilfe Bank') + '</div>' +
      '<div class="card" id="inv" data-drop="sumupinv"><label>SumUp-Liste einlesen' +
      '<input type="file" hidden data-suinv accept=".csv,text/csv,text/plain"></label>' +
      sui().map(suiRow).join('') + '</div>';
    render();
  });
  return page;
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) || '{}'), KEY);
const toastText = (page) => page.locator('#toast').textContent();

// Drops `files` ({name, bytes}) on `selector` the way a drag from the desktop does.
async function dropFiles(page, selector, files) {
  return page.evaluate(([sel, list]) => {
    const zone = document.querySelector(sel);
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([new Uint8Array(f.bytes)], f.name, { type: '' }));
    const fire = (type, target) => target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    fire('dragover', zone.querySelector('b') || zone);
    const over = zone.classList.contains('over');
    fire('drop', zone);
    return { over, overAfter: zone.classList.contains('over') };
  }, [selector, files.map((f) => ({ name: f.name, bytes: [...f.bytes] }))]);
}

test('statement through the picker: stored, counted, drawn as text', async () => {
  const page = await openImportView();
  await page.setInputFiles('input[data-stmt="Revolut"]', { name: 'revolut.csv', mimeType: 'text/csv', buffer: fixture('revolut.csv') });
  await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Revolut:'));
  assert.equal(await toastText(page), 'Revolut: 3 Buchungen gelesen');
  const s = await stored(page);
  assert.deepEqual(s.statements.map((b) => [b.date, b.amount, b.src]),
    [['2025-03-05', -4.5, 'Revolut'], ['2025-03-03', 1190, 'Revolut'], ['2025-03-01', -23.79, 'Revolut']]);
  assert.equal(await page.inputValue('input[data-stmt="Revolut"]'), '', 'picker emptied for the same file again');

  const box = page.locator('[data-drop="Revolut"] ~ .stfigs');
  assert.match(await box.innerText(), /BUCHUNGEN\s+3/);
  assert.match(await box.innerText(), /KONTOSTAND LAUT CSV\s+3\.161,71/);
  const rows = page.locator('.strow');
  assert.equal(await rows.count(), 3);
  assert.equal(await rows.first().locator('.sttitle').textContent(), 'Café <b>Bar</b>', 'markup from the file is text');
  assert.equal(await page.locator('.strow b').count(), 0);
  assert.match(await rows.first().locator('.stamt').textContent(), /^\u2212 4,50\s€$/);

  // The same file again through the picker: nothing new.
  await page.setInputFiles('input[data-stmt="Revolut"]', { name: 'revolut.csv', mimeType: 'text/csv', buffer: fixture('revolut.csv') });
  await page.waitForFunction(() => document.getElementById('toast').textContent.includes('schon da'));
  assert.equal(await toastText(page), 'Revolut: 3 Buchungen gelesen · 3 schon da');
  await page.context().close();
});

test('files dropped on a statement box and on the invoice-list card', async () => {
  const page = await openImportView();
  const r = await dropFiles(page, '[data-drop="Kontoauszug"]', [{ name: 'bank.csv', bytes: fixture('bank-cp1252.csv') }]);
  assert.deepEqual(r, { over: true, overAfter: false });
  await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Kontoauszug:'));
  const s = await stored(page);
  assert.deepEqual(s.statements.map((b) => [b.name, b.amount]), [['Stadtwerke', -12.5], ['Müller & Söhne', 119]],
    'Windows-1252 bytes keep their umlauts');

  await dropFiles(page, '#inv', [
    { name: 'rechnungen.csv', bytes: fixture('sumup-invoices.csv') },
    { name: 'second.csv', bytes: Buffer.from('Nr.;Betrag\nX;1\n') },
  ]);
  await page.waitForFunction(() => document.getElementById('toast').textContent.includes('SumUp eingelesen'));
  assert.equal(await toastText(page), '6 Rechnungen aus SumUp eingelesen', 'only the first dropped file is read');
  const card = page.locator('#inv');
  assert.equal(await card.locator('.suirow').count(), 6);
  assert.match(await card.innerText(), /<img src=x onerror=alert\(1\)>/, 'the HTML-looking customer shows as text');
  assert.equal(await card.locator('img').count(), 0);
  assert.equal(await card.locator('.pill.late').count(), 3, 'SU-3 overdue; SU-2 and SU-6 open past their due dates');
  await page.context().close();
});

test('a Windows-1252 bank file pays the same invoice by name as its UTF-8 twin', async () => {
  const results = [];
  let euro;
  for (const name of ['bank-cp1252.csv', 'bank-utf8.csv']) {
    const page = await openImportView();
    await page.evaluate(() => {
      S.invoices = [{ id: 'm', number: 'RE-2025-0009', customer: 'Müller & Söhne', email: '', date: '2025-01-01', due: '2025-01-15',
        category: 'Models', items: [{ desc: 'Dreh', qty: 1, price: 100 }], status: 'open', note: '' }];
      save();
    });
    await dropFiles(page, '[data-drop="Kontoauszug"]', [{ name, bytes: fixture(name) }]);
    await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Kontoauszug:'));
    results.push({ toast: await toastText(page), ...(await stored(page)) });
    euro ??= await page.evaluate(() => decodeCsv(Uint8Array.from([0x80, 0xe4])));
    await page.context().close();
  }
  const [cp1252, utf8] = results;
  assert.equal(cp1252.toast, 'Kontoauszug: 2 Buchungen gelesen · 1 Rechnung(en) bezahlt');
  assert.deepEqual(cp1252.statements.map((b) => [b.name, b.matched]), [['Stadtwerke', undefined], ['Müller & Söhne', 'RE-2025-0009']]);
  assert.equal(cp1252.invoices[0].status, 'paid');
  assert.deepEqual(cp1252, utf8);
  assert.equal(euro, '€ä', 'the web view reads 0x80 as the euro sign');
});

test('a large statement shows its progress in its box and enters the state whole, or not at all', async () => {
  const page = await openImportView();
  // Open invoices that the statement pays, a stored booking, and a file of
  // 40,000 bookings that pays each of them once.
  const result = await page.evaluate(async (key) => {
    S.invoices = Array.from({ length: 300 }, (_, i) => ({ id: 'i' + i, number: 'RE-2025-' + String(i).padStart(4, '0'),
      customer: 'Kunde ' + i, email: '', date: '2025-01-01', due: '', category: 'Sonstiges',
      items: [{ desc: 'x', qty: 1, price: 100 }], status: 'open', note: '' }));
    S.statements = [{ date: '2024-12-31', amount: -5, name: 'Alt', purpose: 'alt', ref: 'Kontoauszug|alt', src: 'Kontoauszug' }];
    save();
    render();
    const lines = ['Buchungstag;Name;Verwendungszweck;Betrag'];
    for (let i = 0; i < 40000; i++) {
      lines.push(`${1 + (i % 28)}.${1 + (i % 12)}.2025;Kunde ${i % 300};` +
        (i < 300 ? `Rechnung RE-2025-${String(i).padStart(4, '0')};119,00` : `Einkauf ${i};-${1 + (i % 50)},00`));
    }
    const file = new File([lines.join('\n')], 'gross.csv');
    // At every frame while the import runs: the progress shown, and what the
    // state and a save made then hold (as another action would save).
    const seen = { progress: [], texts: new Set(), bookings: new Set(), paid: new Set(), storedBookings: new Set() };
    let on = true;
    const look = () => {
      const bar = document.querySelector('[data-drop="Kontoauszug"] ~ .stprogress');
      if (bar) {
        seen.progress.push(Number(bar.getAttribute('aria-valuenow')));
        seen.texts.add(bar.querySelector('.sttext').textContent);
      }
      seen.bookings.add(S.statements.length);
      seen.paid.add(S.invoices.filter((inv) => inv.status === 'paid').length);
      save();
      seen.storedBookings.add(JSON.parse(localStorage.getItem(key)).statements.length);
      if (on) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
    await importStatement(file, 'Kontoauszug');
    on = false;
    return {
      progress: seen.progress, texts: [...seen.texts], bookings: [...seen.bookings], paid: [...seen.paid],
      storedBookings: [...seen.storedBookings], after: document.querySelectorAll('.stprogress').length,
      toast: document.getElementById('toast').textContent,
    };
  }, KEY);
  assert.ok(result.progress.some((p) => p > 0 && p < 100), 'progress shown while it runs: ' + result.progress);
  assert.deepEqual(result.progress, [...result.progress].sort((x, y) => x - y), 'and it only goes up');
  assert.match(result.texts[0], /^Buchungen werden eingelesen … \d+ %$/);
  assert.equal(result.after, 0, 'gone once done');
  assert.equal(result.toast, 'Kontoauszug: 40.000 Buchungen gelesen · 300 Rechnung(en) bezahlt · 37.001 ältere Buchungen entfernt (im Browser höchstens 3.000)');
  // Before the import, or all of it (the cap of a plain browser applied).
  for (const [what, got] of [['bookings', result.bookings], ['stored', result.storedBookings]]) {
    assert.ok(got.every((n) => n === 1 || n === 3000), what + ': ' + got);
  }
  assert.ok(result.paid.every((n) => n === 0 || n === 300), 'paid: ' + result.paid);

  // A save that fails at the end shows no success, and no progress stays behind.
  const refused = await page.evaluate(async () => {
    localStorage.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    const lines = ['Buchungstag;Name;Verwendungszweck;Betrag'];
    for (let i = 0; i < 40000; i++) lines.push(`${1 + (i % 28)}.${1 + (i % 12)}.2024;Laden;Neu ${i};-2,00`);
    await importStatement(new File([lines.join('\n')], 'neu.csv'), 'Kontoauszug');
    return { toast: document.getElementById('toast').textContent, left: document.querySelectorAll('.stprogress').length };
  });
  assert.deepEqual(refused, { toast: 'Speichern im Browser nicht möglich', left: 0 });
  await page.context().close();
});
