'use strict';
// Loading and saving the persisted state S, and reading the route.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, FRAME_SCRIPTS } = require('./harness');

const FRAME = FRAME_SCRIPTS;
const KEY = 'quorva-dashboard.v1';

const load = (stored) => loadPage({ files: FRAME, storage: stored === undefined ? {} : { [KEY]: stored } });
const state = (page) => JSON.parse(page.run('JSON.stringify(S)'));
const defaults = (page) => JSON.parse(page.run('JSON.stringify(DEF)'));

test('nothing stored, an empty text or a text that is not JSON: S equals DEF', () => {
  for (const stored of [undefined, '', '{not json', '[1,2]', 'null', '42']) {
    const page = load(stored);
    assert.deepEqual(state(page), defaults(page), String(stored));
  }
  const page = load('{not json');
  assert.equal(page.localStorage.getItem(KEY), '{not json', 'the text stays until the next save');
  page.run('save()');
  assert.deepEqual(JSON.parse(page.localStorage.getItem(KEY)), defaults(page));
});

test('S is a copy: changing it leaves DEF alone', () => {
  const page = load();
  page.run('S.invoices.push({}); S.profile.name = "X"');
  assert.deepEqual(defaults(page).invoices, []);
  assert.equal(defaults(page).profile.name, 'Velmora');
});

test('stored keys replace the defaults whole; unknown keys are kept', () => {
  const page = load(JSON.stringify({ sounds: false, scale: 1.3, invoices: [{ id: 'a' }], extra: { x: 1 } }));
  const s = state(page);
  assert.equal(s.sounds, false);
  assert.equal(s.scale, 1.3);
  assert.deepEqual(s.invoices.map((i) => i.id), ['a']);
  assert.deepEqual(s.extra, { x: 1 });
});

test('a stored profile holding only name is completed field by field; empty texts stay empty', () => {
  const page = load(JSON.stringify({ profile: { name: 'Anna Berg' }, company: { name: '', iban: 'DE00' } }));
  const s = state(page);
  const def = defaults(page);
  assert.deepEqual(s.profile, { ...def.profile, name: 'Anna Berg' });
  assert.equal(s.profile.role, 'Geschäftsführung');
  assert.deepEqual(s.company, { ...def.company, name: '', iban: 'DE00' });
});

test('keys of the wrong type fall back to their default or count as missing', () => {
  const stored = {
    invoices: 'none', social: {}, sounds: 'yes', scale: '1.2',
    profile: 'Anna', company: [1], statements: 5, quick: { a: 1 }, order: [], fold: 'x',
    newsOff: 'ki', noGrok: 1, music: null,
  };
  const page = load(JSON.stringify(stored));
  const s = state(page);
  const def = defaults(page);
  for (const key of Object.keys(def)) assert.deepEqual(s[key], def[key], key);
  for (const key of ['statements', 'quick', 'order', 'fold', 'newsOff', 'noGrok', 'music']) {
    assert.ok(!(key in s), key);
  }
  // Fields of the two records: a non-text field takes its default.
  const withField = state(load(JSON.stringify({ profile: { name: 7, role: 'Chef' } })));
  assert.equal(withField.profile.name, 'Velmora');
  assert.equal(withField.profile.role, 'Chef');
});

test('save writes S whole as compact JSON without undefined keys', () => {
  const page = load();
  page.run('S.apps = undefined; S.sounds = false; save()');
  const text = page.localStorage.getItem(KEY);
  assert.doesNotMatch(text, /\s"/);
  assert.equal(JSON.parse(text).sounds, false);
  assert.ok(!('apps' in JSON.parse(text)));
});

test('a refused save reports it and keeps the change in memory', () => {
  const page = load();
  const messages = [];
  page.__messages = messages;
  page.run('toast = (t) => __messages.push(t)');
  page.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  page.run('S.scale = 1.2; save()');
  assert.deepEqual(messages, ['Speichern im Browser nicht möglich']);
  assert.equal(page.run('S.scale'), 1.2);
});

test('route reads page and decoded argument from the hash', () => {
  const page = load();
  const cases = [
    ['', { page: 'heute', arg: '' }],
    ['#', { page: 'heute', arg: '' }],
    ['#/x', { page: 'heute', arg: 'x' }],
    ['#rechnungen/abc/def', { page: 'rechnungen', arg: 'abc' }],
    ['#tool/mein%20tool', { page: 'tool', arg: 'mein tool' }],
    ['#tool/%', { page: 'tool', arg: '%' }],
    ['#tool/100%25%', { page: 'tool', arg: '100%25%' }],
    ['#Heute', { page: 'Heute', arg: '' }],
  ];
  for (const [hash, want] of cases) {
    page.location.hash = hash;
    assert.deepEqual(JSON.parse(page.run('JSON.stringify(route())')), want, hash);
  }
});

test('stored invoices and bookings are checked field by field: the damaged parts are repaired or dropped, the rest kept', () => {
  const good = {
    id: 'g', number: 'RE-2025-0001', customer: 'Muster', email: '', date: '2025-01-02', due: '', category: 'Models',
    items: [{ desc: 'Dreh', qty: 2, price: 50 }], status: 'paid', note: 'n', paidAt: '2025-01-09',
  };
  const booking = { date: '2025-01-03', amount: 119, name: 'Muster', purpose: 'RE-2025-0001', balance: 5, ref: 'SumUp|T1', src: 'SumUp', matched: 'RE-2025-0001' };
  const page = load(JSON.stringify({
    invoices: [
      good, null, 'x', [],
      { id: 'g', number: 42, items: 'none', status: 7, paidAt: 3 },
      { customer: null, items: [null, { desc: 5, qty: '2', price: 'viel' }], status: 'open' },
    ],
    statements: [booking, null, { amount: 0 }, { amount: 'x' }, { amount: '-7.5', date: 20250101, balance: 'x', matched: 1 }],
    sumupInvoices: [{ number: 'S-1', amount: 0, status: 'paid' }, { number: 'S-2' }, 5],
  }));
  const s = state(page);
  assert.equal(JSON.stringify(s.invoices[0]), JSON.stringify(good), 'a sound invoice is kept as stored, keys in order');
  assert.equal(s.invoices.length, 3);
  const [, twin, bare] = s.invoices;
  assert.notEqual(twin.id, 'g', 'a repeated id is replaced');
  assert.notEqual(bare.id, twin.id);
  assert.match(bare.id, /\S/);
  assert.deepEqual([twin.number, twin.items, twin.status, 'paidAt' in twin, twin.customer], ['42', [], 'draft', false, '']);
  assert.deepEqual(bare.items, [{ desc: '5', qty: 2, price: 0 }]);
  assert.equal(bare.status, 'open');
  assert.deepEqual(s.statements, [booking, { amount: -7.5, date: '20250101', name: '', purpose: '', ref: '', src: '' }]);
  assert.deepEqual(s.sumupInvoices, [{ number: 'S-1', amount: 0, status: 'paid', customer: '', date: '', due: '' }]);
});

test('the stored font scale is kept within 0.8 to 1.6 in tenths', () => {
  for (const [stored, want] of [[5, 1.6], [0.1, 0.8], [1.25, 1.3], [1.04, 1], [1.2, 1.2]]) {
    assert.equal(state(load(JSON.stringify({ scale: stored }))).scale, want, String(stored));
  }
});

test('an unreadable stored text is copied to a key of its own before anything overwrites it, and the user is told once', () => {
  const page = load('{"invoices":[{"id":"a","num');
  assert.equal(page.localStorage.getItem(KEY + '.unreadable'), '{"invoices":[{"id":"a","num');
  assert.match(page.run('LOAD_NOTICE'), /nicht gelesen werden – eine Kopie wurde aufbewahrt/);
  page.run('save()');
  assert.equal(page.localStorage.getItem(KEY + '.unreadable'), '{"invoices":[{"id":"a","num');

  // An earlier copy of another text is not replaced.
  const again = loadPage({ files: FRAME, storage: { [KEY]: '[broken', [KEY + '.unreadable']: 'older' } });
  const keys = [...again.localStorage.map.keys()].filter((k) => k.startsWith(KEY + '.unreadable'));
  assert.deepEqual(keys.map((k) => again.localStorage.getItem(k)).sort(), ['[broken', 'older']);

  // Readable texts, and nothing stored, make no copy and no notice.
  for (const stored of [undefined, '', '{}']) {
    const ok = load(stored);
    assert.equal(ok.localStorage.getItem(KEY + '.unreadable'), null);
    assert.equal(ok.run('LOAD_NOTICE'), '');
  }
});

test('with no room for the copy, the unreadable text is never overwritten; the copy is made once there is room', () => {
  const { MemoryStorage } = require('./harness');
  const storage = new MemoryStorage({ [KEY]: 'truncat' });
  let full = true;
  const setItem = storage.setItem.bind(storage);
  storage.setItem = (k, v) => { if (full) throw new Error('QuotaExceededError'); setItem(k, v); };
  const page = loadPage({ files: FRAME, globals: { localStorage: storage } });
  page.__toasts = [];
  page.run('toast = (t) => __toasts.push(t)');
  assert.match(page.run('LOAD_NOTICE'), /unverändert aufbewahrt/);
  assert.equal(page.run('save()'), false);
  assert.deepEqual(page.__toasts, ['Speichern im Browser nicht möglich']);
  assert.equal(storage.getItem(KEY), 'truncat');
  full = false;
  assert.equal(page.run('save()'), true);
  assert.equal(storage.getItem(KEY + '.unreadable'), 'truncat');
  assert.deepEqual(JSON.parse(storage.getItem(KEY)).invoices, []);
});

test('loading that drops or repairs stored values keeps the text as it was first, and says so once', () => {
  const cases = [
    ['invoices stored as an object', { invoices: { a: { id: 'a', customer: 'Muster GmbH' } } }],
    ['the profile as a text', { profile: 'Müller' }],
    ['bookings with text amounts', { statements: [{ amount: '12,50', date: '2025-01-02', name: 'Muster GmbH' }] }],
    ['an item price in words', { invoices: [{ id: 'a', items: [{ desc: 'x', qty: 1, price: 'hundert' }] }] }],
  ];
  for (const [what, stored] of cases) {
    const text = JSON.stringify(stored);
    const page = load(text);
    assert.equal(page.localStorage.getItem(KEY + '.unreadable'), text, what);
    assert.equal(page.run('LOAD_NOTICE'), 'Einige gespeicherte Angaben konnten nicht gelesen werden – eine Kopie wurde aufbewahrt', what);
  }

  // A state as the page writes it loads without a copy.
  const first = load();
  first.run(`S.invoices.push({ id: 'a', number: 'RE-2025-0001', customer: 'Müller', email: '', date: '2025-06-01', due: '',
    category: '', items: [{ desc: 'Drehtag', qty: 1, price: 850 }], status: 'paid', note: '', paidAt: '2025-06-03' });
    S.statements = [{ amount: 1011.5, date: '2025-06-03', name: 'Müller', purpose: 'RE-2025-0001', ref: '', src: 'SumUp',
      balance: 2000, matched: 'a' }];
    save()`);
  const again = load(first.localStorage.getItem(KEY));
  assert.equal(again.localStorage.getItem(KEY + '.unreadable'), null);
  assert.equal(again.run('LOAD_NOTICE'), '');
});

// The host's file store as the desktop window gives it: `file` is the stored
// text (null: none), `failing` the failure the next flush reports.
function desktopPage({ file = null, storage = {}, failing = null, readError = null } = {}) {
  const host = { file, failing, kept: [], watcher: null, toasts: [] };
  const store = {
    read() { if (readError) throw readError; return host.file; },
    write(pieces) { host.pending = [].concat(pieces).join(''); return true; },
    flush() {
      if (host.failing) throw new Error(host.failing);
      host.file = host.pending;
      return true;
    },
    keepAside(text) { host.kept.push(text); return true; },
    watch(fn) { host.watcher = fn; },
  };
  const page = loadPage({ files: FRAME, storage, globals: { __quorvaStore: store } });
  page.__host = host;
  page.run('toast = (t) => __host.toasts.push(t)');
  return { page, host };
}

test('an older state in local storage goes once the host\'s file is on disk, never before', () => {
  const legacy = JSON.stringify({ invoices: [{ id: 'a', customer: 'Müller', items: [] }], noGrok: true });
  const { page, host } = desktopPage({ storage: { [KEY]: legacy }, failing: 'cannot write: No space left on device' });
  assert.equal(page.run('S.invoices[0].customer'), 'Müller');
  assert.equal(page.run('save()'), false, 'the flush failed');
  assert.equal(page.localStorage.getItem(KEY), legacy);
  host.failing = null;
  assert.equal(page.run('save()'), true);
  assert.equal(page.localStorage.getItem(KEY), null);
  assert.equal(JSON.parse(host.file).invoices[0].customer, 'Müller');

  // Found beside a file in place: the file wins and the old copy goes at once.
  const both = desktopPage({ file: JSON.stringify({ invoices: [] }), storage: { [KEY]: legacy } });
  assert.equal(both.page.run('S.invoices.length'), 0);
  assert.equal(both.page.localStorage.getItem(KEY), null);
  // Unless the file could not be read: then nothing is removed.
  const broken = desktopPage({ file: '{"invoices":[', storage: { [KEY]: legacy } });
  assert.equal(broken.page.localStorage.getItem(KEY), legacy);
});

test('a file the host kept aside starts the defaults with a notice; a failure found later is told', () => {
  const legacy = JSON.stringify({ invoices: [{ id: 'a', customer: 'Alt', items: [] }] });
  const kept = Object.assign(new Error('the stored state is not text and was kept aside'), { name: 'StoredStateKeptAside' });
  const { page, host } = desktopPage({ storage: { [KEY]: legacy }, readError: kept });
  assert.equal(page.run('S.invoices.length'), 0, 'not the older copy of local storage');
  assert.equal(page.run('LOAD_NOTICE'), 'Gespeicherte Daten konnten nicht gelesen werden – eine Kopie wurde aufbewahrt');
  host.watcher('cannot write: Input/output error');
  assert.deepEqual(host.toasts, ['Speichern im Browser nicht möglich']);
  // A store that refuses to read says nothing of a copy.
  const refused = desktopPage({ readError: new Error('Permission denied') });
  assert.equal(refused.page.run('LOAD_NOTICE'), '');
});

test('before the window closes, pending typing is written and a failure not yet shown keeps it open once', () => {
  const { page, host } = desktopPage({ file: '{}' });
  page.run('saveSoon(); S.company.iban = "DE02 1203 0000 0000 2020 51"');
  assert.equal(page.run('saveBeforeClose()'), true);
  assert.equal(JSON.parse(host.file).company.iban, 'DE02 1203 0000 0000 2020 51', 'the typed field is on disk');

  host.failing = 'cannot write: Is a directory';
  page.run('saveSoon(); S.company.iban = "DE89 3704 0044 0532 0130 00"');
  assert.equal(page.run('saveBeforeClose()'), false, 'found at the close: the window stays open');
  assert.equal(page.run('UNSAVED'), true);
  assert.equal(page.run('saveBeforeClose()'), true, 'the notice stands: the next close goes through');

  // Saved again since: a new failure is told once more.
  host.failing = null;
  assert.equal(page.run('save()'), true);
  host.failing = 'cannot write: Input/output error';
  page.run('save()');
  assert.equal(page.run('saveBeforeClose()'), false);
});
