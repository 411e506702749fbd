'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness.js');
// The settings view's actions on S and on storage: avatar letters, the photo
// crop, the scale buttons, the sidebar reset and restoring a backup. Drawing
// with real files through the pickers is tested in Chromium.

const KEY = 'quorva-dashboard.v1';

// The page with `state` stored; records messages, redraws and storage writes.
// failSave: every storage write throws, as with full storage.
function settingsPage(state = {}, { failSave = false, globals = {} } = {}) {
  const ctx = loadPage({ storage: { [KEY]: JSON.stringify(state) }, globals });
  const log = { toasts: [], renders: 0, navs: 0, scales: 0, folds: 0 };
  ctx.toast = (t) => log.toasts.push(t);
  ctx.render = () => { log.renders += 1; };
  ctx.renderNav = () => { log.navs += 1; };
  ctx.applyFolds = () => { log.folds += 1; };
  ctx.applyScale = () => { log.scales += 1; };
  ctx.route = () => ({ page: 'einstellungen', arg: '' });
  if (failSave) ctx.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  const get = (code) => JSON.parse(JSON.stringify(ctx.run(code)) ?? 'null');
  const stored = () => JSON.parse(ctx.localStorage.getItem(KEY));
  return { ctx, log, get, stored, act: (name) => ctx.run('ACTIONS')[name]({ dataset: {} }) };
}

const settingsAvatar = (html) => /<label class="avatar setav"[^>]*>(.*?)<input/.exec(html)[1];

test('the settings avatar shows the same initials as the sidebar', () => {
  const cases = [
    // name, initials in both avatars
    ['Velmora', 'V'],
    ['anna maria schmidt', 'AM'],
    ['Ö', 'Ö'],
    ['😀x', '😀'],
    ['', 'V'],
    ['  lea  ', 'L'],
  ];
  for (const [name, want] of cases) {
    const { ctx } = settingsPage({ profile: { name } });
    assert.equal(settingsAvatar(ctx.run('pageEinstellungen()')), want, `settings avatar for "${name}"`);
    assert.equal(ctx.run('initials')(name), want, `sidebar initials for "${name}"`);
  }
});

test('only a photo the page itself writes is shown; any other address is never loaded', () => {
  const cases = [
    // stored photo, shown
    ['data:image/jpeg;base64,/9j/4AAQSkZJRg==', true],
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['https://tracker.example/p.jpg', false],
    ['//tracker.example/p.jpg', false],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['data:image/jpeg;base64,AA"x onerror="alert(1)', false],
    ['javascript:alert(1)', false],
    [{ src: 'https://tracker.example/' }, false],
  ];
  for (const [photo, shown] of cases) {
    const { ctx } = settingsPage({ profile: { name: 'Ada', photo } });
    const want = shown ? '<img src="' + photo + '" alt="">' : 'A';
    assert.equal(settingsAvatar(ctx.run('pageEinstellungen()')), want, JSON.stringify(photo));
    assert.equal(ctx.run('profilePhoto')(ctx.run('S.profile')), shown ? photo : '', JSON.stringify(photo));
  }
});

test('profile values, scale and switch go into the view escaped and as stored', () => {
  const { ctx } = settingsPage({
    scale: 1.3, sounds: false,
    profile: { name: '<b>A</b> & "B"', role: 'Chefin', email: "o'neil@example.com" },
  });
  const html = ctx.run('pageEinstellungen()');
  assert.match(html, /data-pr="name" value="&lt;b&gt;A&lt;\/b&gt; &amp; &quot;B&quot;"/);
  assert.match(html, /data-pr="email" value="o&#39;neil@example.com"/);
  assert.match(html, /class="setpct">130 %</);
  assert.match(html, /<input type="checkbox" id="sounds">/);
  assert.ok(!html.includes('<b>A</b>'));
  assert.match(settingsPage().ctx.run('pageEinstellungen()'), /id="sounds" checked>/);
});

test('typing in a profile field saves it untrimmed once the typing pauses and redraws only the sidebar', async () => {
  const { ctx, log, stored } = settingsPage();
  ctx.profileField({ dataset: { pr: 'name' }, value: ' Ada Lovelace ' });
  while (!stored().profile) await new Promise((r) => setTimeout(r, 20));
  assert.equal(stored().profile.name, ' Ada Lovelace ');
  assert.equal(stored().profile.role, 'Geschäftsführung');
  assert.deepEqual([log.navs, log.renders], [1, 0]);
});

// A canvas that records what is drawn on it.
function recordingCanvas() {
  const calls = [];
  const canvas = {
    calls,
    getContext: (kind) => ({ drawImage: (...args) => calls.push(['drawImage', kind, args.slice(1)]) }),
    toDataURL: (...args) => { calls.push(['toDataURL', canvas.width, canvas.height, ...args]); return 'data:image/jpeg;base64,QQ=='; },
  };
  return canvas;
}

test('the photo keeps its centred square, scaled to 256 × 256 as a JPEG', () => {
  const cases = [
    // width, height, source square (x, y, side)
    [400, 300, [50, 0, 300]],
    [300, 400, [0, 50, 300]],
    [100, 100, [0, 0, 100]],
    [31, 10, [10.5, 0, 10]],
  ];
  for (const [w, h, [x, y, s]] of cases) {
    const { ctx } = settingsPage();
    const canvas = recordingCanvas();
    ctx.document.createElement = (tag) => (tag === 'canvas' ? canvas : null);
    const url = ctx.squarePhoto({ naturalWidth: w, naturalHeight: h });
    assert.equal(url, 'data:image/jpeg;base64,QQ==');
    assert.deepEqual(canvas.calls, [
      ['drawImage', '2d', [x, y, s, s, 0, 0, 256, 256]],
      ['toDataURL', 256, 256, 'image/jpeg', 0.85],
    ], `${w} x ${h}`);
  }
  const { ctx } = settingsPage();
  assert.equal(ctx.squarePhoto({ naturalWidth: 0, naturalHeight: 0 }), '', 'an image without size gives nothing');
});

test('scale buttons step in tenths within 80 to 160 %; "Standard" returns to 100 % without a message', () => {
  const cases = [
    // start, action, scale after, message
    [1.6, 'bigger', 1.6, 'Schrift 160 %'],
    [0.8, 'smaller', 0.8, 'Schrift 80 %'],
    [1, 'bigger', 1.1, 'Schrift 110 %'],
    [1.1, 'smaller', 1, 'Schrift 100 %'],
    [1.5, 'resetScale', 1, undefined],
  ];
  for (const [start, action, after, message] of cases) {
    const { log, stored, act } = settingsPage({ scale: start });
    act(action);
    assert.equal(stored().scale, after, `${action} from ${start}`);
    assert.deepEqual(log.toasts, message ? [message] : [], `${action} from ${start}`);
    assert.deepEqual([log.scales, log.renders], [1, 1], 'applied and the view redrawn');
  }
});

test('a scale step whose save fails leaves the failure message standing', () => {
  const { get, log, act } = settingsPage({ scale: 1 }, { failSave: true });
  act('bigger');
  assert.equal(get('S.scale'), 1.1, 'in effect until the page is reloaded');
  assert.deepEqual(log.toasts, ['Speichern im Browser nicht möglich']);
});

test('the sounds switch stores whether it is ticked, without a redraw', () => {
  const { ctx, log, stored } = settingsPage();
  ctx.soundsSwitch({ checked: false });
  assert.equal(stored().sounds, false);
  ctx.soundsSwitch({ checked: true });
  assert.equal(stored().sounds, true);
  assert.deepEqual([log.renders, log.navs], [0, 0]);
});

const OWN_QUICK = { id: 'q-abc', name: 'Eigen', url: 'https://eigen.example' };

test('the sidebar reset empties the orders, restores the quick-start defaults and drops the apps', () => {
  const before = {
    order: { pages: ['jobs', 'heute'], quick: ['q-abc'], tools: ['x'] },
    quick: [OWN_QUICK], noGrok: true,
    apps: [{ id: 'a-1', name: 'Canva', url: 'https://canva.com' }],
    fold: { quick: true, tools: true },
    music: [{ id: 'm-1', name: 'Radio', url: 'https://radio.example' }],
    messengers: [{ id: 'wa', name: 'WhatsApp', url: 'https://web.whatsapp.com' }],
    banks: [], newsOff: ['x'], invoices: [{ id: 'i1' }],
  };
  const { ctx, get, log, stored, act } = settingsPage(before);
  const loaded = get('S');
  act('resetOrder');
  const s = stored();
  assert.deepEqual(s.order, {});
  assert.deepEqual(s.quick, JSON.parse(JSON.stringify(ctx.run('QUICK_DEFAULT'))));
  assert.deepEqual(s.quick.map((e) => e.name), ['ChatGPT', 'Claude', 'Dropbox', 'Spotify', 'iCloud Mail', 'iCloud Kalender']);
  assert.ok(!('apps' in s), 'no apps key stored');
  for (const key of ['fold', 'noGrok', 'music', 'messengers', 'banks', 'newsOff', 'invoices']) {
    assert.deepEqual(s[key], loaded[key], key + ' left as it was');
  }
  assert.deepEqual(log.toasts, ['Reihenfolge zurückgesetzt']);
  assert.deepEqual([log.navs, log.renders], [1, 0], 'the sidebar is redrawn, the view is not');
  // A fresh copy: changing the list later leaves the defaults alone.
  ctx.run('S.quick[0].name = "anders"');
  assert.equal(ctx.run('QUICK_DEFAULT[0].name'), 'ChatGPT');
});

test('a sidebar reset whose save fails shows no success', () => {
  const { get, log, act } = settingsPage({ quick: [OWN_QUICK], order: { quick: ['q-abc'] } }, { failSave: true });
  act('resetOrder');
  assert.deepEqual(log.toasts, ['Speichern im Browser nicht möglich']);
  assert.equal(get('S.quick').length, 6, 'in effect until the page is reloaded');
  assert.equal(log.navs, 1);
});

// A file input holding `text` as its chosen file, as the page sees it.
function chosen(text) {
  return { files: [{ name: 'backup.json', text: async () => text }], value: 'C:\\fakepath\\backup.json' };
}

const CURRENT = {
  invoices: [{ id: 'i1', number: 'RE-2025-0001', customer: 'Alt', items: [{ desc: 'a', qty: 1, price: 5 }] }],
  profile: { name: 'Alt', role: 'Chef', email: 'alt@example.com', photo: '' },
  music: [{ id: 'm-1', name: 'Radio', url: 'https://radio.example' }],
  scale: 1.2,
};

test('restore refuses files that would break the page and changes nothing', async () => {
  // what, file, the key the message names ('' for a file that is no backup at all)
  const bad = [
    ['not JSON', '{"invoices": [', ''],
    ['empty', '', ''],
    ['null', 'null', ''],
    ['a list', '[]', ''],
    ['a number', '42', ''],
    ['a text', '"invoices"', ''],
    ['no invoices', '{"profile": {"name": "X"}}', '„invoices“ fehlt'],
    ['invoices null', '{"invoices": null}', '„invoices“ ist unbrauchbar'],
    ['invoices not a list', '{"invoices": {"0": {"id": "a"}}}', '„invoices“ ist unbrauchbar'],
    ['invoices a text', '{"invoices": "alle"}', '„invoices“ ist unbrauchbar'],
    ['an invoice that is no record', '{"invoices": [{"id": "a"}, 3]}', '„invoices“ ist unbrauchbar'],
    ['an invoice whose items are no list', '{"invoices": [{"id": "a", "items": "Dreh"}]}', '„invoices“ ist unbrauchbar'],
    ['an item that is null', '{"invoices": [{"id": "a", "items": [null]}]}', '„invoices“ ist unbrauchbar'],
    ['sounds a text', '{"invoices": [], "sounds": "ja"}', '„sounds“ ist unbrauchbar'],
    ['scale a text', '{"invoices": [], "scale": "1.2"}', '„scale“ ist unbrauchbar'],
    ['scale too large', '{"invoices": [], "scale": 2}', '„scale“ ist unbrauchbar'],
    ['scale too small', '{"invoices": [], "scale": 0.5}', '„scale“ ist unbrauchbar'],
    ['profile a list', '{"invoices": [], "profile": ["Ada"]}', '„profile“ ist unbrauchbar'],
    ['profile name a number', '{"invoices": [], "profile": {"name": 5}}', '„profile“ ist unbrauchbar'],
    ['company field null', '{"invoices": [], "company": {"iban": null}}', '„company“ ist unbrauchbar'],
    ['statements with null', '{"invoices": [], "statements": [null]}', '„statements“ ist unbrauchbar'],
    ['quick a record', '{"invoices": [], "quick": {"id": "x"}}', '„quick“ ist unbrauchbar'],
    ['music with a text', '{"invoices": [], "music": ["Radio"]}', '„music“ ist unbrauchbar'],
    ['order a list', '{"invoices": [], "order": []}', '„order“ ist unbrauchbar'],
    ['fold a text', '{"invoices": [], "fold": "quick"}', '„fold“ ist unbrauchbar'],
    ['noGrok a number', '{"invoices": [], "noGrok": 1}', '„noGrok“ ist unbrauchbar'],
    ['newsOff a record', '{"invoices": [], "newsOff": {}}', '„newsOff“ ist unbrauchbar'],
  ];
  for (const [what, text, key] of bad) {
    const { ctx, get, log, stored } = settingsPage(CURRENT);
    ctx.run('EDIT = { id: "i1" }');
    const before = get('S');
    const storedBefore = ctx.localStorage.getItem(KEY);
    const input = chosen(text);
    await ctx.restoreBackup(input);
    assert.deepEqual(log.toasts, ['Keine gültige Sicherung' + (key && ' – ' + key)], what);
    assert.deepEqual(get('S'), before, what + ': state untouched');
    assert.equal(ctx.localStorage.getItem(KEY), storedBefore, what + ': storage untouched');
    assert.deepEqual([log.renders, log.navs, log.scales], [0, 0, 0], what + ': nothing redrawn');
    assert.deepEqual(get('EDIT'), { id: 'i1' }, what + ': the editor keeps its invoice');
    assert.equal(input.value, '', what + ': the picker is emptied for the same file again');
    assert.ok(stored());
  }
});

test('restore lays the file over the defaults, completes profile and company field by field and keeps unknown keys', async () => {
  const file = {
    invoices: [],
    profile: { name: 'Ada', photo: 'data:image/jpeg;base64,AAAA', nick: 'A' },
    company: { iban: 'DE02 1203 0000 0000 2020 51' },
    sounds: false,
    scale: 1.4,
    zukunft: { a: [1, 2] },
  };
  const { ctx, get, log, stored } = settingsPage(CURRENT);
  ctx.run('EDIT = { id: "i1" }; SOC = "s-1"; APPEDIT = true');
  await ctx.restoreBackup(chosen(JSON.stringify(file)));
  log.renders = 0;
  ctx.run('ACTIONS').restoreConfirm();
  const s = stored();
  const DEF = get('DEF');
  assert.deepEqual(s.profile, { ...DEF.profile, name: 'Ada', photo: 'data:image/jpeg;base64,AAAA', nick: 'A' });
  assert.deepEqual(s.company, { ...DEF.company, iban: 'DE02 1203 0000 0000 2020 51' });
  assert.deepEqual(s.zukunft, { a: [1, 2] }, 'unknown keys kept');
  assert.equal(s.sounds, false);
  assert.equal(s.scale, 1.4);
  assert.deepEqual(s.invoices, []);
  assert.ok(!('music' in s), 'keys the file lacks are gone');
  assert.deepEqual(get('S'), s, 'S is what was stored');
  assert.equal(ctx.run('quickList()').length, 6, 'a file without a quick-start list brings back its defaults');
  assert.deepEqual(get('[EDIT, SOC, APPEDIT]'), [null, null, false], 'nothing of the old editor or selection');
  assert.deepEqual(log.toasts, ['Sicherung geladen']);
  assert.deepEqual([log.scales, log.navs, log.folds, log.renders], [1, 1, 1, 1]);
});

test('backup text written and restored gives the same state', async () => {
  const rich = {
    ...CURRENT,
    statements: [{ id: 'b1', date: '2025-03-01', amount: -4.5, src: 'Revolut', name: 'Café' }],
    profile: { ...CURRENT.profile, photo: 'data:image/jpeg;base64,/9j/4AAQ' },
    quick: [OWN_QUICK], noGrok: true, order: { pages: ['jobs'] }, fold: { quick: true },
    eigen: 'bleibt',
  };
  const { ctx, get } = settingsPage(rich);
  const text = ctx.run('backupText()');
  assert.equal(text, JSON.stringify(get('S'), null, 2));
  const before = get('S');
  ctx.run('S = structuredClone(DEF)');
  await ctx.restoreBackup(chosen(text));
  assert.deepEqual(get('S'), before);
});

test('the backup file name carries the local date', () => {
  const zone = process.env.TZ;
  process.env.TZ = 'Europe/Berlin';
  try {
    const ctx = loadPage({ now: '2026-03-02T00:30:00+01:00' });
    assert.equal(ctx.run('backupName()'), 'Quorva-Dashboard-Sicherung-2026-03-02.json');
  } finally {
    if (zone === undefined) delete process.env.TZ; else process.env.TZ = zone;
  }
});

test('a restore that cannot be stored changes nothing and says so', async () => {
  const { ctx, get, log, stored } = settingsPage(CURRENT, { failSave: true });
  ctx.run('EDIT = { id: "i1" }');
  const before = get('S');
  await ctx.restoreBackup(chosen(JSON.stringify({ invoices: [{ id: 'neu' }] })));
  log.renders = 0;
  ctx.run('ACTIONS').restoreConfirm();
  assert.deepEqual(log.toasts.slice(-1), ['Sicherung nicht geladen – Speichern im Browser nicht möglich, alles bleibt wie vorher']);
  assert.ok(!log.toasts.includes('Sicherung geladen'));
  assert.deepEqual(get('S'), before, 'the state before stays in memory');
  assert.deepEqual(stored().invoices.map((i) => i.id), ['i1'], 'and in storage');
  assert.deepEqual(get('EDIT'), { id: 'i1' });
  assert.deepEqual([log.scales, log.navs, log.folds, log.renders], [0, 0, 0, 1], 'only the question is taken away');
});
