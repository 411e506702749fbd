/* Revenue rules and the finances view. Every figure is computed afresh at
   each redraw from the stored bookings (S.statements), SumUp's invoice list
   (S.sumupInvoices) and the invoice book (S.invoices); nothing here is stored.

   Which source gives the headline revenue: Revolut Business when any Revolut
   booking is stored, else SumUp sales, else other bank income, else the
   paid invoices of the invoice book. */

// Phrases that mark a booking as a move between own accounts, an exchange or a top-up.
const SKIPREV = ['exchanged to', 'exchange to', 'umtausch', 'geldwechsel', 'top-up', 'topup', 'aufladung',
  'zwischen eigenen konten', 'own account', 'übertrag'];

const SUMUP_INV = FINANZEN.sumupInvoices;

const FIN_MONTHS = ['Januar', 'Februar', 'März', 'April', 'Mai', 'Juni', 'Juli', 'August', 'September',
  'Oktober', 'November', 'Dezember'];
const FIN_MONTHS_SHORT = ['Jan', 'Feb', 'Mär', 'Apr', 'Mai', 'Jun', 'Jul', 'Aug', 'Sep', 'Okt', 'Nov', 'Dez'];

/* ---------- bookings ---------- */

// Stored bookings that are records (hand-edited storage may hold anything).
function finBookings() {
  return stmts().filter((b) => b && typeof b === 'object');
}

function finAmt(b) {
  const n = Number(b.amount);
  return Number.isFinite(n) ? n : 0;
}

function finDate(rec, key = 'date') {
  return typeof rec[key] === 'string' ? rec[key] : '';
}

function txt(b) {
  return (String(b.name ?? '') + ' ' + String(b.purpose ?? '')).toLowerCase();
}

function isInternal(b) {
  const t = txt(b);
  return SKIPREV.some((p) => t.includes(p));
}

// Money SumUp paid out to a bank account.
function isPayout(b) {
  return b.src !== 'SumUp' && finAmt(b) > 0 && /sum ?up/.test(txt(b));
}

// "YYYY-MM" of every month with SumUp sales stored.
function sumUpMonths() {
  const out = new Set();
  for (const b of finBookings()) {
    if (b.src === 'SumUp' && finAmt(b) > 0 && finDate(b)) out.add(finDate(b).slice(0, 7));
  }
  return out;
}

// The stored calendar date in year y and, when m (0-11) is given, in month m;
// read from the text, so no time zone moves it.
function finDateInYM(d, y, m) {
  if (!d || Number(d.slice(0, 4)) !== y) return false;
  return m === undefined || m === null || Number(d.slice(5, 7)) - 1 === m;
}

function inYM(b, y, m) {
  return finDateInYM(finDate(b), y, m);
}

// Month index 0-11 of a stored date in year y, or -1.
function finMonthIn(d, y) {
  if (!d || Number(d.slice(0, 4)) !== y) return -1;
  const m = Number(d.slice(5, 7)) - 1;
  return m >= 0 && m < 12 ? m : -1;
}

// A payout counts only in a month without stored SumUp sales, so the same
// money is not counted twice.
function isRev(b, months) {
  if (!(finAmt(b) > 0) || isInternal(b)) return false;
  if (isPayout(b)) {
    const set = months || sumUpMonths();
    return !!finDate(b) && !set.has(finDate(b).slice(0, 7));
  }
  return true;
}

function hasCash() {
  const months = sumUpMonths();
  return finBookings().some((b) => isRev(b, months));
}

function cashRev(y, m) {
  const months = sumUpMonths();
  let sum = 0;
  for (const b of finBookings()) if (inYM(b, y, m) && isRev(b, months)) sum += finAmt(b);
  return sum;
}

function showRev(y, m) {
  return hasCash() ? cashRev(y, m) : revenue(y, m);
}

/* ---------- invoices ---------- */

function finPaidDate(inv) {
  return finDate(inv, 'paidAt') || finDate(inv);
}

function finPaidInvoices() {
  return invoicesAll().filter((inv) => inv.status === 'paid');
}

// Gross of the invoices paid in y (and m), by payment date, else invoice date.
function revenue(y, m) {
  let sum = 0;
  for (const inv of finPaidInvoices()) if (finDateInYM(finPaidDate(inv), y, m)) sum += gross(inv);
  return sum;
}

/* ---------- headline revenue ---------- */

// The source in use and the test of a booking that counts for it.
function revSource() {
  const list = finBookings();
  if (list.some((b) => b.src === 'Revolut')) {
    return { kind: 'revolut', list, counts: (b) => b.src === 'Revolut' && finAmt(b) > 0 && !isInternal(b) };
  }
  if (list.some((b) => b.src === 'SumUp' && finAmt(b) > 0)) {
    return { kind: 'sumup', list, counts: (b) => b.src === 'SumUp' && finAmt(b) > 0 };
  }
  const months = sumUpMonths();
  const counts = (b) => isRev(b, months);
  return { kind: list.some(counts) ? 'cash' : 'invoices', list, counts };
}

function headRevFrom(src, y, m) {
  if (src.kind === 'invoices') return revenue(y, m);
  let sum = 0;
  for (const b of src.list) if (inYM(b, y, m) && src.counts(b)) sum += finAmt(b);
  return sum;
}

function headRev(y, m) {
  return headRevFrom(revSource(), y, m);
}

// The twelve monthly headline figures of year y in one pass.
function headMonths(src, y) {
  const out = new Array(12).fill(0);
  if (src.kind === 'invoices') {
    for (const inv of finPaidInvoices()) {
      const i = finMonthIn(finPaidDate(inv), y);
      if (i >= 0) out[i] += gross(inv);
    }
    return out;
  }
  for (const b of src.list) {
    const i = finMonthIn(finDate(b), y);
    if (i >= 0 && src.counts(b)) out[i] += finAmt(b);
  }
  return out;
}

const FIN_REV_LABELS = {
  revolut: 'aus Revolut Business', sumup: 'aus SumUp', cash: 'Zahlungseingänge', invoices: 'bezahlte Rechnungen',
};

function revLabel(src = revSource()) {
  return FIN_REV_LABELS[src.kind];
}

// The year's income: SumUp sales, other bank income, and payouts left out.
function breakdown(y) {
  const months = sumUpMonths();
  const out = { sumup: 0, bank: 0, left: 0 };
  for (const b of finBookings()) {
    if (!(finAmt(b) > 0) || !inYM(b, y)) continue;
    if (isRev(b, months)) {
      if (b.src === 'SumUp') out.sumup += finAmt(b); else out.bank += finAmt(b);
    } else if (isPayout(b)) {
      out.left += finAmt(b);
    }
  }
  return out;
}

function finIsExpense(b) {
  return finAmt(b) < 0 && !isInternal(b);
}

function expensesOf(y, m) {
  let sum = 0;
  for (const b of finBookings()) if (inYM(b, y, m) && finIsExpense(b)) sum -= finAmt(b);
  return sum;
}

function expenseMonths(y) {
  const out = new Array(12).fill(0);
  for (const b of finBookings()) {
    const i = finMonthIn(finDate(b), y);
    if (i >= 0 && finIsExpense(b)) out[i] -= finAmt(b);
  }
  return out;
}

function sumUpPays() {
  return finBookings().filter((b) => b.src === 'SumUp' && finAmt(b) > 0);
}

// Sorts by `key` of each item, largest first; equal keys keep their order.
function finByLargest(rows, key) {
  return rows.map((r, i) => [r, i]).sort((a, b) => (key(b[0]) - key(a[0])) || (a[1] - b[1])).map((p) => p[0]);
}

// The year's SumUp sales by product: six rows and "Sonstiges" for the rest.
function sumUpByProduct(y) {
  const sums = new Map();
  for (const b of sumUpPays()) {
    if (!inYM(b, y)) continue;
    const text = String(b.purpose || b.name || 'Ohne Beschreibung');
    const key = text.split(' · ')[0].trim() || 'Ohne Beschreibung';
    sums.set(key, (sums.get(key) || 0) + finAmt(b));
  }
  const rows = finByLargest([...sums].map(([name, sum]) => ({ name, sum })), (r) => r.sum);
  const out = rows.slice(0, 6);
  const rest = rows.slice(6).reduce((s, r) => s + r.sum, 0);
  if (rest > 0) out.push({ name: 'Sonstiges', sum: rest });
  return out;
}

/* ---------- dates for display ---------- */

// A stored YYYY-MM-DD as a local date of the same calendar day. Parsing the
// text with Date would read it as UTC midnight, the day before west of UTC.
function finLocalDate(d) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(d || '');
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
}

// "5. Jan." (with `year`: "5. Jan. 2025"), or '' without a readable date.
function finShortDay(d, year = false) {
  const t = finLocalDate(d);
  if (!t) return '';
  return dfmt(t, year ? { day: 'numeric', month: 'short', year: 'numeric' } : { day: 'numeric', month: 'short' });
}

/* ---------- long lists ---------- */

// A list box draws its first rows at once and the next ones as the user
// scrolls towards its end, so thousands of bookings cost a redraw no more
// than a few dozen rows do.
const FIN_LIST_STEP = 40;
let FIN_LISTS = {};

// A redraw while the box is on screen keeps as many rows as it has grown to,
// so the box keeps its place (after "Bezahlt" on a row far down, say).
function finLazyBox(key, items, row, cls = '') {
  const last = FIN_LISTS[key];
  const onScreen = last && finMain && finMain.querySelector('[data-lazy="' + key + '"]');
  const shown = Math.min(items.length, Math.max(FIN_LIST_STEP, onScreen ? last.shown : 0));
  FIN_LISTS[key] = { items, row, shown };
  return '<div class="scrollbox' + cls + '" data-lazy="' + key + '">' + items.slice(0, shown).map(row).join('') + '</div>';
}

function finMoreRows(box) {
  const list = FIN_LISTS[box.dataset.lazy];
  if (!list || list.shown >= list.items.length) return;
  if (box.scrollTop + box.clientHeight < box.scrollHeight - 3 * box.clientHeight) return;
  const next = list.items.slice(list.shown, list.shown + FIN_LIST_STEP);
  list.shown += next.length;
  box.insertAdjacentHTML('beforeend', next.map(list.row).join(''));
}

function finListScroll(e) {
  const box = e.target;
  if (box && box.nodeType === 1 && box.hasAttribute('data-lazy')) finMoreRows(box);
}

// Scroll events do not bubble: the main area listens while they go down.
const finMain = document.getElementById('main');
if (finMain) finMain.addEventListener('scroll', finListScroll, true);

/* ---------- finances view ---------- */

const finByTextAsc = (key) => byText(key, 1);
const finByTextDesc = (key) => byText(key, -1);

function finSuiOpen() {
  return sui().filter((i) => i && suiOpen(i)).sort(finByTextAsc((i) => finDate(i, 'due')));
}

function finPaidSorted() {
  return finPaidInvoices().sort(finByTextDesc((inv) => finDate(inv, 'paidAt')));
}

function finCategories() {
  const sums = new Map();
  for (const inv of finPaidInvoices()) {
    const cat = String(inv.category || '') || 'Sonstiges';
    sums.set(cat, (sums.get(cat) || 0) + gross(inv));
  }
  return finByLargest([...sums].map(([name, sum]) => ({ name, sum })), (r) => r.sum);
}

function finVat(y) {
  let sum = 0;
  for (const inv of finPaidInvoices()) if (finDateInYM(finPaidDate(inv), y)) sum += gross(inv) - net(inv);
  return sum;
}

// A card's empty-state line; unlike a row's sub line it wraps.
function finHint(text) {
  return '<div class="finhint">' + text + '</div>';
}

function finPickCsv() {
  return '<label class="link chlink"' + FILE_LABEL + '>SumUp-Liste einlesen' +
    '<input type="file" hidden accept=".csv,text/csv,text/plain" data-suinv></label>';
}

function finKpis(src, y, m, cur, prev) {
  const label = revLabel(src);
  const named = src.kind === 'revolut' || src.kind === 'sumup';
  let yearSub = '';
  if (named) {
    yearSub = label + ' · ' + (y - 1) + ': ' + eur(prev);
  } else if (src.kind === 'cash') {
    const bd = breakdown(y);
    yearSub = 'SumUp ' + eur(bd.sumup) + ' · Konten ' + eur(bd.bank) +
      (bd.left ? ' · Auszahlungen nicht doppelt: ' + eur(bd.left) : '');
  } else if (prev) {
    yearSub = 'Vorjahr ' + eur(prev);
  }

  const list = sui();
  let openCard;
  if (list.length) {
    const open = list.filter((i) => i && suiOpen(i));
    openCard = kpi('Noch offen', eur(open.reduce((s, i) => s + (Number(i.amount) || 0), 0)),
      fmtCount(open.length) + ' Rechnungen · SumUp', 'var(--amber)', 'doc');
  } else {
    const open = invoicesAll().filter((inv) => inv.status === 'open');
    openCard = kpi('Noch offen', eur(open.reduce((s, inv) => s + gross(inv), 0)),
      fmtCount(open.length) + ' Rechnungen', 'var(--amber)', 'doc');
  }

  const withBal = latestBalance(stmts('Revolut'));
  const fourth = withBal
    ? kpi('Kontostand Revolut', eur(withBal.balance), 'laut letzter CSV', '#fff', 'euro')
    : kpi('USt. ' + y, eur(finVat(y)), 'in bezahlten Rechnungen', '#fff', 'euro');

  return '<div class="grid g4 finkpis">' +
    kpi('Monat', eur(headRevFrom(src, y, m)), FIN_MONTHS[m] + ' ' + y + ' · ' + label, 'var(--green)', 'euro') +
    kpi('Jahr ' + y, eur(cur), yearSub, '#fff', 'chart') +
    openCard + fourth + '</div>';
}

function finBarTip(y, i, value, spent, before) {
  const line = (label, amount, cls = '') => '<div class="tl"><span>' + label + '</span><span class="ta' + cls + '">' +
    eur(amount) + '</span></div>';
  return '<div class="btip" role="tooltip"><b>' + FIN_MONTHS[i] + ' ' + y + '</b>' +
    line('Einnahmen', value, ' tinc') + line('Ausgaben', spent) + line('Saldo', value - spent) +
    line(String(y - 1), before, ' tprev') + '</div>';
}

function finBarChart(src, y, m, months) {
  const top = Math.max(1, ...months);
  const spent = expenseMonths(y);
  const before = headMonths(src, y - 1);
  const cols = months.map((v, i) => {
    const h = Math.max(3, (v / top) * 120);
    return '<div class="bcol' + (i < 2 ? ' edge-l' : i > 9 ? ' edge-r' : '') + '" tabindex="0" aria-label="' +
      FIN_MONTHS[i] + ' ' + y + '">' +
      '<div class="bar' + (i === m ? ' cur' : '') + '" style="height:' + h + 'px"></div>' +
      '<span class="bl">' + FIN_MONTHS_SHORT[i] + '</span>' + finBarTip(y, i, v, spent[i], before[i]) + '</div>';
  }).join('');
  const named = src.kind === 'revolut' || src.kind === 'sumup';
  return '<div class="card fincard"><div class="ch chwrap">' + ic('chart') + '<span class="cht">Umsatz ' + y + '</span>' +
    '<span class="chlinks"><span class="chnote">' + (named ? revLabel(src) + ' · ' : '') + 'Maus drüber für Details</span></span></div>' +
    '<div class="bars">' + cols + '</div></div>';
}

function finNameSumRow(name, sum) {
  return '<div class="row"><div class="main"><b>' + esc(name) + '</b></div>' +
    '<span class="num r finin">' + eur(sum) + '</span></div>';
}

function finAreasCard(src, y) {
  let body;
  if (sumUpPays().length) {
    body = sumUpByProduct(y).map((r) => finNameSumRow(r.name, r.sum)).join('');
  } else if (finPaidInvoices().length) {
    body = finCategories().map((r) => finNameSumRow(r.name, r.sum)).join('');
  } else {
    body = finHint('Noch keine bezahlten Rechnungen.');
  }
  return '<div class="card"><div class="ch">' + ic('grid') + 'Bereiche</div>' + body + '</div>';
}

function finOpenRow(inv) {
  const d = finDate(inv, 'due');
  const due = finShortDay(d, otherYear(d));
  return '<div class="row finopen"><div class="main"><b>' + esc(inv.customer) + '</b>' +
    '<div class="sub">' + esc(inv.number) + ' · fällig ' + (due ? esc(due) : '–') +
    '</div></div><span class="finfig"><span class="num r">' + eur(gross(inv)) + '</span>' + pill(inv) +
    '<button type="button" class="btn sm" data-act="markPaid" data-id="' + esc(inv.id) + '">Bezahlt</button></span></div>';
}

function finUnpaidCard() {
  let body;
  if (sui().length) {
    const open = finSuiOpen();
    body = open.length ? finLazyBox('unpaid', open, suiRow, ' tall') : finHint('Alles bezahlt. 👌');
  } else {
    const open = invoicesAll().filter((inv) => inv.status === 'open');
    body = open.length ? finLazyBox('unpaid', open, finOpenRow, ' tall') : finHint('Rechnungsliste aus SumUp als CSV hier reinziehen.');
  }
  return '<div class="card" data-drop="sumupinv"><div class="ch chwrap">' + ic('alert') + '<span class="cht">Wer noch nicht bezahlt hat</span>' +
    '<span class="chlinks">' + finPickCsv() + '</span></div>' + body + '</div>';
}

// The sources the stored bookings come from, as the heading names them:
// "SumUp", "SumUp & Revolut", "SumUp, Revolut & Kontoauszug".
const FIN_SOURCES = ['SumUp', 'Revolut', 'Kontoauszug'];
function finSourceNames(list) {
  const have = FIN_SOURCES.filter((s) => list.some((b) => b && b.src === s));
  return have.length > 1 ? have.slice(0, -1).join(', ') + ' & ' + have[have.length - 1] : have.join('');
}

function finAccountsCard(src) {
  const names = finSourceNames(src.list);
  const body = src.list.length
    ? finLazyBox('accounts', src.list, (b) => stmtRow(b), ' tall')
    : finHint('Noch keine Umsätze. Unter Einstellungen die CSV-Datei von SumUp oder Revolut hochladen.') +
      '<a class="btn sm finup" href="#einstellungen">CSV hochladen</a>';
  return '<div class="card"><div class="ch">' + ic('euro') + 'Konten' + (names ? ' · ' + esc(names) : '') + '</div>' + body + '</div>';
}

function finIncomeRow(title, sub, amount) {
  return '<div class="row"><div class="main"><b>' + esc(title) + '</b>' + (sub ? '<div class="sub">' + esc(sub) + '</div>' : '') +
    '</div><span class="num r finin">+ ' + eur(amount) + '</span></div>';
}

function finIncomeCard() {
  const pays = sumUpPays();
  let body;
  if (pays.length) {
    body = finLazyBox('income', pays, (b) => finIncomeRow(b.purpose || b.name || 'SumUp-Zahlung', dotDate(finDate(b)), finAmt(b)), ' tall');
  } else {
    const paid = finPaidSorted().slice(0, 8);
    body = paid.length
      ? paid.map((inv) => finIncomeRow(inv.customer, String(inv.number ?? '') + ' · ' + finShortDay(finPaidDate(inv), true), gross(inv))).join('')
      : finHint('Noch keine Zahlungen.');
  }
  return '<div class="card"><div class="ch">' + ic('check') + 'Zahlungseingänge' + (pays.length ? ' · SumUp' : '') + '</div>' +
    body + '</div>';
}

function pageFinanzen() {
  const now = new Date();
  const y = now.getFullYear(), m = now.getMonth();
  const src = revSource();
  const months = headMonths(src, y);
  const cur = headRevFrom(src, y);
  const prev = headRevFrom(src, y - 1);
  const eyebrow = src.kind === 'revolut' ? 'Umsatz aus Revolut Business'
    : src.kind === 'sumup' ? 'Umsatz aus SumUp' : 'Umsatz aus deinen Rechnungen';
  const right = '<button type="button" class="btn" data-act="exportCSV">' + ic('share') + 'Export für Steuerberater</button>';
  return head(eyebrow, '.finanzen', right) + finKpis(src, y, m, cur, prev) +
    '<div class="grid g2 fingrid">' + finBarChart(src, y, m, months) + finAreasCard(src, y) + finUnpaidCard() +
    finAccountsCard(src) + finIncomeCard() + '</div>';
}

registerView({ id: 'finanzen', title: 'Finanzen', glyph: 'chart', at: 30, draw: () => pageFinanzen() });
