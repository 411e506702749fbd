'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');
// Loads the page with a given invoice book and records what the invoice code
// does to the outside: messages, sounds, redraws, mail addresses, previews,
// downloads and timers.

const NOW = '2025-06-15T10:00:00Z';

function invoice(fields = {}) {
  return {
    id: fields.id || 'id-' + Math.random().toString(36).slice(2),
    number: 'RE-2025-0001', customer: 'Kunde', email: 'kunde@example.com',
    date: '2025-06-01', due: '2025-06-30', category: 'Videoproduktion',
    items: [{ desc: 'Dreh', qty: 1, price: 100 }], status: 'draft', note: '',
    ...fields,
  };
}

function invoicePage({ invoices = [], company = {}, profile = {}, now = NOW, globals = {} } = {}) {
  const state = { invoices, company, profile };
  const timers = [];
  const ctx = loadPage({
    now,
    storage: { 'quorva-dashboard.v1': JSON.stringify(state) },
    globals: { ...globals, Blob, setTimeout: (fn, ms) => { timers.push({ fn, ms }); return timers.length; } },
  });
  const log = { toasts: [], sounds: [], renders: 0, navs: 0, mails: [], previews: [], downloads: [], timers };
  ctx.toast = (t) => log.toasts.push(t);
  ctx.sound = (k) => log.sounds.push(k);
  ctx.render = () => { log.renders += 1; };
  ctx.renderNav = () => { log.navs += 1; };
  ctx.invOpenMail = (url) => log.mails.push(url);
  ctx.openPDF = (inv) => log.previews.push(JSON.parse(JSON.stringify(inv)));
  const run = (code) => ctx.run(code);
  // Plain copies, so assertions compare data and not objects of the page's realm.
  const get = (code) => JSON.parse(JSON.stringify(ctx.run(code)) ?? 'null');
  const act = (name, dataset = {}) => ctx.run('ACTIONS')[name]({ dataset, textContent: '', isConnected: true });
  return { ctx, log, run, get, act };
}

const EUR = (n) => new Intl.NumberFormat('de-DE', { style: 'currency', currency: 'EUR' }).format(n);

test('gross adds 19 % VAT in whole cents, an exact half cent away from zero; VAT is gross minus net', () => {
  const { ctx } = invoicePage();
  const cases = [
    // net, gross, VAT: 0.475 VAT is 0.48, not the 0.47 that 2.5 × 1.19 in doubles gives
    [2.5, 2.98, 0.48],
    [7.5, 8.93, 1.43],
    [12.5, 14.88, 2.38],
    [42.5, 50.58, 8.08],
    [100, 119.0, 19.0],
    [0.05, 0.06, 0.01],
    [-2.5, -2.98, -0.48],
    [-100, -119.0, -19.0],
  ];
  for (const [n, g, vat] of cases) {
    const inv = invoice({ items: [{ desc: '', qty: 1, price: n }] });
    assert.equal(ctx.net(inv), n);
    assert.equal(ctx.gross(inv), g, `gross of ${n}`);
    assert.equal(ctx.vatAmount(inv), vat, `VAT of ${n}`);
    assert.equal(Math.round((ctx.gross(inv) - ctx.net(inv)) * 100), Math.round(vat * 100), `gross minus net of ${n}`);
  }
  // Several items, quantities as typed, unreadable or missing values count 0.
  const mixed = invoice({ items: [{ qty: 2, price: 1.25 }, { qty: 'x', price: 9 }, { price: 5 }, { qty: 0.5, price: '10' }] });
  assert.equal(ctx.net(mixed), 7.5);
  assert.equal(ctx.gross(mixed), 8.93);
  assert.equal(ctx.net(invoice({ items: undefined })), 0);
});

test('a line total is the exact product of quantity and price rounded to the cent, a half away from zero', () => {
  const { ctx } = invoicePage();
  // The exact product of two decimal texts in cents, with big integers.
  const exactCents = (q, p) => {
    const dec = (t) => { const [i, f = ''] = t.replace('-', '').split('.'); return [BigInt(i + f), f.length, t.startsWith('-')]; };
    const [qi, qd, qn] = dec(q), [pi, pd, pn] = dec(p);
    const scale = 10n ** BigInt(qd + pd);
    const m = qi * pi * 100n;
    const c = m / scale + ((m % scale) * 2n >= scale ? 1n : 0n);
    return Number(qn !== pn ? -c : c);
  };
  const quantities = ['1', '0.5', '1.5', '2.25', '0.125', '7.5', '0.333', '12.5', '-1.5', '1000'];
  const prices = ['13.355', '0.0045', '4417.67', '-2.5'];
  for (let c = 1; c < 30000; c += 7) prices.push((c / 100).toFixed(2));
  const wrong = [];
  for (const q of quantities) {
    for (const p of prices) {
      const got = Math.round(ctx.lineTotal({ qty: Number(q), price: Number(p) }) * 100);
      if (got !== exactCents(q, p)) wrong.push(`${q} × ${p}: ${got} cents, not ${exactCents(q, p)}`);
    }
  }
  assert.deepEqual(wrong.slice(0, 5), []);
});

test('the invoice adds up: whole-cent line totals make the net, and every view shows the same amounts', () => {
  // Half quantities give half cents on every line (0.5 × 13.35 = 6.675).
  const items = [
    { desc: 'Schnitt', qty: 0.5, price: 13.35 },
    { desc: 'Farbe', qty: 0.5, price: 4417.67 },
    { desc: 'Ton', qty: 0.5, price: 8785.71 },
    { desc: 'Miete', qty: 1.5, price: 0.99 },
  ];
  const inv = invoice({ number: 'RE-1', status: 'open', items });
  const { ctx, run } = invoicePage({ invoices: [inv] });
  const lines = [6.68, 2208.84, 4392.86, 1.49]; // 6.675, 2208.835, 4392.855, 1.485 rounded up
  assert.deepEqual(items.map((it) => ctx.lineTotal(it)), lines);
  const netCents = lines.reduce((s, v) => s + Math.round(v * 100), 0);
  assert.equal(Math.round(ctx.net(inv) * 100), netCents, 'the net is the sum of the printed lines');
  const vatCents = Math.round(ctx.vatAmount(inv) * 100);
  assert.equal(vatCents, Math.floor((netCents * 19 + 50) / 100), 'the VAT is 19 % of the printed net');
  assert.equal(Math.round(ctx.gross(inv) * 100), netCents + vatCents);
  assert.deepEqual([ctx.net(inv), ctx.vatAmount(inv), ctx.gross(inv)], [6609.87, 1255.88, 7865.75]);

  const [n, vat, g] = [ctx.net(inv), ctx.vatAmount(inv), ctx.gross(inv)].map(EUR);
  const doc = ctx.invoiceHTML(inv);
  const printed = [...doc.matchAll(/<tr><td>[^<]*<\/td><td class="r">([^<]*)<\/td><td class="r">[^<]*<\/td><td class="r">([^<]*)<\/td>/g)];
  assert.deepEqual(printed.map((m) => m[1]), ['0,5', '0,5', '0,5', '1,5'], 'quantities the German way');
  assert.deepEqual(printed.map((m) => m[2]), lines.map(EUR));
  assert.ok(doc.includes(`<span>Netto</span><span>${n}</span>`) && doc.includes(`<span>USt. 19 %</span><span>${vat}</span>`) &&
    doc.includes(`<span>Gesamt</span><span>${g}</span>`), 'the printed totals');
  assert.ok(doc.includes(`Bitte überweisen Sie ${g} `));

  run('EDIT = structuredClone(S.invoices[0])');
  const editor = run('editor()');
  assert.deepEqual([...editor.matchAll(/<span class="lt r num">([^<]*)</g)].map((m) => m[1]), lines.map(EUR));
  for (const [k, v] of [['net', n], ['vat', vat], ['gross', g]]) assert.ok(editor.includes(`data-tot="${k}">${v}<`), k);
  assert.ok(run('pageRechnungen()').includes(`<td class="r num">${g}</td>`), 'the list');
  const csv = run('invoicesCSV()').split('\n')[1].split(';');
  assert.deepEqual(csv.slice(6, 9), ['"6609.87"', '"1255.88"', '"7865.75"'], 'the export');
});

test('the proposed number counts per calendar year, every status, past 9999', () => {
  const num = (numbers) => invoicePage({ invoices: numbers.map((n, i) => invoice({ number: n, status: i % 2 ? 'draft' : 'paid' })) })
    .run('nextNumber()');
  assert.equal(num([]), 'RE-2025-0001');
  assert.equal(num(['RE-2025-0041', 'RE-2025-0042']), 'RE-2025-0043');
  assert.equal(num(['RE-2024-0099', 'RE-2026-0500', 'RE-2025-0007']), 'RE-2025-0008', 'other years do not count');
  assert.equal(num(['RE-2025-00AB', 'RE-2025-0050x', 'RE-2025-', 'RE-2025-0003']), 'RE-2025-0004', 'non-numeric endings are passed over');
  assert.equal(num(['RE-2025-A-0041', 'RE-2025/0012']), 'RE-2025-0042', 'the last four characters count, whatever comes before');
  assert.equal(num(['RE-20250077']), 'RE-2025-0078');
  assert.equal(num(['RE-2025-9999']), 'RE-2025-10000');
  assert.equal(num(['RE-2025-10000', 'RE-2025-9999']), 'RE-2025-10001');
  assert.equal(num(['', 'Angebot 7']), 'RE-2025-0001');
});

test('a new invoice is a dated draft with the next number, not stored; two in a row share the number', () => {
  const { run, get } = invoicePage({ invoices: [invoice({ number: 'RE-2025-0004' })], company: { message: 'Danke!' } });
  const a = get('blankInvoice()');
  const b = get('blankInvoice()');
  assert.deepEqual(Object.keys(a), ['id', 'number', 'customer', 'email', 'date', 'due', 'category', 'items', 'status', 'note']);
  assert.deepEqual({ ...a, id: '' }, {
    id: '', number: 'RE-2025-0005', customer: '', email: '', date: '2025-06-15', due: '2025-06-15',
    category: 'Videoproduktion', items: [{ desc: '', qty: 1, price: 0 }], status: 'draft', note: 'Danke!',
  });
  assert.match(a.id, /^[0-9a-f-]{36}$/);
  assert.notEqual(a.id, b.id);
  assert.equal(b.number, a.number);
  assert.equal(run('S.invoices.length'), 1);
});

test('overdue starts the day after the due date, only for open invoices with a due date', () => {
  const { ctx, get } = invoicePage();
  const cases = [
    // status, due, isLate, stat
    ['open', '2025-06-15', false, ['open', 'Offen']],
    ['open', '2025-06-14', true, ['late', 'Überfällig']],
    ['open', '', false, ['open', 'Offen']],
    ['paid', '2025-01-01', false, ['paid', 'Bezahlt']],
    ['draft', '2025-01-01', false, ['draft', 'Entwurf']],
  ];
  for (const [status, due, late, st] of cases) {
    const inv = invoice({ status, due });
    assert.equal(ctx.isLate(inv), late, `${status} due ${due}`);
    assert.deepEqual([...ctx.stat(inv)], st);
    assert.equal(ctx.pill(inv), `<span class="pill ${st[0]}">${st[1]}</span>`);
  }
});

test('saving stores a copy: typing after a save stays out of the stored invoice until the next save', () => {
  const { run, get, act, log } = invoicePage();
  run('EDIT = blankInvoice(); EDIT.customer = "Alpha"');
  act('saveDraft');
  run('EDIT.customer = "Beta"; EDIT.items[0].price = 50');
  assert.equal(get('S.invoices[0].customer'), 'Alpha');
  assert.equal(get('S.invoices[0].items[0].price'), 0);
  assert.equal(JSON.parse(run('localStorage.getItem(KEY)')).invoices[0].customer, 'Alpha');
  act('saveDraft');
  assert.deepEqual(get('S.invoices.map((i) => [i.customer, i.items[0].price])'), [['Beta', 50]], 'replaced in place');
  assert.deepEqual(log.toasts, ['Gespeichert', 'Gespeichert']);
  assert.deepEqual(log.sounds, ['tap', 'tap']);
});

test('"Entwurf" keeps open and paid, anything else becomes a draft', () => {
  for (const [from, to] of [['open', 'open'], ['paid', 'paid'], ['draft', 'draft'], ['', 'draft']]) {
    const { run, get, act } = invoicePage();
    run(`EDIT = blankInvoice(); EDIT.status = ${JSON.stringify(from)}`);
    act('saveDraft');
    assert.equal(get('S.invoices[0].status'), to, from);
  }
});

test('sending: without a customer only a message; a draft turns open; paid stays paid', () => {
  const blocked = invoicePage();
  blocked.run('EDIT = blankInvoice()');
  blocked.act('send');
  assert.deepEqual(blocked.log.toasts, ['Bitte Kunden eintragen']);
  assert.equal(blocked.get('EDIT.status'), 'draft');
  assert.equal(blocked.get('S.invoices.length'), 0);
  assert.deepEqual([blocked.log.mails, blocked.log.previews, blocked.log.sounds], [[], [], []]);

  for (const [from, to] of [['draft', 'open'], ['open', 'open'], ['paid', 'paid']]) {
    const { run, get, act, log } = invoicePage();
    run(`EDIT = blankInvoice(); EDIT.customer = "Kunde"; EDIT.status = "${from}"`);
    act('send');
    assert.equal(get('S.invoices[0].status'), to, from);
    assert.equal(log.previews.length, 1);
    assert.equal(log.previews[0].status, to);
    assert.equal(log.mails.length, 1);
    assert.deepEqual(log.toasts, ['Mail geöffnet – PDF sichern & anhängen']);
    assert.deepEqual(log.sounds, ['success']);
  }
});

test('a number another invoice has is refused on saving and sending, naming that invoice; nothing is stored', () => {
  const other = invoice({ id: 'a', number: 'RE-2025-0007', customer: 'Bäckerei Lindner', date: '2025-03-05', status: 'open' });
  const bare = invoice({ id: 'b', number: 'X-1', customer: '', date: '' });
  const third = invoice({ id: 'c', number: 'RE-2025-0100' });
  const cases = [
    ['the same number', 'RE-2025-0007', 'Nr. RE-2025-0007 gibt es schon: Rechnung an Bäckerei Lindner vom 05.03.2025. Bitte eine andere Nummer eintragen.'],
    ['other case and blanks, as a payment names it', '  re-2025-0007 ', 'Nr. RE-2025-0007 gibt es schon: Rechnung an Bäckerei Lindner vom 05.03.2025. Bitte eine andere Nummer eintragen.'],
    ['an invoice without customer and date', 'x-1', 'Nr. X-1 gibt es schon: Rechnung ohne Kunden. Bitte eine andere Nummer eintragen.'],
  ];
  for (const [name, number, message] of cases) {
    for (const action of ['saveDraft', 'send']) {
      const { run, get, act, log } = invoicePage({ invoices: [other, bare, third] });
      run(`EDIT = blankInvoice(); EDIT.customer = "Kunde"; EDIT.number = ${JSON.stringify(number)}`);
      act(action);
      assert.deepEqual(log.toasts, [message], `${name}, ${action}`);
      assert.equal(get('S.invoices.length'), 3, `${name}, ${action}: nothing stored`);
      assert.equal(get('EDIT.status'), 'draft', `${name}, ${action}: status kept`);
      assert.deepEqual([log.sounds, log.mails, log.previews], [[], [], []], `${name}, ${action}: no success`);
      // A stored invoice renumbered to the other's number is refused too, and stays as it was.
      run(`EDIT = structuredClone(S.invoices[2]); EDIT.number = ${JSON.stringify(number)}`);
      act('saveDraft');
      assert.equal(get('S.invoices[2].number'), 'RE-2025-0100', `${name}: the stored number stays`);
      assert.equal(log.toasts.length, 2, `${name}: refused again`);
    }
  }
  // Another number, an empty one beside other empty ones, and a pair the book holds from before all save.
  const book = [other, invoice({ id: 'c', number: 'RE-2025-0007' }), invoice({ id: 'd', number: '' })];
  const { run, get, act, log } = invoicePage({ invoices: book });
  run('EDIT = blankInvoice(); EDIT.number = "RE-2025-0008"');
  act('saveDraft');
  run('EDIT = blankInvoice(); EDIT.number = ""');
  act('saveDraft');
  run('EDIT = structuredClone(S.invoices[1]); EDIT.customer = "Neu"');
  act('saveDraft');
  assert.deepEqual(log.toasts, ['Gespeichert', 'Gespeichert', 'Gespeichert']);
  assert.deepEqual(get('S.invoices.map((i) => i.number)'), ['RE-2025-0007', 'RE-2025-0007', '', 'RE-2025-0008', '']);
  assert.equal(get('S.invoices[1].customer'), 'Neu');
});

test('the mail address carries the encoded subject and body', () => {
  const inv = invoice({ number: 'RE-2025-0007', email: 'kunde@example.com', note: 'Hallo,\ndanke!', items: [{ desc: '', qty: 1, price: 42.5 }] });
  const withIban = invoicePage({ invoices: [inv], company: { iban: 'DE12 3456' }, profile: { name: 'Mara Vogt' } });
  withIban.run(`EDIT = structuredClone(S.invoices[0])`);
  withIban.act('send');
  assert.deepEqual(withIban.log.mails, ['mailto:kunde%40example.com' +
    '?subject=Rechnung%20RE-2025-0007%20%C2%B7%20Velmora' +
    '&body=Hallo%2C%0Adanke!%0A%0ARechnung%20RE-2025-0007%20%C3%BCber%2050%2C58%C2%A0%E2%82%AC' +
    '%0AIBAN%3A%20DE12%203456%0A%0AViele%20Gr%C3%BC%C3%9Fe%0AMara%20Vogt%0AVelmora']);

  const noIban = invoicePage({ invoices: [inv], profile: { name: 'Mara' } });
  assert.equal(decodeURIComponent(noIban.run('invMailto(S.invoices[0])').split('&body=')[1]),
    `Hallo,\ndanke!\n\nRechnung RE-2025-0007 über ${EUR(50.58)}\n\nViele Grüße\nMara\nVelmora`);
});

test('the printable document: payment line, due date, footer tax parts, note and escaping', () => {
  const doc = (company, fields = {}) => invoicePage({ company }).ctx.invoiceHTML(invoice({ number: 'RE-1', ...fields }));
  const pay = (company) => /<div class="pay small">(.*?)<\/div>/.exec(doc(company))[1];
  const due = EUR(119);
  const payCases = [
    [{}, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1.`],
    [{ bic: 'BICX', bank: 'Bank' }, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1.`],
    [{ iban: 'DE00 1' }, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1 auf IBAN DE00 1.`],
    [{ iban: 'DE00 1', bic: 'BICX' }, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1 auf IBAN DE00 1 · BIC BICX.`],
    [{ iban: 'DE00 1', bank: 'Revolut' }, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1 auf IBAN DE00 1 (Revolut).`],
    [{ iban: 'DE00 1', bic: 'BICX', bank: 'Revolut' }, `Bitte überweisen Sie ${due} unter Angabe der Rechnungsnummer RE-1 auf IBAN DE00 1 · BIC BICX (Revolut).`],
  ];
  for (const [company, line] of payCases) assert.equal(pay(company), line, JSON.stringify(company));

  const foot = (company) => /<div class="foot"><span>(.*?)<\/span><span>(.*?)<\/span>/.exec(doc(company)).slice(1);
  const addr = 'Firma · Weg 1 · 1 Ort · a@b.de';
  const co = { name: 'Firma', street: 'Weg 1', city: '1 Ort', email: 'a@b.de' };
  assert.deepEqual(foot({ ...co, tax: '12/345', vat: 'DE999' }), [addr, 'St.-Nr. 12/345 · USt-IdNr. DE999']);
  assert.deepEqual(foot({ ...co, vat: 'DE999' }), [addr, ' · USt-IdNr. DE999']);
  assert.deepEqual(foot({ ...co, tax: '12/345' }), [addr, 'St.-Nr. 12/345']);
  assert.deepEqual(foot(co), [addr, '']);

  assert.match(doc({}, { due: '' }), /Fällig sofort<\/div>/);
  assert.match(doc({}, { date: '2025-06-01', due: '2025-06-30' }), /Datum 01\.06\.2025<br>Fällig 30\.06\.2025<\/div>/);
  assert.match(doc({}), /<title>RE-1 · Velmora<\/title>/);

  const odd = doc({}, { customer: '<Müller & "Söhne">', note: 'Zeile 1\n<b>Zeile 2</b>', items: [{ desc: 'Schnitt', qty: 1.5, price: 80 }] });
  assert.match(odd, /<b>&lt;Müller &amp; &quot;Söhne&quot;&gt;<\/b>/);
  assert.match(odd, /<div class="note">Zeile 1<br>&lt;b&gt;Zeile 2&lt;\/b&gt;<\/div>/);
  assert.ok(odd.includes(`<tr><td>Schnitt</td><td class="r">1,5</td><td class="r">${EUR(80)}</td><td class="r">${EUR(120)}</td></tr>`));
  assert.ok(!doc({}, { note: '' }).includes('class="note"'));
});

test('the CSV export: BOM, quoted fields with doubled quotes, LF rows, no final line feed, dated file name', async () => {
  const invoices = [
    invoice({ number: 'RE-2025-0002', customer: 'Müller "Bau"; GmbH', category: 'Models', date: '2025-06-01', due: '2025-06-10',
      status: 'open', items: [{ qty: 1, price: 42.5 }] }),
    invoice({ number: 'RE-2025-0001', customer: 'Zoe', category: 'Sonstiges', date: '2025-05-01', due: '', status: 'paid',
      paidAt: '2025-05-20', items: [{ qty: 2, price: -1000.25 }] }), // -2380.595 rounds half up to -2380.59
    invoice({ number: undefined, customer: '', date: '', due: '', status: 'draft', items: [] }),
  ];
  const { ctx, log } = invoicePage({ invoices });
  ctx.download = (blob, name) => log.downloads.push({ blob, name });
  ctx.run('ACTIONS').exportCSV({ dataset: {} });
  assert.equal(log.downloads.length, 1);
  const { blob, name } = log.downloads[0];
  assert.equal(name, 'Velmora-Rechnungen-2025-06-15.csv');
  assert.equal(blob.type, 'text/csv');
  const bytes = Buffer.from(await blob.arrayBuffer());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.subarray(3).toString('utf8'), [
    '"Nr";"Kunde";"Bereich";"Datum";"Fällig";"Status";"Netto";"USt";"Brutto";"Bezahlt am"',
    '"RE-2025-0002";"Müller ""Bau""; GmbH";"Models";"2025-06-01";"2025-06-10";"Überfällig";"42.50";"8.08";"50.58";""',
    '"RE-2025-0001";"Zoe";"Sonstiges";"2025-05-01";"";"Bezahlt";"-2000.50";"-380.10";"-2380.60";"2025-05-20"',
    '"";"";"Videoproduktion";"";"";"Entwurf";"0.00";"0.00";"0.00";""',
  ].join('\n'));

  const empty = invoicePage();
  assert.equal(empty.run('invoicesCSV()'), '\uFEFF"Nr";"Kunde";"Bereich";"Datum";"Fällig";"Status";"Netto";"USt";"Brutto";"Bezahlt am"');
});

test('the CSV export neutralises texts a spreadsheet would run as formulas; negative amounts stay numbers', () => {
  const cases = [
    ['=HYPERLINK("http://x";"y")', '"\'=HYPERLINK(""http://x"";""y"")"'],
    ['+49 30 1234', '"\'+49 30 1234"'],
    ['-Rabatt', '"\'-Rabatt"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['\t=1', '"\'\t=1"'],
    ['\r=1', '"\'\r=1"'],
    ['Müller = Bau', '"Müller = Bau"'],
  ];
  for (const [customer, field] of cases) {
    const { run } = invoicePage({ invoices: [invoice({ customer, category: customer, status: 'paid', paidAt: '2025-06-02', items: [{ qty: 1, price: -10 }] })] });
    const row = run('invoicesCSV()').split('\n')[1];
    assert.equal(row, `"RE-2025-0001";${field};${field};"2025-06-01";"2025-06-30";"Bezahlt";"-10.00";"-1.90";"-11.90";"2025-06-02"`, JSON.stringify(customer));
  }
});

test('deleting takes a second click within 4 s; later the link is disarmed and arms again', () => {
  const stored = [invoice({ id: 'a', number: 'RE-2025-0001' }), invoice({ id: 'b', number: 'RE-2025-0002' })];
  const { run, get, log } = invoicePage({ invoices: stored });
  run('EDIT = structuredClone(S.invoices[0])');
  const link = { dataset: {}, textContent: 'Löschen', isConnected: true };
  const del = () => run('ACTIONS').del(link);

  del();
  assert.equal(link.textContent, 'Wirklich löschen? Nochmal klicken');
  assert.equal(get('S.invoices.length'), 2);
  assert.equal(log.timers.at(-1).ms, 4000);
  log.timers.at(-1).fn();
  assert.equal(link.textContent, 'Löschen');

  del();
  assert.equal(get('S.invoices.length'), 2, 'a click after disarming arms again');
  del();
  assert.deepEqual(get('S.invoices.map((i) => i.id)'), ['b']);
  assert.equal(get('EDIT'), null);
  assert.deepEqual(log.toasts, ['Gelöscht']);
  assert.deepEqual(JSON.parse(run('localStorage.getItem(KEY)')).invoices.map((i) => i.id), ['b']);

  // A link that a redraw replaced is left alone by its timer.
  const gone = { dataset: {}, textContent: 'Löschen', isConnected: true };
  run('ACTIONS').del(gone);
  gone.isConnected = false;
  log.timers.at(-1).fn();
  assert.equal(gone.textContent, 'Wirklich löschen? Nochmal klicken');
});

test('deleting the last invoice opens a blank one in the editor', () => {
  const { run, get } = invoicePage({ invoices: [invoice({ id: 'a', number: 'RE-2025-0009' })] });
  run('EDIT = structuredClone(S.invoices[0])');
  const link = { dataset: {}, textContent: 'Löschen', isConnected: true };
  run('ACTIONS').del(link);
  run('ACTIONS').del(link);
  assert.equal(get('EDIT'), null);
  const html = run('pageRechnungen()');
  assert.equal(get('EDIT.number'), 'RE-2025-0001');
  assert.equal(get('EDIT.status'), 'draft');
  assert.match(html, /id="editor"/);
  assert.match(html, /Noch keine Rechnungen/);
});

test('marking paid from elsewhere gives the open editor the payment and keeps its unsaved changes', () => {
  const { run, get, act, log } = invoicePage({ invoices: [invoice({ id: 'a', status: 'open', customer: 'Stored' })] });
  run('EDIT = structuredClone(S.invoices[0]); EDIT.customer = "Unsaved"');
  assert.match(run('editor()'), /data-act="markPaid" data-id="a">Als bezahlt</);
  act('markPaid', { id: 'a' });
  assert.deepEqual(get('[S.invoices[0].status, S.invoices[0].paidAt, EDIT.status, EDIT.paidAt, EDIT.customer, S.invoices[0].customer]'),
    ['paid', '2025-06-15', 'paid', '2025-06-15', 'Unsaved', 'Stored']);
  assert.equal(get('EDIT === S.invoices[0]'), false, 'the editor holds a copy');
  const html = run('editor()');
  assert.match(html, /<span class="pill paid">Bezahlt<\/span>/);
  assert.doesNotMatch(html, /Als bezahlt/);
  assert.deepEqual([log.toasts, log.sounds, log.renders, log.navs], [['Als bezahlt markiert'], ['money'], 1, 1]);
  assert.equal(JSON.parse(run('localStorage.getItem(KEY)')).invoices[0].status, 'paid');

  act('markPaid', { id: 'nope' });
  assert.deepEqual(log.toasts, ['Als bezahlt markiert'], 'an unknown id does nothing');
});

test('items: removing the only one leaves a blank one; duplicate is a fresh unsaved draft', () => {
  const { run, get, act } = invoicePage({ invoices: [invoice({ id: 'a', number: 'RE-2025-0003', status: 'paid', paidAt: '2025-06-02', date: '2025-01-01' })] });
  run('EDIT = structuredClone(S.invoices[0])');
  act('addItem');
  assert.equal(get('EDIT.items.length'), 2);
  act('delItem', { k: '0' });
  act('delItem', { k: '0' });
  assert.deepEqual(get('EDIT.items'), [{ desc: '', qty: 1, price: 0 }]);

  act('dup');
  const copy = get('EDIT');
  assert.notEqual(copy.id, 'a');
  assert.deepEqual([copy.number, copy.status, copy.date, copy.due, 'paidAt' in copy], ['RE-2025-0004', 'draft', '2025-06-15', '2025-06-15', false]);
  assert.equal(get('S.invoices.length'), 1);
});

test('the list filters by display status, sorts by number descending with empty numbers last', () => {
  const { run } = invoicePage({ invoices: [
    invoice({ id: 'x', number: '', status: 'draft' }),
    invoice({ id: 'p', number: 'RE-2025-0001', status: 'paid' }),
    invoice({ id: 'l', number: 'RE-2025-0003', status: 'open', due: '2025-06-01' }),
    invoice({ id: 'o', number: 'RE-2025-0002', status: 'open', due: '' }),
  ] });
  const ids = () => [...run('pageRechnungen()').matchAll(/data-edit="(\w+)"/g)].map((m) => m[1]);
  assert.deepEqual(ids(), ['l', 'o', 'p', 'x']);
  const cases = [['offen', ['o']], ['ueberfaellig', ['l']], ['bezahlt', ['p']], ['entwurf', ['x']]];
  for (const [f, want] of cases) {
    run(`FILTER = "${f}"`);
    assert.deepEqual(ids(), want, f);
    assert.match(run('pageRechnungen()'), new RegExp(`data-filter="${f}" class="on"`));
  }
  run('S.invoices = S.invoices.filter((i) => i.status !== "draft"); FILTER = "entwurf"');
  assert.match(run('pageRechnungen()'), /Noch keine Rechnungen/);
});

test('numbers sort by their numeric parts, so the list goes on past 9999', () => {
  const nums = ['RE-2026-9999', 'RE-2026-10000', 'RE-2025-10001', 'RE-2026-0998', 'RE-2026-10002', 'RE-2027-0001'];
  const { run } = invoicePage({ invoices: nums.map((number, i) => invoice({ id: 'n' + i, number })) });
  const shown = [...run('pageRechnungen()').matchAll(/data-edit="\w+"[^>]*><td>([^<]*)</g)].map((m) => m[1]);
  assert.deepEqual(shown, ['RE-2027-0001', 'RE-2026-10002', 'RE-2026-10000', 'RE-2026-9999', 'RE-2026-0998', 'RE-2025-10001']);
});

test('typing stores raw field values, item numbers as numbers, company fields with a save once the typing pauses', () => {
  const { run, get, log } = invoicePage();
  const typed = (attrs, value) => ({ dataset: attrs, value });
  run('EDIT = blankInvoice()');
  const page = run('({ editField, itemField, companyField })');
  page.editField(typed({ f: 'due' }, ''));
  page.editField(typed({ f: 'note' }, 'a\nb'));
  page.itemField(typed({ it: '0', k: 'desc' }, '  Schnitt '));
  page.itemField(typed({ it: '0', k: 'qty' }, '2.5'));
  page.itemField(typed({ it: '0', k: 'price' }, ''));
  assert.deepEqual(get('[EDIT.due, EDIT.note, EDIT.items[0]]'), ['', 'a\nb', { desc: '  Schnitt ', qty: 2.5, price: 0 }]);
  page.itemField(typed({ it: '0', k: 'price' }, 'abc'));
  assert.equal(get('EDIT.items[0].price'), 0);
  assert.equal(get('S.invoices.length'), 0, 'typing stores nothing');

  const storedIban = () => JSON.parse(run('localStorage.getItem(KEY)')).company.iban;
  page.companyField(typed({ co: 'iban' }, 'DE00'));
  page.companyField(typed({ co: 'iban' }, 'DE00 1234'));
  assert.equal(storedIban(), undefined, 'not written at each key');
  log.timers.filter((t) => t.ms === run('SAVE_SOON_MS')).at(-1).fn();
  assert.equal(storedIban(), 'DE00 1234');
  assert.match(run('companyCard()'), /data-co="iban" value="DE00 1234" placeholder="DE…"/);
});

test('the list order after adding, removing and renumbering is that of a fresh sort; rows follow their invoice', () => {
  const nums = ['RE-2025-0003', '', 'RE-2025-0010', 're-2025-0003', 'RE-2025-0003', 'Ä-1', 'a-1', 'RE-2025-0002'];
  const { run } = invoicePage({ invoices: nums.map((number, i) => invoice({ id: 'n' + i, number, customer: 'K' + i })) });
  const ids = () => [...run('pageRechnungen()').matchAll(/data-edit="(\w+)"/g)].map((m) => m[1]);
  const fresh = () => run(`S.invoices.map((inv, i) => [inv, i]).sort(([a, i], [b, j]) => {
      const x = String(a.number), y = String(b.number);
      if (!x || !y) return (x ? 0 : 1) - (y ? 0 : 1) || i - j;
      return y.localeCompare(x, 'de', { numeric: true }) || i - j;
    }).map(([inv]) => inv.id)`);
  const steps = [
    '',
    'S.invoices.push({ ...S.invoices[0], id: "a1", number: "RE-2025-0003" })', // ties go after their equals
    'S.invoices.push({ ...S.invoices[0], id: "a2", number: "" })',
    'S.invoices.push({ ...S.invoices[0], id: "a3", number: "RE-2025-0005" })',
    'S.invoices.splice(3, 1)',
    'S.invoices.splice(0, 1)',
    'S.invoices[2] = { ...S.invoices[2], number: "RE-2024-0001" }',
    'S.invoices[4].customer = "Neu"',
    'S.invoices.reverse()',
  ];
  for (const step of steps) {
    run(step);
    assert.deepEqual(ids(), JSON.parse(JSON.stringify(fresh())), step || 'first');
  }
  assert.match(run('pageRechnungen()'), /<td class="cust" title="Neu">Neu<\/td>/);
  // Only the status changes (in place, as marking paid does): the row shows it.
  run('S.invoices.find((inv) => inv.customer === "Neu").status = "paid"');
  assert.match(run('pageRechnungen()'), /<td class="cust" title="Neu">Neu<\/td>(?:(?!<\/tr>).)*pill paid/);
});
