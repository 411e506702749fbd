/* Statement and invoice-list import: CSV files from SumUp, Revolut Business
   and other banks, read in the page, de-duplicated and matched against the
   open invoices of the invoice book. The listeners on main (routes.js) hand
   dropped and picked files to importStatement and importSumUpInvoices. */

// Column keywords of the statement reader, lower case; the order matters.
const CSVX = {
  amount: ['betrag', 'total amount', 'amount', 'gesamtbetrag', 'betrag inkl. mwst.', 'summe', 'umsatz', 'brutto', 'total'],
  skip: ['orig', 'fee', 'gebühr', 'gebuehr', 'trinkgeld', 'tip', 'steuer', 'mwst.-betrag', 'netto', 'auszahlung', 'payout'],
  date: ['date completed', 'buchungstag', 'buchungsdatum', 'transaktionsdatum', 'datum', 'date', 'valuta', 'wertstellung', 'created', 'zeit', 'time'],
  desc: ['verwendungszweck', 'description', 'beschreibung', 'buchungstext', 'zweck', 'produkt', 'artikel'],
  ref: ['reference', 'referenz'],
  name: ['payer', 'zahlungspflichtiger', 'auftraggeber', 'begünstigter', 'beguenstigter', 'counterparty', 'kunde', 'customer', 'karteninhaber', 'name', 'gegenkonto'],
  bal: ['balance', 'saldo', 'kontostand'],
  status: ['status', 'state'],
  id: ['transaktions-id', 'transaction id', 'transaktionscode', 'transaction code', 'id'],
};
// A creditor id or a mandate reference is no transaction id ("ubiger" also
// catches "Gläubiger" from a file in another code page, whose umlaut is lost).
const CSVX_ID_AVOID = ['account', 'konto', 'händler', 'merchant', 'creditor', 'ubiger', 'mandat'];
const STMT_SKIP_STATUS = /fail|declin|revert|cancel|abgelehnt|fehlgeschlagen|storn|rückerstattet|refund/i;

// Column keywords of SumUp's invoice list, with the words that rule a header
// out of the containing pass.
const SUINV = {
  number: [['rechnungsnummer', 'rechnungsnr', 'rechnung nr', 'invoice number', 'invoice no', 'nummer', 'number', 'nr.'], []],
  amount: [['gesamtbetrag', 'betrag', 'gesamt', 'total', 'amount', 'summe', 'brutto'], ['netto', 'steuer', 'mwst.-betrag', 'offen']],
  customer: [['kunde', 'kundenname', 'customer', 'empfänger', 'client', 'firma', 'name'], ['datei']],
  date: [['rechnungsdatum', 'ausstellungsdatum', 'erstellt', 'issue date', 'datum', 'date'], ['fällig', 'due']],
  due: [['fälligkeitsdatum', 'fällig', 'fälligkeit', 'zahlungsziel', 'due date', 'due'], []],
  status: [['status', 'zustand', 'state'], []],
};

// In a plain browser the state lives in local storage (5 MB), where the
// 3,000 newest bookings are kept; the desktop window's state file has room
// for every booking.
const STMT_CAP = 3000;
function bookingCap() { return STORE ? Infinity : STMT_CAP; }

/* ---------- CSV reading ---------- */

// Splits CSV text into rows of trimmed cells. A line break ends the row, and
// within a line a double quote flips quoting wherever it stands ("" inside
// quotes is one quote). The one exception is a cell that a quote opens and
// whose closing quote, on a later line, stands right before a separator or a
// line end, with no separator between the first line break and that quote:
// that cell keeps its line breaks. So a stray quote costs at most its own row.
function csvRows(text) {
  text = String(text ?? '');
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  const rows = [];
  csvSplit(text, csvSeparator(text), (row) => { rows.push(row); });
  return rows;
}

// ";" unless the first 30 lines hold more commas than semicolons.
function csvSeparator(text) {
  let end = -1;
  for (let n = 0; n < 30; n++) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) { end = text.length; break; }
  }
  let semis = 0, commas = 0;
  for (let i = 0; i < end; i++) {
    const c = text.charCodeAt(i);
    if (c === 59) semis++; else if (c === 44) commas++;
  }
  return semis >= commas ? ';' : ',';
}

// Rows with fewer than two cells are dropped.
function csvSplit(text, sep, take) {
  const n = text.length;
  let row = [], i = 0;
  let ns = -1, nl = -1, nq = -1;
  for (;;) {
    if (ns < i) { ns = text.indexOf(sep, i); if (ns < 0) ns = n; }
    if (nl < i) { nl = text.indexOf('\n', i); if (nl < 0) nl = n; }
    if (nq < i) { nq = text.indexOf('"', i); if (nq < 0) nq = n; }
    let end = ns < nl ? ns : nl, cell;
    if (nq >= end) {
      cell = text.slice(i, end);
    } else {
      cell = '';
      let inq = false, flips = 0, j = i, from = i;
      for (; j < nl; j++) {
        const c = text.charCodeAt(j);
        if (c === 34) {
          cell += text.slice(from, j);
          if (inq && text.charCodeAt(j + 1) === 34) { cell += '"'; j++; } else { inq = !inq; flips++; }
          from = j + 1;
        } else if (!inq && text[j] === sep) break;
      }
      cell += text.slice(from, j);
      end = j;
      // The quote that opened the cell is still open at the line end.
      const multi = inq && flips === 1 && nq === i && nl < n ? csvMultiLineCell(text, i, sep, nl) : null;
      if (multi) [cell, end] = multi;
    }
    row.push(cell.trim());
    if (end >= n || text.charCodeAt(end) === 10) {
      if (row.length > 1) take(row);
      if (end >= n) return;
      row = [];
    }
    i = end + 1;
  }
}

// The quoted cell opening at `at` when it runs over the line end `nl` and
// closes unambiguously (see csvRows): [cell text, index of the separator or
// line feed after it], or null when the line rule reads it.
function csvMultiLineCell(text, at, sep, nl) {
  const n = text.length;
  let limit = text.indexOf(sep, nl);
  if (limit < 0) limit = n;
  for (let j = at + 1; j < limit; j++) {
    if (text.charCodeAt(j) !== 34) continue;
    if (text.charCodeAt(j + 1) === 34) { j++; continue; }
    if (j < nl) return null; // closes on its own line
    let end = j + 1;
    if (text.charCodeAt(end) === 13 && text.charCodeAt(end + 1) === 10) end++;
    const after = text[end];
    if (end < n && after !== sep && after !== '\n') return null;
    return [text.slice(at + 1, j).replace(/""/g, '"').replace(/\r\n/g, '\n'), end];
  }
  return null;
}

const PLAIN_NUMBER = /^-?\d+(?:\.\d+)?$/;

// A German or English amount ("1.234,56", "1,234.56", "(12,00)", "EUR -7") in
// euros, or null. `german`: the file writes a decimal comma, so a lone point
// there separates thousands ("1.190" is 1190).
function csvAmount(cell, german = false) {
  const s = String(cell ?? '').trim();
  if (PLAIN_NUMBER.test(s) && !(german && s.includes('.'))) return parseFloat(s) || 0;
  const lead = s.slice(0, s.search(/[\d.,]|$/));
  const neg = /^[-\u2212]/.test(s) || /[-\u2212]\s*$/.test(lead) ||
    (s.startsWith('(') && s.endsWith(')')) || s.endsWith('-');
  let t = s.replace(/[^\d.,]/g, '');
  if (!t) return null;
  const comma = t.lastIndexOf(','), point = t.lastIndexOf('.');
  if (comma >= 0 && point >= 0) {
    if (comma > point) t = t.replace(/\./g, '').replace(',', '.');
    else t = t.replace(/,/g, '');
  } else if (comma >= 0) {
    t = (t.indexOf(',') === comma && t.length - comma <= 3) ? t.replace(',', '.') : t.replace(/,/g, '');
  } else if (point >= 0 && (german || t.indexOf('.') !== point)) {
    t = t.replace(/\./g, '');
  }
  const m = /^\d*(?:\.\d*)?/.exec(t)[0];
  if (!/\d/.test(m)) return null;
  const v = parseFloat(m);
  return neg && v ? -v : v;
}

// A date cell as YYYY-MM-DD, or '' when it cannot be read.
function csvDate(cell) {
  const s = String(cell ?? '').trim();
  if (/^\d{4}-\d{2}-\d{2}/.test(s)) return s.slice(0, 10);
  const m = /^(\d{1,2})[./](\d{1,2})[./](\d{2,4})/.exec(s);
  if (m) {
    const y = m[3].length === 2 ? '20' + m[3] : m[3];
    return y + '-' + m[2].padStart(2, '0') + '-' + m[1].padStart(2, '0');
  }
  // Other forms ("Jan 5, 2025", "5 January 2025") only with a four-digit year,
  // so stray numbers and words are not taken for dates.
  if (!/\d{4}/.test(s)) return '';
  const t = new Date(s);
  return isNaN(t) ? '' : localDate(t);
}

// The column for a role: an exact header first (keyword order), else the
// first header containing a keyword and none of the words to avoid.
function csvCol(hdr, keys, avoid = [], whole = []) {
  for (const k of keys) {
    const c = hdr.indexOf(k);
    if (c >= 0) return c;
  }
  for (const k of keys) {
    const c = hdr.findIndex((h) => (whole.includes(k) ? hasToken(h, k, false) : h.includes(k)) && !avoid.some((a) => h.includes(a)));
    if (c >= 0) return c;
  }
  return -1;
}

/* ---------- statements ---------- */

// What identifies a booking without a transaction id: date, amount, name and
// purpose. Its ref adds the number of identical rows before it in its file,
// so the same payment in two overlapping exports is recognised.
function stmtContent(b) {
  return b.date + '|' + Number(b.amount).toFixed(2) + '|' + b.name + '|' + b.purpose;
}

// How many rows below a header candidate show whether bookings fit it.
const STMT_FIT_ROWS = 10;

// Whether the file writes its amounts the German way: some amount with a
// decimal comma and none with a decimal point; when no amount says (all
// whole euros), dates written 30.11.2026. Only then is "1.190" 1190.
function germanAmounts(rows, cols, dateCol) {
  let comma = false;
  for (const r of rows) {
    for (const c of cols) {
      const mark = c >= 0 && r[c] ? decimalMark(r[c]) : '';
      if (mark === '.') return false;
      if (mark === ',') comma = true;
    }
  }
  if (comma) return true;
  const dated = rows.find((r) => stmtCell(r, dateCol));
  return !!dated && /^\d{1,2}\.\d{1,2}\.\d{2,4}/.test(stmtCell(dated, dateCol));
}

// The mark before an amount's last one or two digits ("-45,9", "1.190,00"),
// or '' ("1.190", "45").
function decimalMark(cell) {
  const at = Math.max(cell.lastIndexOf(','), cell.lastIndexOf('.'));
  if (at < 0) return '';
  let digits = 0;
  for (let i = at + 1; i < cell.length; i++) {
    const c = cell.charCodeAt(i);
    if (c >= 48 && c <= 57) digits++;
  }
  return digits === 1 || digits === 2 ? cell[at] : '';
}

const isSollHeader = (h) => /^soll\b/.test(h) && !h.includes('haben');
const isHabenHeader = (h) => /^haben\b/.test(h);

// Counterparty columns: one that names only the payer and one that names only
// the payee; a column holding both ("Auftraggeber/Empfänger") is neither.
const PAYER_WORDS = /zahlungspflichtig|auftraggeber|payer|absender/;
const PAYEE_WORDS = /empf|begünstigt|beguenstigt|payee|recipient/;
const ACCOUNT_WORDS = /iban|bic|konto|account|blz|nummer|bank/;
function partyCol(hdr, words, others) {
  return hdr.findIndex((h) => words.test(h) && !others.test(h) && !ACCOUNT_WORDS.test(h));
}

// The statement's columns for a header row (lower case, trimmed).
function stmtColumns(hdr) {
  const soll = hdr.findIndex(isSollHeader), haben = hdr.findIndex(isHabenHeader);
  return {
    amount: csvCol(hdr, CSVX.amount, CSVX.skip),
    soll: soll >= 0 && haben >= 0 ? soll : -1,
    haben: soll >= 0 && haben >= 0 ? haben : -1,
    date: csvCol(hdr, CSVX.date),
    desc: csvCol(hdr, CSVX.desc),
    ref: csvCol(hdr, CSVX.ref),
    // Not the account holder's own account ("Bankname Auftragskonto") and
    // not a reference ("Kundenreferenz").
    name: csvCol(hdr, CSVX.name, ['datei', 'file', 'auftragskonto', 'referenz']),
    payer: partyCol(hdr, PAYER_WORDS, PAYEE_WORDS),
    payee: partyCol(hdr, PAYEE_WORDS, PAYER_WORDS),
    bal: csvCol(hdr, CSVX.bal),
    status: csvCol(hdr, CSVX.status),
    id: csvCol(hdr, CSVX.id, CSVX_ID_AVOID, ['id']),
    sign: -1,
  };
}

const hasAmountColumn = (col) => col.amount >= 0 || col.soll >= 0;

function stmtCell(row, c) {
  return c >= 0 && row[c] !== undefined ? row[c] : '';
}

// A row that could be the header: a cell beginning with an amount keyword,
// or a pair of "Soll" and "Haben" columns.
function headerCandidate(row) {
  const hdr = row.map((c) => c.toLowerCase().trim());
  return hdr.some((l) => CSVX.amount.some((k) => l.startsWith(k))) ||
    (hdr.some(isSollHeader) && hdr.some(isHabenHeader));
}

// Whether the rows below a header candidate read as bookings under it: a
// date and an amount in most of them (pending rows and balance lines aside).
// Account details, periods and balances above the real header have neither.
function bookingsFit(rows, h) {
  const col = stmtColumns(rows[h].map((c) => c.toLowerCase().trim()));
  if (col.date < 0 || !hasAmountColumn(col)) return false;
  const next = [];
  for (let i = h + 1; i < rows.length && next.length < STMT_FIT_ROWS; i++) {
    if (!noBooking(rows[i], col)) next.push(rows[i]);
  }
  const readable = (r) => csvAmount(stmtCell(r, col.amount)) !== null ||
    csvAmount(stmtCell(r, col.soll)) !== null || csvAmount(stmtCell(r, col.haben)) !== null;
  const fit = next.filter((r) => csvDate(stmtCell(r, col.date)) && readable(r)).length;
  return fit * 2 > next.length;
}

// The header: among the first 40 rows, the first candidate that the rows
// below it fit; when none does, the first candidate.
function stmtHeaderRow(rows) {
  let first = -1;
  for (let i = 0; i < Math.min(rows.length, 40); i++) {
    if (!headerCandidate(rows[i])) continue;
    if (first < 0) first = i;
    if (bookingsFit(rows, i)) return i;
  }
  return first;
}

// The column of "S" (Soll, debit) and "H" (Haben, credit) beside unsigned
// amounts: named so, or unnamed right after the amount column; -1 when the
// file has none.
function signColumn(hdr, rows, amountCol) {
  let c = hdr.findIndex((h) => /^(s\/h|soll\/haben|soll \/ haben)$/.test(h));
  if (c < 0 && amountCol >= 0 && hdr[amountCol + 1] === '') c = amountCol + 1;
  if (c < 0) return -1;
  let seen = 0;
  for (const r of rows) {
    const v = stmtCell(r, c).toUpperCase();
    if (!v) continue;
    if (v !== 'S' && v !== 'H') return -1;
    seen++;
  }
  return seen ? c : -1;
}

// The row's signed amount, or null: the amount column, signed by the sign
// column when there is one; without an amount there, Soll as outgoing and
// Haben as incoming.
function rowAmount(r, col, german) {
  let a = csvAmount(stmtCell(r, col.amount), german);
  if (a && col.sign >= 0) {
    const s = stmtCell(r, col.sign).toUpperCase();
    if (s === 'S') a = -Math.abs(a); else if (s === 'H') a = Math.abs(a);
  }
  if (!a && col.soll >= 0) {
    const soll = csvAmount(stmtCell(r, col.soll), german);
    const haben = csvAmount(stmtCell(r, col.haben), german);
    if (soll) a = -Math.abs(soll); else if (haben) a = Math.abs(haben);
  }
  return a;
}

// Rows that are no bookings: pending ones, which the bank lists again once
// they are booked, and opening or closing balances.
// A balance line names itself in a cell of its own ("Endsaldo", "Kontostand
// vom 30.11.2026:"); a purpose such as "Kontostand-Abfrage" is a booking.
const NO_BOOKING_CELL =
  /^(?:(?:umsatz )?vorgemerkt|(?:(?:anfangs|end|schluss|abschluss)saldo|(?:alter |neuer )?kontostand|(?:alter|neuer) saldo)(?: vom\b.*|:.*)?)$/i;
function noBooking(r, col) {
  if (col.status >= 0 && /vorgemerkt/i.test(stmtCell(r, col.status))) return true;
  if (/^offen$/i.test(stmtCell(r, col.date))) return true;
  for (const c of r) if (NO_BOOKING_CELL.test(c)) return true;
  return false;
}

// The counterparty: where the file keeps payer and payee apart, the payer of
// an income and the payee of a payment; else its name column.
function counterparty(r, col, amount) {
  if (col.payer >= 0 && col.payee >= 0) return stmtCell(r, amount > 0 ? col.payer : col.payee);
  if (col.name >= 0) return stmtCell(r, col.name);
  return stmtCell(r, col.payee >= 0 ? col.payee : col.payer);
}

// Statement text -> bookings in file order (refs not yet prefixed by source).
// `contents`, when given, receives each booking's stmtContent in the same
// order, and `counts` the number of identical rows before it (-1 for a
// booking that carries a transaction id).
function parseStatement(text, contents, counts) {
  const rows = csvRows(text);
  const h = stmtHeaderRow(rows);
  if (h < 0) return [];
  const hdr = rows[h].map((c) => c.toLowerCase().trim());
  const col = stmtColumns(hdr);
  if (!hasAmountColumn(col)) return [];
  const body = rows.slice(h + 1);
  col.sign = signColumn(hdr, body, col.amount);
  const german = germanAmounts(body, [col.amount, col.soll, col.haben, col.bal], col.date);
  const out = [];
  const seen = new Map(); // content -> identical rows so far
  for (const r of body) {
    if (noBooking(r, col)) continue;
    const amount = rowAmount(r, col, german);
    if (!amount) continue;
    if (col.status >= 0 && STMT_SKIP_STATUS.test(stmtCell(r, col.status))) continue;
    const date = csvDate(stmtCell(r, col.date));
    const name = counterparty(r, col, amount);
    const desc = stmtCell(r, col.desc), ref = stmtCell(r, col.ref);
    let purpose = desc && ref && ref !== desc ? desc + ' · ' + ref : desc || ref;
    if (!name && !purpose) purpose = r.filter(Boolean).slice(0, 3).join(' · ');
    const b = { date, amount, name, purpose };
    if (col.bal >= 0) {
      const bal = csvAmount(stmtCell(r, col.bal), german);
      if (bal !== null) b.balance = bal;
    }
    const id = stmtCell(r, col.id);
    const content = id && !contents ? '' : stmtContent(b);
    let n = -1;
    if (id) {
      b.ref = id;
    } else {
      n = seen.get(content) || 0;
      seen.set(content, n + 1);
      b.ref = content + '|' + n;
    }
    if (contents) { contents.push(content); counts.push(n); }
    out.push(b);
  }
  return out;
}

// A file's bytes as text: UTF-8 when they are valid UTF-8 (a byte-order mark
// is dropped), else Windows-1252, in which German banks commonly export.
function decodeCsv(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (e) {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}

// The file's text, or null when it cannot be read.
async function readCsvFile(file) {
  try { return decodeCsv(new Uint8Array(await file.arrayBuffer())); } catch (e) { return null; }
}

function cents(v) { return Math.round(Number(v) * 100); }

// Text as matching compares it: lower case, runs of white space as one
// space, and umlauts and ß spelled out, as banks transmit them (the transfer
// character set has none): "JUERGEN WEISS" is Jürgen Weiß.
const MATCH_SPELLED = { 'ä': 'ae', 'ö': 'oe', 'ü': 'ue', 'ß': 'ss' };
function matchText(text) {
  return String(text ?? '').toLowerCase().replace(/[äöüß]/g, (c) => MATCH_SPELLED[c]).replace(/\s+/g, ' ').trim();
}

// The gross in cents that the page showed before it counted invoices in
// whole cents (a half cent then fell either way): invoices sent back then
// ask for it, so a payment of it still pays them.
function earlierGrossCents(inv) {
  const items = Array.isArray(inv && inv.items) ? inv.items : [];
  return Math.round(items.reduce((sum, it) => sum + invNum(it && it.qty) * invNum(it && it.price), 0) * 1.19 * 100);
}

// The open invoices in stored order, with what matching compares: the
// amounts that pay each (its gross, and the earlier one where that differs)
// and the least of them.
function openInvoices() {
  const list = Array.isArray(S.invoices) ? S.invoices : [];
  return list.filter((inv) => inv && inv.status === 'open').map((inv) => {
    const due = grossCents(inv), before = earlierGrossCents(inv);
    return {
      inv,
      num: matchText(inv.number),
      cust: matchText(inv.customer),
      amounts: due === before ? [due] : [due, before],
      least: Math.min(due, before),
    };
  });
}

// Numbers are looked up by their first characters; shorter ones are tried one by one.
const NUM_HEAD = 3;

// The open invoices indexed for matching: by the head of their number and by
// the amounts that pay them in cents. `order` is the stored order, since the
// first open invoice that fits wins; a paid one is marked `taken`.
function openInvoiceIndex() {
  const open = openInvoices();
  const byHead = new Map(), byCents = new Map(), short = [];
  const add = (map, key, o) => {
    const list = map.get(key);
    if (list) list.push(o); else map.set(key, [o]);
  };
  open.forEach((o, order) => {
    o.order = order;
    o.taken = false;
    if (o.num.length >= NUM_HEAD) add(byHead, o.num.slice(0, NUM_HEAD), o);
    else if (o.num) short.push(o);
    if (o.cust) for (const c of o.amounts) if (Number.isFinite(c)) add(byCents, c, o);
  });
  return { byHead, byCents, short, left: open.length };
}

// The open invoice an income is for. A number the text names as a whole
// word wins (the first such invoice in stored order), whatever the amount;
// else the first invoice that the amount pays and whose customer's name
// stands in the text as whole words.
function matchInvoice(b, index) {
  const text = matchText(b.purpose + ' ' + b.name);
  let best = null;
  const earlier = (o) => !o.taken && (!best || o.order < best.order);
  for (const o of index.short) {
    if (earlier(o) && hasToken(text, o.num)) best = o;
  }
  for (let at = 0; at + NUM_HEAD <= text.length; at++) {
    const list = index.byHead.get(text.substr(at, NUM_HEAD));
    if (!list) continue;
    for (const o of list) {
      if (earlier(o) && text.startsWith(o.num, at) && tokenAt(text, at, o.num.length)) best = o;
    }
  }
  if (best) return best;
  for (const o of index.byCents.get(cents(b.amount)) || []) {
    if (earlier(o) && hasToken(text, o.cust)) best = o;
  }
  return best;
}

// A payment pays its invoice when it covers an amount the invoice asked for;
// a part payment leaves it open.
function paysInFull(b, o) { return cents(b.amount) >= o.least; }

// The `cap` newest bookings, newest first; bookings of one day keep their
// order, as a stable sort by date would leave them. Bookings without a date
// come last.
function newestBookings(list, cap) {
  const days = new Map();
  for (const b of list) {
    const day = String((b && b.date) || '');
    const same = days.get(day);
    if (same) same.push(b); else days.set(day, [b]);
  }
  const out = [];
  for (const day of [...days.keys()].sort((x, y) => byDateDesc({ date: x }, { date: y }))) {
    for (const b of days.get(day)) {
      if (out.length === cap) return out;
      out.push(b);
    }
  }
  return out;
}

// Newest first; bookings without a date last.
const byDateDesc = byText((b) => String((b && b.date) || ''), -1);

async function importStatement(file, src) {
  const text = await readCsvFile(file);
  if (text === null) return;
  const contents = [], counts = [];
  const parsed = parseStatement(text, contents, counts);
  if (!parsed.length) { toastProblem('Keine Buchungen erkannt – bitte als CSV exportieren'); return; }
  if (!Array.isArray(S.statements)) S.statements = [];
  const known = new Set(S.statements.map((b) => b && b.ref));
  // Stored bookings of this source by content, however their refs were made.
  const storedContent = new Map();
  for (const b of S.statements) {
    if (!b || b.src !== src) continue;
    const c = stmtContent(b);
    storedContent.set(c, (storedContent.get(c) || 0) + 1);
  }
  const seen = new Map();
  const withoutIds = counts.every((n) => n >= 0);
  const fresh = [];
  const open = openInvoiceIndex();
  let dup = 0, paid = 0;
  for (let k = 0; k < parsed.length; k++) {
    const b = parsed[k];
    // A booking without a transaction id is there when the stored bookings
    // hold more of its content than the rows of this file before it.
    // (b.ref is "content|count in the file" unless the row has its own id;
    // in a file without ids that count is the one wanted here.)
    const c = contents[k];
    let n, byContent;
    if (withoutIds) {
      n = counts[k];
      byContent = true;
    } else {
      n = seen.get(c) || 0;
      byContent = counts[k] >= 0 ? counts[k] === n : b.ref.startsWith(c) && b.ref === c + '|' + n;
      if (byContent) seen.set(c, n + 1);
    }
    b.ref = src + '|' + b.ref;
    b.src = src;
    if (byContent ? (storedContent.get(c) || 0) > n : known.has(b.ref)) { dup++; continue; }
    const hit = b.amount > 0 && open.left ? matchInvoice(b, open) : null;
    // The booking shows the invoice it is for, also when it pays only part.
    if (hit) b.matched = hit.inv.number;
    if (hit && paysInFull(b, hit)) {
      const inv = hit.inv;
      hit.taken = true;
      open.left--;
      inv.status = 'paid';
      inv.paidAt = b.date || today();
      paid++;
      editorTakesPayment(inv);
    }
    fresh.push(b);
  }
  const all = S.statements.concat(fresh);
  const kept = newestBookings(all, bookingCap());
  const dropped = all.length - kept.length;
  S.statements.length = 0;
  for (const b of kept) S.statements.push(b);
  if (!save()) { render(); renderNav(); return; }
  sound(paid ? 'money' : 'tap');
  toast(src + ': ' + parsed.length + ' Buchungen gelesen' +
    (dup ? ' · ' + dup + ' schon da' : '') +
    (paid ? ' · ' + paid + ' Rechnung(en) bezahlt' : '') +
    (dropped ? ' · ' + dropped + ' ältere Buchungen entfernt (im Browser höchstens 3.000)' : ''));
  render();
  renderNav();
}

function stmts(src) {
  const list = Array.isArray(S.statements) ? S.statements : [];
  return src ? list.filter((b) => b && b.src === src) : list;
}

function stmtRow(b, showSrc = true) {
  const a = Number(b.amount) || 0;
  const title = b.name || b.purpose;
  return '<div class="row strow">' +
    '<span class="stdate">' + (b.date ? esc(dotDate(b.date, false)) : '–') + '</span>' +
    (showSrc ? '<span class="stsrc">' + esc(b.src) + '</span>' : '') +
    '<div class="main"><div class="sttitle">' + esc(title) + '</div>' +
    (b.name && b.purpose ? '<div class="sub">' + esc(b.purpose) + '</div>' : '') + '</div>' +
    (b.matched ? '<span class="stmatch">' + esc(b.matched) + '</span>' : '') +
    '<span class="num r stamt ' + (a >= 0 ? 'stin' : 'stout') + '">' + (a >= 0 ? '+ ' : '\u2212 ') + esc(eur(Math.abs(a))) + '</span>' +
    '</div>';
}

// The booking after which the account stood at its latest balance: of the
// newest day's bookings that carry a balance, the one that no other of that
// day follows (whose balance is not another's balance before its amount).
// A file listing the oldest first stores a day's bookings oldest first, so
// the first in stored order may be one from the middle of that day.
function latestBalance(list) {
  const days = [];
  for (const b of list) {
    if (!b || typeof b.balance !== 'number' || !Number.isFinite(b.balance)) continue;
    const day = days.find((d) => d[0].date === b.date);
    if (day) day.push(b); else if (days.length < 2) days.push([b]); else break;
  }
  const [day = [], prev = []] = days;
  if (day.length < 2) return day[0];
  const before = new Set(day.map((b) => cents(b.balance - b.amount)));
  const ends = day.filter((b) => !before.has(cents(b.balance)));
  if (ends.length === 1) return ends[0];
  // A day that comes back to a balance it had (+100, then -100) has no end of
  // its own: it is walked from the day before's closing balance.
  if (!ends.length && prev.length) {
    const left = [...day];
    let at = cents(latestBalance(prev).balance), last = null;
    for (let i; (i = left.findIndex((b) => cents(b.balance - b.amount) === at)) >= 0;) {
      last = left.splice(i, 1)[0];
      at = cents(last.balance);
    }
    if (last && !left.length) return last;
  }
  return ends[0] || day[0];
}

function stmtBox(src, help) {
  const list = stmts(src);
  let html = '<label class="dropbox" data-drop="' + esc(src) + '"' + FILE_LABEL + '>' +
    '<span class="dbicon">' + ic('doc', 'width="18" height="18"') + '</span>' +
    '<span class="dbtext"><b>CSV-Datei hier reinziehen</b><span>' + esc(help) + '</span></span>' +
    '<span class="btn sm primary">CSV hochladen</span>' +
    '<input type="file" hidden multiple accept=".csv,text/csv,text/plain" data-stmt="' + esc(src) + '">' +
    '</label>';
  if (!list.length) return html;
  let inSum = 0, outSum = 0;
  for (const b of list) {
    const a = Number(b.amount) || 0;
    if (a > 0) inSum += a; else outSum -= a;
  }
  const withBal = latestBalance(list);
  const fig = (label, value, cls = '') => '<div class="stfig"><span class="l">' + label + '</span><span class="v' + cls + '">' + value + '</span></div>';
  html += '<div class="stfigs">' +
    fig('BUCHUNGEN', list.length) +
    fig('EINGÄNGE', esc(eur(inSum)), ' stin') +
    fig('AUSGÄNGE', esc(eur(outSum))) +
    (withBal ? fig('KONTOSTAND LAUT CSV', esc(eur(withBal.balance))) : '') +
    '</div>';
  return html + list.slice(0, 6).map((b) => stmtRow(b, false)).join('');
}

/* ---------- SumUp invoice list ---------- */

function parseSumUpInvoices(text) {
  const rows = csvRows(text);
  const has = (r, keys) => r.some((c) => { const l = c.toLowerCase(); return keys.some((k) => l.includes(k)); });
  const h = rows.slice(0, 30).findIndex((r) => has(r, SUINV.number[0]) && has(r, SUINV.amount[0]));
  if (h < 0) return [];
  const hdr = rows[h].map((c) => c.toLowerCase().trim());
  const col = {};
  for (const role in SUINV) col[role] = csvCol(hdr, SUINV[role][0], SUINV[role][1]);
  if (col.number < 0 || col.amount < 0) return [];
  const cell = (r, c) => (c >= 0 && r[c] !== undefined ? r[c] : '');
  const out = [];
  for (const r of rows.slice(h + 1)) {
    const number = cell(r, col.number);
    if (!number) continue;
    const amount = csvAmount(cell(r, col.amount));
    if (amount === null) continue;
    const st = cell(r, col.status).toLowerCase();
    if (/storn|cancel|void/.test(st)) continue;
    let status = 'open';
    if (!/unbezahlt|unpaid|offen|open|gesendet|sent/.test(st) && /bezahlt|paid|beglichen/.test(st)) status = 'paid';
    if (/überfällig|overdue/.test(st)) status = 'overdue';
    if (/entwurf|draft/.test(st)) status = 'draft';
    out.push({
      number, customer: cell(r, col.customer), amount,
      date: csvDate(cell(r, col.date)), due: csvDate(cell(r, col.due)), status,
    });
  }
  return out.sort(byDateDesc);
}

async function importSumUpInvoices(file) {
  const text = await readCsvFile(file);
  if (text === null) return;
  const list = parseSumUpInvoices(text);
  if (!list.length) { toastProblem('Keine Rechnungen erkannt – in SumUp die Rechnungsliste als CSV exportieren'); return; }
  S.sumupInvoices = list;
  if (!save()) { render(); return; }
  sound('tap');
  toast(list.length + ' Rechnungen aus SumUp eingelesen');
  render();
}

function sui() { return Array.isArray(S.sumupInvoices) ? S.sumupInvoices : []; }
function suiLate(i) { return i.status === 'overdue' || (i.status === 'open' && !!i.due && i.due < today()); }
function suiOpen(i) { return i.status === 'open' || i.status === 'overdue'; }

function suiRow(i) {
  const [cls, label] = suiLate(i) ? ['late', 'ÜBERFÄLLIG'] : i.status === 'paid' ? ['paid', 'BEZAHLT'] :
    i.status === 'draft' ? ['draft', 'ENTWURF'] : ['open', 'OFFEN'];
  return '<div class="row suirow">' +
    '<div class="main"><b>' + esc(i.customer || 'Ohne Kunde') + '</b>' +
    '<div class="sub">' + esc(i.number) + (i.due ? ' · fällig ' + esc(dotDate(i.due, false)) : '') + '</div></div>' +
    '<span class="finfig"><span class="num r">' + esc(eur(i.amount)) + '</span>' +
    '<span class="pill ' + cls + '">' + label + '</span></span>' +
    '</div>';
}

// The pickers and drop zones sit in the finances and settings views; the
// picker is emptied so choosing the same file again imports it again.
registerView({
  changes: [
    { at: 20, attr: 'data-suinv', run: (t) => {
      const file = t.files && t.files[0];
      t.value = '';
      if (file) importSumUpInvoices(file);
    } },
    { at: 30, attr: 'data-stmt', run: (t) => {
      const files = Array.from(t.files || []);
      t.value = '';
      files.forEach((f) => importStatement(f, t.dataset.stmt));
    } },
  ],
  drop: (zone, files) => {
    if (zone === 'sumupinv') {
      if (files[0]) importSumUpInvoices(files[0]);
    } else {
      files.forEach((f) => importStatement(f, zone));
    }
  },
});
