'use strict';
// Loading and saving the persisted state S, and reading the route.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness');

const FRAME = ['js/settings.js', 'js/icons.js', 'js/helpers.js', 'js/state.js', 'js/seams.js', 'js/routes.js'];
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
  assert.deepEqual(s.invoices, [{ id: 'a' }]);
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
