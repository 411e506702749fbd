'use strict';
// Every action that saves: when local storage refuses the write, the action
// shows no success message and no sound, and save's own message stands.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');

const KEY = 'quorva-dashboard.v1';
const REFUSED = 'Speichern im Browser nicht möglich';

const invoice = (id, status, extra = {}) => ({
  id, number: 'RE-2025-000' + id.length, customer: 'Muster GmbH', email: 'a@b.de', date: '2025-06-01', due: '',
  category: 'Sonstiges', items: [{ desc: 'x', qty: 1, price: 100 }], status, note: '', ...extra,
});

// The whole page with two invoices and a quick-start entry; after loading,
// storage refuses every write. Messages, sounds, mails and previews are
// recorded. Timers set for later never fire; a task for now (an import
// handing the thread back between its slices) runs.
function refusingPage() {
  const state = { invoices: [invoice('a', 'open'), invoice('bb', 'draft')], noGrok: true, quick: [{ id: 'q', name: 'Q', url: 'https://q.de' }] };
  const ctx = loadPage({ storage: { [KEY]: JSON.stringify(state) }, now: '2025-06-15T10:00:00Z',
    globals: { setTimeout: (fn, ms) => (ms ? 0 : setTimeout(fn, 0)) } });
  const log = { toasts: [], sounds: [], mails: [], previews: [] };
  ctx.__log = log;
  ctx.run(`
    toast = (t) => __log.toasts.push(String(t));
    sound = (k) => __log.sounds.push(k);
    render = () => {};
    renderNav = () => {};
    invOpenMail = (u) => __log.mails.push(u);
    openPDF = () => __log.previews.push(1);`);
  ctx.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  return { ctx, log, before: ctx.localStorage.getItem(KEY) };
}

const file = (text) => new Blob([text]);
const link = () => ({ dataset: {}, textContent: 'Löschen', isConnected: true });

test('a refused save shows no success message, plays no sound, and the change stays in memory', async () => {
  const cases = [
    ['Entwurf', (c) => { c.run('EDIT = blankInvoice(); EDIT.customer = "Neu"'); c.run('ACTIONS').saveDraft(); },
      (c) => c.run('S.invoices.length') === 3],
    ['Senden opens no mail and no preview', (c) => { c.run('EDIT = blankInvoice(); EDIT.customer = "Neu"'); c.run('ACTIONS').send(); },
      (c) => c.run('S.invoices.length') === 3],
    ['Als bezahlt', (c) => c.run('ACTIONS').markPaid({ dataset: { id: 'a' } }),
      (c) => c.run('S.invoices[0].status') === 'paid'],
    ['Löschen, clicked twice', (c) => { c.run('EDIT = structuredClone(S.invoices[1])'); const l = link(); c.run('ACTIONS').del(l); c.run('ACTIONS').del(l); },
      (c) => c.run('S.invoices.length') === 1],
    ['statement import', (c) => c.importStatement(file('Datum;Betrag;Name\n2025-06-01;119,00;Muster GmbH\n'), 'SumUp'),
      (c) => c.run('S.statements.length') === 1 && c.run('S.invoices[0].status') === 'paid'],
    ['invoice-list import', (c) => c.importSumUpInvoices(file('Rechnungsnummer;Betrag\nS-1;10,00\n')),
      (c) => c.run('S.sumupInvoices.length') === 1],
    ['font scale', (c) => c.run('stepScale(0.1)'), (c) => c.run('S.scale') === 1.1],
    ['quick start added', (c) => assert.equal(c.run('addQuick("Neu", "neu.de")'), false), (c) => c.run('S.quick.length') === 2],
    ['quick start removed', (c) => assert.equal(c.run('removeQuick("q")'), false), (c) => c.run('S.quick.length') === 0],
  ];
  for (const [what, action, changed] of cases) {
    const { ctx, log, before } = refusingPage();
    await action(ctx);
    assert.deepEqual(log.toasts, [REFUSED], what);
    assert.deepEqual([log.sounds, log.mails, log.previews], [[], [], []], what);
    assert.equal(ctx.localStorage.getItem(KEY), before, what);
    assert.ok(changed(ctx), what + ': kept in memory');
  }
});
