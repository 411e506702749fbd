'use strict';
// The launchers' lists, their actions and the address rules, driven through
// the real action handlers with a stand-in for the form fields.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, VIEW_STAND_INS } = require('./harness');

const KEY = 'quorva-dashboard.v1';
const FILES = ['js/settings.js', 'js/icons.js', 'js/helpers.js', 'js/state.js', 'js/seams.js', VIEW_STAND_INS, 'js/launchers.js',
  'js/nav.js', 'js/routes.js'];
const NOW = Date.UTC(2026, 4, 1, 9, 30);

// The fields of the launcher views, looked up by id as the page does; the
// frame's own elements are absent, as in the other page tests.
const FIELD = /^(app(Form|Name|Url)|music(Own|Name|Url)|(msg|bank)(Pick|Custom|Name|Url)|soc(Plat|Handle))$/;
function fields() {
  const els = {};
  const el = (id) => {
    if (!FIELD.test(id)) return null;
    if (!els[id]) els[id] = { id, value: '', hidden: true, focused: 0, focus() { this.focused += 1; } };
    return els[id];
  };
  return { els, el };
}

// A page with `stored` in storage; records writes, messages, sounds and redraws.
function page(stored, { failWrites = false } = {}) {
  const f = fields();
  const document = {
    getElementById: (id) => f.el(id),
    querySelector: () => null,
    querySelectorAll: () => [],
    addEventListener() {},
    documentElement: { style: { setProperty() {} } },
  };
  const storage = stored === undefined ? {} : { [KEY]: JSON.stringify(stored) };
  const ctx = loadPage({ files: FILES, storage, now: NOW, globals: { document } });
  const log = { writes: 0, toasts: [], sounds: [], renders: 0 };
  const setItem = ctx.localStorage.setItem.bind(ctx.localStorage);
  ctx.localStorage.setItem = (k, v) => {
    if (failWrites) throw new Error('QuotaExceededError');
    log.writes += 1;
    setItem(k, v);
  };
  ctx.log = log;
  ctx.run('toast = (t) => log.toasts.push(t); sound = (k) => log.sounds.push(k); render = () => { log.renders += 1; }');
  ctx.el = f.el;
  ctx.stored = () => JSON.parse(ctx.localStorage.getItem(KEY) || 'null');
  ctx.state = (key) => JSON.parse(ctx.run(`JSON.stringify(S.${key})`));
  ctx.act = (name, dataset = {}) => ctx.run(`ACTIONS.${name}({ dataset: ${JSON.stringify(dataset)} })`);
  ctx.clear = () => { log.toasts.length = 0; log.sounds.length = 0; log.writes = 0; log.renders = 0; };
  return ctx;
}

// Typing into the add forms.
const addApp = (p, name, url) => { p.el('appName').value = name; p.el('appUrl').value = url; p.run('submitAppForm()'); };
const addMusic = (p, name, url) => { p.el('musicName').value = name; p.el('musicUrl').value = url; p.run('submitMusicOwn()'); };
function addOwnService(p, kind, name, url) {
  p.el(kind + 'Pick').value = '__custom';
  p.el(kind + 'Custom').hidden = false;
  p.el(kind + 'Name').value = name;
  p.el(kind + 'Url').value = url;
  p.act('svcAdd', { kind });
}

// The opening tag of the app tile showing `name`.
function tileTag(html, name) {
  const m = html.match(new RegExp('<a class="tile[^"]*"[^>]*>(?:(?!</a>).)*<span class="tn">' + name + '</span>'));
  return m && m[0].slice(0, m[0].indexOf('>') + 1);
}

test('typed addresses: stored form and whether they become links; an address that never opens is refused', () => {
  // [typed, stored as app / messenger / bank (null: refused), stored as own music service, link?, music link?]
  const cases = [
    ['velmora.de/shop', 'https://velmora.de/shop', 'https://velmora.de/shop', true, true],
    ['mailto:info@velmora.de', 'mailto:info@velmora.de', 'https://mailto:info@velmora.de', true, true],
    ['tel:+49301234', 'tel:+49301234', 'https://tel:+49301234', true, false],
    ['sms:+49301234', 'sms:+49301234', 'https://sms:+49301234', true, false],
    ['localhost:3000', null, 'https://localhost:3000', false, true],
    ['server1:8080', 'https://server1:8080', 'https://server1:8080', true, true],
    ['HTTP://Example.org', 'HTTP://Example.org', 'HTTP://Example.org', true, true],
    ['hTtPs:example.org', 'hTtPs:example.org', 'hTtPs:example.org', true, true],
    ['javascript:alert(1)', null, 'https://javascript:alert(1)', false, false],
    ['JavaScript:alert(1)', null, 'https://JavaScript:alert(1)', false, false],
    ['data:text/html,x', null, 'https://data:text/html,x', false, false],
  ];
  const p = page({ apps: [], music: [], messengers: [], banks: [] });
  for (const [i, [typed, stored]] of cases.entries()) {
    p.clear();
    addApp(p, 'App ' + i, typed);
    addOwnService(p, 'msg', 'Chat ' + i, typed);
    addOwnService(p, 'bank', 'Bank ' + i, typed);
    if (stored === null) {
      // Refused with the reason, no success sound, and the typed fields kept.
      const reason = 'Keine gültige Adresse: ' + typed + ' – bitte mit https:// eintragen';
      assert.deepEqual([p.log.toasts, p.log.sounds, p.log.writes], [[reason, reason, reason], [], 0], typed);
      assert.deepEqual([p.el('appName').value, p.el('appUrl').value], ['App ' + i, typed]);
    }
    addMusic(p, 'Musik ' + i, typed);
  }
  const urlOf = (key, name) => (p.state(key).find((e) => e.name === name) || { url: null }).url;
  const appsHTML = p.run('pageApps()');
  for (const [i, [typed, stored, musicStored, link, musicLink]] of cases.entries()) {
    assert.deepEqual([urlOf('apps', 'App ' + i), urlOf('messengers', 'Chat ' + i), urlOf('banks', 'Bank ' + i)],
      [stored, stored, stored], typed);
    assert.equal(urlOf('music', 'Musik ' + i), musicStored, typed + ' (music)');
    if (stored !== null) assert.equal(/ href=/.test(tileTag(appsHTML, 'App ' + i)), link, typed + ' as app tile');
    assert.equal(/ href=/.test(tileTag(appsHTML, 'Musik ' + i)), musicLink, typed + ' as music tile');
  }
  // An address that cannot be a link and comes from storage (an older backup)
  // is still listed, inert, with the address to read.
  const old = page({ apps: [{ id: 'x', name: 'Alt', url: 'javascript:alert(1)' }], messengers: [] });
  assert.match(tileTag(old.run('pageApps()'), 'Alt'), /class="tile off" aria-disabled="true" title="Keine gültige Adresse: javascript:alert\(1\)"/);
  const rows = p.run('svcRows(msgList(), "msg")');
  assert.doesNotMatch(rows, /href="javascript/i);
  assert.match(rows, /href="mailto:info@velmora.de" target="msg-/);
});

test('defaults stay out of storage until a list is first changed', () => {
  const p = page({ noGrok: true });
  p.run('pageApps(); pageKommunikation(); svcRows(msgList(), "msg")');
  assert.equal(p.log.writes, 0, 'drawing stores nothing');
  assert.equal(p.stored().apps, undefined);

  p.run('delMusic("spotify")');
  const s = p.stored();
  assert.deepEqual(s.music.map((e) => e.id), ['applemusic']);
  assert.deepEqual(s.apps.map((e) => e.id), ['chatgpt', 'claude', 'dropbox', 'spotify', 'icloud-mail', 'icloud-kalender',
    'icloud-notizen', 'sumup', 'revolut-business', 'lagerhain', 'velmora', 'apple-music']);
  assert.deepEqual(s.messengers.map((e) => e.id), ['whatsapp', 'telegram']);
  assert.equal(s.banks, undefined, 'a list never drawn stays out');
  assert.deepEqual(s.messengers[1], { id: 'telegram', name: 'Telegram', url: p.run('LAUNCHERS.messengers.telegram') });
  assert.match(s.messengers[1].url, /\/a\/$/);

  // A list the user emptied stays empty; it does not get its defaults back.
  const again = page({ noGrok: true, apps: [], banks: [] });
  assert.match(again.run('pageApps()'), /Keine Apps – oben „App hinzufügen“\./);
  assert.match(again.run('svcRows(bankList(), "bank")'), /Noch nichts – unten hinzufügen\./);
  assert.equal(again.state('apps').length, 0);
});

test('web apps: add, refuse blanks, remove; edit mode', () => {
  const p = page({ apps: [{ id: 'x', name: 'X', url: 'https://x.de' }] });
  for (const [name, url] of [['', 'canva.com'], ['  ', 'canva.com'], ['Canva', '   ']]) addApp(p, name, url);
  assert.deepEqual([p.log.writes, p.log.toasts, p.log.renders], [0, [], 0], 'blanks add nothing, silently');

  addApp(p, '  Canva ', ' canva.com ');
  assert.deepEqual(p.state('apps')[1], { id: 'a-' + NOW.toString(36), name: 'Canva', url: 'https://canva.com' });
  assert.deepEqual([p.log.toasts, p.log.sounds, p.log.renders], [['Canva hinzugefügt'], ['success'], 1]);
  // A second entry in the same millisecond still gets an id of its own; names and addresses may repeat.
  addApp(p, 'Canva', 'canva.com');
  const ids = p.state('apps').map((e) => e.id);
  assert.equal(new Set(ids).size, 3);

  assert.doesNotMatch(p.run('pageApps()'), /data-appdel/);
  p.act('appEdit');
  const edit = p.run('pageApps()');
  assert.match(edit, /<button class="appx" type="button" data-appdel="x" aria-label="X entfernen">×<\/button>/);
  assert.match(edit, /data-musicdel="spotify"/, 'edit mode also shows the music tiles\' remove buttons');
  assert.match(edit, /Auf das × tippen = entfernen/);
  assert.match(edit, /class="btn primary" type="button" data-act="appEdit">Fertig/);

  p.clear();
  p.run(`delApp(${JSON.stringify(ids[1])})`);
  assert.deepEqual(p.stored().apps.map((e) => e.id), [ids[0], ids[2]]);
  assert.deepEqual(p.log.toasts, []);
  assert.match(p.run('pageApps()'), /Fertig/, 'edit mode stays on across redraws');
  p.act('appEdit');
  assert.match(p.run('pageApps()'), /data-act="appEdit">Bearbeiten/);
});

test('music: the catalogue select, own services and removal', () => {
  const p = page({ noGrok: true });
  const offered = () => [...p.run('musicSection()').matchAll(/<option value="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(offered(), ['', 'tidal', 'deezer', 'amazon', 'ytmusic', 'soundcloud', 'qobuz', 'beatport', 'mixcloud', '__own']);

  p.run('musicChoice({ value: "" })');
  assert.equal(p.log.writes, 0);
  p.run('musicChoice({ value: "__own" })');
  assert.deepEqual([p.el('musicOwn').hidden, p.el('musicName').focused, p.log.writes], [false, 1, 0]);

  p.run('musicChoice({ value: "tidal" })');
  assert.deepEqual(p.state('music').at(-1), { id: 'tidal', name: 'TIDAL', url: p.run('LAUNCHERS.music.tidal') });
  assert.deepEqual([p.log.toasts, p.log.sounds], [['TIDAL hinzugefügt'], ['tap']]);
  assert.equal(offered().includes('tidal'), false);

  p.clear();
  addMusic(p, 'Bandcamp', 'bandcamp.com');
  assert.deepEqual(p.state('music').at(-1), { id: 'm-' + NOW, name: 'Bandcamp', url: 'https://bandcamp.com' });
  assert.deepEqual([p.log.toasts, p.log.sounds], [[], ['tap']], 'no message for an own service');
  addMusic(p, 'Leer', ' ');
  assert.equal(p.state('music').length, 4);

  p.run('delMusic("tidal")');
  assert.deepEqual(p.stored().music.map((e) => e.id), ['spotify', 'applemusic', 'm-' + NOW]);
});

test('messengers and banks: choose, own entries, messages, removal', () => {
  const p = page({ noGrok: true });
  const pick = (kind, value) => { p.el(kind + 'Pick').value = value; p.act('svcAdd', { kind }); };

  pick('msg', '');
  assert.deepEqual([p.log.toasts, p.log.writes], [['Bitte erst auswählen'], 0]);

  // The first "own" click only opens the box.
  p.clear();
  pick('msg', '__custom');
  assert.deepEqual([p.el('msgCustom').hidden, p.el('msgName').focused, p.log.writes], [false, 1, 0]);
  p.act('svcAdd', { kind: 'msg' });
  assert.deepEqual([p.log.toasts, p.log.writes], [['Bitte Adresse eintragen'], 0]);

  p.clear();
  addOwnService(p, 'msg', '', ' chat.velmora.de/team ');
  assert.deepEqual(p.state('messengers').at(-1),
    { id: 'msg-' + NOW.toString(36), name: 'chat.velmora.de', url: 'https://chat.velmora.de/team' });
  assert.deepEqual([p.log.toasts, p.log.sounds], [[], ['success']]);

  pick('msg', 'telegram');
  assert.equal(p.state('messengers').at(-1).id, 'telegram');
  const add = p.run('svcAdd("msg", MSG_CATALOG, msgList())');
  assert.match(add, /<option value="">Messenger wählen …<\/option><option value="fbmessenger">/);
  assert.match(add, /<option value="__custom">Anderer Messenger …<\/option><\/select>/);

  pick('bank', 'paypal');
  addOwnService(p, 'bank', 'Hausbank', 'banking.hausbank.de');
  assert.deepEqual(p.state('banks').map((e) => e.id), ['sumup', 'revolut', 'paypal', 'bank-' + NOW.toString(36)]);
  assert.match(p.state('banks')[2].url, /\/myaccount\/summary$/);
  assert.match(p.run('svcAdd("bank", BANK_CATALOG, bankList())'), /Bank wählen …[\s\S]*Andere Bank …/);

  const rows = p.run('svcRows(bankList(), "bank")');
  assert.match(rows, /<a class="btn sm" href="[^"]+" target="paypal" rel="noopener">Öffnen<\/a>/);
  assert.match(rows, /data-svcdel="bank:paypal" aria-label="PayPal entfernen"/);
  assert.match(rows, /<b>Hausbank<\/b><div class="sub">banking.hausbank.de<\/div>/);

  p.run('delService("bank", "paypal"); delService("msg", "whatsapp"); delService("other", "telegram")');
  const s = p.stored();
  assert.deepEqual(s.banks.map((e) => e.id), ['sumup', 'revolut', 'bank-' + NOW.toString(36)]);
  assert.deepEqual(s.messengers.map((e) => e.id), ['msg-' + NOW.toString(36)], 'any other kind means messengers');
});

test('social handles and their profile addresses', () => {
  // [typed, stored handle, Instagram profile, TikTok profile, LinkedIn profile]
  const cases = [
    ['velmora', 'velmora', 'https://www.instagram.com/velmora/', 'https://www.tiktok.com/@velmora', 'https://www.linkedin.com/company/velmora/'],
    ['@@velmora', '@velmora', 'https://www.instagram.com/@velmora/', 'https://www.tiktok.com/@@velmora', 'https://www.linkedin.com/company/@velmora/'],
    ['  @ velmora studio ', 'velmora studio', 'https://www.instagram.com/velmora studio/', 'https://www.tiktok.com/@velmora studio', 'https://www.linkedin.com/company/velmora studio/'],
    ['@', '', 'https://www.instagram.com//', 'https://www.tiktok.com/@', 'https://www.linkedin.com/company//'],
    ['a/b?c', 'a/b?c', 'https://www.instagram.com/a/b?c/', 'https://www.tiktok.com/@a/b?c', 'https://www.linkedin.com/company/a/b?c/'],
  ];
  const p = page();
  for (const [typed, handle, ...profiles] of cases) {
    const added = [];
    for (const platform of ['instagram', 'tiktok', 'linkedin']) {
      p.el('socPlat').value = platform;
      p.el('socHandle').value = typed;
      p.act('addSocial');
      const a = p.state('social').at(-1);
      assert.equal(a.handle, handle, typed);
      assert.equal(p.run('SOC'), a.id, 'the new account is shown');
      added.push(p.run(`profileURL(${JSON.stringify(a)})`));
    }
    assert.deepEqual(added, profiles, typed);
  }
  assert.match(p.state('social')[0].id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

  p.clear();
  for (const blank of ['', '   ']) {
    p.el('socHandle').value = blank;
    p.act('addSocial');
  }
  assert.deepEqual([p.log.toasts, p.log.writes], [['Bitte Benutzernamen eintragen', 'Bitte Benutzernamen eintragen'], 0]);
});

test('social view: which account is shown', () => {
  const a = { id: 'a', platform: 'youtube', handle: 'kanal' };
  const b = { id: 'b', platform: 'facebook', handle: '<b>fb</b>' };
  const p = page({ social: [a, b] });
  let html = p.run('pageSocial()');
  assert.equal(p.run('SOC'), 'a', 'the first account is shown at first');
  assert.match(html, /<button class="btn sm on" type="button" data-soc="a"><i class="dot" style="background:#e62117"><\/i>YouTube · @kanal<\/button>/);
  assert.match(html, /Facebook · @&lt;b&gt;fb&lt;\/b&gt;/);
  assert.match(html, /href="https:\/\/www.youtube.com\/@kanal" target="soc"/);
  assert.match(html, /href="https:\/\/studio.youtube.com\/" target="socstats"/);

  // A stored handle of null (an older backup) reads as empty, not "null".
  const none = page({ social: [{ id: 'n', platform: 'instagram', handle: null }] }).run('pageSocial()');
  assert.match(none, /Instagram · @<\/button>/);
  assert.match(none, /<div class="handle">@<\/div>/);
  assert.doesNotMatch(none, /null/);

  p.run('SOC = "b"');
  p.act('delSocial');
  assert.deepEqual(p.stored().social, [a]);
  assert.equal(p.run('SOC'), null);
  assert.match(p.run('pageSocial()'), /data-soc="a"><i class="dot"[^>]*><\/i>YouTube/);
  assert.equal(p.run('SOC'), 'a', 'the first remaining account is shown next');

  // After a restore the shown id may be gone: no card until a button is clicked.
  p.run('SOC = "gone"');
  html = p.run('pageSocial()');
  assert.match(html, /data-soc="a"/);
  assert.doesNotMatch(html, /Profil öffnen/);
  assert.doesNotMatch(html, /class="btn sm on"/);

  // Removing removes the account shown, and only that one.
  p.act('delSocial');
  assert.deepEqual(p.stored().social, [a]);
  p.run('SOC = "a"');
  p.act('delSocial');
  assert.match(p.run('pageSocial()'), /Noch keine Kanäle/);
});

test('communication tiles: messengers, the mail service and a new mail', () => {
  const p = page({ messengers: [{ id: 'x', name: 'Team "Chat"', url: 'https://chat.velmora.de/' }] });
  const tiles = [...p.run('pageKommunikation()').matchAll(/<a class="tile"([^>]*)>.*?<span class="tn">([^<]*)<\/span><small>([^<]*)</g)]
    .map((m) => [m[2], m[3], m[1]]);
  assert.deepEqual(tiles.map((t) => t.slice(0, 2)),
    [['Team &quot;Chat&quot;', 'einmal anmelden'], ['iCloud Mail', 'Posteingang'], ['Neue Mail', 'im Mail-Programm']]);
  assert.equal(tiles[0][2], ' href="https://chat.velmora.de/" target="Team &quot;Chat&quot;" rel="noopener"');
  assert.equal(tiles[1][2], ` href="${p.run('OUTSIDE_SERVICES.icloudMail')}" target="iCloud Mail" rel="noopener"`);
  assert.equal(tiles[2][2], ' href="mailto:" target="Neue Mail" rel="noopener"');
});

test('a failed save shows its own message and no success; the change stays until reload', () => {
  const p = page({ noGrok: true, apps: [], music: [], messengers: [], social: [] }, { failWrites: true });
  addApp(p, 'Canva', 'canva.com');
  p.run('musicChoice({ value: "tidal" })');
  addOwnService(p, 'msg', 'Chat', 'chat.de');
  p.el('socHandle').value = 'velmora';
  p.el('socPlat').value = 'instagram';
  p.act('addSocial');
  assert.deepEqual(p.log.toasts, Array(4).fill('Speichern im Browser nicht möglich'));
  assert.deepEqual(p.log.sounds, []);
  assert.equal(p.log.renders, 4, 'the view still shows the change');
  assert.deepEqual([p.state('apps').length, p.state('music').length, p.state('messengers').length, p.state('social').length], [1, 1, 1, 1]);
});
