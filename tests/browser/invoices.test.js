'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { useBrowser, openDashboard, growWindow, STATE_KEY } = require('./harness.js');

const NOW = new Date('2025-06-15T10:00:00Z');

const STATE = {
  invoices: [{
    id: 'a', number: 'RE-2025-0001', customer: 'Müller "Bau"; GmbH', email: 'm@example.com',
    date: '2025-06-01', due: '2025-06-10', category: 'Models',
    items: [{ desc: 'Schnitt', qty: 1, price: 42.5 }], status: 'open', note: 'Danke',
  }],
};

const env = useBrowser();

// The invoice view with the fixture state and a fixed clock; close() also
// checks that the page raised no error.
async function openInvoices(state = STATE, viewport = undefined) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now: NOW, hash: '#rechnungen', pageErrors: errors, viewport,
  });
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

test('the preview shows the document in a frame over the page, prints it and closes', async () => {
  const { page, close } = await openInvoices();
  await page.click('[data-edit="a"]');
  await page.click('#editor [data-act="pdf"]');

  const ov = page.locator('body > .ov[role="dialog"][aria-label="Rechnungsvorschau"]');
  await ov.waitFor();
  assert.equal(await ov.locator('iframe').getAttribute('title'), 'Rechnung RE-2025-0001');
  const doc = page.frameLocator('.ov iframe');
  assert.equal(await doc.locator('.band .t').innerText(), 'RECHNUNG');
  assert.match(await doc.locator('.meta').innerText(), /Rechnungsnr\. RE-2025-0001/);
  assert.match(await doc.locator('.addr').innerText(), /Müller "Bau"; GmbH/);

  // A redraw of the main area leaves the preview in place.
  await page.locator('[data-filter="bezahlt"]').dispatchEvent('click');
  assert.equal(await page.locator('[data-edit]').count(), 0);
  assert.equal(await ov.count(), 1);

  // Printing goes to the frame's own window; a refusal becomes a message.
  await page.evaluate(() => {
    const win = document.querySelector('.ov iframe').contentWindow;
    window.printed = 0;
    win.print = () => { window.printed += 1; };
  });
  await ov.locator('button', { hasText: 'Drucken / als PDF sichern' }).click();
  assert.equal(await page.evaluate(() => window.printed), 1);
  await page.evaluate(() => {
    document.querySelector('.ov iframe').contentWindow.print = () => { throw new Error('no printer'); };
  });
  await ov.locator('button', { hasText: 'Drucken / als PDF sichern' }).click();
  assert.equal(await page.textContent('#toast'), 'Drucken geht hier nicht – im Browser öffnen');
  assert.equal(await ov.count(), 1);

  // A click inside the frame's area keeps it; the backdrop or "Schließen" closes.
  await ov.click({ position: { x: 5, y: 5 } });
  assert.equal(await ov.count(), 0);
  await page.click('#editor [data-act="pdf"]');
  await ov.locator('button', { hasText: 'Schließen' }).click();
  assert.equal(await ov.count(), 0);
  await close();
});

const storedInvoice = async (page) =>
  JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STATE_KEY)).invoices[0];

test('"Als bezahlt" keeps what is typed in the editor, unsaved, and takes the payment', async () => {
  const { page, close } = await openInvoices();
  await page.click('[data-edit="a"]');
  const customer = page.locator('#editor [data-f="customer"]');
  await customer.fill('Müller Bau AG');
  await page.locator('#editor [data-f="note"]').fill('Neue Nachricht');
  await page.click('#editor [data-act="markPaid"]');
  await page.locator('#editor .ch .pill.paid').waitFor();
  assert.equal(await customer.inputValue(), 'Müller Bau AG');
  assert.equal(await page.inputValue('#editor [data-f="note"]'), 'Neue Nachricht');
  assert.equal(await page.locator('#editor [data-act="markPaid"]').count(), 0);
  const paid = await storedInvoice(page);
  assert.deepEqual([paid.customer, paid.note, paid.status, paid.paidAt], ['Müller "Bau"; GmbH', 'Danke', 'paid', '2025-06-15']);

  // Saved afterwards, the typed changes and the payment are stored together.
  await page.click('#editor [data-act="saveDraft"]');
  const saved = await storedInvoice(page);
  assert.deepEqual([saved.customer, saved.note, saved.status, saved.paidAt], ['Müller Bau AG', 'Neue Nachricht', 'paid', '2025-06-15']);
  await close();
});

// Local storage refuses (or takes again) every write of the state, as a full disk does.
const refuseWrites = (page, refuse) => page.evaluate(([key, on]) => {
  if (!window.__setItem) window.__setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = on
    ? function (k, v) { if (k === key) throw new DOMException('full', 'QuotaExceededError'); return window.__setItem.call(this, k, v); }
    : window.__setItem;
}, [STATE_KEY, refuse]);

test('after a refused save a notice stands until a save goes through; the failure message stays to be read', async () => {
  const { page, close } = await openInvoices();
  const notice = page.locator('#unsaved');
  const toastShown = () => page.locator('#toast.show').count();
  assert.equal(await notice.isVisible(), false);

  await refuseWrites(page, true);
  await page.click('[data-edit="a"]');
  await page.click('#editor [data-act="markPaid"]');
  assert.equal(await notice.isVisible(), true);
  assert.match(await notice.innerText(), /Nicht gespeichert/);
  assert.equal(await page.textContent('#toast'), 'Speichern im Browser nicht möglich');
  await page.clock.runFor(4000);
  assert.equal(await toastShown(), 1, 'the failure is still there to read');
  await page.clock.runFor(20000);
  assert.equal(await toastShown(), 0);
  assert.equal(await notice.isVisible(), true, 'the notice stays while nothing is saved');
  assert.equal((await storedInvoice(page)).status, 'open');

  // A draft saved while storage still refuses keeps the notice; the retry stores everything.
  await page.locator('#editor [data-f="customer"]').fill('Neu GmbH');
  await page.click('#editor [data-act="saveDraft"]');
  assert.equal(await notice.isVisible(), true);
  await refuseWrites(page, false);
  await page.click('#unsavedRetry');
  assert.equal(await notice.isVisible(), false);
  assert.equal(await page.textContent('#toast'), 'Gespeichert');
  const stored = await storedInvoice(page);
  assert.deepEqual([stored.customer, stored.status], ['Neu GmbH', 'paid']);

  // Any later save that goes through ends the notice as well.
  await refuseWrites(page, true);
  await page.click('#editor [data-act="saveDraft"]');
  assert.equal(await notice.isVisible(), true);
  await refuseWrites(page, false);
  await page.click('#editor [data-act="saveDraft"]');
  assert.equal(await notice.isVisible(), false);
  await close();
});

test('a new invoice with a number another one has is not saved: the message names it and the number field takes the caret', async () => {
  const { page, close } = await openInvoices();
  await page.click('[data-act="newInvoice"]');
  await page.locator('#editor [data-f="customer"]').fill('Neu GmbH');
  await page.locator('#editor [data-f="number"]').fill('RE-2025-0001');
  await page.click('#editor [data-act="saveDraft"]');
  assert.equal(await page.textContent('#toast.show'),
    'Nr. RE-2025-0001 gibt es schon: Rechnung an Müller "Bau"; GmbH vom 01.06.2025. Bitte eine andere Nummer eintragen.');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.f), 'number');
  // In the narrowest page the message wraps rather than running out of the window.
  await page.setViewportSize({ width: 600, height: 375 });
  const box = await page.locator('#toast').boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 600, `the message spans ${box.x} to ${box.x + box.width} px`);
  await page.setViewportSize({ width: 1280, height: 900 });
  const stored = () => page.evaluate((k) => JSON.parse(localStorage.getItem(k)).invoices.map((i) => i.number), STATE_KEY);
  assert.deepEqual(await stored(), ['RE-2025-0001']);
  assert.equal(await page.textContent('#editor .ch'), 'Neue Rechnung' + 'Entwurf', 'still unsaved');
  await page.keyboard.press('End');
  await page.keyboard.type('-B');
  await page.click('#editor [data-act="saveDraft"]');
  assert.equal(await page.textContent('#toast.show'), 'Gespeichert');
  assert.deepEqual(await stored(), ['RE-2025-0001', 'RE-2025-0001-B']);
  await close();
});

test('the CSV export arrives as a download with its bytes', async () => {
  const { page, close } = await openInvoices();
  // The finances view offers this action; a button of the same kind triggers it here.
  // At the top of the main area: at its end the button would move away as
  // scrolling to it grows the list.
  await page.evaluate(() => document.getElementById('main')
    .insertAdjacentHTML('afterbegin', '<button id="csv" data-act="exportCSV">CSV</button>'));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#csv')]);
  assert.equal(download.suggestedFilename(), 'Velmora-Rechnungen-2025-06-15.csv');
  const bytes = fs.readFileSync(await download.path());
  assert.equal(bytes.toString('utf8'), '\uFEFF' + [
    '"Nr";"Kunde";"Bereich";"Datum";"Fällig";"Status";"Netto";"USt";"Brutto";"Bezahlt am"',
    '"RE-2025-0001";"Müller ""Bau""; GmbH";"Models";"2025-06-01";"2025-06-10";"Überfällig";"42.50";"8.08";"50.58";""',
  ].join('\n'));
  await close();
});

test('typing keeps focus and caret; item fields rewrite their line and the totals in place', async () => {
  const { page, close } = await openInvoices({ invoices: [] });
  // With nothing stored the view opens a blank invoice.
  await page.locator('#editor').waitFor();
  await page.evaluate(() => { document.getElementById('editor').dataset.mark = 'first'; });

  const price = page.locator('#editor [data-it="0"][data-k="price"]');
  await price.click();
  await price.fill('');
  await page.keyboard.type('42.5');
  const qty = page.locator('#editor [data-it="0"][data-k="qty"]');
  await qty.fill('2');
  const texts = await page.evaluate(() => [...document.querySelectorAll('#editor .lt, #editor [data-tot]')].map((e) => e.textContent));
  assert.deepEqual(texts, ['85,00\u00a0€', '85,00\u00a0€', '16,15\u00a0€', '101,15\u00a0€']);

  const customer = page.locator('#editor [data-f="customer"]');
  await customer.click();
  await page.keyboard.type('Alpha');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('X');
  assert.deepEqual(await page.evaluate(() => [
    document.getElementById('editor').dataset.mark, document.activeElement.dataset.f,
    document.activeElement.value, document.activeElement.selectionStart, EDIT.customer, S.invoices.length,
  ]), ['first', 'customer', 'AlphXa', 5, 'AlphXa', 0]);

  // Saving draws the stored invoice with its links; "Neue Rechnung" focuses the customer field.
  await page.click('#editor [data-act="saveDraft"]');
  assert.match(await page.textContent('#editor .ch'), /Rechnung RE-2025-0001/);
  const del = page.locator('#editor [data-act="del"]');
  await del.click();
  assert.equal(await del.textContent(), 'Wirklich löschen? Nochmal klicken');
  await page.clock.runFor(4000);
  assert.equal(await del.textContent(), 'Löschen');
  await page.click('[data-act="newInvoice"]');
  await page.clock.runFor(60);
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.f === 'customer');
  assert.equal(await page.inputValue('#editor [data-f="number"]'), 'RE-2025-0002');
  await close();
});

/* A book of a real business's size: the list draws the rows in view and more
   while scrolled; every invoice stays reachable and the export holds them all. */

const BOOK = 900;
function book() {
  const invoices = Array.from({ length: BOOK }, (_, i) => ({
    id: 'b' + i, number: 'RE-2025-' + String(i + 1).padStart(4, '0'), customer: 'Kunde ' + i, email: '',
    date: '2025-05-01', due: '2025-07-01', category: 'Models', items: [{ desc: 'Tag', qty: 1, price: 100 }],
    status: i % 2 ? 'paid' : 'open', note: '', ...(i % 2 ? { paidAt: '2025-05-02' } : {}),
  }));
  invoices[2].customer = 'Zacharias Ende';
  return { invoices };
}
const drawnRows = (page) => page.locator('.invtable tr[data-edit]').count();

test('an invoice far down the list, opened from a search hit, is drawn and marked beside its editor', async () => {
  const { page, close } = await openInvoices(book());
  assert.ok(await drawnRows(page) < BOOK / 2);
  assert.equal(await page.locator('[data-edit="b2"]').count(), 0);

  await page.fill('#q', 'zacharias');
  await page.click('.card [data-edit="b2"]');
  await page.locator('.invtable tr.sel[data-edit="b2"]').waitFor();
  assert.equal(await page.inputValue('#q'), '');
  assert.match(await page.textContent('#editor .ch'), /Rechnung RE-2025-0003/);
  // The figures still cover the whole book: 450 open invoices of 119 € each.
  assert.match(await page.textContent('.invkpis'), /53\.550,00/);
  await close();
});

test('scrolling to the end reaches the last invoice, and a redraw keeps what was scrolled to', async () => {
  const { page, close } = await openInvoices(book());
  for (let n = await drawnRows(page); n < BOOK; n = await drawnRows(page)) {
    await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
    await page.waitForFunction((k) => document.querySelectorAll('.invtable tr[data-edit]').length > k, n);
  }
  const last = page.locator('.invtable tr[data-edit]').last();
  assert.equal(await last.getAttribute('data-edit'), 'b0');

  // Opening the last row (in view) redraws the view: the list and the place stay.
  const top = await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; return m.scrollTop; });
  await last.dispatchEvent('click');
  await page.locator('.invtable tr.sel[data-edit="b0"]').waitFor();
  assert.equal(await drawnRows(page), BOOK);
  assert.equal(await page.evaluate(() => document.getElementById('main').scrollTop), top);

  // Another filter starts again from the first rows.
  await page.click('[data-filter="bezahlt"]');
  assert.ok(await drawnRows(page) < BOOK / 2);
  await close();
});

test('the CSV export holds every invoice while only some rows are drawn', async () => {
  const { page, close } = await openInvoices(book());
  assert.ok(await drawnRows(page) < BOOK / 2);
  // At the top of the main area: at its end the button would move away as
  // scrolling to it grows the list.
  await page.evaluate(() => document.getElementById('main')
    .insertAdjacentHTML('afterbegin', '<button id="csv" data-act="exportCSV">CSV</button>'));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#csv')]);
  const lines = fs.readFileSync(await download.path(), 'utf8').split('\n');
  assert.equal(lines.length, BOOK + 1);
  assert.deepEqual(new Set(lines.slice(1).map((l) => l.split(';')[0])),
    new Set(book().invoices.map((inv) => '"' + inv.number + '"')));
  await close();
});

/* Where the list stands when an invoice is opened, and a window that grows. */

// Whether the element is wholly inside the main area's visible part.
const inView = (page, selector) => page.evaluate((sel) => {
  const el = document.querySelector(sel);
  const m = document.getElementById('main').getBoundingClientRect();
  const r = el && el.getBoundingClientRect();
  return !!r && r.top >= m.top && r.bottom <= m.bottom;
}, selector);
const editorInView = (page) => page.evaluate(() => {
  const r = document.getElementById('editor').getBoundingClientRect();
  const m = document.getElementById('main').getBoundingClientRect();
  return r.top >= m.top && r.top < m.bottom - 100;
});
// The numbers of the rows drawn, in order.
const drawnNumbers = (page) => page.$$eval('.invtable tr[data-edit]', (rows) => rows.map((r) => r.dataset.edit));

test('the invoice list fills the area again when the window grows, and the larger list scrolls', async () => {
  const { page, close } = await openInvoices(book(), { width: 960, height: 600 });
  // Taller than the rows first drawn for 960 x 600 reach in this engine.
  const { before, after } = await growWindow(page, '.invtable tr[data-edit]', { width: 2560, height: 2400 });
  assert.ok(after > before);
  await close();
});

test('the oldest of a large book, opened from the search: the rows around it, row and editor in view, rows above as scrolled to', async () => {
  const BIG = 3000;
  const big = { invoices: Array.from({ length: BIG }, (_, i) => ({ ...book().invoices[i % BOOK], id: 'b' + i,
    number: 'RE-2025-' + String(i + 1).padStart(4, '0'), customer: i ? 'Kunde ' + i : 'Erster Kunde' })) };
  const { page, close } = await openInvoices(big, { width: 960, height: 600 });
  await page.fill('#q', 'Erster Kunde');
  await page.click('.card [data-edit="b0"]');
  await page.locator('.invtable tr.sel[data-edit="b0"]').waitFor();
  assert.ok(await drawnRows(page) < 200, 'not every row above it');
  assert.equal(await inView(page, '.invtable tr[data-edit="b0"]'), true);
  assert.equal(await editorInView(page), true);
  assert.match(await page.textContent('#editor .ch'), /Rechnung RE-2025-0001/);

  // Scrolled up a window's height at a time, the rows above come in order
  // while what is shown stays where it was.
  const firstDrawn = async () => (await drawnNumbers(page))[0];
  const start = await firstDrawn();
  const rowTop = () => page.$eval('.invtable tr[data-edit="b0"]', (r) => r.getBoundingClientRect().top);
  for (let i = 0; i < 3; i++) {
    const top = await rowTop();
    await page.evaluate(() => { document.getElementById('main').scrollTop -= document.getElementById('main').clientHeight; });
    // Settled: the row moved by the scroll alone, and the rows drawn above
    // reach a window's height beyond the view, so nothing is left to add.
    await page.waitForFunction((t) => {
      const m = document.getElementById('main');
      const row = document.querySelector('.invtable tr[data-edit="b0"]');
      const first = document.querySelector('.invtable tr[data-edit]');
      return !!row && Math.abs(row.getBoundingClientRect().top - (t + m.clientHeight)) < 1 &&
        first.getBoundingClientRect().top <= m.getBoundingClientRect().top - m.clientHeight;
    }, top);
  }
  await page.waitForFunction((s) => document.querySelector('.invtable tr[data-edit]').dataset.edit !== s, start);
  const ids = (await drawnNumbers(page)).map((id) => Number(id.slice(1)));
  assert.deepEqual(ids, ids.map((_, k) => ids[0] - k), 'contiguous, newest first');
  await close();
});

test('opening an invoice far down the list, or from a scrolled search over the list, shows its editor beside its row', async () => {
  const { page, close } = await openInvoices(book(), { width: 1440, height: 900 });
  // A row 600 rows down, scrolled to and clicked.
  while (!(await page.locator('.invtable tr[data-edit="b299"]').count())) {
    const n = await drawnRows(page);
    await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
    await page.waitForFunction((k) => document.querySelectorAll('.invtable tr[data-edit]').length > k, n);
  }
  await page.locator('.invtable tr[data-edit="b299"]').scrollIntoViewIfNeeded();
  await page.click('.invtable tr[data-edit="b299"]');
  await page.locator('.invtable tr.sel[data-edit="b299"]').waitFor();
  assert.equal(await editorInView(page), true);
  assert.equal(await inView(page, '.invtable tr[data-edit="b299"]'), true);

  // The search over the invoice view, scrolled to its end: a hit there.
  await page.fill('#q', 'Kunde 1');
  await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
  await page.locator('.card [data-edit="b199"]').scrollIntoViewIfNeeded();
  await page.click('.card [data-edit="b199"]');
  await page.locator('.invtable tr.sel[data-edit="b199"]').waitFor();
  assert.equal(await editorInView(page), true);
  assert.equal(await inView(page, '.invtable tr[data-edit="b199"]'), true);
  assert.match(await page.textContent('#editor .ch'), /Rechnung RE-2025-0200/);
  await close();
});

test('with the keyboard only: Tab reaches rows and search hits, Enter opens, the preview takes the focus and Escape closes it', async () => {
  const { page, close } = await openInvoices(book());
  const focused = () => page.evaluate(() => {
    const a = document.activeElement;
    return { edit: a.dataset.edit || null, act: a.dataset.act || null, f: a.dataset.f || null, preview: !!a.closest('.invpreview') };
  });
  // Tabs until `want` holds of the focused element.
  const tabTo = async (want) => {
    for (let i = 0; i < 80; i++) {
      await page.keyboard.press('Tab');
      if (want(await focused())) return;
    }
    assert.fail('never reached with Tab');
  };
  await page.focus('[data-act="newInvoice"]');
  await page.keyboard.press('Tab');
  assert.equal((await focused()).edit, 'b899', 'the first row follows the list\'s buttons');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.locator('.invtable tr.sel[data-edit="b898"]').waitFor();
  assert.equal((await focused()).f, 'customer', 'the editor takes the focus');

  await tabTo((f) => f.act === 'pdf');
  await page.keyboard.press('Enter');
  const ov = page.locator('.invpreview');
  await ov.waitFor();
  assert.equal((await focused()).preview, true);
  await page.keyboard.press('Escape');
  assert.equal(await ov.count(), 0);
  assert.equal((await focused()).act, 'pdf', 'the focus goes back');

  await page.keyboard.press('Control+f');
  await page.keyboard.type('Zacharias');
  await tabTo((f) => f.edit !== null);
  assert.equal((await focused()).edit, 'b2');
  await page.keyboard.press('Enter');
  await page.locator('.invtable tr.sel[data-edit="b2"]').waitFor();
  assert.equal(await page.inputValue('#q'), '');
  assert.match(await page.textContent('#editor .ch'), /Rechnung RE-2025-0003/);
  await close();
});
