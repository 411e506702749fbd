'use strict';
// Importing statements and the SumUp invoice list into the page's state:
// de-duplication, invoice matching, the booking cap, messages and rows.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('./harness.js');

const KEY = 'quorva-dashboard.v1';
const NOW = '2025-06-15T10:00:00Z';

// The whole page with a stored state; messages, sounds and redraws are recorded.
function page(state = {}) {
  const ctx = loadPage({ storage: { [KEY]: JSON.stringify(state) }, now: NOW });
  ctx.__log = { toasts: [], sounds: [], renders: 0, navs: 0 };
  ctx.run(`
    toast = (t) => __log.toasts.push(String(t));
    sound = (k) => __log.sounds.push(k);
    render = () => { __log.renders++; };
    renderNav = () => { __log.navs++; };`);
  ctx.state = () => JSON.parse(JSON.stringify(ctx.run('S')));
  ctx.stored = () => JSON.parse(ctx.localStorage.getItem(KEY));
  return ctx;
}

const textFile = (text) => new Blob([text]);
const fixtureFile = (name) => new Blob([fs.readFileSync(path.join(__dirname, 'fixtures', name))]);
const invoice = (id, number, customer, net, status = 'open', extra = {}) =>
  ({ id, number, customer, email: '', date: '2025-05-01', due: '', category: 'Sonstiges',
    items: [{ desc: 'x', qty: 1, price: net }], status, note: '', ...extra });

test('SumUp statement imported twice: the second time everything is "schon da"', async () => {
  const p = page();
  await p.importStatement(fixtureFile('sumup-statement.csv'), 'SumUp');
  assert.deepEqual(p.__log.toasts, ['SumUp: 3 Buchungen gelesen']);
  assert.deepEqual(p.__log.sounds, ['tap']);
  assert.deepEqual([p.__log.renders, p.__log.navs], [1, 1]);
  const first = p.stored().statements;
  assert.deepEqual(first.map((b) => [b.date, b.ref, b.src]), [
    ['2025-02-07', 'SumUp|TX6', 'SumUp'], ['2025-02-07', 'SumUp|TX6', 'SumUp'], ['2025-02-05', 'SumUp|TX1', 'SumUp'],
  ], 'newest first; two rows with one id are both kept');
  assert.deepEqual(Object.keys(first[0]), ['date', 'amount', 'name', 'purpose', 'ref', 'src']);

  await p.importStatement(fixtureFile('sumup-statement.csv'), 'SumUp');
  assert.equal(p.__log.toasts[1], 'SumUp: 3 Buchungen gelesen · 3 schon da');
  assert.deepEqual(p.stored().statements, first);

  await p.importStatement(fixtureFile('sumup-statement.csv'), 'Kontoauszug');
  assert.equal(p.__log.toasts[2], 'Kontoauszug: 3 Buchungen gelesen');
  assert.equal(p.state().statements.length, 6, 'another box adds them again under its source');
  assert.equal(JSON.parse(JSON.stringify(p.stmts('Kontoauszug'))).length, 3);
});

test('nothing recognised or unreadable: the stored data stays', async () => {
  const p = page({ statements: [{ date: '2025-01-01', amount: 1, name: '', purpose: 'a', ref: 'SumUp|a', src: 'SumUp' }] });
  const before = p.localStorage.getItem(KEY);
  await p.importStatement(textFile('Name;Ort\nA;B\n'), 'SumUp');
  await p.importSumUpInvoices(textFile('Datum;Betrag\n2025-01-01;1\n'));
  assert.deepEqual(p.__log.toasts, [
    'Keine Betragsspalte gefunden – gesucht: Betrag, Umsatz, Amount, Summe, Brutto oder Soll und Haben',
    'Keine Rechnungen erkannt – in SumUp die Rechnungsliste als CSV exportieren',
  ]);
  await p.importStatement({ arrayBuffer: () => Promise.reject(new Error('gone')) }, 'SumUp');
  assert.equal(p.__log.toasts.length, 2, 'an unreadable file reports nothing');
  assert.equal(p.localStorage.getItem(KEY), before);
  assert.deepEqual(p.__log.sounds, []);
});

test('a file without bookings is named for what it is: another form, a table without amount or date, a CSV without bookings', async () => {
  const bytes = (...b) => Uint8Array.from(b);
  const mt940 = ':20:STARTUMSE\r\n:25:DE89370400440532013000\r\n:28C:00001/001\r\n:60F:C251201EUR15170,95\r\n' +
    ':61:251201C175,00NMSCNONREF//GUTSCHRIFT\r\n:86:166?00GUTSCHRIFT?20RE-2025-017\r\n:62F:C251201EUR15345,95\r\n-\r\n';
  const camt = '<?xml version="1.0" encoding="UTF-8"?>\n<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02">' +
    '<BkToCstmrStmt><GrpHdr><MsgId>1</MsgId></GrpHdr></BkToCstmrStmt></Document>\n';
  const zip = (entry) => new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00, ...Buffer.from(entry), 0x8f, 0xfe, 0x00]);
  const ask = (where) => ' – bitte ' + where + ' die Umsätze als CSV exportieren';
  const cases = [
    ['MT940 by its fields', 'umsaetze.txt', mt940, 'Kontoauszug', 'Das ist ein MT940-Kontoauszug (.sta)' + ask('im Online-Banking')],
    ['MT940 by its name', 'auszug.sta', ':20:x\n', 'Kontoauszug', 'Das ist ein MT940-Kontoauszug (.sta)' + ask('im Online-Banking')],
    ['CAMT', 'camt053.xml', camt, 'Kontoauszug', 'Das ist ein CAMT-Kontoauszug (XML)' + ask('im Online-Banking')],
    ['Excel workbook', 'umsaetze.xlsx', zip('[Content_Types].xmlxl/workbook.xml'), 'Revolut', 'Das ist eine Excel-Datei' + ask('in Revolut Business')],
    ['old Excel format', 'umsaetze.xls', bytes(0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0), 'SumUp', 'Das ist eine Excel-Datei' + ask('in SumUp')],
    ['PDF', 'Kontoauszug.pdf', '%PDF-1.7\n%\u00e2\u00e3\n1 0 obj\n', 'Kontoauszug', 'Das ist ein PDF-Dokument' + ask('im Online-Banking')],
    ['ZIP of CSV files', 'Download.zip', zip('Download-1.CSV'), 'Kontoauszug', 'Das ist ein ZIP-Archiv – bitte entpacken und die CSV-Datei daraus hochladen'],
    ['text without a table', 'notiz.txt', 'Umsätze November\n', 'Kontoauszug', 'Keine CSV-Tabelle erkannt' + ask('im Online-Banking')],
    ['an image', 'scan.png', bytes(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x3b, 0x2c),
      'Kontoauszug', 'Keine CSV-Tabelle erkannt' + ask('im Online-Banking')],
    ['no amount column', 'k.csv', 'Buchungstag;Verwendungszweck\n03.11.2026;Miete\n', 'Kontoauszug',
      'Keine Betragsspalte gefunden – gesucht: Betrag, Umsatz, Amount, Summe, Brutto oder Soll und Haben'],
    ['no date column', 'k.csv', 'Betrag;Verwendungszweck\n', 'Kontoauszug',
      'Keine Datumsspalte gefunden – gesucht: Buchungstag, Buchungsdatum, Datum, Date, Valuta oder Wertstellung'],
    ['a CSV of the period with no booked row', 'k.csv',
      'Buchungstag;Umsatz in EUR;Text\r\n"offen";"-12,99";"Abo"\r\n', 'Kontoauszug', 'Keine Buchungen in der CSV-Datei – sie enthält keine gebuchten Umsätze'],
  ];
  for (const [what, name, content, src, want] of cases) {
    const p = page();
    const before = p.localStorage.getItem(KEY);
    await p.importStatement(new File([content], name), src);
    assert.deepEqual(p.__log.toasts, [want], what);
    assert.equal(p.localStorage.getItem(KEY), before, what + ': nothing stored');
  }
});

test('pending rows are never stored; a booking stored from one is settled by its row when it completes, or goes when it is reverted', async () => {
  const head = 'Date started (UTC),Date completed (UTC),ID,Type,State,Description,Reference,Payer,Card number,Orig currency,' +
    'Orig amount,Payment currency,Amount,Total amount,Exchange rate,Fee,Fee currency,Balance,Account';
  const csv = [head,
    '2026-03-02 09:12:01,2026-03-02 09:12:05,a1,CARD_PAYMENT,COMPLETED,Swisscom,,,4111********1111,EUR,-59.00,EUR,-59.00,-59.00,,0.00,EUR,941.00,Main EUR',
    '2026-03-03 10:00:00,2026-03-04 10:00:02,a2,TRANSFER,COMPLETED,Payment from Kunde AG,R-2026-0001,Kunde AG,,EUR,1500.00,EUR,1500.00,1500.00,,0.00,EUR,2441.00,Main EUR',
    '2026-03-04 11:00:00,,a3,CARD_PAYMENT,REVERTED,Migros,,,4111********1111,EUR,-20.00,EUR,-20.00,-20.00,,0.00,EUR,,Main EUR',
    '2026-03-05 11:00:00,,a4,CARD_PAYMENT,PENDING,Hotel,,,4111********1111,EUR,-220.00,EUR,-220.00,-220.00,,0.00,EUR,,Main EUR',
  ].join('\n');
  // As an earlier version stored the pending rows of a2 and a3: no date, no balance.
  const pendingIncome = { date: '', amount: 1500, name: 'Kunde AG', purpose: 'Payment from Kunde AG · R-2026-0001',
    ref: 'Revolut|a2', src: 'Revolut', matched: 'R-2026-0001' };
  const sale = { date: '2025-02-07', amount: 1250, name: '', purpose: 'Workshop', ref: 'SumUp|TX6', src: 'SumUp' };
  const p = page({ statements: [sale, pendingIncome,
    { date: '', amount: -20, name: '', purpose: 'Migros', ref: 'Revolut|a3', src: 'Revolut' }] });
  await p.importStatement(textFile(csv), 'Revolut');
  assert.deepEqual(p.__log.toasts, ['Revolut: 2 Buchungen gelesen · 1 aktualisiert · 1 storniert']);
  const stored = p.stored().statements;
  assert.deepEqual(stored, [
    { date: '2026-03-04', amount: 1500, name: 'Kunde AG', purpose: 'Payment from Kunde AG · R-2026-0001', balance: 2441,
      ref: 'Revolut|a2', src: 'Revolut', matched: 'R-2026-0001' },
    { date: '2026-03-02', amount: -59, name: '', purpose: 'Swisscom', balance: 941, ref: 'Revolut|a1', src: 'Revolut' },
    sale,
  ], 'settled in place with the keys in their order; the reverted one gone; the pending one not stored');
  assert.deepEqual(Object.keys(stored[0]), ['date', 'amount', 'name', 'purpose', 'balance', 'ref', 'src', 'matched']);

  await p.importStatement(textFile(csv), 'Revolut');
  assert.equal(p.__log.toasts[1], 'Revolut: 2 Buchungen gelesen · 2 schon da', 'the same file again changes nothing');
  assert.deepEqual(p.stored().statements, stored);

  // Two sales under one transaction id, one of them stored: neither is taken for the other.
  await p.importStatement(textFile('Transaktions-ID;Status;Betrag;Datum;Beschreibung\n' +
    'TX6;Erfolgreich;3,00;07.02.2025 11:05;Keks\nTX6;Erfolgreich;1.250,00;07.02.2025 11:00;Workshop\n'), 'SumUp');
  assert.equal(p.__log.toasts[2], 'SumUp: 2 Buchungen gelesen · 2 schon da');
  assert.deepEqual(p.stored().statements, stored);
});

test('incoming payments pay open invoices by number (whole token) or by amount and customer', async () => {
  const p = page({
    invoices: [
      invoice('a', 'RE-1', 'Anna', 10),            // "RE-1" must not match inside "RE-12"
      invoice('b', 'RE-12', 'Bert', 20),
      invoice('c', '', 'Muster GmbH', 1000),       // gross 1190, no number
      invoice('d', '12', 'Dora', 5),               // "12" must not match inside RE-2025-0012 or 12,50
      invoice('e', 'RE-9', 'Emil', 1, 'draft'),    // only open invoices are paid
      invoice('f', '', 'Frida', 0.94),             // gross 1.12; 1.13 is one cent more
    ],
  });
  p.run("EDIT = structuredClone(S.invoices[1]); EDIT.note = 'unsaved';");
  const csv = [
    'Buchungstag;Name;Verwendungszweck;Betrag',
    '03.06.2025;Bert;Rechnung RE-12;23,80',
    ';Muster GmbH;Danke;1.190,00',
    '04.06.2025;Dora;Zahlung RE-2025-0012 über 12,50;12,50',
    '05.06.2025;Emil;RE-9;1,19',
    '05.06.2025;Frida;Abschlag;1,13',
    '06.06.2025;Anna;Gutschrift RE-1;-11,90',
  ].join('\n');
  await p.importStatement(textFile(csv), 'Kontoauszug');
  const s = p.state();
  const status = Object.fromEntries(s.invoices.map((i) => [i.id, [i.status, i.paidAt]]));
  assert.deepEqual(status, {
    a: ['open', undefined], b: ['paid', '2025-06-03'], c: ['paid', '2025-06-15'],
    d: ['open', undefined], e: ['draft', undefined], f: ['open', undefined],
  }, 'a booking without date pays with today()');
  assert.deepEqual(s.statements.filter((b) => 'matched' in b).map((b) => [b.name, b.matched]), [['Bert', 'RE-12'], ['Muster GmbH', '']]);
  assert.equal(p.__log.toasts[0], 'Kontoauszug: 6 Buchungen gelesen · 2 Rechnung(en) bezahlt');
  assert.deepEqual(p.__log.sounds, ['money']);
  const edit = JSON.parse(JSON.stringify(p.run('EDIT')));
  assert.deepEqual([edit.status, edit.paidAt], ['paid', '2025-06-03'], 'the editor takes the payment');
  assert.equal(edit.note, 'unsaved', 'and keeps what is typed there, unsaved');
  assert.equal(p.stored().invoices[1].note, '');
});

test('overlapping exports without transaction ids: the same payment is stored and matched once', async () => {
  // Two open invoices of the same gross for one customer: a payment may pay only one.
  const p = page({
    invoices: [invoice('a', 'RE-1', 'Muster GmbH', 100), invoice('b', 'RE-2', 'Muster GmbH', 100)],
    // Stored by an earlier version, whose refs ended in the row's position.
    statements: [{ date: '2025-04-02', amount: -9.99, name: 'Cloud', purpose: 'Abo', ref: 'Kontoauszug|2025-04-02|-9.99|Cloud|Abo|7', src: 'Kontoauszug' }],
  });
  const head = 'Buchungstag;Name;Verwendungszweck;Betrag';
  const may = ['10.05.2025;Muster GmbH;Danke;119,00', '12.05.2025;Café;Kaffee;-3,00', '12.05.2025;Café;Kaffee;-3,00'];
  await p.importStatement(textFile([head, ...may].join('\n')), 'Kontoauszug');
  assert.equal(p.__log.toasts[0], 'Kontoauszug: 3 Buchungen gelesen · 1 Rechnung(en) bezahlt');

  const quarter = [head, '02.04.2025;Cloud;Abo;-9,99', '12.05.2025;Café;Kaffee;-3,00', ...may, '01.06.2025;Café;Kaffee;-3,00'];
  await p.importStatement(textFile(quarter.join('\n')), 'Kontoauszug');
  assert.equal(p.__log.toasts[1], 'Kontoauszug: 6 Buchungen gelesen · 4 schon da');
  const s = p.state();
  assert.deepEqual(s.invoices.map((i) => i.status), ['paid', 'open'], 'the second invoice stays open');
  assert.deepEqual(s.statements.map((b) => [b.date, b.amount]), [
    ['2025-06-01', -3], ['2025-05-12', -3], ['2025-05-12', -3], ['2025-05-12', -3], ['2025-05-10', 119], ['2025-04-02', -9.99],
  ], 'the third identical coffee of the quarter is new');
  assert.equal(s.statements.at(-1).ref, 'Kontoauszug|2025-04-02|-9.99|Cloud|Abo|7', 'stored refs are kept');

  // The same file through another box is added under that source (and matched again).
  await p.importStatement(textFile([head, ...may].join('\n')), 'Revolut');
  assert.equal(p.__log.toasts[2], 'Revolut: 3 Buchungen gelesen · 1 Rechnung(en) bezahlt');
  assert.equal(p.state().statements.length, 9);
});

test('an income of exactly the gross matches; one cent more does not', async () => {
  // A net of 2,50 is 2,98 gross; the 2,97 shown before amounts were whole cents still pays it.
  const cases = [[0.94, '1,12', 'paid'], [0.94, '1,13', 'open'], [100, '119,00', 'paid'], [100, '119,01', 'open'],
    [2.5, '2,98', 'paid'], [2.5, '2,97', 'paid'], [2.5, '2,96', 'open'], [2.5, '2,99', 'open']];
  for (const [net, amount, want] of cases) {
    const p = page({ invoices: [invoice('x', 'RE-5', 'Kurt Kunde', net)] });
    await p.importStatement(textFile(`Datum;Name;Betrag\n2025-06-01;Kurt Kunde;${amount}\n`), 'Revolut');
    assert.equal(p.state().invoices[0].status, want, `${amount} against net ${net}`);
  }
});

test('matching: a named number wins, pays only in full, names match as whole words with umlauts spelled out', async () => {
  const stmt = (...rows) => ['Buchungstag;Name;Verwendungszweck;Betrag', ...rows].join('\n');
  const cases = [
    // what it shows, invoices, statement rows, status of each invoice, matched of each booking
    ['the number named wins over an earlier invoice of the same customer and amount',
      [invoice('a', 'RE-2026-0986', 'Müller & Söhne', 1000), invoice('b', 'RE-2026-0987', 'Müller & Söhne', 1000)],
      ['10.06.2025;MUELLER & SOEHNE;Rechnung RE-2026-0987;1.190,00'], ['open', 'paid'], ['RE-2026-0987']],
    ['a part payment names its invoice and leaves it open; one that covers the gross pays',
      [invoice('a', 'RE-2026-0990', 'Bau AG', 2000), invoice('b', 'RE-2026-0991', 'Bau AG', 2000)],
      ['10.06.2025;Bau AG;Abschlag 1 zu RE-2026-0990;1.000,00', '11.06.2025;Bau AG;RE-2026-0991;2.380,00'],
      ['open', 'paid'], ['RE-2026-0991', 'RE-2026-0990']],
    ['a part payment by number is never matched to another invoice by its amount',
      [invoice('a', 'RE-7', 'Bau AG', 100), invoice('b', 'RE-8', 'Bau AG', 50)],
      ['10.06.2025;Bau AG;Teilzahlung RE-7;59,50'], ['open', 'open'], ['RE-7']],
    ['a name inside a longer name does not match',
      [invoice('a', '', 'Kai Bauer', 200)], ['10.06.2025;Kai Bauermann;Danke;238,00'], ['open'], [undefined]],
    ['a name as whole words matches, whatever the spacing and case',
      [invoice('a', '', 'Kai Bauer', 200)], ['10.06.2025;KAI  BAUER;Danke;238,00'], ['paid'], ['']],
    ['umlauts and ß spelled out by the bank match the name as typed',
      [invoice('a', '', 'Jürgen Weiß', 100), invoice('b', '', 'Mueller Bau', 10)],
      ['10.06.2025;JUERGEN WEISS;Rechnung;119,00', '10.06.2025;Müller Bau;Rechnung;11,90'], ['paid', 'paid'], ['', '']],
    // A payment that names an invoice pays no other.
    ['paying a paid invoice again pays no other invoice of the customer',
      [invoice('a', 'RE-2025-0010', 'Studio Nord', 1000, 'paid'), invoice('b', 'RE-2025-0011', 'Studio Nord', 1000)],
      ['10.06.2025;Studio Nord;Rechnung RE-2025-0010;1.190,00'], ['paid', 'open'], [undefined]],
    ['the second payment of one invoice in a file pays no other',
      [invoice('a', 'RE-2025-0020', 'Studio Nord', 1000), invoice('b', 'RE-2025-0021', 'Studio Nord', 1000)],
      ['10.06.2025;Studio Nord;Rechnung RE-2025-0020;1.190,00', '11.06.2025;Studio Nord;Rechnung RE-2025-0020;1.190,00'],
      ['paid', 'open'], [undefined, 'RE-2025-0020']],
    // A named number pays only where it plausibly belongs; the booking still shows it.
    ['another customer\'s number, mistyped: nothing is paid',
      [invoice('a', 'RE-2025-0030', 'Agentur Blau', 840.34), invoice('b', 'RE-2025-0031', 'Studio Nord', 1000)],
      ['10.06.2025;Studio Nord;Rechnung RE-2025-0030;1.190,00'], ['open', 'open'], ['RE-2025-0030']],
    ['a short number in an unrelated text pays nothing',
      [invoice('a', '17', 'Dora', 100)], ['10.06.2025;Stadtwerke;Erstattung Kd-Nr 17;150,00'], ['open'], ['17']],
    ['the gross from another payer pays; the customer pays with more than the gross',
      [invoice('a', '17', 'Dora', 100), invoice('b', '18', 'Dora', 100)],
      ['10.06.2025;Max Mustermann;Rechnung 17;119,00', '11.06.2025;DORA;Rechnung 18 mit Mahngebuehr;124,00'],
      ['paid', 'paid'], ['18', '17']],
    // The number where banks put it.
    ['run into the next SEPA tag',
      [invoice('a', 'RE-2025-016', 'Muster GmbH', 100), invoice('b', 'RE-2025-017', 'Muster GmbH', 100),
        invoice('c', 'RE-2025-018', 'Muster GmbH', 100)],
      ['10.06.2025;Muster GmbH;EREF+RE-2025-017SVWZ+Dreh Januar;119,00', '11.06.2025;Muster GmbH;KREF+RE-2025-018SVWZ+Dreh Februar;119,00'],
      ['open', 'paid', 'paid'], ['RE-2025-018', 'RE-2025-017']],
    ['at the end of a line joined without a space; a number with more digits is another',
      [invoice('a', 'RE-2025-01', 'Muster GmbH', 100), invoice('b', 'RE-2025-017', 'Muster GmbH', 100)],
      ['10.06.2025;Muster GmbH;Rechnung RE-2025-017Dreh Januar;119,00'], ['open', 'paid'], ['RE-2025-017']],
    ['broken every 27 characters inside the cell',
      [invoice('a', 'RE-2025-01', 'Muster GmbH', 100), invoice('b', 'RE-2025-017', 'Muster GmbH', 100)],
      ['10.06.2025;Muster GmbH;"Gutschrift\nUeberweisung Rg.: RE-2025-0\n17 Danke";119,00'], ['open', 'paid'], ['RE-2025-017']],
  ];
  for (const [what, invoices, rows, status, matched] of cases) {
    const p = page({ invoices });
    await p.importStatement(textFile(stmt(...rows)), 'Kontoauszug');
    const s = p.state();
    assert.deepEqual(s.invoices.map((i) => i.status), status, what);
    assert.deepEqual(s.statements.map((b) => b.matched), matched, what);
  }
});

test('in a browser the cap keeps the 3,000 newest and says how many it dropped; equal dates keep stored before new, in file order', async () => {
  const stored = [];
  for (let i = 0; i < 2989; i++) stored.push({ date: '2025-01-10', amount: 1, name: '', purpose: 's' + i, ref: 'SumUp|s' + i, src: 'SumUp' });
  stored.push({ date: '', amount: 1, name: '', purpose: 'undated', ref: 'SumUp|u', src: 'SumUp' });
  const p = page({ statements: stored });
  const rows = ['Transaction ID;Date;Amount'];
  for (let i = 0; i < 5; i++) rows.push(`n${i};2025-02-01;2`);
  for (let i = 0; i < 15; i++) rows.push(`t${i};2025-01-10;3`);
  await p.importStatement(textFile(rows.join('\n')), 'SumUp');
  const refs = p.stored().statements.map((b) => b.ref.slice(6));
  assert.equal(refs.length, 3000);
  assert.equal(p.__log.toasts[0], 'SumUp: 20 Buchungen gelesen · 10 ältere Buchungen entfernt (im Browser höchstens 3.000)');
  assert.deepEqual(refs.slice(0, 5), ['n0', 'n1', 'n2', 'n3', 'n4']);
  assert.deepEqual([refs[5], refs[2993]], ['s0', 's2988']);
  assert.deepEqual(refs.slice(2994), ['t0', 't1', 't2', 't3', 't4', 't5'], 'the undated and the last new ties are dropped');
});

test('SumUp invoice list replaces the stored one; states late and open', async () => {
  const p = page({ sumupInvoices: [{ number: 'OLD', customer: '', amount: 1, date: '', due: '', status: 'open' }] });
  await p.importSumUpInvoices(fixtureFile('sumup-invoices.csv'));
  assert.deepEqual(p.__log.toasts, ['6 Rechnungen aus SumUp eingelesen']);
  assert.deepEqual(p.__log.sounds, ['tap']);
  assert.deepEqual([p.__log.renders, p.__log.navs], [1, 0], 'the sidebar is not redrawn');
  assert.deepEqual(p.stored().sumupInvoices.map((i) => i.number), ['SU-5', 'SU-2', 'SU-7', 'SU-3', 'SU-1', 'SU-6']);

  const late = (status, due) => [p.suiLate({ status, due }), p.suiOpen({ status, due })];
  assert.deepEqual(late('overdue', ''), [true, true]);
  assert.deepEqual(late('open', '2025-06-14'), [true, true]);
  assert.deepEqual(late('open', '2025-06-15'), [false, true], 'due today is not late');
  assert.deepEqual(late('open', ''), [false, true]);
  assert.deepEqual(late('paid', '2025-01-01'), [false, false]);
  assert.deepEqual(late('draft', '2025-01-01'), [false, false]);
});

test('rows show file values as text and mark amounts and states', () => {
  const p = page({
    statements: [
      { date: '2025-03-05', amount: -4.5, name: '', purpose: 'Café <b>Bar</b>', balance: 3161.71, ref: 'Revolut|1', src: 'Revolut' },
      { date: '2025-03-03', amount: 1190, name: '<img src=x onerror=alert(1)>', purpose: 'RE-7', ref: 'Revolut|2', src: 'Revolut', matched: 'RE-7' },
      { date: '', amount: 2, name: 'x', purpose: '', ref: 'SumUp|3', src: 'SumUp' },
    ],
  });
  const out = p.stmtRow(p.run('S.statements[0]'));
  assert.match(out, /05\.03\./);
  assert.match(out, /Revolut/);
  assert.match(out, /Café &lt;b&gt;Bar&lt;\/b&gt;/);
  assert.match(out, /\u2212 4,50\u00a0€/);
  const inc = p.stmtRow(p.run('S.statements[1]'), false);
  assert.ok(!inc.includes('<img'), 'no markup from the file');
  assert.match(inc, /&lt;img src=x onerror=alert\(1\)&gt;/);
  assert.match(inc, /\+ 1\.190,00\u00a0€/);
  assert.ok(!inc.includes('Revolut'), 'source column left out');
  assert.match(p.stmtRow(p.run('S.statements[2]')), />–</);

  const box = p.stmtBox('Revolut', 'Hilfe <i>');
  assert.match(box, /data-drop="Revolut"/);
  assert.match(box, /data-stmt="Revolut"/);
  assert.match(box, /Hilfe &lt;i&gt;/);
  for (const want of ['BUCHUNGEN', 'EINGÄNGE', '1.190,00', 'AUSGÄNGE', '4,50', 'KONTOSTAND LAUT CSV', '3.161,71']) assert.ok(box.includes(want), want);
  assert.ok(!p.stmtBox('SumUp', 'h').includes('KONTOSTAND'), 'no balance in that source');
  assert.ok(!p.stmtBox('Kontoauszug', 'h').includes('BUCHUNGEN'), 'no figures without bookings');

  const row = (i) => p.suiRow({ number: 'SU-1', customer: '', amount: 11.9, date: '', due: '', status: 'open', ...i });
  assert.match(row({}), /Ohne Kunde[\s\S]*SU-1<\/div>[\s\S]*class="pill open">OFFEN/);
  assert.match(row({ due: '2025-02-03', status: 'overdue', customer: '<b>' }), /&lt;b&gt;[\s\S]*SU-1 · fällig 03\.02\.[\s\S]*pill late">ÜBERFÄLLIG/);
  assert.match(row({ status: 'paid' }), /pill paid">BEZAHLT/);
  assert.match(row({ status: 'draft' }), /pill draft">ENTWURF/);
});

// The plain rule, for comparison on a large book: of the open invoices the
// income names by number, the first in stored order where it plausibly
// belongs (its gross, or the customer covering it) pays, else the first is
// only shown; naming only numbers of invoices that are not (or no longer)
// open pays nothing; naming none, the first open invoice paid with the same
// amount under the customer's name. All bookings sorted newest first (ties
// keep their order), the first 3,000 kept.
async function plainImport(p, file, src) {
  const book = p.state().invoices;
  const contents = [], counts = [];
  const parsed = JSON.parse(JSON.stringify(p.parseStatement(p.decodeCsv(new Uint8Array(await file.arrayBuffer())), contents, counts)));
  const stored = p.state().statements || [];
  const storedContent = new Map();
  for (const b of stored) if (b.src === src) storedContent.set(p.stmtContent(b), (storedContent.get(p.stmtContent(b)) || 0) + 1);
  const known = new Set(stored.map((b) => b.ref)), seen = new Map(), paid = [], out = [...stored];
  for (const b of parsed) {
    const c = p.stmtContent(b), n = seen.get(c) || 0, byContent = b.ref === c + '|' + n;
    if (byContent) seen.set(c, n + 1);
    b.ref = src + '|' + b.ref;
    b.src = src;
    if (byContent ? (storedContent.get(c) || 0) > n : known.has(b.ref)) continue;
    const text = (b.purpose + ' ' + b.name).toLowerCase(), cents = Math.round(b.amount * 100);
    const grossCents = (o) => Math.round(p.gross(o) * 100);
    const unpaid = (o) => o.status === 'open' && !paid.includes(o.id);
    const names = (o) => o.number && p.hasToken(text, o.number.toLowerCase());
    const named = b.amount > 0 ? book.filter((o) => unpaid(o) && names(o)) : [];
    const fits = named.find((o) => cents === grossCents(o) ||
      (cents >= grossCents(o) && o.customer && p.hasToken(text, o.customer.toLowerCase())));
    const namesOther = book.some((o) => !unpaid(o) && names(o));
    const hit = named.length ? fits || named[0] : b.amount > 0 && !namesOther ?
      book.find((o) => unpaid(o) && o.customer && grossCents(o) === cents && p.hasToken(text, o.customer.toLowerCase())) : null;
    if (hit) b.matched = hit.number;
    if (hit && (!named.length || fits)) paid.push(hit.id);
    out.push(b);
  }
  out.sort((x, y) => (x.date === y.date ? 0 : !x.date ? 1 : !y.date ? -1 : x.date < y.date ? 1 : -1));
  return { statements: out.slice(0, 3000), paid };
}

test('a large statement gives the bookings and paid invoices of the plain rule', async () => {
  // Numbers that are heads of others, short ones, one inside a longer token;
  // customers paying with the same amount as an earlier invoice.
  const invoices = [invoice('s', 'R7', 'Kurz', 10)];
  for (let i = 0; i < 300; i++) {
    invoices.push(invoice('i' + i, 'RE-2025-' + String(i % 150).padStart(4, '0') + (i >= 150 ? '1' : ''),
      'Firma ' + (i % 40), 100 + (i % 25), i % 9 === 0 ? 'paid' : 'open'));
  }
  const stored = [];
  for (let i = 0; i < 200; i++) {
    stored.push({ date: i % 17 === 0 ? '' : '2025-03-' + String(1 + (i % 28)).padStart(2, '0'), amount: -5 - i, name: 'alt',
      purpose: 'Alt ' + i, ref: 'Bank|alt-' + i, src: 'Bank' });
  }
  const lines = ['Datum;Betrag;Verwendungszweck;Name'];
  for (let i = 0; i < 3600; i++) {
    const day = i % 23 === 0 ? '' : '2025-' + String(1 + (i % 6)).padStart(2, '0') + '-' + String(1 + (i % 28)).padStart(2, '0');
    const kind = i % 6;
    const purpose = kind === 0 ? 'Zahlung RE-2025-' + String(i % 160).padStart(4, '0') + (i % 4 === 0 ? '1' : '')
      : kind === 1 ? 'Rechnung xRE-2025-' + String(i % 150).padStart(4, '0') + ' und r7'
        : kind === 2 ? 'Danke' : kind === 3 ? 'Miete ' + (i % 5) : 'Überweisung';
    const amount = kind === 2 ? (100 + (i % 25)) * 1.19 : kind === 3 ? -(i % 50) - 1 : 1 + (i % 7);
    lines.push([day, amount.toFixed(2).replace('.', ','), purpose, kind === 2 ? 'FIRMA ' + (i % 40) + ' GmbH' : 'Kunde ' + (i % 3)].join(';'));
  }
  // Numbers of paid and open invoices named with their own gross or with
  // that of another invoice of the same customer, by the customer or not.
  const numberOf = (k) => 'RE-2025-' + String(k % 150).padStart(4, '0') + (k >= 150 ? '1' : '');
  const grossOf = (k) => ((100 + (k % 25)) * 1.19).toFixed(2).replace('.', ',');
  for (let j = 0; j < 600; j++) {
    const k = (j * 7) % 300;
    lines.push(['2025-0' + (1 + (j % 6)) + '-' + String(1 + (j % 28)).padStart(2, '0'), j % 2 ? grossOf(k) : grossOf((k + 40) % 300),
      'Rechnung ' + numberOf(k), j % 3 ? 'Kunde ' + j : 'FIRMA ' + (k % 40) + ' GmbH'].join(';'));
  }
  lines.push(lines[5], lines[6]); // the same rows again in the file
  const file = textFile(lines.join('\n'));

  const p = page({ invoices, statements: stored });
  const want = await plainImport(p, file, 'Bank');
  await p.importStatement(file, 'Bank');
  const got = p.stored();
  assert.ok(want.paid.length > 50 && want.statements.length === 3000, 'the fixture pays invoices and reaches the cap');
  assert.deepEqual(got.statements, want.statements);
  assert.deepEqual(got.invoices.filter((inv) => inv.paidAt).map((inv) => inv.id).sort(), want.paid.sort());
});

test('what changes while a large import runs: a restored backup takes it, an invoice paid by hand is not paid again', async () => {
  // The import hands the thread back between its slices (here the clock
  // moves a millisecond at each look, so slices end at the same rows on any
  // machine), where a report of its progress stands for what the user does
  // meanwhile: while it reads the file, or once it has matched the first rows.
  const rows = ['Buchungstag;Name;Verwendungszweck;Betrag', '10.06.2025;Anna;Rechnung RE-1;11,90', '10.06.2025;Bert;Rechnung RE-9;23,80'];
  for (let i = 0; i < 6000; i++) rows.push(`${1 + (i % 28)}.05.2025;Laden ${i % 40};Einkauf ${i};-${1 + (i % 9)},00`);
  // what, when (the part done), what happens, the book after the import, the numbers the bookings show, the message's end
  const cases = [
    ['a backup restored', 0, 'S = stateFrom({ invoices: [__restored] })', ['RE-9', 'paid', '2025-06-10'], ['RE-9'],
      ' · 1 Rechnung(en) bezahlt'],
    ['the invoice marked paid by hand', 0.6, 'S.invoices[0].status = "paid"; S.invoices[0].paidAt = "2025-06-14"; save();',
      ['RE-1', 'paid', '2025-06-14'], ['RE-1'], ''],
  ];
  for (const [what, when, meanwhile, want, shown, paid] of cases) {
    const p = page({ invoices: [invoice('a', 'RE-1', 'Anna', 10)] });
    p.__restored = invoice('r', 'RE-9', 'Bert', 20);
    let clock = 0;
    p.performance = { now: () => ++clock };
    p.run(`{ const shown = showImportProgress; let once = false;
      showImportProgress = (src, done) => { if (src && done > ${when} && done < 1 && !once) { once = true; ${meanwhile} } shown(src, done); }; }`);
    await p.importStatement(textFile(rows.join('\n')), 'Kontoauszug');
    const s = p.stored();
    assert.deepEqual(s.invoices.map((inv) => [inv.number, inv.status, inv.paidAt]), [want], what);
    assert.equal(s.statements.length, 3000, what + ': the newest, as a browser keeps them');
    assert.deepEqual(s.statements.filter((b) => b.matched).map((b) => b.matched), shown, what + ': the booking shows what it names');
    assert.deepEqual(p.__log.toasts, ['Kontoauszug: 6.002 Buchungen gelesen' + paid +
      ' · 3.002 ältere Buchungen entfernt (im Browser höchstens 3.000)'], what);
  }
});

test('a change made between the import\'s state text and its save is saved with it', async () => {
  const rows = ['Buchungstag;Name;Verwendungszweck;Betrag', '10.06.2025;Anna;Rechnung RE-1;11,90'];
  for (const [what, change] of [['a field typed into', 'saveSoon()'], ['another action\'s save', 'save()']]) {
    const p = page({ invoices: [invoice('a', 'RE-1', 'Anna', 10)] });
    p.run(`{ const make = stateText; stateText = () => { const made = make(); S.company.name = 'Neu GmbH'; ${change}; return made; }; }`);
    await p.importStatement(textFile(rows.join('\n')), 'Kontoauszug');
    const s = p.stored();
    assert.deepEqual([s.company.name, s.statements.length, s.invoices[0].status], ['Neu GmbH', 1, 'paid'], what);
    assert.equal(p.run('saveTimer'), 0, what + ': nothing left waiting');
  }
});
