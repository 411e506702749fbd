/* The persisted state S: one JSON object in local storage, loaded once when
   this script is read and written whole by save() after every change. */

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

// Fields of a record: the defaults, overlaid with the stored text fields.
function completeRecord(defaults, stored) {
  const out = { ...defaults };
  if (kindOf(stored) !== 'record') return out;
  for (const [k, v] of Object.entries(stored)) {
    if (!(k in defaults) || typeof v === 'string') out[k] = v;
  }
  return out;
}

// A deep copy of DEF overlaid with the top-level keys of `stored`; used for
// loading and for restoring a backup.
function stateFrom(stored) {
  const state = structuredClone(DEF);
  if (kindOf(stored) === 'record') {
    for (const [k, v] of Object.entries(stored)) {
      const want = STATE_KINDS[k];
      if (want && kindOf(v) !== want) continue;
      state[k] = v;
    }
  }
  state.profile = completeRecord(DEF.profile, state.profile);
  state.company = completeRecord(DEF.company, state.company);
  return state;
}

function loadState() {
  try {
    return stateFrom(JSON.parse(localStorage.getItem(KEY) || '{}'));
  } catch (e) {
    // Unreadable: start from the defaults; the next save overwrites the text.
    return structuredClone(DEF);
  }
}

let S = loadState();

// Writes S whole. Returns whether it was written, so that an action shows its
// own success message only then; on failure the message below stays standing.
function save() {
  try {
    localStorage.setItem(KEY, JSON.stringify(S));
    return true;
  } catch (e) {
    toast('Speichern im Browser nicht möglich');
    return false;
  }
}
