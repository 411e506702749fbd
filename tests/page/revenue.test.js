'use strict';
// The revenue rules: which bookings count, which source gives the headline
// figure, expenses, the yearly breakdown and the SumUp product sums.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');

const NOW = '2025-06-15T10:00:00Z';

function booking(src, date, amount, name = '', purpose = '', extra = {}) {
  return { src, date, amount, name, purpose, ref: src + '|' + Math.random(), ...extra };
}

function invoice(fields) {
  return { id: 'i' + Math.random(), number: 'RE-1', customer: 'Kunde', date: '2025-01-01', due: '', category: '',
    items: [{ desc: '', qty: 1, price: 100 }], status: 'paid', ...fields };
}

function page({ statements, invoices = [], sumupInvoices, now = NOW } = {}) {
  const state = { invoices };
  if (statements) state.statements = statements;
  if (sumupInvoices) state.sumupInvoices = sumupInvoices;
  const ctx = loadPage({ now, storage: { 'quorva-dashboard.v1': JSON.stringify(state) } });
  return { ctx, get: (code) => JSON.parse(JSON.stringify(ctx.run(code)) ?? 'null') };
}

const cents = (v) => Math.round(v * 100) / 100;

// Each case: the stored data, the headline figures for 2025 (year, March,
// April), the label, and whether bookings count as cash revenue.
const SOURCE_CASES = [
  {
    name: 'Revolut only: payouts count, exchanges and undated bookings do not',
    statements: [
      booking('Revolut', '2025-04-01', -30, 'Miete'),
      booking('Revolut', '2025-03-06', 500, 'Revolut', 'Exchanged to EUR'),
      booking('Revolut', '2025-03-05', 40, 'SumUp Payments', 'Payout'),
      booking('Revolut', '2025-03-02', 100, 'Kunde A', 'RE-2025-0001'),
      booking('Revolut', '', 70, 'Kunde ohne Datum'),
    ],
    year: 140, march: 140, april: 0, label: 'aus Revolut Business', cash: true,
  },
  {
    name: 'Revolut wins even when its only booking is an expense',
    statements: [
      booking('Revolut', '2025-03-01', -10, 'Gebühr'),
      booking('SumUp', '2025-03-02', 80, '', 'Kaffee'),
      booking('Kontoauszug', '2025-03-03', 50, 'Kunde'),
    ],
    invoices: [invoice({ paidAt: '2025-03-04' })],
    year: 0, march: 0, april: 0, label: 'aus Revolut Business', cash: true,
  },
  {
    name: 'SumUp sales lead; bank income beside them does not change the headline',
    statements: [
      booking('Kontoauszug', '2025-04-10', 60, 'Sum up', 'Auszahlung'),
      booking('Kontoauszug', '2025-03-15', 200, 'Kunde B'),
      booking('Kontoauszug', '2025-03-10', 100, 'SUMUP PAYOUT'),
      booking('SumUp', '2025-03-09', 20, '', 'Tee', { balance: 5 }),
      booking('SumUp', '2025-03-02', 80, '', 'Umtausch'),
    ],
    year: 100, march: 100, april: 0, label: 'aus SumUp', cash: true,
  },
  {
    name: 'only other bank statements: payouts count, transfers between own accounts do not',
    statements: [
      booking('Kontoauszug', '2025-04-02', -20, 'Versicherung'),
      booking('Kontoauszug', '2025-04-01', 50, 'Kunde C'),
      booking('Kontoauszug', '2025-03-05', 300, 'Übertrag von Tagesgeld'),
      booking('Kontoauszug', '2025-03-01', 100, 'SumUp', 'Payout'),
    ],
    year: 150, march: 100, april: 50, label: 'Zahlungseingänge', cash: true,
  },
  {
    name: 'only paid invoices, by payment date',
    statements: [booking('Kontoauszug', '2025-03-01', -20, 'Miete')],
    invoices: [
      invoice({ date: '2025-02-20', paidAt: '2025-03-03' }),
      invoice({ date: '2025-04-10', items: [{ qty: 2, price: 5 }] }),
      invoice({ date: '2025-03-05', status: 'open', items: [{ qty: 1, price: 1000 }] }),
      invoice({ date: '2024-03-05', paidAt: '2024-03-06' }),
    ],
    year: 130.9, march: 119, april: 11.9, label: 'bezahlte Rechnungen', cash: false,
  },
];

test('the headline revenue follows the source order', () => {
  for (const c of SOURCE_CASES) {
    const { ctx } = page(c);
    assert.equal(cents(ctx.run('headRev(2025)')), c.year, c.name + ': year');
    assert.equal(cents(ctx.run('headRev(2025, 2)')), c.march, c.name + ': March');
    assert.equal(cents(ctx.run('headRev(2025, 3)')), c.april, c.name + ': April');
    assert.equal(ctx.run('revLabel()'), c.label, c.name + ': label');
    assert.equal(ctx.run('hasCash()'), c.cash, c.name + ': hasCash');
    // The finances view draws its bars and tooltips from one pass per year:
    // it must give the same figures as the rule month by month.
    for (const y of [2024, 2025]) {
      const bars = ctx.run(`headMonths(revSource(), ${y})`);
      for (let m = 0; m < 12; m++) {
        assert.equal(cents(bars[m]), cents(ctx.run(`headRev(${y}, ${m})`)), `${c.name}: ${y}-${m + 1}`);
      }
    }
  }
});

test('payouts are left out only in months with stored SumUp sales', () => {
  const { ctx, get } = page(SOURCE_CASES[2]);
  // March payout left out (SumUp sold that month), April payout counts. The
  // SumUp sale reading "Umtausch" counts in the headline (above) but is no
  // cash revenue: the internal phrases apply there.
  assert.equal(ctx.run('cashRev(2025)'), 20 + 200 + 60);
  assert.equal(ctx.run('cashRev(2025, 2)'), 220);
  assert.equal(ctx.run('showRev(2025, 3)'), 60);
  assert.deepEqual(get('breakdown(2025)'), { sumup: 20, bank: 260, left: 100 });
  assert.deepEqual(get('breakdown(2024)'), { sumup: 0, bank: 0, left: 0 });
  // A payout without a date never counts; the internal phrases do not touch SumUp income.
  assert.equal(ctx.run(`isRev(${JSON.stringify(booking('Revolut', '', 9, 'SumUp'))})`), false);
  assert.equal(ctx.run(`isRev(${JSON.stringify(booking('Revolut', '', 9, 'Kunde'))})`), true);
  // Only paid invoices: showRev falls back to them.
  const inv = page(SOURCE_CASES[4]);
  assert.equal(inv.ctx.run('showRev(2025, 2)'), 119);
  assert.equal(cents(inv.ctx.run('revenue(2025)')), 130.9);
});

test('expenses leave out internal moves and undated bookings, month by month', () => {
  const { ctx } = page({
    statements: [
      booking('Revolut', '2025-04-20', -200, 'Revolut', 'Exchanged to USD'),
      booking('Revolut', '2025-04-02', -30.5, 'Miete'),
      booking('SumUp', '2025-04-01', -1.5, 'Gebühr'),
      booking('Kontoauszug', '2025-03-31', -12, 'Strom'),
      booking('Kontoauszug', '2025-03-30', -99, 'Zwischen eigenen Konten'),
      booking('Kontoauszug', '', -5, 'Ohne Datum'),
      booking('Kontoauszug', '2025-03-29', 400, 'Einnahme'),
    ],
  });
  assert.equal(ctx.run('expensesOf(2025, 3)'), 32);
  assert.equal(ctx.run('expensesOf(2025, 2)'), 12);
  assert.equal(ctx.run('expensesOf(2025)'), 44);
  assert.deepEqual(Array.from(ctx.run('expenseMonths(2025)')), [0, 0, 12, 32, 0, 0, 0, 0, 0, 0, 0, 0]);
});

test('SumUp product sums: six rows, ties in first-seen order, the rest as "Sonstiges"', () => {
  const sale = (date, amount, purpose, name = '') => booking('SumUp', date, amount, name, purpose);
  const { get } = page({
    statements: [
      sale('2025-05-01', 10, 'Espresso · 1x'),
      sale('2025-05-01', 15, 'Tee'),
      sale('2025-05-02', 30, 'Kuchen'),
      sale('2025-05-02', 5, 'Espresso'),
      sale('2025-05-03', 12, 'Saft'),
      sale('2025-05-03', 3, 'Wasser'),
      sale('2025-05-04', 8, 'Bagel'),
      sale('2025-05-04', 6, '', 'Brezel'),
      sale('2025-05-05', 4, '', ''),
      sale('2025-05-05', 2, ' · Karte'),
      sale('2025-05-06', -7, 'Erstattung'),
      sale('2024-05-06', 1000, 'Kuchen'),
      sale('', 1000, 'Kuchen'),
    ],
  });
  assert.deepEqual(get('sumUpByProduct(2025)'), [
    { name: 'Kuchen', sum: 30 }, { name: 'Espresso', sum: 15 }, { name: 'Tee', sum: 15 },
    { name: 'Saft', sum: 12 }, { name: 'Bagel', sum: 8 }, { name: 'Brezel', sum: 6 },
    { name: 'Sonstiges', sum: 9 },
  ]);
  assert.deepEqual(get('sumUpByProduct(2024)'), [{ name: 'Kuchen', sum: 1000 }]);
  assert.deepEqual(get('sumUpByProduct(2023)'), []);
});

test('SumUp invoice figures: open means not yet due, the invoice book is not counted beside them', () => {
  const sumupInvoices = [
    { number: 'A', customer: 'a', amount: 100, date: '2025-06-01', due: '2025-06-30', status: 'open' },
    { number: 'B', customer: 'b', amount: 200, date: '2025-05-01', due: '2025-06-01', status: 'open' },
    { number: 'C', customer: 'c', amount: 50, date: '2025-04-01', due: '2025-05-01', status: 'overdue' },
    { number: 'D', customer: 'd', amount: 999, date: '2025-04-01', due: '2025-05-01', status: 'paid' },
    { number: 'E', customer: 'e', amount: 7, date: '2025-04-01', due: '', status: 'draft' },
    { number: 'F', customer: 'f', amount: 30, date: '2025-04-01', due: '', status: 'open' },
  ];
  const own = [invoice({ status: 'open', due: '2025-01-01' }), invoice({ status: 'open', due: '2025-12-01' })];
  const { get } = page({ sumupInvoices, invoices: own });
  assert.deepEqual(get('heuteInvoiceFigures()'), { sumup: true, open: 2, openSum: 130, late: 2, lateSum: 250 });
  // The finances list: unpaid by due date, those without one last.
  assert.deepEqual(get('finSuiOpen().map((i) => i.number)'), ['C', 'B', 'A', 'F']);

  const book = page({ invoices: own });
  assert.deepEqual(book.get('heuteInvoiceFigures()'), { sumup: false, open: 1, openSum: 119, late: 1, lateSum: 119 });
});
