'use strict';
// CSV reading of the import: rows, amounts, dates, and the two file readers.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('./harness.js');

const page = loadPage({ files: ['js/helpers.js', 'js/seams.js', 'js/import.js'] });
const call = (fn, ...args) => JSON.parse(JSON.stringify(page[fn](...args)));
// A fixture's bytes as the import decodes them.
const fixture = (name) => page.decodeCsv(fs.readFileSync(path.join(__dirname, 'fixtures', name)));
const rawFixture = (name) => fs.readFileSync(path.join(__dirname, 'fixtures', name), 'utf8');

test('rows: quoted separators, doubled quotes, quoted line breaks; BOM+CRLF reads like LF', () => {
  const expected = [
    ['Datum', 'Betrag', 'Text'],
    ['2025-01-05', '1.234,56', 'Miete; Januar'],
    ['2025-01-06', '-7,00', 'Er sagte "Hallo"'],
    ['2025-01-07', '12,50', 'Zeile eins\nZeile zwei'],
  ];
  assert.deepEqual(call('csvRows', rawFixture('rows-lf.csv')), expected);
  // Read raw (BOM kept in the text) and decoded: both give the same rows.
  assert.deepEqual(call('csvRows', rawFixture('rows-bom-crlf.csv')), expected);
  assert.deepEqual(call('csvRows', fixture('rows-bom-crlf.csv')), expected);
});

test('rows: cell splitting cases', () => {
  const cases = [
    ['quote flips anywhere in a cell', 'ab"c;d"e;f', [['abc;de', 'f']]],
    ['cells are trimmed, short rows dropped', '  a ; b \n\nsolo\n;\n', [['a', 'b'], ['', '']]],
    ['an unclosed quote is read line by line', 'a;"b\nc;d\n', [['a', 'b'], ['c', 'd']]],
    ['missing last line break', 'a;b\nc;d', [['a', 'b'], ['c', 'd']]],
    ['empty quoted cells and a quote pair', '"";"""";x', [['', '"', 'x']]],
  ];
  for (const [what, text, rows] of cases) assert.deepEqual(call('csvRows', text), rows, what);
});

test('rows: a stray quote costs at most its own row; a quoted cell over lines only when it closes cleanly', () => {
  const cases = [
    ['quote closing a cell on another line before a separator', 'a;"x\ny";b\nc;d', [['a', 'x\ny', 'b'], ['c', 'd']]],
    ['the same with CRLF, closing at the line end', 'a;"x\r\ny"\r\nc;d', [['a', 'x\ny'], ['c', 'd']]],
    ['a separator after the line break: read line by line', 'a;"x\ny;z";b\nc;d', [['a', 'x'], ['y', 'z;b'], ['c', 'd']]],
    ['a closing quote with text after it: read line by line', 'a;"x\ny"q;b\nc;d', [['a', 'x'], ['c', 'd']]],
    ['a quote opening a cell and one closing a later row', 'a;"x\n1;2\nb;y"\nc;d', [['a', 'x'], ['1', '2'], ['b', 'y'], ['c', 'd']]],
  ];
  for (const [what, text, rows] of cases) assert.deepEqual(call('csvRows', text), rows, what);

  // Inch marks in unquoted cells, three rows apart: every booking survives.
  const file = 'Datum;Betrag;Beschreibung\n' +
    '2025-01-01;10,00;Monitor 24"\n2025-01-02;20,00;Kabel\n2025-01-03;30,00;Maus\n' +
    '2025-01-04;40,00;Laptop 15"\n2025-01-05;50,00;Tasche\n';
  assert.deepEqual(call('parseStatement', file).map((b) => [b.date, b.amount, b.purpose]), [
    ['2025-01-01', 10, 'Monitor 24'], ['2025-01-02', 20, 'Kabel'], ['2025-01-03', 30, 'Maus'],
    ['2025-01-04', 40, 'Laptop 15'], ['2025-01-05', 50, 'Tasche'],
  ]);
  // Where the stray quote stands before more cells of its row, only that row is damaged.
  const mid = 'Beschreibung;Datum;Betrag\nMonitor 24";2025-01-01;10,00\nKabel;2025-01-02;20,00\nLaptop 15";2025-01-03;30,00\n';
  assert.deepEqual(call('parseStatement', mid).map((b) => b.amount), [20]);
});

test('rows: separator by counting over the first 30 lines', () => {
  assert.deepEqual(call('csvRows', 'a,b;c'), [['a,b', 'c']], 'a tie goes to ";"');
  assert.deepEqual(call('csvRows', 'a,b,c;d'), [['a', 'b', 'c;d']]);
  assert.deepEqual(call('csvRows', '"1,5";"2,5";x;y'), [['1,5', '2,5', 'x', 'y']]);
  assert.deepEqual(call('csvRows', '"1,5,0";x'), [], 'commas inside quotes count too');
  assert.deepEqual(call('csvRows', 'x\ny'), [], 'no separator at all: ";" and one-cell rows');
  // 29 lines with one semicolon each, then a line with 30 commas: counted as
  // line 30, not looked at as line 31.
  const commas = 'c' + ',c'.repeat(30) + '\n';
  assert.equal(page.csvRows('a;b\n'.repeat(29) + commas).length, 1, 'read with ","');
  assert.equal(page.csvRows('a;b\n'.repeat(30) + commas).length, 30, 'read with ";" (the comma line is one cell)');
});

test('amounts', () => {
  const cases = [
    ['1.234,56', 1234.56], ['1,234.56', 1234.56], ['12,5', 12.5], ['1,500', 1500], ['1,50', 1.5],
    ['1.500', 1.5], ['1.500.000', 1500000], ['1,234,567', 1234567], ['1.234.567,89', 1234567.89],
    ['(12,00)', -12], ['12,00-', -12], ['\u221212,00', -12], ['-3,00', -3],
    ['EUR 7', 7], ['EUR -7,00', -7], ['€ -12,50', -12.5], ['-EUR 7', -7], ['EUR \u22127', -7],
    ['12 345,67 €', 12345.67], [',5', 0.5], ['12,', 12], ['0,00', 0], ['-0,00', 0],
    ['', null], ['   ', null], ['abc', null], ['.', null], ['-', null], [undefined, null], [null, null],
  ];
  for (const [cell, want] of cases) {
    const got = page.csvAmount(cell);
    assert.ok(Object.is(got, want), `${JSON.stringify(cell)} gave ${got}, want ${want}`);
  }
});

test('dates', () => {
  const cases = [
    ['2025-01-15', '2025-01-15'], ['2025-01-15 10:00:00', '2025-01-15'],
    ['2025-01-15T23:30:00+02:00', '2025-01-15'], ['2025-01-15T23:30:00Z', '2025-01-15'],
    ['5.1.25', '2025-01-05'], ['05/01/2025', '2025-01-05'], ['1/2/2025', '2025-02-01'],
    ['31.12.99', '2099-12-31'], [' 05.02.2025 14:03 ', '2025-02-05'], ['13.13.2025', '2025-13-13'],
    ['Jan 5, 2025', '2025-01-05'], ['5 January 2025', '2025-01-05'],
    // Day first with dashes, as with dots; a month first only where no day first fits.
    ['09-01-2025', '2025-01-09'], ['13-01-2025', '2025-01-13'], ['14-01-2025 10:33:44', '2025-01-14'], ['1-2-2025', '2025-02-01'],
    ['01-14-2026', '2026-01-14'],
    ['', ''], ['garbage', ''], ['12', ''], ['Mo', ''], [undefined, ''],
  ];
  for (const [cell, want] of cases) assert.equal(page.csvDate(cell), want, JSON.stringify(cell));
});

test('statement: Revolut-style comma file with a declined row', () => {
  const b = call('parseStatement', fixture('revolut.csv'));
  assert.deepEqual(b, [
    { date: '2025-03-01', amount: -23.79, name: '', purpose: 'Adobe', balance: 1976.21, ref: '2025-03-01|-23.79||Adobe|0' },
    { date: '2025-03-03', amount: 1190, name: '', purpose: 'Payment from Muster GmbH, RE-2025-0007', balance: 3166.21,
      ref: '2025-03-03|1190.00||Payment from Muster GmbH, RE-2025-0007|0' },
    { date: '2025-03-05', amount: -4.5, name: '', purpose: 'Café <b>Bar</b>', balance: 3161.71, ref: '2025-03-05|-4.50||Café <b>Bar</b>|0' },
  ]);
});

test('statement: SumUp file, transaction ids, skipped statuses and zero rows', () => {
  const b = call('parseStatement', fixture('sumup-statement.csv'));
  assert.deepEqual(b.map((x) => [x.ref, x.amount, x.date, x.purpose]), [
    ['TX1', 25, '2025-02-05', 'Kaffee'],
    ['TX6', 1250, '2025-02-07', 'Workshop'],
    ['TX6', 3, '2025-02-07', 'Keks'],
  ], 'Storniert, Rückerstattet, Refunded and 0 are skipped; a repeated id is kept');
});

test('file bytes: UTF-8 with or without byte-order mark, anything else as Windows-1252', () => {
  const cases = [
    ['UTF-8', [0x4d, 0xc3, 0xbc, 0x6c, 0x6c, 0x65, 0x72], 'Müller'],
    ['UTF-8 with byte-order mark', [0xef, 0xbb, 0xbf, 0x4d, 0xc3, 0xbc], 'Mü'],
    // (Node reads 0x80 to 0x9F as Latin-1; the web views' euro sign is checked in Chromium.)
    ['Windows-1252', [0x4d, 0xfc, 0x6c, 0x6c, 0x65, 0x72, 0x3b, 0x20, 0x31], 'Müller; 1'],
    ['one invalid byte makes the whole file Windows-1252', [0xc3, 0xbc, 0x20, 0xfc], 'Ã¼ ü'],
    ['empty', [], ''],
  ];
  for (const [what, bytes, want] of cases) assert.equal(page.decodeCsv(Uint8Array.from(bytes)), want, what);
});

test('statement: a bank file in Windows-1252 reads like its UTF-8 twin', () => {
  const b = call('parseStatement', fixture('bank-cp1252.csv'));
  assert.deepEqual(b, call('parseStatement', fixture('bank-utf8.csv')));
  assert.equal(b.length, 2);
  assert.equal(b[0].name, 'Müller & Söhne');
  assert.equal(b[0].amount, 119);
  assert.equal(b[1].amount, -12.5, '"€ -12,50" is negative');
  assert.equal(b[0].date, '2025-01-05');
  // Neither the creditor id nor the mandate reference serves as transaction id.
  assert.deepEqual(b.map((x) => x.ref), [
    '2025-01-05|119.00|Müller & Söhne|Rechnung RE-12 Zahlung · M-4711|0',
    '2025-01-06|-12.50|Stadtwerke|Abschlag Strom · M-4711|0',
  ]);
});

test('statement: header and column choice', () => {
  const refs = (text) => call('parseStatement', text).map((x) => x.ref);
  const amounts = (text) => call('parseStatement', text).map((x) => x.amount);
  assert.deepEqual(amounts('Datum;Fee amount;Amount (EUR)\n2025-01-01;1,00;9,00'), [9], 'header begins with "amount"; fee never taken');
  assert.deepEqual(amounts('Datum;Gesamtbetrag;Betrag\n2025-01-01;5,00;4,00'), [4], 'equality before containment');
  assert.deepEqual(amounts('Datum;Fee amount;Text\n2025-01-01;1,00;x'), [], 'only a fee column: no amount column');
  const pre = (n) => 'Konto;DE00\n'.repeat(n) + 'Datum;Betrag\n2025-01-01;1,00\n';
  assert.equal(page.parseStatement(pre(39)).length, 1, 'header in row 40');
  assert.equal(page.parseStatement(pre(40)).length, 0, 'header in row 41 is not looked at');
  const id = (hdr) => refs(`Datum;Betrag;${hdr}\n2025-01-01;1,00;X1\n`)[0];
  const none = '2025-01-01|1.00||2025-01-01 · 1,00 · X1|0';
  const cases = [
    ['Transaction ID', 'X1'], ['ID', 'X1'], ['Payment ID', 'X1'], ['Zahlungs-ID', 'X1'],
    ['Creditor ID', none], ['Gläubiger-ID', none], ['Mandate ID', none], ['Mandats-ID', none],
    ['Paid out', none], ['Merchant ID', none], ['Kontoid', none],
  ];
  for (const [hdr, ref] of cases) assert.equal(id(hdr), ref, hdr);
  // Without name and text: the first three non-empty cells make the purpose.
  assert.equal(page.parseStatement('Datum;Betrag;X;Y\n2025-01-01;2,00;;z\n')[0].purpose, '2025-01-01 · 2,00 · z');
  // Reference equal to the description is not repeated.
  assert.equal(page.parseStatement('Betrag;Beschreibung;Referenz\n1;a;a\n2;a;b\n').map((x) => x.purpose).join('/'), 'a/a · b');
});

test('invoice list: status words, dropped rows and order', () => {
  const list = call('parseSumUpInvoices', fixture('sumup-invoices.csv'));
  assert.deepEqual(list.map((i) => [i.number, i.status, i.amount, i.date, i.due]), [
    ['SU-5', 'draft', 0, '2025-02-05', ''],
    ['SU-2', 'open', 59.5, '2025-02-01', '2025-02-15'],
    ['SU-7', 'paid', 35.7, '2025-02-01', '2025-02-20'],
    ['SU-3', 'overdue', 11.9, '2025-01-20', '2025-02-03'],
    ['SU-1', 'paid', 119, '2025-01-10', '2025-01-24'],
    ['SU-6', 'open', 23.8, '', '2025-03-01'],
  ]);
  assert.deepEqual(Object.keys(list[0]), ['number', 'customer', 'amount', 'date', 'due', 'status']);
  assert.equal(list[5].customer, '<img src=x onerror=alert(1)>');

  const status = (word) => page.parseSumUpInvoices(`Nr.;Betrag;Status\nA;1;${word}`).map((i) => i.status)[0];
  const words = [
    ['unbezahlt', 'open'], ['Bezahlt', 'paid'], ['Beglichen', 'paid'], ['paid', 'paid'], ['Unpaid', 'open'],
    ['Offen', 'open'], ['Gesendet', 'open'], ['Überfällig', 'overdue'], ['Overdue', 'overdue'],
    ['Entwurf', 'draft'], ['Bezahlt (überfällig)', 'overdue'], ['', 'open'],
    ['Storniert', undefined], ['Cancelled', undefined], ['Void', undefined],
  ];
  for (const [word, want] of words) assert.equal(status(word), want, word);
  const pre = (n) => 'x;y\n'.repeat(n) + 'Nummer;Summe\nA;1\n';
  assert.equal(page.parseSumUpInvoices(pre(29)).length, 1, 'header in row 30');
  assert.equal(page.parseSumUpInvoices(pre(30)).length, 0, 'header in row 31 is not looked at');
  assert.deepEqual(call('parseSumUpInvoices', 'Kunde;Betrag\nA;1'), [], 'no number column');
});
