/* Statement and invoice-list import: CSV files from SumUp, Revolut Business
   and other banks, read in the page, de-duplicated and matched against the
   open invoices of the invoice book. The listeners on main (routes.js) hand
   dropped and picked files to importStatement and importSumUpInvoices. */

// Column keywords of the statement reader, lower case; the order matters.
const CSVX = {
  amount: ['betrag', 'total amount', 'amount', 'gesamtbetrag', 'betrag inkl. mwst.', 'summe', 'umsatz', 'brutto', 'total'],
  skip: ['orig', 'fee', 'gebühr', 'gebuehr', 'trinkgeld', 'tip', 'steuer', 'mwst.-betrag', 'netto', 'auszahlung', 'payout'],
  date: ['date completed', 'buchungstag', 'buchungsdatum', 'transaktionsdatum', 'datum', 'date', 'valuta', 'wertstellung', 'created', 'zeit', 'time'],
  desc: ['verwendungszweck', 'description', 'beschreibung', 'buchungstext', 'zweck', 'produkt', 'artikel', 'betreff'],
  ref: ['reference', 'referenz'],
  // The sender's note beside the subject (PayPal's "Hinweis").
  note: ['hinweis'],
  name: ['payer', 'zahlungspflichtiger', 'auftraggeber', 'begünstigter', 'beguenstigter', 'counterparty', 'kunde', 'customer', 'karteninhaber', 'name', 'gegenkonto'],
  bal: ['balance', 'saldo', 'kontostand'],
  status: ['status', 'state'],
  id: ['transaktions-id', 'transaction id', 'transaktionscode', 'transaction code', 'id'],
};
// A creditor id or a mandate reference is no transaction id ("ubiger" also
// catches "Gläubiger" from a file in another code page, whose umlaut is lost).
const CSVX_ID_AVOID = ['account', 'konto', 'händler', 'merchant', 'creditor', 'ubiger', 'mandat'];
const STMT_SKIP_STATUS = /fail|declin|revert|cancel|abgelehnt|fehlgeschlagen|storn|rückerstattet|refund/i;
// Of those, the ones where no money moved: a booking stored earlier for the
// same transaction (while it was pending) goes.
const STMT_VOID_STATUS = /fail|declin|revert|cancel|abgelehnt|fehlgeschlagen|storn/i;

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
  // Day first with dashes too ("09-01-2025", as Wise and Qonto write it),
  // where that is a calendar day; anything else goes on as before.
  const d = /^(\d{1,2})-(\d{1,2})-(\d{4})(?!\d)/.exec(s);
  if (d && +d[1] >= 1 && +d[1] <= 31 && +d[2] >= 1 && +d[2] <= 12) {
    return d[3] + '-' + d[2].padStart(2, '0') + '-' + d[1].padStart(2, '0');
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
  const cols = csvCols(hdr, keys, avoid, whole);
  return cols.length ? cols[0] : -1;
}

// Every column that could serve a role, in the order csvCol prefers them.
function csvCols(hdr, keys, avoid = [], whole = []) {
  const cols = [];
  const take = (fits) => {
    for (const k of keys) hdr.forEach((h, c) => { if (fits(h, k) && !cols.includes(c)) cols.push(c); });
  };
  take((h, k) => h === k);
  take((h, k) => (whole.includes(k) ? hasToken(h, k, false) : h.includes(k)) && !avoid.some((a) => h.includes(a)));
  return cols;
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
const ACCOUNT_WORDS = /iban|bic|konto|account|blz|nummer|bank|mail/;
function partyCol(hdr, words, others) {
  return hdr.findIndex((h) => words.test(h) && !others.test(h) && !ACCOUNT_WORDS.test(h));
}

// Not the account holder's own account ("Bankname Auftragskonto", C24's
// "Kontoname") and not a reference ("Kundenreferenz").
const NAME_AVOID = ['datei', 'file', 'auftragskonto', 'kontoname', 'referenz'];

// A cell that identifies an account rather than naming someone: an IBAN
// (whole or in groups of four), an account or bank number, an e-mail address.
const ACCOUNT_CELL = /^(?:[a-z]{2}\d{2}(?:[a-z0-9]{11,30}|(?: [a-z0-9]{1,4}){3,8})|\d[\d ]{4,}|[^\s@]+@[^\s@]+\.[^\s@]+)$/i;

// How many filled cells of a name column show what it holds.
const STMT_NAME_ROWS = 50;

// The name column: the first by keyword whose cells are mostly names, so
// bunq's "Counterparty" (an IBAN) gives way to its "Name", and the own
// account number of Commerzbank's older export ("Auftraggeberkonto") is none.
function nameColumn(hdr, body) {
  for (const c of csvCols(hdr, CSVX.name, NAME_AVOID)) {
    let filled = 0, accounts = 0;
    for (let i = 0; i < body.length && filled < STMT_NAME_ROWS; i++) {
      const v = stmtCell(body[i], c);
      if (!v) continue;
      filled++;
      if (ACCOUNT_CELL.test(v)) accounts++;
    }
    if (accounts * 2 <= filled) return c;
  }
  return -1;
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
    note: csvCol(hdr, CSVX.note),
    name: csvCol(hdr, CSVX.name, NAME_AVOID),
    payer: partyCol(hdr, PAYER_WORDS, PAYEE_WORDS),
    payee: partyCol(hdr, PAYEE_WORDS, PAYER_WORDS),
    bal: csvCol(hdr, CSVX.bal),
    status: csvCol(hdr, CSVX.status),
    id: csvCol(hdr, CSVX.id, CSVX_ID_AVOID, ['id']),
    sign: -1,
    endToEnd: -1,
  };
}

// The payer's own reference (the SEPA end-to-end id, where payers' software
// puts the invoice number), when the file keeps it in a column that is not
// already the purpose's reference: searched for invoice numbers, not shown.
const END_TO_END = /end-to-end|kundenreferenz/;
function endToEndColumn(hdr, col) {
  const c = hdr.findIndex((h) => END_TO_END.test(h));
  return c === col.ref ? -1 : c;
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

// Rows that are no bookings: pending ones, which the bank or service lists
// again once they are booked ("vorgemerkt", Revolut's "PENDING" or
// "AUSSTEHEND", PayPal's "Ausstehend"), opening or closing balances, and
// PayPal's authorisation holds with their releases, which move no money.
// A balance line or hold names itself in a cell of its own ("Endsaldo",
// "Kontostand vom 30.11.2026:", "Allgemeine Autorisierung"); a purpose such
// as "Kontostand-Abfrage" is a booking.
const NO_BOOKING_CELL =
  /^(?:(?:umsatz )?vorgemerkt|(?:(?:anfangs|end|schluss|abschluss)saldo|(?:alter |neuer )?kontostand|(?:alter|neuer) saldo)(?: vom\b.*|:.*)?|allgemeine (?:autorisierung|einbehaltung)|einbehaltung für offene autorisierung|(?:rückbuchung|freigabe) allgemeiner einbehaltung|general authori[sz]ation|account hold for open authori[sz]ation|reversal of general account hold)$/i;
const PENDING_STATUS = /vorgemerkt|\b(?:pending|ausstehend)\b/i;
function noBooking(r, col) {
  if (col.status >= 0 && PENDING_STATUS.test(stmtCell(r, col.status))) return true;
  if (/^offen$/i.test(stmtCell(r, col.date))) return true;
  for (const c of r) if (NO_BOOKING_CELL.test(c)) return true;
  return false;
}

// The counterparty: where the file keeps payer and payee apart, the payer of
// an income and the payee of a payment, unless that cell is empty (Deutsche
// Bank's "Abweichender Auftraggeber" beside its name column); else the name
// column.
function counterparty(r, col, amount) {
  if (col.payer >= 0 && col.payee >= 0) {
    const party = stmtCell(r, amount > 0 ? col.payer : col.payee);
    if (party || col.name < 0) return party;
  }
  if (col.name >= 0) return stmtCell(r, col.name);
  return stmtCell(r, col.payee >= 0 ? col.payee : col.payer);
}

// Older Volksbank/Raiffeisen exports break a purpose every 27 characters,
// inside words and numbers ("Zusammenarbe⏎it", "RE-2025-0⏎17"), below a
// booking text on a line of its own. In a cell whose lines before the last
// are at most that long, a line of exactly that length goes on in the next.
const FIXED_LINE = 27;
function joinFixedLines(text) {
  if (!text.includes('\n')) return text;
  const lines = text.split('\n');
  const before = lines.slice(0, -1);
  if (before.some((l) => l.length > FIXED_LINE) || !before.some((l) => l.length === FIXED_LINE)) return text;
  let out = lines[0];
  for (let i = 1; i < lines.length; i++) out += (lines[i - 1].length === FIXED_LINE ? '' : '\n') + lines[i];
  return out;
}

// What reading a statement's rows needs: the rows below the header, the
// columns, the file's number form, the identical rows counted so far and the
// transaction ids of rows left out as failed, declined, reverted or
// cancelled; null without a header row or an amount column.
function statementReader(text) {
  const rows = csvRows(text);
  const h = stmtHeaderRow(rows);
  if (h < 0) return null;
  const hdr = rows[h].map((c) => c.toLowerCase().trim());
  const col = stmtColumns(hdr);
  if (!hasAmountColumn(col)) return null;
  const body = rows.slice(h + 1);
  col.name = nameColumn(hdr, body);
  col.sign = signColumn(hdr, body, col.amount);
  col.endToEnd = endToEndColumn(hdr, col);
  const german = germanAmounts(body, [col.amount, col.soll, col.haben, col.bal], col.date);
  return { body, col, german, seen: new Map(), voided: [] };
}

// One row as { b: booking, content, n, endToEnd }, or null for a row that is
// no booking. `n`: identical rows before it in the file, -1 for a booking
// with a transaction id; `content` is worked out only `withContent`.
function readBooking(reader, r, withContent) {
  const { col, german, seen } = reader;
  if (noBooking(r, col)) return null;
  const amount = rowAmount(r, col, german);
  if (!amount) return null;
  if (col.status >= 0 && STMT_SKIP_STATUS.test(stmtCell(r, col.status))) {
    if (STMT_VOID_STATUS.test(stmtCell(r, col.status)) && stmtCell(r, col.id)) reader.voided.push(stmtCell(r, col.id));
    return null;
  }
  const date = csvDate(stmtCell(r, col.date));
  const name = counterparty(r, col, amount);
  const desc = joinFixedLines(stmtCell(r, col.desc)), ref = joinFixedLines(stmtCell(r, col.ref));
  const note = stmtCell(r, col.note);
  let purpose = desc && ref && ref !== desc ? desc + ' · ' + ref : desc || ref;
  if (note && note !== desc && note !== ref) purpose = purpose ? purpose + ' · ' + note : note;
  if (!name && !purpose) purpose = r.filter(Boolean).slice(0, 3).join(' · ');
  const b = { date, amount, name, purpose };
  if (col.bal >= 0) {
    const bal = csvAmount(stmtCell(r, col.bal), german);
    if (bal !== null) b.balance = bal;
  }
  const id = stmtCell(r, col.id);
  const content = id && !withContent ? '' : stmtContent(b);
  let n = -1;
  if (id) {
    b.ref = id;
  } else {
    n = seen.get(content) || 0;
    seen.set(content, n + 1);
    b.ref = content + '|' + n;
  }
  return { b, content, n, endToEnd: stmtCell(r, col.endToEnd) };
}

// Statement text -> bookings in file order (refs not yet prefixed by source).
// `contents`, when given, receives each booking's stmtContent in the same
// order, and `counts` the number of identical rows before it (-1 for a
// booking that carries a transaction id); `voided` the transaction ids of
// rows left out as failed, declined, reverted or cancelled.
function parseStatement(text, contents, counts, voided) {
  const reader = statementReader(text);
  if (!reader) return [];
  const out = [];
  for (const r of reader.body) {
    const row = readBooking(reader, r, !!contents);
    if (!row) continue;
    if (contents) { contents.push(row.content); counts.push(row.n); }
    out.push(row.b);
  }
  if (voided) voided.push(...reader.voided);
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

// Banks run a number into what follows it: the next SEPA field
// ("EREF+RE-2025-017SVWZ+…") or, where an export joined two lines without a
// space, the next word ("…RE-2025-017Dreh Januar"). Invoice numbers are
// looked for in a text with a space put in there, and read the same way.
const SEPA_TAG = /(?:EREF|KREF|MREF|CRED|DEBT|COAM|OAMT|SVWZ|ABWA|ABWE|IBAN|BIC)\+/g;
const DIGIT_THEN_WORD = /(\d)(?=\p{Lu}\p{Ll})/gu;
function numberText(text) {
  return matchText(String(text ?? '').replace(SEPA_TAG, ' $&').replace(DIGIT_THEN_WORD, '$1 '));
}

// Each piece of `text` that is `lengths` long (ascending) and stands as a
// token of its own (tokenAt), given to `take`: the lookups that find the
// numbers and names a text holds, whatever the size of the book.
function eachToken(text, lengths, take) {
  const n = text.length;
  if (!n || !lengths.length) return;
  const alnum = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    alnum[i] = c < 128 ? (c >= 48 && c <= 57) || (c >= 97 && c <= 122) || (c >= 65 && c <= 90) ? 1 : 0 :
      TOKEN_ALNUM.test(text[i]) ? 1 : 0;
  }
  // A letter or digit at i, or a joiner at i with one beyond it (tokenAt).
  const inside = (i, beyond) => i >= 0 && i < n && (alnum[i] === 1 ||
    (beyond >= 0 && beyond < n && alnum[beyond] === 1 && TOKEN_JOINER.test(text[i])));
  const ends = new Uint8Array(n + 1);
  for (let e = 1; e <= n; e++) ends[e] = inside(e, e + 1) ? 0 : 1;
  for (let s = 0; s < n; s++) {
    if (text[s] === ' ' || inside(s - 1, s - 2)) continue;
    for (const len of lengths) {
      const e = s + len;
      if (e > n) break;
      if (ends[e]) take(text.slice(s, e));
    }
  }
}

const addTo = (map, key, value) => {
  const list = map.get(key);
  if (list) list.push(value); else map.set(key, [value]);
};

// The invoice book indexed for matching: the open invoices by number and by
// the amounts that pay them with the customer's name (an invoice's gross, and
// the earlier one where that differs), and the numbers of the book that are
// not open. `order` is the stored order, since the first invoice that fits
// wins; one paid by this import is marked `taken`.
function invoiceIndex() {
  return { open: new Map(), closed: new Set(), byAmount: new Map(), numLengths: new Set(), custLengths: new Set(), left: 0 };
}

function indexInvoice(index, inv, order) {
  if (!inv) return;
  const num = numberText(inv.number);
  if (num) index.numLengths.add(num.length);
  if (inv.status !== 'open') {
    if (num) index.closed.add(num);
    return;
  }
  const due = grossCents(inv), before = earlierGrossCents(inv);
  const o = { inv, order, taken: false, cust: matchText(inv.customer), amounts: due === before ? [due] : [due, before] };
  o.least = Math.min(...o.amounts);
  index.left++;
  if (num) addTo(index.open, num, o);
  if (!o.cust) return;
  index.custLengths.add(o.cust.length);
  for (const c of o.amounts) if (Number.isFinite(c)) addTo(index.byAmount, c + ' ' + o.cust, o);
}

// The lengths to look for, ascending, once the book is indexed.
function finishIndex(index) {
  index.numLengths = [...index.numLengths].sort((x, y) => x - y);
  index.custLengths = [...index.custLengths].sort((x, y) => x - y);
  return index;
}

// The open invoice an income is for, as { o, pays }, or null.
// A text that names numbers of the book is for those invoices only: of the
// open ones it names, the first in stored order where the payment plausibly
// belongs (its amount is the gross, or the customer pays and covers it) is
// paid; else the first it names is only shown (a part payment, a mistyped or
// an unrelated number). Naming only invoices that are not open (paid before,
// or by an earlier row of this file) pays nothing. A text that names no
// number pays the first invoice whose amount it is and whose customer's
// name stands in it as whole words. `endToEnd`: the payer's own reference.
function matchInvoice(b, index, endToEnd = '') {
  const text = matchText(b.purpose + ' ' + b.name), amount = cents(b.amount);
  const named = [];
  let namesOther = false;
  eachToken(numberText(b.purpose + ' ' + b.name + ' ' + endToEnd), index.numLengths, (t) => {
    for (const o of index.open.get(t) || []) if (o.taken) namesOther = true; else named.push(o);
    if (index.closed.has(t)) namesOther = true;
  });
  if (named.length) {
    named.sort((x, y) => x.order - y.order);
    const fits = named.find((o) => o.amounts.includes(amount) || (amount >= o.least && !!o.cust && hasToken(text, o.cust)));
    return { o: fits || named[0], pays: !!fits };
  }
  if (namesOther) return null;
  let best = null;
  eachToken(text, index.custLengths, (t) => {
    for (const o of index.byAmount.get(amount + ' ' + t) || []) {
      if (!o.taken && (!best || o.order < best.order)) best = o;
    }
  });
  return best && { o: best, pays: true };
}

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

// Where each box's source exports its CSV, for the messages that ask for it.
const STMT_EXPORT_IN = { SumUp: 'in SumUp', Revolut: 'in Revolut Business' };

// Why a file gave no bookings, said as the message the import shows: another
// form than a CSV table (named, with a request for the CSV export), a table
// without an amount or date column (naming the headers looked for), or a CSV
// that holds no booked rows.
function statementProblem(text, name, src) {
  const exportIt = 'bitte ' + (STMT_EXPORT_IN[src] || 'im Online-Banking') + ' die Umsätze als CSV exportieren';
  const form = fileForm(text, name);
  if (form === 'zip') return 'Das ist ein ZIP-Archiv – bitte entpacken und die CSV-Datei daraus hochladen';
  if (form) return 'Das ist ' + form + ' – ' + exportIt;
  const rows = csvRows(text);
  // No text table holds a NUL character; any binary file does.
  if (!rows.length || text.slice(0, 4096).includes('\u0000')) return 'Keine CSV-Tabelle erkannt – ' + exportIt;
  const h = stmtHeaderRow(rows);
  const col = h >= 0 ? stmtColumns(rows[h].map((c) => c.toLowerCase().trim())) : null;
  if (!col || !hasAmountColumn(col)) return 'Keine Betragsspalte gefunden – gesucht: Betrag, Umsatz, Amount, Summe, Brutto oder Soll und Haben';
  if (col.date < 0) return 'Keine Datumsspalte gefunden – gesucht: Buchungstag, Buchungsdatum, Datum, Date, Valuta oder Wertstellung';
  return 'Keine Buchungen in der CSV-Datei – sie enthält keine gebuchten Umsätze';
}

// The form of a file that is no CSV table, as the message names it ('zip'
// for an archive that is no Excel file), or '' for anything else.
function fileForm(text, name) {
  const ext = (/\.([a-z0-9]+)$/i.exec(String(name || '')) || ['', ''])[1].toLowerCase();
  const head = text.slice(0, 4096);
  if (head.startsWith('%PDF') || ext === 'pdf') return 'ein PDF-Dokument';
  if (/^\s*</.test(head) && /camt\.05/i.test(head)) return 'ein CAMT-Kontoauszug (XML)';
  if ((/^:20:/m.test(head) && /^:(?:25|28C|60[FM]|61):/m.test(head)) || ['sta', 'mta', 'mt940', '940'].includes(ext)) {
    return 'ein MT940-Kontoauszug (.sta)';
  }
  if (head.startsWith('PK\u0003\u0004')) return /xl\//.test(head) || ext === 'xlsx' ? 'eine Excel-Datei' : 'zip';
  // The old binary Excel format begins D0 CF 11 E0, read as Windows-1252.
  if (head.startsWith('\u00d0\u00cf\u0011\u00e0') || ext === 'xls' || ext === 'xlsx') return 'eine Excel-Datei';
  return '';
}

// Bookings stored under a transaction id while it was pending, with the row
// of that id in this file that settles them: the key is the row's index, the
// value the stored booking. A stored booking that a row repeats as it is
// (date, amount, balance) pairs with that row first, so two bookings of one
// id (a SumUp sale in two parts) are never taken for one another.
function pendingSettled(parsed, counts, src) {
  const stored = new Map(); // ref -> stored bookings not yet paired
  for (let k = 0; k < parsed.length; k++) if (counts[k] < 0) stored.set(src + '|' + parsed[k].ref, []);
  for (const b of stmts(src)) {
    const list = stored.get(b.ref);
    if (list) list.push(b);
  }
  const balance = (b) => (typeof b.balance === 'number' ? cents(b.balance) : null);
  const same = (a, b) => a.date === b.date && cents(a.amount) === cents(b.amount) && balance(a) === balance(b);
  const changed = [];
  for (let k = 0; k < parsed.length; k++) {
    if (counts[k] >= 0) continue;
    const list = stored.get(src + '|' + parsed[k].ref);
    const at = list.findIndex((b) => same(b, parsed[k]));
    if (at >= 0) list.splice(at, 1); else changed.push(k);
  }
  const settled = new Map();
  for (const k of changed) {
    const list = stored.get(src + '|' + parsed[k].ref);
    if (list.length) settled.set(k, list.shift());
  }
  return settled;
}

// The stored booking as its settled row gives it: that row's date, amount
// and balance; name, purpose and the invoice it paid stay. Keys keep the
// stored order.
function settledBooking(stored, row) {
  const b = { date: row.date, amount: row.amount, name: stored.name, purpose: stored.purpose };
  if ('balance' in row) b.balance = row.balance;
  for (const key in stored) if (!(key in b) && key !== 'balance') b[key] = stored[key];
  return b;
}

// Stored bookings of transactions that this file reports failed, declined,
// reverted or cancelled, where no row of the file books that id.
function voidedBookings(voided, parsed, counts, src) {
  const booked = new Set(parsed.filter((b, k) => counts[k] < 0).map((b) => b.ref));
  const refs = new Set(voided.filter((id) => !booked.has(id)).map((id) => src + '|' + id));
  return new Set(refs.size ? stmts(src).filter((b) => refs.has(b.ref)) : []);
}

/* An import reads, checks and matches in slices of the page's one thread
   and hands it back in between, so the window draws its frames, answers and
   shows the import's progress in the statement box while a large file is
   read. Nothing of it enters the state until it is done: it is planned
   against the stored bookings and invoices, then put in at once and saved,
   so a save in between (or a closed window) stores all of it or nothing. */

const SLICE_MS = 30;

// The import under way, drawn in its statement box: { src, done } (0 to 1).
let IMPORTING = null;

// Imports run one after another, each seeing what the ones before stored.
let importQueue = Promise.resolve();

function importStatement(file, src) {
  const run = importQueue.then(() => importStatementNow(file, src));
  importQueue = run.catch(() => {});
  return run;
}

// A task of its own, after the window had its turn to draw. A message, not
// a timer: a browser may hold a hidden page's timers back to one a second.
const nextTask = () => new Promise((resolve) => {
  if (typeof MessageChannel !== 'function') { setTimeout(resolve, 0); return; }
  const line = new MessageChannel();
  line.port1.onmessage = () => { line.port1.close(); resolve(); };
  line.port2.postMessage(0);
});

// `pause(done)` hands the thread back once the current slice has taken its
// time, showing `done` of the import in its box.
function importSlices(src) {
  let since = performance.now();
  return async (done) => {
    if (performance.now() - since < SLICE_MS) return;
    showImportProgress(src, done);
    await nextTask();
    since = performance.now();
  };
}

async function importStatementNow(file, src) {
  const text = await readCsvFile(file);
  if (text === null) return;
  const pause = importSlices(src);
  showImportProgress(src, 0);
  try {
    let read, plan, put, made;
    // A file without bookings, and without rows that void stored ones.
    const refuse = () => { toastProblem(statementProblem(text, file && file.name, src)); };
    // Read and put again when a restored backup replaced the state meanwhile.
    do {
      read = await readStatement(text, pause);
      if (!read.parsed.length && !read.voided.length) return refuse();
      plan = await planImport(read, src, pause);
      if (!read.parsed.length && !plan.gone.size) return refuse();
      if (plan.state !== S) continue;
      put = putImport(plan);
      // A large state's text made, written and drawn, each in a task of its
      // own (a change in between has the save make the text afresh).
      made = stateText();
      await pause(1);
    } while (plan.state !== S);
    const { paid, dropped } = put;
    const saved = save(made);
    await pause(1);
    showImportProgress(null);
    render();
    renderNav();
    if (!saved) return;
    sound(paid ? 'money' : 'tap');
    toast(src + ': ' + fmtCount(read.parsed.length) + ' Buchungen gelesen' +
      (plan.dup ? ' · ' + fmtCount(plan.dup) + ' schon da' : '') +
      (plan.settled.size ? ' · ' + fmtCount(plan.settled.size) + ' aktualisiert' : '') +
      (plan.gone.size ? ' · ' + fmtCount(plan.gone.size) + ' storniert' : '') +
      (paid ? ' · ' + fmtCount(paid) + ' Rechnung(en) bezahlt' : '') +
      (dropped ? ' · ' + fmtCount(dropped) + ' ältere Buchungen entfernt (im Browser höchstens 3.000)' : ''));
  } finally {
    showImportProgress(null);
  }
}

// The file's bookings (parseStatement in slices), with their contents,
// counts of identical rows before them, the payers' references and the
// transaction ids of rows that say no money moved.
async function readStatement(text, pause) {
  const read = { parsed: [], contents: [], counts: [], endToEnd: [], voided: [] };
  const reader = statementReader(text);
  if (!reader) return read;
  read.voided = reader.voided;
  const rows = reader.body;
  for (let i = 0; i < rows.length; i++) {
    const row = readBooking(reader, rows[i], true);
    if (row) {
      read.parsed.push(row.b);
      read.contents.push(row.content);
      read.counts.push(row.n);
      read.endToEnd.push(row.endToEnd);
    }
    if ((i & 63) === 63) await pause(0.4 * i / rows.length);
  }
  return read;
}

// What the import does to the state as it stands: the new bookings, the
// invoices they pay, how many were there already, and the stored bookings
// that rows of the file settle or void. Only the bookings as read are changed.
async function planImport(read, src, pause) {
  const state = S;
  const { parsed, contents, counts, endToEnd } = read;
  const gone = voidedBookings(read.voided, parsed, counts, src);
  const settles = pendingSettled(parsed, counts, src);
  const stored = Array.isArray(state.statements) ? state.statements : [];
  const known = new Set();
  // Stored bookings of this source by content, however their refs were made
  // (a purpose stored with the fixed line breaks counts as joined).
  const storedContent = new Map();
  for (let i = 0; i < stored.length; i++) {
    const b = stored[i];
    if (b) known.add(b.ref);
    if (b && b.src === src) {
      const c = stmtContent(b.purpose.includes('\n') ? { ...b, purpose: joinFixedLines(b.purpose) } : b);
      storedContent.set(c, (storedContent.get(c) || 0) + 1);
    }
    if ((i & 255) === 255) await pause(0.4 + 0.1 * i / stored.length);
  }
  const invoices = Array.isArray(state.invoices) ? state.invoices : [];
  const index = invoiceIndex();
  for (let i = 0; i < invoices.length; i++) {
    indexInvoice(index, invoices[i], i);
    if ((i & 255) === 255) await pause(0.5 + 0.1 * i / invoices.length);
  }
  finishIndex(index);
  const seen = new Map();
  const withoutIds = counts.every((n) => n >= 0);
  const plan = { state, fresh: [], payments: [], dup: 0, settled: new Map(), gone };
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
    const pending = settles.get(k);
    if (pending) {
      plan.settled.set(pending, settledBooking(pending, b));
    } else if (byContent ? (storedContent.get(c) || 0) > n : known.has(b.ref)) {
      plan.dup++;
    } else {
      const hit = b.amount > 0 && index.left ? matchInvoice(b, index, endToEnd[k]) : null;
      // The booking shows the invoice it is for, also when it does not pay it.
      if (hit) b.matched = hit.o.inv.number;
      if (hit && hit.pays) {
        hit.o.taken = true;
        index.left--;
        plan.payments.push([hit.o.inv, b]);
      }
      plan.fresh.push(b);
    }
    if ((k & 63) === 63) await pause(0.6 + 0.4 * k / parsed.length);
  }
  return plan;
}

// Puts a plan into the state at once: the invoices it pays that are still
// open in the book, the stored bookings settled or voided, and the new
// bookings (the newest kept where the state has a cap). Gives how many
// invoices were paid and bookings dropped.
function putImport(plan) {
  let paid = 0;
  const book = plan.payments.length ? new Set(S.invoices) : null;
  for (const [inv, b] of plan.payments) {
    if (!book.has(inv) || inv.status !== 'open') continue;
    inv.status = 'paid';
    inv.paidAt = b.date || today();
    paid++;
    editorTakesPayment(inv);
  }
  if (!Array.isArray(S.statements)) S.statements = [];
  const all = S.statements.filter((b) => !plan.gone.has(b)).map((b) => plan.settled.get(b) || b).concat(plan.fresh);
  const kept = newestBookings(all, bookingCap());
  S.statements.length = 0;
  for (const b of kept) S.statements.push(b);
  return { paid, dropped: all.length - kept.length };
}

// The progress of the import of `src` (0 to 1) in its statement box, or
// none: drawn into the box where it is on screen (a redraw draws it too).
function showImportProgress(src, done = 0) {
  IMPORTING = src ? { src, done } : null;
  for (const el of document.querySelectorAll('[data-importing]')) el.remove();
  if (!src) return;
  for (const box of document.querySelectorAll('.dropbox[data-drop]')) {
    if (box.dataset.drop === src) box.insertAdjacentHTML('afterend', importProgress(src));
  }
}

function importProgress(src) {
  if (!IMPORTING || IMPORTING.src !== src) return '';
  const pct = Math.floor(IMPORTING.done * 100);
  return '<div class="stprogress" data-importing="' + esc(src) + '" role="progressbar" aria-valuemin="0" aria-valuemax="100"' +
    ' aria-valuenow="' + pct + '" aria-label="Einlesen">' +
    '<span class="stbar"><span style="width:' + pct + '%"></span></span>' +
    '<span class="sttext">Buchungen werden eingelesen … ' + pct + ' %</span></div>';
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
    '</label>' + importProgress(src);
  if (!list.length) return html;
  let inSum = 0, outSum = 0;
  for (const b of list) {
    const a = Number(b.amount) || 0;
    if (a > 0) inSum += a; else outSum -= a;
  }
  const withBal = latestBalance(list);
  const fig = (label, value, cls = '') => '<div class="stfig"><span class="l">' + label + '</span><span class="v' + cls + '">' + value + '</span></div>';
  html += '<div class="stfigs">' +
    fig('BUCHUNGEN', fmtCount(list.length)) +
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
  toast(fmtCount(list.length) + ' Rechnungen aus SumUp eingelesen');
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
    '<div class="sub">' + esc(i.number) + (i.due ? ' · fällig ' + esc(dotDate(i.due, otherYear(i.due))) : '') + '</div></div>' +
    '<span class="finfig"><span class="num r">' + esc(eur(i.amount)) + '</span>' +
    '<span class="pill ' + cls + '">' + label + '</span></span>' +
    '</div>';
}

// What a restart of the page during an import would lose (whileWorking).
const STMT_WORK = 'der Import des Kontoauszugs';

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
      files.forEach((f) => whileWorking(STMT_WORK, () => importStatement(f, t.dataset.stmt)));
    } },
  ],
  drop: (zone, files) => {
    if (zone === 'sumupinv') {
      if (files[0]) importSumUpInvoices(files[0]);
    } else {
      files.forEach((f) => whileWorking(STMT_WORK, () => importStatement(f, zone)));
    }
  },
});
