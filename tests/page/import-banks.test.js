'use strict';
// Statements as German banks export them, each read by the whole import:
// header search below preambles, number forms, sign columns, the
// counterparty's column, pending rows and balance lines.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('./harness.js');

const KEY = 'quorva-dashboard.v1';

function page(state) {
  const ctx = loadPage({ storage: { [KEY]: JSON.stringify(state) }, now: '2026-12-01T10:00:00Z' });
  ctx.__toasts = [];
  ctx.run('toast = (t) => __toasts.push(String(t)); sound = () => {}; render = () => {}; renderNav = () => {};');
  return ctx;
}

const bankFile = (name) => new Blob([fs.readFileSync(path.join(__dirname, 'fixtures/banks', name))]);
const invoice = { id: 'a', number: 'RE-2026-0987', customer: 'Müller & Söhne', email: '', date: '2026-10-20', due: '2026-11-03',
  category: 'Sonstiges', items: [{ desc: 'Dreh', qty: 1, price: 1000 }], status: 'open', note: '' };

// The three bookings of November in every file, newest first, as [date,
// amount, name, purpose]: each layout gives its names and purposes.
const PLAIN = ['Miete Dezember', 'Abschlag Strom November', 'Rechnung RE-2026-0987'];
const WITH_MANDATE = ['Miete Dezember · MIETE-17', 'Abschlag Strom November · STROM-3', 'Rechnung RE-2026-0987'];
const NAMES = ['Vermieter GmbH', 'Stadtwerke Musterstadt', 'Müller & Söhne'];
const november = (purposes, names = NAMES) =>
  [['2026-11-20', -1250], ['2026-11-05', -45.9], ['2026-11-03', 1190]].map(([d, a], i) => [d, a, names[i], purposes[i]]);

// file, bookings, the balance after the last booking (when the file has one)
const LAYOUTS = [
  ['ing.csv', november(PLAIN), 11754.1],
  ['dkb-old.csv', november(WITH_MANDATE)],
  ['dkb.csv', november(WITH_MANDATE)],
  ['volksbank-old.csv', november(['Basislastschrift\nMiete Dezember', 'Basislastschrift\nAbschlag Strom November',
    'Gutschrift\nRechnung RE-2026-0987'])],
  ['volksbank.csv', november(WITH_MANDATE), 11754.1],
  ['deutsche-bank-old.csv', november(PLAIN)],
  // The counterparty is in the text only.
  ['comdirect.csv', november(['Empfänger: Vermieter GmbH Buchungstext: Miete Dezember Ref. 7Q2C24',
    'Empfänger: Stadtwerke Musterstadt Buchungstext: Abschlag Strom November Ref. 3K9D11',
    'Auftraggeber: Müller & Söhne Buchungstext: Rechnung RE-2026-0987 Ref. 8F4A02'], ['', '', ''])],
  ['n26-old.csv', november(PLAIN)],
  ['sparkasse.csv', november(WITH_MANDATE)],
  // Day-first dates with dashes.
  ['wise.csv', november(['Sent money to Vermieter GmbH · Miete Dezember', 'Sent money to Stadtwerke Musterstadt · Abschlag Strom November',
    'Received money from Müller & Söhne with reference Rechnung RE-2026-0987 · Rechnung RE-2026-0987']), 11754.1],
  ['qonto.csv', november(PLAIN)],
  // The counterparty: never the own account, an IBAN or an e-mail address;
  // the name column where the payer or payee column is empty.
  ['commerzbank-old.csv', november(['Vermieter GmbH Miete Dezember End-to-End-Ref.: MIETE-17',
    'Stadtwerke Musterstadt Abschlag Strom November End-to-End-Ref.: STROM-3',
    'Müller & Söhne Rechnung RE-2026-0987 End-to-End-Ref.: NOTPROVIDED'], ['', '', ''])],
  ['bunq.csv', november(PLAIN)],
  ['c24.csv', november(PLAIN)],
  ['deutsche-bank-abweichend.csv', november(PLAIN)],
  // An authorisation hold and its release are no bookings; the purpose is
  // subject and note.
  ['paypal.csv', november(['Miete Dezember', 'Abschlag Strom November', 'Rechnung RE-2026-0987 · Danke für den Dreh!'])],
  // The purpose broken every 27 characters reads whole; the booking text keeps its own line.
  ['volksbank-old-27.csv', november(['DAUERAUFTRAG\nMiete Dezember IBAN: DE02100100100006820101 BIC: PBNKDEFF',
    'Basislastschrift\nAbschlag Strom November',
    'UEBERWEISUNGSGUTSCHR\nZahlung Rechnung RE-2026-0987 Danke fuer die Zusammenarbeit IBAN: DE89370400440532013000 BIC: COBADEFF'])],
  ['sparkasse-camt-e2e.csv', november(['Miete Dezember · MIETE-17', 'Abschlag Strom November · STROM-3', 'Zahlung Dreh Oktober'])],
  ['sparkasse-mt940.csv', november(['EREF+2611200854-0000017MREF+MIETE-17CRED+DE98ZZZ09999999999SVWZ+Miete Dezember',
    'EREF+2611050854-0000003MREF+STROM-3CRED+DE11ZZZ00000000001SVWZ+Abschlag Strom November',
    'EREF+RE-2026-0987SVWZ+Rechnung Oktober Dreh'])],
];

test('bank exports: bookings, the invoice paid, the month figures and the balance', async (t) => {
  for (const [file, bookings, balance] of LAYOUTS) {
    await t.test(file, async () => {
      const p = page({ invoices: [invoice] });
      await p.importStatement(bankFile(file), 'Kontoauszug');
      assert.deepEqual(p.__toasts, ['Kontoauszug: 3 Buchungen gelesen · 1 Rechnung(en) bezahlt']);
      const stored = JSON.parse(JSON.stringify(p.run('S.statements')));
      assert.deepEqual(stored.map((b) => [b.date, b.amount, b.name, b.purpose]), bookings);
      assert.equal(stored[2].matched, 'RE-2026-0987');
      assert.deepEqual(JSON.parse(JSON.stringify(p.run('S.invoices[0]'))).paidAt, '2026-11-03');
      const cents = (v) => Math.round(v * 100);
      assert.deepEqual([cents(p.cashRev(2026, 10)), cents(p.expensesOf(2026, 10))], [119000, 129590], 'income, expenses');
      const box = p.stmtBox('Kontoauszug', 'h');
      if (balance) assert.ok(box.includes('KONTOSTAND LAUT CSV</span><span class="v">' + p.eur(balance)), 'balance after the last booking');
      else assert.ok(!box.includes('KONTOSTAND'), 'no balance column');
    });
  }
});

test('the invoice number where banks put it pays that invoice, not an earlier one of the same customer and amount', async (t) => {
  // Split by the fixed line breaks, in the end-to-end reference, run into the next SEPA tag.
  for (const file of ['volksbank-old-27.csv', 'sparkasse-camt-e2e.csv', 'sparkasse-mt940.csv']) {
    await t.test(file, async () => {
      const p = page({ invoices: [{ ...invoice, id: 'z', number: 'RE-2026-0986' }, invoice] });
      await p.importStatement(bankFile(file), 'Kontoauszug');
      const s = JSON.parse(JSON.stringify(p.run('S')));
      assert.deepEqual(s.invoices.map((i) => [i.number, i.status]), [['RE-2026-0986', 'open'], ['RE-2026-0987', 'paid']]);
      assert.equal(s.statements[2].matched, 'RE-2026-0987');
    });
  }
  await t.test('bookings an earlier version stored with the broken lines are there already', async () => {
    const stored = november(['DAUERAUFTRAG\nMiete Dezember IBAN: DE0210\n0100100006820101 BIC: PBNKD\nEFF',
      'Basislastschrift\nAbschlag Strom November',
      'UEBERWEISUNGSGUTSCHR\nZahlung Rechnung RE-2026-09\n87 Danke fuer die Zusammena\nrbeit IBAN: DE8937040044053\n2013000 BIC: COBADEFF'])
      .map(([date, amount, name, purpose]) => ({ date, amount, name, purpose,
        ref: ['Kontoauszug', date, amount.toFixed(2), name, purpose, 0].join('|'), src: 'Kontoauszug' }));
    const p = page({ invoices: [invoice], statements: stored });
    await p.importStatement(bankFile('volksbank-old-27.csv'), 'Kontoauszug');
    assert.deepEqual(p.__toasts, ['Kontoauszug: 3 Buchungen gelesen · 3 schon da']);
    assert.equal(p.run('S.statements.length'), 3);
  });
});

test('reading cases: number form, sign columns, header fit, counterparty', () => {
  const p = page({});
  const read = (text) => JSON.parse(JSON.stringify(p.parseStatement(text))).map((b) => [b.amount, b.name]);
  const cases = [
    ['a German file reads a lone point as thousands', 'Datum;Betrag\n01.11.2026;1.190\n02.11.2026;-45,90\n', [[1190, ''], [-45.9, '']]],
    ['an English file keeps it a decimal point', 'Date,Amount\n2026-11-01,1.190\n2026-11-02,-45.90\n', [[1.19, ''], [-45.9, '']]],
    ['whole euros under German dates are German', 'Datum;Betrag\n01.11.2026;1.500\n02.11.2026;-45\n', [[1500, ''], [-45, '']]],
    ['a file that does not say reads as before', 'Datum;Betrag\n2026-11-01;1.500\n', [[1.5, '']]],
    ['S and H in an unnamed column sign the amounts', 'Datum;Umsatz;\n01.11.2026;12,00;S\n02.11.2026;3,00;H\n', [[-12, ''], [3, '']]],
    ['a named "S/H" column too', 'Datum;Betrag;S/H\n01.11.2026;12,00;s\n', [[-12, '']]],
    ['an unnamed column of other values is no sign', 'Datum;Betrag;\n01.11.2026;-12,00;EUR\n', [[-12, '']]],
    ['Soll and Haben without an amount column', 'Datum;Soll;Haben\n01.11.2026;12,00;\n02.11.2026;;3,00\n', [[-12, ''], [3, '']]],
    ['a preamble with an amount keyword and dates below is passed over',
      'Betrag von:;;bis:;\nZeitraum:;01.11.2026\nDatum;Betrag\n01.11.2026;5,00\n', [[5, '']]],
    ['pending rows below the header do not hide it',
      'Umsatzanzeige;Datei erstellt am: 01.12.2026\nBuchungstag;Umsatz in EUR\n' + 'offen;-1,00\n'.repeat(12) + '30.11.2026;-2,00\n',
      [[-2, '']]],
    ['without any header that bookings fit, the first candidate holds', 'Betrag;Text\n5,00;a\n', [[5, '']]],
    ['payer for income, payee for payments',
      'Datum;Betrag;Zahlungspflichtige*r;Zahlungsempfänger*in\n01.11.2026;5,00;Kundin;Ich\n02.11.2026;-5,00;Ich;Laden\n', [[5, 'Kundin'], [-5, 'Laden']]],
    ['balance lines are no bookings; a purpose naming the balance is one',
      'Datum;Betrag;Text\n01.11.2026;5,00;Kontostand-Abfrage\n30.11.2026;105,00;Endsaldo\n30.11.2026;105,00;Kontostand vom 30.11.2026:\n',
      [[5, '']]],
    ['a reference is no customer', 'Datum;Betrag;Kundenreferenz\n01.11.2026;5,00;R-1\n', [[5, '']]],
    ['nor is the own account\'s bank', 'Buchungstag;Bankname Auftragskonto;Name Zahlungsbeteiligter;Betrag\n01.11.2026;Bank eG;Kundin;5,00\n', [[5, 'Kundin']]],
    ['a name column of names keeps a stray account number',
      'Datum;Betrag;Name\n01.11.2026;5,00;Kundin\n02.11.2026;6,00;DE89370400440532013000\n03.11.2026;7,00;Kunde\n',
      [[5, 'Kundin'], [6, 'DE89370400440532013000'], [7, 'Kunde']]],
    ['pending rows of Revolut, in English or German, are no bookings',
      'Type,Product,Started Date,Completed Date,Description,Amount,Fee,Currency,State,Balance\n' +
      'CARD_PAYMENT,Current,2026-11-01 10:00:00,,Hotel,-220.00,0.00,EUR,PENDING,\n' +
      'CARD_PAYMENT,Current,2026-11-02 10:00:00,,Café,-4.50,0.00,EUR,AUSSTEHEND,\n' +
      'TOPUP,Current,2026-11-03 10:00:00,2026-11-03 10:00:02,Payment from Kundin,50.00,0.00,EUR,COMPLETED,1050.00\n',
      [[50, '']]],
    ['nor are Qonto\'s', 'Status,Settlement date (UTC),Operation date (UTC),Total amount (incl. VAT),Currency,Counterparty name,' +
      'Payment method,Transaction ID\npending,,2026-11-04 09:00:00,-12.00,EUR,Cloud GmbH,card,q-2\n' +
      'settled,2026-11-03 09:00:02,2026-11-03 09:00:00,50.00,EUR,Kundin,transfer,q-1\n', [[50, 'Kundin']]],
  ];
  for (const [what, text, want] of cases) assert.deepEqual(read(text), want, what);
});

test('the balance shown is the one after the last booking, whatever the file\'s order', async () => {
  const head = 'Date started (UTC),Date completed (UTC),ID,Type,State,Description,Reference,Payer,Amount,Fee,Balance';
  const row = (id, time, what, amount, balance) =>
    `2026-11-30 ${time},2026-11-30 ${time},${id},TRANSFER,COMPLETED,${what},,,${amount},0.00,${balance}`;
  const days = [
    ['three bookings on the last day', [
      '2026-11-28 09:00:00,2026-11-28 09:00:02,t1,TRANSFER,COMPLETED,Payment from Kundin,,,500.00,0.00,13000.00',
      row('t2', '08:00:00', 'Payment from Muster GmbH', '952.00', '13952.00'),
      row('t3', '11:00:00', 'Laptop', '-1000.00', '12952.00'),
      row('t4', '16:00:00', 'Software', '-212.00', '12740.00'),
    ], 12740, 13952],
    ['a day that comes back to a balance it had', [
      '2026-11-27 09:00:00,2026-11-27 09:00:02,u0,TRANSFER,COMPLETED,Payment from Kunde,,,1000.00,0.00,5000.00',
      row('u1', '08:00:00', 'Payment from Kundin', '100.00', '5100.00'),
      row('u2', '09:00:00', 'Refund to Kundin', '-100.00', '5000.00'),
    ], 5000, 5100],
  ];
  for (const [what, rows, want, midday] of days) {
    for (const [order, lines] of [['oldest first', rows], ['newest first', [...rows].reverse()]]) {
      const p = page({});
      await p.importStatement(new Blob([[head, ...lines].join('\n')]), 'Revolut');
      const shown = p.eur(want), label = what + ', ' + order;
      assert.ok(p.stmtBox('Revolut', 'h').includes('KONTOSTAND LAUT CSV</span><span class="v">' + shown), label + ': statement box');
      const card = p.pageFinanzen();
      assert.match(card, /Kontostand Revolut/, label);
      assert.ok(card.includes(shown) && !card.includes(p.eur(midday)), label + ': finances card');
    }
  }
});
