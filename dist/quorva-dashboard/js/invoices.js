/* Invoices: the invoice book (list, editor, numbering, status), the printable
   A4 document, mail sending, the CSV export for the tax adviser, file
   downloads and the company card of the settings view. */

const CATS = ['Videoproduktion', 'Multicam DJ Set', 'Models', 'Software & KI', 'Technikverleih', 'Shop (SumUp)', 'Sonstiges'];

// List filter key -> display class it keeps.
const INV_FILTERS = [['alle', 'Alle', ''], ['offen', 'Offen', 'open'], ['ueberfaellig', 'Überfällig', 'late'],
  ['bezahlt', 'Bezahlt', 'paid'], ['entwurf', 'Entwürfe', 'draft']];

let FILTER = 'alle';
let EDIT = null;

const INV_DEL_LABEL = 'Löschen';
const INV_DEL_ARMED = 'Wirklich löschen? Nochmal klicken';
const INV_DEL_MS = 4000;

// Stored invoices, skipping entries that are no records (hand-edited storage).
function invoicesAll() { return Array.isArray(S.invoices) ? S.invoices.filter((x) => x && typeof x === 'object') : []; }
function findInvoice(id) { return invoicesAll().find((inv) => inv.id === id); }
function invStored(inv) { return !!inv && invoicesAll().some((x) => x.id === inv.id); }
function invNum(v) { const n = Number(v); return Number.isFinite(n) ? n : 0; }
function invBlankItem() { return { desc: '', qty: 1, price: 0 }; }
// The year of today's date, so that a new invoice's number and date agree.
function invYear() { return Number(today().slice(0, 4)); }

/* Money on an invoice is counted in whole cents, rounded commercially (an
   exact half away from zero, so a credit note mirrors its invoice): each line
   total, the net as their sum, the VAT as 19 % of the net, the gross as net
   plus VAT. So the printed lines add up to the printed net, and list, figures,
   export and payment matching all use the same amounts. */

// An amount in euros as whole cents, an exact half cent away from zero. A
// product such as 0.5 × 13.35 is stored just below 6.675: an allowance a
// little above the binary error takes it for the half cent it is, and is far
// below the steps of typed amounts (a thousandth of a cent and more).
function toCents(euros) {
  const c = invNum(euros) * 100;
  const a = c < 0 ? -c : c;
  const r = Math.floor(a + 0.5 + 1e-7 + a * 1e-15);
  return c < 0 ? -r || 0 : r;
}

function lineCents(it) { return toCents(invNum(it && it.qty) * invNum(it && it.price)); }
function lineTotal(it) { return lineCents(it) / 100; }

function netCents(inv) {
  const items = inv && inv.items;
  let sum = 0;
  if (Array.isArray(items)) for (const it of items) sum += lineCents(it);
  return sum;
}

// 19 % of a net in cents; integer arithmetic, so a half cent is exact.
function vatCents(net) {
  return Math.sign(net) * Math.floor((Math.abs(net) * 19 + 50) / 100) || 0;
}

function grossCents(inv) { const n = netCents(inv); return n + vatCents(n); }

function net(inv) { return netCents(inv) / 100; }
function vatAmount(inv) { return vatCents(netCents(inv)) / 100; }
function gross(inv) { return grossCents(inv) / 100; }

function isLate(inv) {
  return inv.status === 'open' && !!inv.due && inv.due < today();
}

function stat(inv) {
  if (inv.status === 'paid') return ['paid', 'Bezahlt'];
  if (inv.status === 'draft') return ['draft', 'Entwurf'];
  if (isLate(inv)) return ['late', 'Überfällig'];
  return ['open', 'Offen'];
}

function pill(inv) {
  const [cls, label] = stat(inv);
  return `<span class="pill ${cls}">${label}</span>`;
}

// "RE-" + year + "-" + the next running number, at least four digits. The
// running number is the run of digits that ends a number beginning "RE-" and
// the year: its last four at least, and every digit before them too, so that
// numbering goes on past 9999. A number not ending in four digits is passed over.
function nextNumber() {
  const year = `RE-${invYear()}`;
  let n = 0;
  for (const inv of invoicesAll()) {
    const num = String((inv && inv.number) ?? '');
    if (!num.startsWith(year)) continue;
    const run = /\d{4,}$/.exec(num.slice(year.length));
    if (run) n = Math.max(n, Number(run[0]));
  }
  return `${year}-` + String(n + 1).padStart(4, '0');
}

function blankInvoice() {
  return {
    id: newRecordId(),
    number: nextNumber(),
    customer: '',
    email: '',
    date: today(),
    due: today(),
    category: CATS[0],
    items: [invBlankItem()],
    status: 'draft',
    note: S.company.message,
  };
}

// Stores a copy, so later typing stays in the editor until the next save.
// Returns whether it was saved.
function storeEdit() {
  if (!Array.isArray(S.invoices)) S.invoices = [];
  const copy = structuredClone(EDIT);
  const at = S.invoices.findIndex((inv) => inv && inv.id === copy.id);
  if (at >= 0) S.invoices[at] = copy; else S.invoices.push(copy);
  return save();
}

/* ---------- view ---------- */

function invoiceKpis() {
  const year = String(invYear());
  const all = invoicesAll();
  const written = all.filter((inv) => String(inv.date || '').startsWith(year)).length;
  const open = all.filter((inv) => inv.status === 'open' && !isLate(inv)).reduce((s, inv) => s + gross(inv), 0);
  const late = all.filter(isLate).reduce((s, inv) => s + gross(inv), 0);
  return '<div class="grid g4 invkpis">' +
    kpi('Geschrieben ' + year, fmtCount(written), '', '#fff', 'doc') +
    kpi('Bezahlt ' + year, eur(revenue(invYear())), '', 'var(--green)', 'check') +
    kpi('Offen', eur(open), '', 'var(--amber)', 'clock') +
    kpi('Überfällig', eur(late), '', 'var(--red)', 'alert') +
    '</div>';
}


// Numbers compare in the German order, their runs of digits by value, so
// RE-2026-10000 comes after RE-2026-9999.
const INV_ORDER = new Intl.Collator('de', { numeric: true });

function byNumberDesc(a, b) {
  const x = String(a.number ?? ''), y = String(b.number ?? '');
  if (!x || !y) return (x ? 0 : 1) - (y ? 0 : 1);
  return INV_ORDER.compare(y, x);
}

// The order of the last sort: the numbers it sorted and, for each place of
// the sorted list, the index of its invoice. The order depends on nothing
// else, so while the numbers stay the same it is taken over, and an invoice
// added at the end or one removed is put in or taken out without sorting.
let invSortedBy = { nums: [], order: [] };

function invoicesByNumber() {
  const all = invoicesAll();
  const nums = all.map((inv) => String(inv.number ?? ''));
  const last = invSortedBy;
  let order = null;
  if (nums.length === last.nums.length && nums.every((n, i) => n === last.nums[i])) {
    order = last.order;
  } else if (nums.length === last.nums.length + 1 && last.nums.every((n, i) => n === nums[i])) {
    // Appended: it goes after every invoice it does not sort before, as a stable sort puts it.
    const added = all[all.length - 1];
    let lo = 0, hi = last.order.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (byNumberDesc(added, all[last.order[mid]]) < 0) hi = mid; else lo = mid + 1;
    }
    order = last.order.slice(0, lo).concat(all.length - 1, last.order.slice(lo));
  } else if (nums.length === last.nums.length - 1) {
    let gone = 0;
    while (gone < nums.length && nums[gone] === last.nums[gone]) gone++;
    if (nums.every((n, i) => i < gone || n === last.nums[i + 1])) {
      order = last.order.filter((i) => i !== gone).map((i) => (i > gone ? i - 1 : i));
    }
  }
  if (!order) order = all.map((inv, i) => i).sort((i, j) => byNumberDesc(all[i], all[j]) || i - j);
  invSortedBy = { nums, order };
  return order.map((i) => all[i]);
}

// A list row's markup, kept per invoice while what the row shows is the same.
const invRowMade = new WeakMap();
const INV_ROW_SHOWS = ['id', 'number', 'customer', 'category', 'date'];

function invRow(inv, sel) {
  const [cls] = stat(inv);
  const total = gross(inv), on = inv.id === sel;
  const made = invRowMade.get(inv);
  if (made && made.cls === cls && made.total === total && made.on === on &&
      INV_ROW_SHOWS.every((k) => made.shown[k] === inv[k])) return made.html;
  const html = `<tr class="click${on ? ' sel' : ''}" data-edit="${esc(inv.id)}" tabindex="0">` +
    `<td>${esc(inv.number)}</td>` +
    `<td class="cust"${inv.customer ? ` title="${esc(inv.customer)}">${esc(inv.customer)}` : '>–'}</td>` +
    `<td>${esc(inv.category)}</td>` +
    `<td>${esc(dotDate(inv.date))}</td>` +
    `<td class="r num">${eur(total)}</td>` +
    `<td>${pill(inv)}</td></tr>`;
  const shown = {};
  for (const k of INV_ROW_SHOWS) shown[k] = inv[k];
  invRowMade.set(inv, { cls, total, on, shown, html });
  return html;
}

function invEmptyCard(title, text) {
  return '<div class="card"><div class="empty">' + ic('doc', 'width="28" height="28" style="color:var(--purple)"') +
    '<b>' + title + '</b>' + text + '</div></div>';
}

// About the height of a list row.
const INV_ROW_PX = 34;

// The invoice being opened: the list's next drawing draws the rows around it
// (not every row above), and the open then brings it into view.
let INV_REVEAL = null;

function invoiceList() {
  const want = (INV_FILTERS.find((f) => f[0] === FILTER) || INV_FILTERS[0])[2];
  const rows = invoicesByNumber().filter((inv) => !want || stat(inv)[0] === want);
  if (!rows.length) {
    return invEmptyCard('Noch keine Rechnungen', 'Rechts die erste ausfüllen.');
  }
  const sel = EDIT ? EDIT.id : null;
  // The rows in view, more while scrolled; an invoice being opened is drawn
  // wherever it stands. Rows are handed to the redraw as pieces, so unchanged
  // ones stay on screen as they are.
  const body = growRows('invoices', '.invtable', rows, (inv) => invRow(inv, sel), {
    px: INV_ROW_PX, more: 30, wrap: ['<tbody>', '</tbody>'], kind: FILTER,
    upTo: INV_REVEAL ? rows.findIndex((inv) => inv.id === INV_REVEAL) : -1,
  });
  return '<div class="card"><table class="invtable"><thead><tr><th>Nr.</th><th>Kunde</th><th>Leistung</th><th>Datum</th>' +
    '<th class="r">Betrag</th><th>Status</th></tr></thead>' + body + '</table></div>';
}

// The years of the invoice dates in the book, as the head names them:
// "2026", or "2019–2026" for a list of several years (this year while none is dated).
function invYearSpan() {
  let lo = '', hi = '';
  for (const inv of invoicesAll()) {
    const y = String(inv.date ?? '').slice(0, 4);
    if (!/^\d{4}$/.test(y)) continue;
    if (!lo || y < lo) lo = y;
    if (!hi || y > hi) hi = y;
  }
  if (!lo) return String(invYear());
  return lo === hi ? lo : lo + '–' + hi;
}

function pageRechnungen() {
  if (!EDIT && !invoicesAll().length) EDIT = blankInvoice();
  const seg = '<div class="seg">' + INV_FILTERS.map(([key, label]) =>
    `<button type="button" data-filter="${key}"${FILTER === key ? ' class="on"' : ''}>${label}</button>`).join('') + '</div>';
  const right = seg + `<button type="button" class="btn magic" data-act="newInvoice">${ic('spark')}Neue Rechnung</button>`;
  // The head, the key figures and the editor are handed over whole as well
  // (in the order of the markup): while one stays the same it is not read
  // again. Besides the time, that saves memory: the engine keeps some for
  // every text field and icon it makes, even one only read and thrown away.
  const top = patchReuse(head('Alle Rechnungen · ' + invYearSpan(), '.rechnungen', right));
  const kpis = patchReuse(invoiceKpis());
  const list = invoiceList();
  const side = EDIT ? patchReuse(editor()) : invEmptyCard('Rechnung auswählen', 'oder „Neue Rechnung“ klicken.');
  return top + kpis + '<div class="invcols' + (EDIT ? '' : ' noedit') + '">' + list + side + '</div>';
}

function invCustomers() {
  const seen = new Set();
  for (const inv of invoicesAll()) if (inv.customer) seen.add(String(inv.customer));
  return [...seen];
}

function invItemRow(it, i) {
  return `<div class="items">` +
    `<input class="in" data-it="${i}" data-k="desc" value="${esc(it.desc)}" placeholder="z. B. Multicam-Produktion DJ Live Set">` +
    `<input class="in" type="number" min="0" step="0.5" data-it="${i}" data-k="qty" value="${esc(it.qty)}">` +
    `<input class="in" type="number" step="0.01" data-it="${i}" data-k="price" value="${esc(it.price)}" placeholder="Einzelpreis">` +
    `<span class="lt r num">${eur(lineTotal(it))}</span>` +
    `<button type="button" class="iconbtn ix" data-act="delItem" data-k="${i}" aria-label="Position löschen">${ic('x')}</button>` +
    `</div>`;
}

function invTotals(inv) {
  return '<div class="totals">' +
    `<div><span>Netto</span><span class="num" data-tot="net">${eur(net(inv))}</span></div>` +
    `<div><span>USt. 19 %</span><span class="num" data-tot="vat">${eur(vatAmount(inv))}</span></div>` +
    `<div class="g"><span>Gesamt</span><span class="num" data-tot="gross">${eur(gross(inv))}</span></div></div>`;
}

function editor() {
  const inv = EDIT;
  const stored = invStored(inv);
  const field = (key, attrs = '') => `<input class="in" data-f="${key}" value="${esc(inv[key])}"${attrs}>`;
  const cats = CATS.map((c) => `<option${c === inv.category ? ' selected' : ''}>${esc(c)}</option>`).join('');
  const custs = invCustomers().map((c) => `<option value="${esc(c)}"></option>`).join('');
  return '<div class="card" id="editor">' +
    `<div class="ch">${ic('plus')}<span>${stored ? 'Rechnung ' + esc(inv.number) : 'Neue Rechnung'}</span><span class="sp"></span>${pill(inv)}</div>` +
    '<label class="f">Kunde</label>' + field('customer', ' list="custs" placeholder="Name oder Firma"') +
    `<datalist id="custs">${custs}</datalist>` +
    '<label class="f">E-Mail des Kunden</label>' + field('email', ' type="email" placeholder="kunde@beispiel.de"') +
    '<div class="inv3">' +
    '<div><label class="f">Nr.</label>' + field('number') + '</div>' +
    '<div><label class="f">Datum</label>' + field('date', ' type="date"') + '</div>' +
    '<div><label class="f">Fällig</label>' + field('due', ' type="date"') + '</div></div>' +
    `<label class="f">Bereich</label><select class="in" data-f="category">${cats}</select>` +
    '<label class="f">Leistungen</label>' + (inv.items || []).map(invItemRow).join('') +
    '<button type="button" class="link addit" data-act="addItem">+ Position hinzufügen</button>' +
    invTotals(inv) +
    `<label class="f">Nachricht an den Kunden</label><textarea class="in" rows="3" data-f="note">${esc(inv.note)}</textarea>` +
    '<div class="invbtns">' +
    '<button type="button" class="btn" data-act="saveDraft">Entwurf</button>' +
    '<button type="button" class="btn" data-act="pdf">PDF</button>' +
    (inv.status === 'open' ? `<button type="button" class="btn paidbtn" data-act="markPaid" data-id="${esc(inv.id)}">Als bezahlt</button>` : '') +
    '<span class="sp"></span>' +
    `<button type="button" class="btn magic" data-act="send">${ic('spark')}Senden</button></div>` +
    (stored ? '<div class="invlinks"><button type="button" class="link" data-act="dup">Duplizieren</button>' +
      `<button type="button" class="link dellink" data-act="del">${INV_DEL_LABEL}</button></div>` : '') +
    '</div>';
}

/* ---------- typing (no redraw, so focus and caret stay) ---------- */

function editField(el) {
  if (!EDIT) return;
  EDIT[el.dataset.f] = el.value;
}

function itemField(el) {
  if (!EDIT) return;
  const i = Number(el.dataset.it), key = el.dataset.k;
  const it = EDIT.items && EDIT.items[i];
  if (!it) return;
  it[key] = key === 'desc' ? el.value : invNum(el.value);
  const box = document.getElementById('editor');
  if (!box) return;
  const lt = box.querySelectorAll('.lt')[i];
  if (lt) lt.textContent = eur(lineTotal(it));
  for (const [k, v] of [['net', net(EDIT)], ['vat', vatAmount(EDIT)], ['gross', gross(EDIT)]]) {
    const t = box.querySelector(`[data-tot="${k}"]`);
    if (t) t.textContent = eur(v);
  }
}

// Written once the typing pauses (saveSoon).
function companyField(el) {
  S.company[el.dataset.co] = el.value;
  saveSoon();
}

/* ---------- actions ---------- */

// Shows the invoice view: by route change from elsewhere, else by a redraw.
function showInvoices() {
  if (route().page !== 'rechnungen') go('#rechnungen'); else render();
}

function newInvoice() {
  EDIT = blankInvoice();
  sound('magic');
  showInvoices();
  setTimeout(() => {
    const f = document.querySelector('[data-f="customer"]');
    if (f) f.focus();
  }, 50);
}

// Focus for the keyboard: an action whose control went with the redraw
// hands the focus to a control beside where it stood, never to the page's
// body. When the used control has the focus, `aim` is asked before the
// action, while it still stands, and gives the function that finds that
// control after it.
function invKeepFocus(el, run, aim) {
  const near = el && document.activeElement === el ? aim() : null;
  run();
  const now = document.activeElement;
  if (!near || el.isConnected || (now && now !== document.body)) return;
  const to = near();
  if (to) to.focus();
}

// The control that now stands at place `at` among those matching `selector`
// in the main area, else the last one before it.
function invNth(selector, at) {
  const all = document.querySelectorAll('#main ' + selector);
  return all[Math.min(at, all.length - 1)] || null;
}

// The new item's description takes the focus, so the typing goes on there.
function addItem() {
  EDIT.items.push(invBlankItem());
  render();
  const field = document.querySelector(`#editor [data-it="${EDIT.items.length - 1}"][data-k="desc"]`);
  if (field) field.focus();
}

function delItem(k) {
  EDIT.items.splice(Number(k), 1);
  if (!EDIT.items.length) EDIT.items.push(invBlankItem());
  render();
}

/* Two invoices with one number would let a payment naming it pay either, so
   a number another invoice already has is refused. Numbers are compared as
   payments name them (case, umlauts and blanks aside). Only a number new to
   the invoice is checked: a pair a book already holds does not block saving. */
function invNumberTakenBy(inv) {
  const num = matchText(inv.number);
  if (!num) return null;
  const stored = findInvoice(inv.id);
  if (stored && matchText(stored.number) === num) return null;
  return invoicesAll().find((x) => x.id !== inv.id && matchText(x.number) === num) || null;
}

// Says which invoice has the number and puts the caret into the number field;
// returns whether the save is refused.
function refuseTakenNumber() {
  const other = invNumberTakenBy(EDIT);
  if (!other) return false;
  toastProblem('Nr. ' + other.number + ' gibt es schon: Rechnung ' +
    (other.customer ? 'an ' + other.customer : 'ohne Kunden') + (other.date ? ' vom ' + dotDate(other.date) : '') +
    '. Bitte eine andere Nummer eintragen.');
  const field = document.querySelector('#editor [data-f="number"]');
  if (field) field.focus();
  return true;
}

function saveDraft() {
  if (refuseTakenNumber()) return;
  if (EDIT.status !== 'paid' && EDIT.status !== 'open') EDIT.status = 'draft';
  // A failed save leaves save's own message standing.
  if (storeEdit()) {
    sound('tap');
    toast('Gespeichert');
  }
  render();
}

// An invoice open in the editor takes a payment's status and date only:
// what is typed there stays, unsaved.
function editorTakesPayment(inv) {
  if (EDIT && EDIT.id === inv.id) {
    EDIT.status = inv.status;
    EDIT.paidAt = inv.paidAt;
  }
}

function markPaid(id) {
  const inv = findInvoice(id);
  if (!inv) return;
  inv.status = 'paid';
  inv.paidAt = today();
  editorTakesPayment(inv);
  if (save()) {
    sound('money');
    toast('Als bezahlt markiert');
  }
  render();
  renderNav();
}

function dupInvoice() {
  const copy = structuredClone(EDIT);
  delete copy.paidAt;
  copy.id = newRecordId();
  copy.number = nextNumber();
  copy.status = 'draft';
  copy.date = today();
  copy.due = today();
  EDIT = copy;
  render();
}

// After a deletion the focus goes to the list's row that took the deleted
// one's place (or the one before it); with no row left, to the blank
// invoice's first field or to "Neue Rechnung".
function delInvoice(el) {
  const rows = () => Array.from(document.querySelectorAll('#main .invtable tr[data-edit]'));
  invKeepFocus(el, () => delInvoiceClick(el), () => {
    const row = rows().find((tr) => tr.dataset.edit === (EDIT && EDIT.id));
    const beside = row ? [row.nextElementSibling, row.previousElementSibling].map((tr) => tr && tr.dataset.edit) : [];
    return () => rows().find((tr) => tr.dataset.edit === beside[0]) || rows().find((tr) => tr.dataset.edit === beside[1]) ||
      document.querySelector('#editor [data-f="customer"]') || document.querySelector('#main [data-act="newInvoice"]');
  });
}

// First click arms the link for 4 s; a click while armed deletes.
function delInvoiceClick(el) {
  if (el.dataset.armed !== '1') {
    el.dataset.armed = '1';
    el.textContent = INV_DEL_ARMED;
    setTimeout(() => {
      if (el.isConnected) { delete el.dataset.armed; el.textContent = INV_DEL_LABEL; }
    }, INV_DEL_MS);
    return;
  }
  const id = EDIT && EDIT.id;
  S.invoices = invoicesAll().filter((inv) => inv.id !== id);
  EDIT = null;
  if (save()) toast('Gelöscht');
  render();
}

function invMailBody(inv) {
  const lines = [String(inv.note ?? ''), '', 'Rechnung ' + inv.number + ' über ' + eur(gross(inv))];
  if (S.company.iban) lines.push('IBAN: ' + S.company.iban);
  lines.push('', 'Viele Grüße', String(S.profile.name ?? ''), 'Velmora');
  return lines.join('\n');
}

function invMailto(inv) {
  const subject = 'Rechnung ' + inv.number + ' · Velmora';
  return 'mailto:' + encodeURIComponent(inv.email ?? '') + '?subject=' + encodeURIComponent(subject) +
    '&body=' + encodeURIComponent(invMailBody(inv));
}

// The web view hands a mailto: address to the system's mail program. As a
// link followed inside the click: an address set on the location is asked
// for after the click, when the desktop window cannot tell it from what an
// embedded page asks for on a timer, and refuses it for a second after such
// a page ran.
function invOpenMail(url) {
  const a = document.createElement('a');
  a.href = url;
  a.click();
}

function sendInvoice() {
  if (!EDIT.customer) { toastProblem('Bitte Kunden eintragen'); return; }
  if (refuseTakenNumber()) return;
  if (EDIT.status !== 'open' && EDIT.status !== 'paid') EDIT.status = 'open';
  // An invoice that could not be saved is not sent.
  if (!storeEdit()) { render(); return; }
  sound('success');
  openPDF(EDIT);
  invOpenMail(invMailto(EDIT));
  toast('Mail geöffnet – PDF sichern & anhängen');
  render();
}

Object.assign(ACTIONS, {
  newInvoice: () => newInvoice(),
  addItem: () => addItem(),
  delItem: (el) => invKeepFocus(el, () => delItem(el.dataset.k), () => () => invNth('#editor [data-act="delItem"]', Number(el.dataset.k))),
  saveDraft: () => saveDraft(),
  pdf: () => openPDF(EDIT),
  send: () => sendInvoice(),
  // In the editor the button goes: the focus stays beside it, on "PDF"; in a
  // list the next row's button takes its place.
  markPaid: (el) => invKeepFocus(el, () => markPaid(el.dataset.id), () => {
    if (el.closest('#editor')) return () => document.querySelector('#editor [data-act="pdf"]');
    const at = Array.prototype.indexOf.call(document.querySelectorAll('#main [data-act="markPaid"]'), el);
    return () => invNth('[data-act="markPaid"]', at);
  }),
  dup: () => dupInvoice(),
  del: (el) => delInvoice(el),
  exportCSV: () => exportCSV(),
});

/* ---------- printable document and preview ---------- */

// The top bar's word mark, as an absolute address so the preview frame finds it.
function invWordMark() {
  const img = document.querySelector('.top .logo');
  return (img && img.src) || '../assets/logo-word-white.png';
}

function invCompanyLine(c, keys) { return keys.map((k) => esc(c[k])).join(' · '); }

function invPayLine(inv, c) {
  let s = 'Bitte überweisen Sie ' + eur(gross(inv)) + ' unter Angabe der Rechnungsnummer ' + esc(inv.number);
  if (c.iban) {
    s += ' auf IBAN ' + esc(c.iban);
    if (c.bic) s += ' · BIC ' + esc(c.bic);
    if (c.bank) s += ' (' + esc(c.bank) + ')';
  }
  return s + '.';
}

function invTaxLine(c) {
  return (c.tax ? 'St.-Nr. ' + esc(c.tax) : '') + (c.vat ? ' · USt-IdNr. ' + esc(c.vat) : '');
}

// One A4 sheet per printed page, each with the footer at its bottom. Sheets
// have a fixed size, so the document lays out the same in any window and on
// paper (a footer fixed to the viewport lands where the window's height puts
// it). A hair under 297 mm, so rounding never pushes a sheet onto two pages.
// No ligatures: a Helvetica stand-in draws "Nr." of "St.-Nr." as "№".
const INVOICE_CSS = `@page{size:A4;margin:0}
*{box-sizing:border-box}
html,body{margin:0}
body{font-size:12px;font-family:"Helvetica Neue",Helvetica,Arial,sans-serif;font-variant-ligatures:no-common-ligatures;color:#181818;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.sheet{position:relative;width:210mm;min-height:296.5mm;padding-bottom:60px;break-after:page;page-break-after:always}
.sheet:last-child{break-after:auto;page-break-after:auto}
@media screen{html{background:#e9e9ec}.sheet{margin:0 auto;background:#fff}.sheet+.sheet{margin-top:12px}}
.band{background:#181818;color:#fff;padding:34px 48px;display:flex;justify-content:space-between;align-items:flex-end}
.band img{height:16px;display:block}
.band .t{font-family:"Unbounded",sans-serif;font-weight:800;font-size:22px;letter-spacing:.02em}
.content{padding:36px 48px}
.addr{display:flex;justify-content:space-between;margin-bottom:34px}
.small{font-size:10px;color:#666}
.meta{text-align:right}
table{width:100%;border-collapse:collapse;margin-top:10px}
th{text-align:left;font-weight:600;font-size:11px;padding:8px 0;border-bottom:1px solid #ddd}
td{padding:8px 0;border-bottom:1px solid #eee}
th+th,td+td{padding-left:12px}
.r{text-align:right}
.tot{width:260px;margin:16px 0 0 auto}
.tot div{display:flex;justify-content:space-between;padding:3px 0}
.tot .g{font-weight:700;font-size:15px;border-top:2px solid #181818;margin-top:6px;padding-top:8px}
.note{margin-top:30px;padding:14px 16px;background:#f4f2f9;border-left:3px solid #8567ab;border-radius:6px}
.pay{margin-top:22px}
.foot{position:absolute;left:0;right:0;bottom:0;padding:16px 48px;border-top:1px solid #eee;color:#666;font-size:9px;display:flex;justify-content:space-between}`;

// A quantity the German way: "0,5", "1.000".
const QTY_FORMAT = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 20 });

function invoiceHTML(inv) {
  const c = S.company;
  const rows = (inv.items || []).map((it) => `<tr><td>${esc(it.desc)}</td><td class="r">${esc(QTY_FORMAT.format(invNum(it.qty)))}</td>` +
    `<td class="r">${eur(invNum(it.price))}</td><td class="r">${eur(lineTotal(it))}</td></tr>`).join('');
  const note = inv.note ? `<div class="note">${esc(inv.note).replace(/\n/g, '<br>')}</div>` : '';
  return '<!doctype html><html lang="de"><head><meta charset="utf-8">' +
    `<title>${esc(inv.number)} · Velmora</title><style>${INVOICE_CSS}</style></head><body><div class="sheet">` +
    `<div class="band"><img src="${esc(invWordMark())}" alt="Velmora"><div class="t">RECHNUNG</div></div>` +
    '<div class="content"><div class="addr">' +
    `<div><div class="small">${invCompanyLine(c, ['name', 'street', 'city'])}</div><br>` +
    `<b>${esc(inv.customer)}</b><br>${esc(inv.email)}</div>` +
    `<div class="meta">Rechnungsnr. <b>${esc(inv.number)}</b><br>Datum ${esc(dotDate(inv.date))}<br>` +
    `Fällig ${inv.due ? esc(dotDate(inv.due)) : 'sofort'}</div></div>` +
    '<table><thead><tr><th>Leistung</th><th class="r">Menge</th><th class="r">Einzelpreis</th><th class="r">Summe</th></tr></thead>' +
    `<tbody>${rows}</tbody></table>` +
    `<div class="tot"><div><span>Netto</span><span>${eur(net(inv))}</span></div>` +
    `<div><span>USt. 19 %</span><span>${eur(vatAmount(inv))}</span></div>` +
    `<div class="g"><span>Gesamt</span><span>${eur(gross(inv))}</span></div></div>` +
    note +
    `<div class="pay small">${invPayLine(inv, c)}</div></div>` +
    `<div class="foot"><span>${invCompanyLine(c, ['name', 'street', 'city', 'email'])}</span><span>${invTaxLine(c)}</span></div>` +
    '</div></body></html>';
}

// Splits the invoice document into sheets: what runs into a sheet's footer
// moves to a new sheet, item rows under a copy of the table's head. A piece
// that is alone on its sheet stays, even when it is taller than the page.
// Running it again changes nothing.
function invPaginate(doc) {
  for (let sheet = doc.querySelector('.sheet'); sheet; sheet = invSplitSheet(doc, sheet));
}

// Moves the overflow of `sheet` to a new sheet after it; gives that sheet, or null.
function invSplitSheet(doc, sheet) {
  const content = sheet.querySelector('.content'), foot = sheet.querySelector('.foot');
  if (!content || !foot) return null;
  // A sheet grows with what it holds; the page ends at its least height,
  // which must hold the content's bottom padding and the room kept for the footer.
  const style = (el) => doc.defaultView.getComputedStyle(el);
  const room = Math.max(foot.offsetHeight, parseFloat(style(sheet).paddingBottom)) + parseFloat(style(content).paddingBottom);
  const limit = sheet.getBoundingClientRect().top + parseFloat(style(sheet).minHeight) - room;
  const over = (el) => el.getBoundingClientRect().bottom > limit;
  const blocks = [...content.children].filter((el) => !el.classList.contains('addr'));
  const at = blocks.findIndex(over);
  if (at < 0) return null;
  const moved = blocks.slice(at);
  const table = moved[0].tagName === 'TABLE' ? moved[0] : null;
  const rows = table ? [...table.tBodies[0].rows] : [];
  const cut = rows.findIndex(over);
  const first = (piece) => piece === content.firstElementChild;
  if (cut > 0) {
    // Only the rows from the cut on go, under a copy of the head.
    const rest = table.cloneNode(false);
    rest.append(table.tHead.cloneNode(true), doc.createElement('tbody'));
    rest.tBodies[0].append(...rows.slice(cut));
    moved[0] = rest;
  } else if (first(moved[0])) {
    if (moved.length === 1) return null;
    moved.shift();
  }
  const next = doc.createElement('div');
  next.className = 'sheet';
  const body = doc.createElement('div');
  body.className = 'content';
  body.append(...moved);
  next.append(body, foot.cloneNode(true));
  sheet.after(next);
  return next;
}

// The overlay in front: the last one put into the page.
function invTopOverlay() {
  const all = document.querySelectorAll('body > .ov');
  return all[all.length - 1] || null;
}

function openPDF(inv) {
  const ov = document.createElement('div');
  ov.className = 'ov invpreview';
  ov.setAttribute('role', 'dialog');
  ov.setAttribute('aria-label', 'Rechnungsvorschau');
  const frame = document.createElement('iframe');
  frame.title = 'Rechnung ' + inv.number;
  frame.srcdoc = invoiceHTML(inv);
  // The sheets are cut once the document and its fonts are there, and again
  // before printing in case the button came first.
  const paginate = () => { if (frame.contentDocument) invPaginate(frame.contentDocument); };
  frame.addEventListener('load', () => {
    const fonts = frame.contentDocument && frame.contentDocument.fonts;
    if (fonts) fonts.ready.then(paginate); else paginate();
  });
  const bar = document.createElement('div');
  bar.className = 'bar';
  const print = document.createElement('button');
  print.type = 'button';
  print.className = 'btn primary';
  print.textContent = 'Drucken / als PDF sichern';
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'btn';
  close.textContent = 'Schließen';
  bar.append(print, close);
  ov.append(frame, bar);
  // The preview takes the focus; closing it (also with Escape, in the page
  // or in the document) gives the focus back to where it was.
  const back = document.activeElement;
  // Tab goes round the frame and the two buttons of the preview on top and
  // never to the page behind it. A key in the frame's document comes from the frame.
  const stops = [frame, print, close];
  const onKey = (e) => {
    if (e.key === 'Escape') { e.preventDefault(); shut(); return; }
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || ov !== invTopOverlay()) return;
    const at = e.currentTarget === document ? stops.indexOf(document.activeElement) : 0;
    const step = e.shiftKey ? -1 : 1;
    e.preventDefault();
    stops[at < 0 ? (e.shiftKey ? stops.length - 1 : 1) : (at + step + stops.length) % stops.length].focus();
  };
  const shut = () => {
    if (!ov.isConnected) return;
    ov.remove();
    document.removeEventListener('keydown', onKey);
    if (back && back.isConnected && typeof back.focus === 'function') back.focus({ preventScroll: true });
  };
  ov.addEventListener('click', (e) => { if (e.target === ov) shut(); });
  close.addEventListener('click', shut);
  print.addEventListener('click', () => {
    try { paginate(); frame.contentWindow.focus(); frame.contentWindow.print(); } catch (e) { toastProblem('Drucken geht hier nicht – im Browser öffnen', true); }
  });
  frame.addEventListener('load', () => {
    try { frame.contentDocument.addEventListener('keydown', onKey); } catch (e) { /* a document of its own: Escape in the page still closes */ }
  });
  document.addEventListener('keydown', onKey);
  document.body.appendChild(ov);
  print.focus();
}

/* ---------- CSV for the tax adviser, downloads ---------- */

// Two decimals with a point; an amount that rounds to zero never shows "-0.00".
function invCsvAmount(v) {
  const s = v.toFixed(2);
  return Number(s) === 0 ? '0.00' : s;
}

function invCsvField(v) { return '"' + String(v ?? '').replace(/"/g, '""') + '"'; }

// A text that a spreadsheet would run as a formula gets a leading apostrophe.
function invCsvText(v) {
  const s = String(v ?? '');
  return /^[=+\-@\t\r]/.test(s) ? "'" + s : s;
}

function invoicesCSV() {
  const cols = ['Nr', 'Kunde', 'Bereich', 'Datum', 'Fällig', 'Status', 'Netto', 'USt', 'Brutto', 'Bezahlt am'];
  const rows = invoicesAll().map((inv) => {
    return [inv.number, inv.customer, inv.category, inv.date, inv.due, stat(inv)[1]].map(invCsvText)
      .concat(invCsvAmount(net(inv)), invCsvAmount(vatAmount(inv)), invCsvAmount(gross(inv)), invCsvText(inv.paidAt));
  });
  return '\uFEFF' + [cols, ...rows].map((r) => r.map(invCsvField).join(';')).join('\n');
}

function exportCSV() {
  download(new Blob([invoicesCSV()], { type: 'text/csv' }), 'Velmora-Rechnungen-' + today() + '.csv');
}

// Offers `data` (a Blob; text is wrapped with `type`) as the file `name`.
function download(data, name, type = 'text/plain') {
  const blob = data instanceof Blob ? data : new Blob([data], { type });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/* ---------- company card (settings view) ---------- */

const INV_COMPANY_FIELDS = [
  [['name', 'Firma']],
  [['street', 'Straße'], ['city', 'PLZ & Ort']],
  [['email', 'E-Mail']],
  [['tax', 'Steuernummer'], ['vat', 'USt-IdNr.', 'DE…']],
  [['bank', 'Bank', 'z. B. Revolut Business'], ['bic', 'BIC']],
  [['iban', 'IBAN', 'DE…']],
];

function companyCard() {
  const c = S.company;
  const input = ([key, label, ph]) => `<label class="f">${esc(label)}</label>` +
    `<input class="in" data-co="${key}" value="${esc(c[key])}"${ph ? ` placeholder="${esc(ph)}"` : ''}>`;
  const rows = INV_COMPANY_FIELDS.map((row) => row.length === 1 ? input(row[0])
    : '<div class="grid g2 corow">' + row.map((f) => '<div>' + input(f) + '</div>').join('') + '</div>').join('');
  return `<div class="card cocard"><div class="ch">${ic('doc')}Firma &amp; Rechnungen</div>` + rows +
    '<label class="f">Standard-Nachricht auf Rechnungen</label>' +
    `<textarea class="in" rows="3" data-co="message">${esc(c.message)}</textarea>` +
    '<p class="cohint">Pflichtangaben bitte vom Steuerberater gegenchecken lassen.</p></div>';
}

function isEditing() {
  return !!EDIT;
}

// Opens an invoice from a click or Enter (a row of the list or a search
// hit): the search closes and the invoices view shows the editor and the
// invoice's row, wherever the list stood. From the keyboard the editor takes
// the focus.
function openInvoice(id, byKey = false) {
  const inv = S.invoices.find((i) => i && i.id === id);
  if (!inv) return;
  EDIT = structuredClone(inv);
  const q = document.getElementById('q');
  if (q) q.value = '';
  INV_REVEAL = id;
  const shown = () => invReveal(id, byKey);
  if (route().page !== 'rechnungen') {
    // After the route's own drawing, which scrolls to the top.
    window.addEventListener('hashchange', shown, { once: true });
    go('#rechnungen');
  } else {
    render();
    shown();
  }
}

// Scrolls the opened invoice's row into the middle of the view unless it is
// in view already; the editor stays in view beside it (it sticks to the top).
function invReveal(id, byKey) {
  INV_REVEAL = null;
  const m = document.getElementById('main');
  const ed = document.getElementById('editor');
  if (!m || !ed) return;
  const row = Array.prototype.find.call(m.querySelectorAll('.invtable tr[data-edit]'), (tr) => tr.dataset.edit === id);
  const area = m.getBoundingClientRect();
  const inView = (el) => { const r = el.getBoundingClientRect(); return r.top >= area.top && r.bottom <= area.bottom; };
  // The editor starts at its head, however far it was scrolled for the last invoice.
  ed.scrollTop = 0;
  if (row && !inView(row)) row.scrollIntoView({ block: 'center' });
  else if (!row && !inView(ed)) ed.scrollIntoView({ block: 'start' });
  if (byKey) {
    const first = ed.querySelector('[data-f="customer"]');
    if (first) first.focus({ preventScroll: true });
  }
}

// Enter on a focused row or search hit opens its invoice.
function invOpenByKey(e) {
  if (e.key !== 'Enter' || e.defaultPrevented) return;
  const t = e.target;
  if (!t || t.nodeType !== 1 || !t.hasAttribute('data-edit') || !t.hasAttribute('tabindex')) return;
  e.preventDefault();
  openInvoice(t.getAttribute('data-edit'), true);
}

/* The editor's own bar: its buttons stick to the editor's foot (css), and
   the editor reaches no lower than the main area's foot, wherever it stands:
   below the key figures, or stuck to the top of the scrolled area. Its
   height follows where it stands as the area scrolls or changes size. It is
   kept in a rule of its own, not on the element, so a redraw finds the
   editor as its markup draws it. */
const INV_FIT_GAP = 12;
// The least height: the bar and a field above it.
const INV_FIT_LEAST = 60;
let invFitRule = null;
let invFitWatched = [];
const invFitResize = typeof ResizeObserver === 'function' ? new ResizeObserver(() => invFitEditor()) : null;

function invFitEditor() {
  const m = document.getElementById('main');
  const ed = m && document.getElementById('editor');
  if (!ed) return;
  invFitWatch(m, ed);
  if (!invFitRule) {
    const el = document.createElement('style');
    document.head.appendChild(el);
    el.sheet.insertRule('#editor{}', 0);
    invFitRule = el.sheet.cssRules[0];
  }
  const area = m.getBoundingClientRect();
  // The lasting notice of a failed save stands over the main area's foot:
  // the bar ends above it, so its buttons stay clickable.
  const notice = document.getElementById('unsaved');
  const noticeTop = notice && !notice.hidden ? notice.getBoundingClientRect().top : Infinity;
  const foot = Math.min(area.bottom, noticeTop) - INV_FIT_GAP;
  // Where it stands: in its place below the figures, or stuck to the top
  // (the area's padding and the editor's own offset below its edge).
  const place = ed.parentElement.getBoundingClientRect().top;
  const stuck = area.top + (parseFloat(getComputedStyle(m).paddingTop) || 0) + (parseFloat(getComputedStyle(ed).top) || 0);
  const top = Math.max(place, stuck);
  // Stuck beside a list that ends in view (scrolled to its end), the editor
  // ends with the list: taller, the list's end would push it up out of view.
  const list = ed.previousElementSibling;
  const end = list && place < stuck ? Math.min(foot, list.getBoundingClientRect().bottom) : foot;
  const bar = ed.querySelector('.invbtns');
  const barPx = bar ? Math.ceil(bar.getBoundingClientRect().height) : 0;
  const height = Math.max(Math.floor(end - top), barPx + INV_FIT_LEAST) + 'px';
  // A field reached with Tab scrolls into view above the bar, not under it.
  const under = barPx + 'px';
  if (invFitRule.style.maxHeight !== height) invFitRule.style.maxHeight = height;
  if (invFitRule.style.scrollPaddingBottom !== under) invFitRule.style.scrollPaddingBottom = under;
}

// The main area and what stands above the editor: a larger window or font
// moves the editor or changes the room below it; the failed-save notice
// shown or hidden. (Not the editor's own block, whose height follows the
// fitting.)
function invFitWatch(m, ed) {
  const notice = document.getElementById('unsaved');
  const els = [m, ...Array.prototype.filter.call(m.children, (el) => !el.contains(ed)), ...(notice ? [notice] : [])];
  if (!invFitResize || (els.length === invFitWatched.length && els.every((el, i) => el === invFitWatched[i]))) return;
  invFitWatched = els;
  invFitResize.disconnect();
  for (const el of els) invFitResize.observe(el);
}

const invMain = document.getElementById('main');
if (invMain) {
  invMain.addEventListener('keydown', invOpenByKey);
  invMain.addEventListener('scroll', () => invFitEditor(), { passive: true });
}

registerView({
  id: 'rechnungen', title: 'Rechnungen', glyph: 'doc', at: 40,
  // Fitted once the view stands in the main area.
  draw: () => { queueMicrotask(invFitEditor); return pageRechnungen(); },
  forget: () => { EDIT = null; },
  picks: [
    { at: 10, attr: 'filter', run: (value) => { FILTER = value; render(); } },
    { at: 50, attr: 'edit', run: (id) => openInvoice(id) },
  ],
  inputs: [
    { at: 10, attr: 'data-f', when: () => isEditing(), run: (t) => editField(t) },
    { at: 20, attr: 'data-it', when: () => isEditing(), run: (t) => itemField(t) },
    { at: 40, attr: 'data-co', run: (t) => companyField(t) },
  ],
  search: [{ at: 10, title: 'Rechnungen', glyph: 'doc', hits: (hit) =>
    S.invoices.filter((i) => i && hit(i.customer, i.number, i.category, i.email)).map((i) =>
      '<div class="row click" data-edit="' + esc(i.id) + '" tabindex="0"><div class="main"><b>' + esc(i.customer) +
      '</b><div class="sub">' + esc(i.number) + '</div></div>' + pill(i) + '</div>') }],
});
