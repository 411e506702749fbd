'use strict';
// The sidebar's pure parts: ids of the web apps, saved orders, the quick-start
// list with its defaults and one-time cleanup, initials, address rules.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, VIEW_STAND_INS } = require('./harness');

const KEY = 'quorva-dashboard.v1';
// The scripts the sidebar builds on, then the sidebar itself (no frame start-up).
const FILES = ['js/settings.js', 'js/icons.js', 'js/helpers.js', 'js/state.js', 'js/seams.js', VIEW_STAND_INS, 'js/nav.js', 'js/routes.js'];

function page(stored) {
  const storage = stored === undefined ? {} : { [KEY]: JSON.stringify(stored) };
  const ctx = loadPage({ files: FILES, storage, globals: { addEventListener() {} } });
  const writes = [];
  const setItem = ctx.localStorage.setItem.bind(ctx.localStorage);
  ctx.localStorage.setItem = (k, v) => { writes.push(k); setItem(k, v); };
  ctx.stored = () => JSON.parse(ctx.localStorage.getItem(KEY));
  ctx.writes = writes;
  return ctx;
}

// Plain copies: values made in the page's context have their own prototypes.
const plain = (v) => JSON.parse(JSON.stringify(v));

test('web-app id rule', () => {
  const ctx = page();
  const cases = [
    ['iCloud Mail', 'icloud-mail'],
    ['Grüße Büro', 'gr-e-b-ro'],
    ['Revolut Business!', 'revolut-business-'],
    ['Hallo?!  ', 'hallo-'],
    ['snake_case 42', 'snake_case-42'],
  ];
  for (const [name, id] of cases) assert.equal(ctx.run(`webAppId(${JSON.stringify(name)})`), id, name);
  assert.deepEqual(plain(ctx.run('QUICK_DEFAULT.map((e) => e.id)')),
    ['chatgpt', 'claude', 'dropbox', 'spotify', 'icloud-mail', 'icloud-kalender']);
  assert.equal(ctx.run('WEBAPPS.length'), 12);
});

test('ordered puts saved ids first, skips vanished ones and appends unsaved rows', () => {
  const ctx = page({ order: { pages: ['gone', 'jobs', 'heute', 'jobs', 'also-gone'] } });
  const rows = [['heute'], ['news'], ['finanzen'], ['jobs'], ['apps']];
  ctx.rows = rows;
  assert.deepEqual(plain(ctx.run('ordered("pages", rows)')).map((r) => r[0]), ['jobs', 'heute', 'news', 'finanzen', 'apps']);
  // Another key, or no saved order at all: the list's own order, as a new array.
  assert.deepEqual(plain(ctx.run('ordered("tools", rows)')).map((r) => r[0]), ['heute', 'news', 'finanzen', 'jobs', 'apps']);
  ctx.run('S.order = undefined');
  assert.equal(ctx.run('ordered("pages", rows) !== rows'), true);
  assert.deepEqual(plain(ctx.run('ordered("pages", rows)')), rows);
});

test('quickList stores its defaults once', () => {
  const ctx = page();
  const first = plain(ctx.run('quickList()'));
  assert.deepEqual(first.map((e) => e.id), ['chatgpt', 'claude', 'dropbox', 'spotify', 'icloud-mail', 'icloud-kalender']);
  const stored = ctx.stored();
  assert.equal(stored.noGrok, true);
  assert.deepEqual(stored.quick, first);
  assert.equal(ctx.writes.length, 1);
  ctx.run('quickList(); quickList()');
  assert.equal(ctx.writes.length, 1, 'later calls do not save again');
  // The stored list is a copy: changing it leaves the defaults alone.
  ctx.run('S.quick[0].name = "x"');
  assert.equal(ctx.run('QUICK_DEFAULT[0].name'), 'ChatGPT');
});

test('quickList drops the extra service once; one added later stays', () => {
  const grok = { id: 'grok', name: 'Grok', url: 'https://grok.com/' };
  const mine = { id: 'q-1', name: 'Mein Grok', url: 'https://grok.com/chat/abc' };
  const canva = { id: 'q-2', name: 'Canva', url: 'https://www.canva.com/' };
  const ctx = page({ quick: [grok, canva, mine] });
  assert.deepEqual(plain(ctx.run('quickList()')), [canva]);
  assert.equal(ctx.stored().noGrok, true);
  assert.equal(ctx.run('addQuick("Grok", "grok.com")'), true);
  assert.deepEqual(plain(ctx.run('quickList()')).map((e) => e.url), ['https://www.canva.com/', 'https://grok.com']);
  // A later start with the stored flag keeps it too.
  const again = page(ctx.stored());
  assert.deepEqual(plain(again.run('quickList()')).map((e) => e.name), ['Canva', 'Grok']);
});

test('quickList follows the saved order; removal stores the display order', () => {
  const ctx = page({
    noGrok: true,
    quick: [{ id: 'a', name: 'A', url: 'https://a.de' }, { id: 'b', name: 'B', url: 'https://b.de' }, { id: 'c', name: 'C', url: 'https://c.de' }],
    order: { quick: ['c', 'zzz', 'a'] },
  });
  assert.deepEqual(plain(ctx.run('quickList()')).map((e) => e.id), ['c', 'a', 'b']);
  ctx.run('removeQuick("a")');
  assert.deepEqual(ctx.stored().quick.map((e) => e.id), ['c', 'b']);
});

test('adding to the quick start: blanks are refused, the scheme rule applies', () => {
  const ctx = page({ noGrok: true, quick: [] });
  for (const [name, url] of [['', 'example.org'], ['   ', 'example.org'], ['Beispiel', '  ']]) {
    assert.equal(ctx.run(`addQuick(${JSON.stringify(name)}, ${JSON.stringify(url)})`), false);
  }
  assert.equal(ctx.writes.length, 0);
  const cases = [
    ['example.org', 'https://example.org'],
    ['  example.org/pfad ', 'https://example.org/pfad'],
    ['localhost:8080', 'localhost:8080'],
    ['HTTP://Example.org', 'HTTP://Example.org'],
    ['javascript:alert(1)', 'javascript:alert(1)'],
  ];
  for (const [url] of cases) ctx.run(`addQuick(" Name ", ${JSON.stringify(url)})`);
  const quick = ctx.stored().quick;
  assert.deepEqual(quick.map((e) => e.url), cases.map((c) => c[1]));
  assert.equal(quick[0].name, 'Name');
  assert.match(quick[0].id, /^q-[0-9a-z]+$/);
});

test('only web, mail, phone and text-message addresses become links', () => {
  const ctx = page();
  const cases = [
    ['https://example.org', true], ['HTTP://Example.org', true], ['http:example.org', true],
    ['mailto:a@b.de', true], ['MAILTO:a@b.de', true], ['mailto:', true], ['tel:+49301234', true], ['sms:+49301234', true],
    ['javascript:alert(1)', false], ['JavaScript:alert(1)', false], ['data:text/html,x', false], ['vbscript:x', false],
    ['localhost:8080', false], ['file:///etc/passwd', false], ['example.org', false], ['', false],
  ];
  for (const [url, want] of cases) {
    assert.equal(ctx.run(`isLinkAddress(${JSON.stringify(url)})`), want, url);
    // Web addresses (feed links and pictures) are the http(s) ones among them.
    assert.equal(ctx.run(`isWebAddress(${JSON.stringify(url)})`), want && /^https?:/i.test(url), url);
  }
});

test('hostOf and fav', () => {
  const ctx = page();
  assert.equal(ctx.run('hostOf("https://www.icloud.com/mail")'), 'www.icloud.com');
  assert.equal(ctx.run('hostOf("kein link")'), 'kein link');
  assert.equal(ctx.run('fav("a.de&x")'), ctx.run('FAVICON_SERVICE') + '?domain=a.de&x&sz=64');
});

test('suggestions leave out addresses already listed, under any name', () => {
  const ctx = page({ noGrok: true, quick: [{ id: 'x', name: 'Mein Postfach', url: 'https://www.icloud.com/mail' }] });
  const names = plain(ctx.run('quickSuggestions()')).map((r) => r[0]);
  assert.equal(names.includes('iCloud Mail'), false);
  assert.equal(names.length, 12);
  assert.equal(names.at(-1), 'Grok');
});

test('initials', () => {
  const ctx = page();
  const cases = [
    ['Anna Berta Carl', 'AB'],
    ['  lea   maus', 'LM'],
    ['velmora', 'V'],
    ['', 'V'],
    [null, 'V'],
    ['VX', 'V'],
    ['élise über', 'ÉÜ'],
  ];
  for (const [name, want] of cases) assert.equal(ctx.run(`initials(${JSON.stringify(name)})`), want, String(name));
});

test('crumb titles', () => {
  const ctx = page();
  ctx.run('ALLTOOLS = () => [["rechner", "Rechner", "rechner/", "euro"], ["w-x", "App X", "x/", "grid"]]');
  const cases = [
    [{ page: 'tool', arg: 'rechner' }, 'Rechner'],
    [{ page: 'tool', arg: 'w-x' }, 'App X'],
    [{ page: 'tool', arg: 'gibt-es-nicht' }, 'Tool'],
    [{ page: 'tool', arg: '' }, 'Tool'],
    [{ page: 'heute', arg: '' }, 'Heute'],
    [{ page: 'social', arg: 'x' }, 'Social Media'],
    [{ page: 'einstellungen', arg: '' }, 'Einstellungen'],
    [{ page: 'suche', arg: '' }, 'Suche'],
    [{ page: 'Heute', arg: '' }, ''],
    [{ page: 'constructor', arg: '' }, ''],
  ];
  for (const [r, want] of cases) assert.equal(ctx.run(`navCrumb(${JSON.stringify(r)})`), want, JSON.stringify(r));
});
