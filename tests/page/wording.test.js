'use strict';
// What the views' own texts claim: counts only of what was loaded, dates with
// their year where it is not this one, heads naming only the sources and years
// the lists hold, and counts written the German way (1.508).
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');

const NOW = '2026-06-15T10:00:00Z';

function page(state = {}) {
  const ctx = loadPage({ now: NOW, storage: { 'quorva-dashboard.v1': JSON.stringify(state) } });
  // The markup as the user reads it.
  ctx.text = (code) => String(ctx.run(code)).replace(/<[^>]*>/g, ' ').replace(/&amp;/g, '&').replace(/\s+/g, ' ');
  return ctx;
}

function invoice(n, fields = {}) {
  return {
    id: 'i-' + n, number: 'RE-2026-' + String(n).padStart(4, '0'), customer: 'Kunde ' + n, email: '',
    date: '2026-05-02', due: '2026-06-30', category: 'Videoproduktion',
    items: [{ desc: 'Dreh', qty: 1, price: 100 }], status: 'open', note: '', ...fields,
  };
}

const booking = (n, src, fields = {}) => ({
  date: '2026-06-01', amount: n % 2 ? 40 : -12, name: 'Kunde ' + n, purpose: 'Zweck ' + n, ref: src + n, src, ...fields,
});

test('the jobs head counts open jobs only once a list was loaded', () => {
  const ctx = page();
  for (const state of ['loading', 'fail']) {
    ctx.run(`JOBS = null; JOBS_AT = null; JOBS_STATE = '${state}'`);
    const eyebrow = ctx.text('pageJobs()').match(/Aktuell ausgeschrieben[^.]*?(?= \.jobs)/)[0].trim();
    assert.equal(eyebrow, 'Aktuell ausgeschrieben', state);
  }
  ctx.run(`JOBS = []; JOBS_STATE = 'fail'`);
  assert.match(ctx.text('pageJobs()'), /Aktuell ausgeschrieben · 0 offen/, 'an empty list that was loaded');
  ctx.run(`JOBS = Array.from({ length: 1250 }, (_, i) => ({ uid: 'j' + i, title: 'Job ' + i, location: '', notes: i < 40 ? '[BESETZT]' : '',
    start: new Date('2026-07-01T10:00:00Z'), end: new Date('2026-07-01T12:00:00Z'), allDay: false })); JOBS_STATE = 'ok'`);
  assert.match(ctx.text('pageJobs()'), /Aktuell ausgeschrieben · 1\.210 offen/);
});

test('an unpaid invoice shows the year of its due date when that is not this year', () => {
  const own = page({ invoices: [
    invoice(1, { due: '2024-01-19' }), invoice(2, { due: '2026-01-19' }), invoice(3, { due: '2027-02-01' }), invoice(4, { due: '' }),
  ] });
  const unpaid = own.text('finUnpaidCard()');
  for (const due of ['RE-2026-0001 · fällig 19. Jan. 2024 ', 'RE-2026-0002 · fällig 19. Jan. ', 'RE-2026-0003 · fällig 1. Feb. 2027 ',
    'RE-2026-0004 · fällig – ']) {
    assert.ok(unpaid.includes(due), due + ' in ' + unpaid);
  }
  const sumup = page({ sumupInvoices: [
    { number: 'S-1', customer: 'A', amount: 10, date: '2023-12-01', due: '2024-01-19', status: 'open' },
    { number: 'S-2', customer: 'B', amount: 10, date: '2026-01-01', due: '2026-01-19', status: 'open' },
  ] });
  for (const view of ['finUnpaidCard()', 'pageHeute()']) {
    const text = sumup.text(view);
    assert.ok(text.includes('S-1 · fällig 19.01.2024 '), view + ': ' + text);
    assert.ok(text.includes('S-2 · fällig 19.01. '), view + ': ' + text);
  }
});

test('the invoice head names the years its list holds', () => {
  const cases = [
    ['empty book: this year', [], '2026'],
    ['one year, not this one', [invoice(1, { date: '2025-03-01' })], '2025'],
    ['several years, undated ones aside', [invoice(1, { date: '2019-11-30' }), invoice(2, { date: '' }),
      invoice(3, { date: '2026-01-02' }), invoice(4, { date: '2023-05-05' })], '2019–2026'],
  ];
  for (const [name, invoices, years] of cases) {
    assert.match(page({ invoices }).text('pageRechnungen()'), new RegExp(' Alle Rechnungen · ' + years + ' \\.rechnungen'), name);
  }
});

test('the finances head and the accounts card name only the sources imported', () => {
  const cases = [
    ['nothing imported', [], 'Umsatz aus deinen Rechnungen', 'Konten'],
    ['SumUp only', [booking(1, 'SumUp')], 'Umsatz aus SumUp', 'Konten · SumUp'],
    ['SumUp and a bank statement', [booking(1, 'SumUp'), booking(2, 'Kontoauszug')], 'Umsatz aus SumUp', 'Konten · SumUp & Kontoauszug'],
    ['Revolut and SumUp', [booking(1, 'Revolut'), booking(2, 'SumUp')], 'Umsatz aus Revolut Business', 'Konten · SumUp & Revolut'],
    ['all three', [booking(1, 'Kontoauszug'), booking(2, 'Revolut'), booking(3, 'SumUp')], 'Umsatz aus Revolut Business',
      'Konten · SumUp, Revolut & Kontoauszug'],
  ];
  for (const [name, statements, eyebrow, heading] of cases) {
    const text = page({ statements }).text('pageFinanzen()');
    assert.ok(text.startsWith(' ' + eyebrow + ' .finanzen '), name + ': ' + text.slice(0, 60));
    const headings = text.match(/ Konten( · [^·]*?)?(?= (Noch keine|\d\d\.))/g) || [];
    assert.deepEqual(headings.map((h) => h.trim()), [heading], name);
    assert.ok(!/Konten aus Revolut/.test(text), name);
  }
});

test('counts that can pass 999 are written the German way', () => {
  const many = (n, make) => Array.from({ length: n }, (_, i) => make(i + 1));
  const ctx = page({
    invoices: many(2400, (n) => invoice(n, { due: n % 2 ? '2026-07-01' : '2026-05-01' })),
    statements: many(1508, (n) => booking(n, 'Revolut')),
  });
  assert.match(ctx.text('stmtBox("Revolut", "Hilfe")'), / BUCHUNGEN 1\.508 /);
  assert.match(ctx.text('pageRechnungen()'), / Geschrieben 2026 2\.400 /);
  assert.match(ctx.text('pageFinanzen()'), / Noch offen [^€]*€ 2\.400 Rechnungen /);
  assert.match(ctx.text('pageHeute()'), / Offen [^€]*€ 1\.200 Rechnungen Überfällig [^€]*€ 1\.200 Rechnungen /);
  assert.match(ctx.text('navPagesHTML(route(), 1234)'), / Jobs 1\.234 /);
  ctx.run(`RESTORE_ASK = { name: 'alt.json', state: { invoices: Array(3000).fill({}), statements: Array(2000).fill({}) } }`);
  assert.match(ctx.text('restoreQuestion()'),
    /Jetzt gespeichert: 2\.400 Rechnungen und 1\.508 Buchungen\. Die Datei „alt\.json“ enthält 3\.000 Rechnungen und 2\.000 Buchungen\./);
  assert.equal(ctx.run('fmtCount(1)'), '1');
  assert.equal(ctx.run('fmtCount(999)'), '999');
  assert.equal(ctx.run('fmtCount(1000)'), '1.000');
});
