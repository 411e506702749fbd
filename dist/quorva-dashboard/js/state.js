/* The persisted state S: one JSON object, loaded once when this script is
   read and written whole by save() after every change. In the desktop window
   it lives in the program's state file (through __quorvaStore, which the
   program's web-process module provides); in a plain browser, in local
   storage under KEY. */

const KEY = 'quorva-dashboard.v1';

const DEF = {
  invoices: [],
  social: [],
  sounds: true,
  scale: 1,
  profile: {
    name: 'Velmora',
    role: 'Geschäftsführung',
    email: 'hallo@velmora.de',
    photo: '',
  },
  company: {
    name: 'Velmora GmbH',
    street: 'Musterstraße 1',
    city: '10115 Berlin',
    email: 'hallo@velmora.de',
    tax: '',
    vat: '',
    bank: '',
    iban: '',
    bic: '',
    message: 'Vielen Dank für Ihren Auftrag. Bitte überweisen Sie den Betrag vorab – wir starten nach Zahlungseingang.',
  },
};

// The kind of value each known key must hold. A stored value of another kind
// (hand-edited storage, an old or foreign backup) would break every start, so
// it is dropped: keys of DEF fall back to their default, the others count as
// missing, which their owners already handle.
const STATE_KINDS = {
  invoices: 'list', social: 'list', sounds: 'boolean', scale: 'number',
  profile: 'record', company: 'record',
  statements: 'list', sumupInvoices: 'list',
  music: 'list', messengers: 'list', banks: 'list', apps: 'list', quick: 'list',
  noGrok: 'boolean', order: 'record', fold: 'record', newsOff: 'list',
};

function kindOf(value) {
  if (Array.isArray(value)) return 'list';
  if (value === null) return 'null';
  if (typeof value === 'object') return 'record';
  if (typeof value === 'number') return Number.isFinite(value) ? 'number' : 'nan';
  return typeof value;
}

// How many stored values the last stateFrom dropped or changed. Loading keeps
// the text as it was before anything writes over them.
let stateRepairs = 0;

// `after`, counted as a repair when it differs from a stored `before`.
function repaired(before, after) {
  if (before !== undefined && !Object.is(before, after)) stateRepairs++;
  return after;
}

// The entries of `list` that `keep` accepts; each one dropped is counted.
function keptEntries(list, keep) {
  const out = list.filter(keep);
  stateRepairs += list.length - out.length;
  return out;
}

// Fields of a record: the defaults, overlaid with the stored text fields.
function completeRecord(defaults, stored) {
  const out = { ...defaults };
  if (kindOf(stored) !== 'record') return out;
  for (const [k, v] of Object.entries(stored)) {
    if (!(k in defaults) || typeof v === 'string') out[k] = v;
    else stateRepairs++;
  }
  return out;
}

// A text field as stored: texts stay, numbers become their text, anything
// else is empty.
function textField(v) {
  if (typeof v === 'string') return v;
  return typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

// A number field: numbers and numeric texts, else `fallback`.
function numberField(v, fallback) {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
}

const INVOICE_TEXTS = ['number', 'customer', 'email', 'date', 'due', 'category', 'note'];

// Invoices as the invoice code needs them: records with a unique id, text
// fields and a list of items with numeric quantity and price. What can be
// repaired is repaired in place (so the keys keep their order); entries that
// are no records are dropped.
function checkedInvoices(list) {
  const ids = new Set();
  return keptEntries(list, (inv) => kindOf(inv) === 'record').map((inv) => {
    if (typeof inv.id !== 'string' || !inv.id || ids.has(inv.id)) inv.id = repaired(inv.id, newRecordId());
    ids.add(inv.id);
    for (const k of INVOICE_TEXTS) inv[k] = repaired(inv[k], textField(inv[k]));
    if ('items' in inv && !Array.isArray(inv.items)) stateRepairs++;
    inv.items = keptEntries(Array.isArray(inv.items) ? inv.items : [], (it) => kindOf(it) === 'record').map((it) => {
      it.desc = repaired(it.desc, textField(it.desc));
      it.qty = repaired(it.qty, numberField(it.qty, 0));
      it.price = repaired(it.price, numberField(it.price, 0));
      return it;
    });
    if (typeof inv.status !== 'string') inv.status = repaired(inv.status, 'draft');
    if ('paidAt' in inv && typeof inv.paidAt !== 'string') {
      delete inv.paidAt;
      stateRepairs++;
    }
    return inv;
  });
}

// Bookings: a booking without a usable amount is dropped; text fields are
// made texts, and optional numbers or texts that cannot be used go.
function checkedBookings(list) {
  return keptEntries(list, (b) => kindOf(b) === 'record' && numberField(b.amount, 0) !== 0).map((b) => {
    b.amount = repaired(b.amount, numberField(b.amount, 0));
    for (const k of ['date', 'name', 'purpose', 'ref', 'src']) b[k] = repaired(b[k], textField(b[k]));
    if ('balance' in b) {
      const bal = repaired(b.balance, numberField(b.balance, null));
      if (bal === null) delete b.balance; else b.balance = bal;
    }
    if ('matched' in b && typeof b.matched !== 'string') {
      delete b.matched;
      stateRepairs++;
    }
    return b;
  });
}

// Payment-service invoices: a row without a usable amount is dropped.
function checkedServiceInvoices(list) {
  return keptEntries(list, (i) => kindOf(i) === 'record' && numberField(i.amount, null) !== null).map((i) => {
    i.amount = repaired(i.amount, numberField(i.amount, 0));
    for (const k of ['number', 'customer', 'date', 'due', 'status']) i[k] = repaired(i[k], textField(i[k]));
    return i;
  });
}

// The font scale: 0.8 to 1.6 in tenths.
function checkedScale(v) {
  return Math.min(1.6, Math.max(0.8, Math.round(v * 10) / 10));
}

// A deep copy of DEF overlaid with the top-level keys of `stored`, each
// invoice and booking checked field by field; used for loading and for
// restoring a backup. Counts in stateRepairs what it drops or changes.
function stateFrom(stored) {
  stateRepairs = 0;
  const state = structuredClone(DEF);
  if (kindOf(stored) === 'record') {
    for (const [k, v] of Object.entries(stored)) {
      const want = STATE_KINDS[k];
      if (want && kindOf(v) !== want) {
        stateRepairs++;
        continue;
      }
      state[k] = v;
    }
  }
  state.profile = completeRecord(DEF.profile, state.profile);
  state.company = completeRecord(DEF.company, state.company);
  state.scale = repaired(state.scale, checkedScale(state.scale));
  state.invoices = checkedInvoices(state.invoices);
  if (Array.isArray(state.statements)) state.statements = checkedBookings(state.statements);
  if (Array.isArray(state.sumupInvoices)) state.sumupInvoices = checkedServiceInvoices(state.sumupInvoices);
  return state;
}

// Where the state text lives. In the desktop window the host keeps it in a
// file (`__quorvaStore`, synchronous like local storage), since local storage
// holds only 5 MB per origin; in a plain browser it stays in local storage.
const STORE = typeof __quorvaStore === 'object' && __quorvaStore !== null ? __quorvaStore : null;
// The state as local storage held it before the host kept it: read once when
// the host has none yet, removed from local storage once the first save is on
// disk (a crash or a failed write before that must still find it there), or
// at a start that finds the host's file in place.
let legacyStored = false;
// Whether the text read came from the host's file.
let fileStored = false;

// The stored text, or null. Throws when storage refuses, and in the desktop
// window when the host kept an unreadable file aside.
function readStored() {
  if (!STORE) return localStorage.getItem(KEY);
  const text = STORE.read();
  fileStored = text !== null;
  if (fileStored) return text;
  const old = localStorage.getItem(KEY);
  legacyStored = old !== null;
  return old;
}

// S as its compact JSON text in pieces, which the host writes one after
// another: the same text as JSON.stringify(S), at about a quarter of the cost
// with 50,000 invoices. Made whole, the text takes two bytes a character as
// soon as one character beyond Latin-1 appears anywhere (there is one in the
// company's default message), every invoice included; in pieces (one per
// key, long lists in slices) only the pieces holding one do.
const LIST_SLICE = 1000;

function jsonPieces(state) {
  const pieces = [];
  for (const [k, v] of Object.entries(state)) {
    const head = (pieces.length ? ',' : '{') + JSON.stringify(k) + ':';
    if (Array.isArray(v) && v.length > LIST_SLICE) {
      pieces.push(head + '[');
      for (let i = 0; i < v.length; i += LIST_SLICE) {
        pieces.push((i ? ',' : '') + JSON.stringify(v.slice(i, i + LIST_SLICE)).slice(1, -1));
      }
      pieces.push(']');
      continue;
    }
    const text = JSON.stringify(v);
    if (text === undefined) continue;
    pieces.push(head, text);
  }
  pieces.push(pieces.length ? '}' : '{}');
  return pieces;
}

// Changes of S saved or waiting for a save so far (each save, each key typed
// into a field): a state text made before the latest of them is out of date.
let stateMoves = 0;

// The state's text as a save writes it, made now for save(made) in a later
// task, so that a large state is made in one task and written in the next.
function stateText() {
  return { moves: stateMoves, text: STORE ? jsonPieces(S) : JSON.stringify(S) };
}

// Writes S whole (`text`, when given, is S's text); throws when it was not written.
function writeState(text) {
  if (!STORE) {
    localStorage.setItem(KEY, text ?? JSON.stringify(S));
    return;
  }
  STORE.write(text ?? jsonPieces(S));
  if (legacyStored) {
    STORE.flush();
    forgetLegacyCopy();
  }
}

function forgetLegacyCopy() {
  try {
    localStorage.removeItem(KEY);
    legacyStored = false;
  } catch (e) {
    // Tried again at the next save or start; the host's copy is the one read.
  }
}

// A stored text that cannot be read as the state is kept under a key of its
// own (in the desktop window: a file of its own beside the state's) before
// anything overwrites it. Should that copy not fit, save retries it and
// writes nothing under KEY until it succeeds.
const UNREADABLE_KEY = KEY + '.unreadable';
let unreadableText = null;
// Told to the user once, after start-up.
let LOAD_NOTICE = '';

// Writes the copy, under a fresh name when an earlier copy of another text is
// already kept. Throws when storage refuses it.
function keepUnreadable(text) {
  if (STORE) {
    STORE.keepAside(text);
    return;
  }
  let key = UNREADABLE_KEY;
  const earlier = localStorage.getItem(key);
  if (earlier !== null && earlier !== text) key += '.' + Date.now();
  localStorage.setItem(key, text);
}

const UNREADABLE_NOTICE = 'Gespeicherte Daten konnten nicht gelesen werden';
const KEPT_NOTICE = ' – eine Kopie wurde aufbewahrt';

// Keeps the stored text as it is before a save writes over it, and says why.
function keepAtLoad(text, why) {
  try {
    keepUnreadable(text);
    LOAD_NOTICE = why + KEPT_NOTICE;
  } catch (e) {
    unreadableText = text;
    LOAD_NOTICE = why + ' – sie bleiben unverändert aufbewahrt';
  }
}

function loadState() {
  let text;
  try {
    text = readStored();
  } catch (e) {
    // The host kept a file that is no text aside; otherwise storage refused
    // and there is nothing to keep.
    if (e && e.name === 'StoredStateKeptAside') LOAD_NOTICE = UNREADABLE_NOTICE + KEPT_NOTICE;
    return structuredClone(DEF);
  }
  if (!text) return stateFrom({});
  let stored;
  try {
    stored = JSON.parse(text);
  } catch (e) {
    stored = undefined;
  }
  if (kindOf(stored) !== 'record') {
    keepAtLoad(text, UNREADABLE_NOTICE);
    return structuredClone(DEF);
  }
  const state = stateFrom(stored);
  if (stateRepairs) keepAtLoad(text, 'Einige gespeicherte Angaben konnten nicht gelesen werden');
  if (fileStored) forgetLegacyCopy();
  return state;
}

let S = loadState();

// Typing in a field changes S at each key, but with a large book a whole
// write takes longer than a key: fields write once the typing pauses
// (saveSoon), within SAVE_SOON_MS of the last key, and at once when the page
// is hidden or left (the window closed, a reload). Any save in between writes
// what they typed too.
const SAVE_SOON_MS = 400;
let saveTimer = 0;

function saveSoon() {
  stateMoves++;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(savePending, SAVE_SOON_MS);
}

function savePending() {
  if (saveTimer) save();
}

addEventListener('pagehide', savePending);
addEventListener('beforeunload', savePending);
document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') savePending(); });

// The stored state is now behind what the page shows: the notice stands
// until a save goes through.
function reportSaveFailure() {
  showUnsaved(true);
  toastProblem('Speichern im Browser nicht möglich', true);
}

// A save that answered and failed on its way to the disk is told at once.
if (STORE) STORE.watch(reportSaveFailure);

// The window asks before it closes: what typing left pending is written and
// the last write waited for. False only when that found a failure the notice
// did not stand for yet: the window then stays open to show it, and the next
// close goes through.
function saveBeforeClose() {
  const told = UNSAVED;
  savePending();
  try {
    if (STORE) STORE.flush();
  } catch (e) {
    reportSaveFailure();
  }
  return told || !UNSAVED;
}

// Writes S whole (from `made`, a stateText made since the last change, when
// given). Returns whether it was written, so that an action shows its own
// success message only then; on failure the message below stays standing.
function save(made) {
  const text = made && made.moves === stateMoves ? made.text : null;
  stateMoves++;
  clearTimeout(saveTimer);
  saveTimer = 0;
  try {
    if (unreadableText !== null) {
      keepUnreadable(unreadableText);
      unreadableText = null;
    }
    writeState(text);
    showUnsaved(false);
    return true;
  } catch (e) {
    reportSaveFailure();
    return false;
  }
}
