/* Launchers of outside services: the web apps and music services of the apps
   view, the social accounts, the messenger tiles of the communication view,
   and the messenger and bank rows that the settings view shows.

   Every list starts from a few defaults of its catalogue and is stored in S
   only once it is first used; the user extends it from the catalogue or with
   an own address. A launcher only opens an address: in the desktop window the
   integration script hands web addresses to the system browser. */

// Catalogues: [id, name, address]; the addresses are build settings.
const MUSIC_CATALOG = [
  ['spotify', 'Spotify'], ['applemusic', 'Apple Music'], ['tidal', 'TIDAL'], ['deezer', 'Deezer'],
  ['amazon', 'Amazon Music'], ['ytmusic', 'YouTube Music'], ['soundcloud', 'SoundCloud'], ['qobuz', 'Qobuz'],
  ['beatport', 'Beatport'], ['mixcloud', 'Mixcloud'],
].map(([id, name]) => [id, name, LAUNCHERS.music[id]]);

const MSG_CATALOG = [
  ['whatsapp', 'WhatsApp Business'], ['telegram', 'Telegram'], ['fbmessenger', 'Facebook Messenger'],
  ['instagram-dm', 'Instagram Direct'], ['slack', 'Slack'], ['discord', 'Discord'], ['teams', 'Microsoft Teams'],
  ['googlechat', 'Google Chat'], ['linkedin-msg', 'LinkedIn Nachrichten'], ['threema', 'Threema Web'],
  ['element', 'Element (Matrix)'],
].map(([id, name]) => [id, name, LAUNCHERS.messengers[id]]);

const BANK_CATALOG = [
  ['sumup', 'SumUp'], ['revolut', 'Revolut Business'], ['sparkasse', 'Sparkasse'],
  ['volksbank', 'Volksbank / Raiffeisenbank'], ['deutschebank', 'Deutsche Bank'], ['commerzbank', 'Commerzbank'],
  ['postbank', 'Postbank'], ['ing', 'ING'], ['dkb', 'DKB'], ['comdirect', 'comdirect'], ['consorsbank', 'Consorsbank'],
  ['hvb', 'HypoVereinsbank'], ['targobank', 'Targobank'], ['n26', 'N26'], ['paypal', 'PayPal'], ['qonto', 'Qonto'],
  ['kontist', 'Kontist'], ['holvi', 'Holvi'], ['finom', 'Finom'], ['wise', 'Wise'],
].map(([id, name]) => [id, name, LAUNCHERS.banks[id]]);

// Social platforms: name, colour, profile address of a handle (inserted as
// typed, the platforms expect it so), statistics page.
const SOCIAL_ORIGINS = LAUNCHERS.social;
const PLAT = {
  instagram: { n: 'Instagram', c: '#c13584', url: (h) => SOCIAL_ORIGINS.instagram + '/' + h + '/', stats: SOCIAL_ORIGINS.metaInsights },
  tiktok: { n: 'TikTok', c: '#111', url: (h) => SOCIAL_ORIGINS.tiktok + '/@' + h, stats: SOCIAL_ORIGINS.tiktok + '/tiktokstudio/analytics' },
  youtube: { n: 'YouTube', c: '#e62117', url: (h) => SOCIAL_ORIGINS.youtube + '/@' + h, stats: SOCIAL_ORIGINS.youtubeStudio },
  facebook: { n: 'Facebook', c: '#1877f2', url: (h) => SOCIAL_ORIGINS.facebook + '/' + h, stats: SOCIAL_ORIGINS.metaInsights },
  linkedin: { n: 'LinkedIn', c: '#0a66c2', url: (h) => SOCIAL_ORIGINS.linkedin + '/company/' + h + '/', stats: SOCIAL_ORIGINS.linkedin + '/' },
};

// Edit mode of the apps view and the social account shown; never saved.
let APPEDIT = false;
let SOC = null;

const svc = ([id, name, url]) => ({ id, name, url });

// A list of S, with its defaults put in when the key holds no list yet; they
// reach storage with the next save.
function serviceList(key, defaults) {
  if (!Array.isArray(S[key])) S[key] = defaults();
  return S[key];
}

function musicList() { return serviceList('music', () => MUSIC_CATALOG.slice(0, 2).map(svc)); }
function msgList() { return serviceList('messengers', () => MSG_CATALOG.slice(0, 2).map(svc)); }
function bankList() { return serviceList('banks', () => BANK_CATALOG.slice(0, 2).map(svc)); }
function appList() { return serviceList('apps', () => WEBAPPS.map(([name, url]) => ({ id: webAppId(name), name, url }))); }

// Entries as stored; anything that is not a record is passed over when drawn.
const serviceRecords = (list) => list.filter((e) => e && typeof e === 'object');

// Own music services accept only web addresses; any other text before a
// colon counts as part of the address.
function musicURL(url) {
  return /^https?:/i.test(url) ? url : 'https://' + url;
}

/* Markup */

// Icon box of a tile: the favicon, or the name's first character once the
// favicon fails (the listener below swaps it in as text).
function tileIcon(name, domain, colour) {
  return '<span class="ti" style="background:' + esc(colour || 'var(--char)') + '">' +
    '<img src="' + esc(fav(domain)) + '" alt="" data-c="' + esc(firstCodePoint(name)) + '"></span>';
}

// The opening part of a launcher link; an address that must not become a link
// ("javascript:", "data:" …) gives an inert element with the address as title.
function launchAttrs(url, target) {
  return isLinkAddress(url)
    ? ' href="' + esc(url) + '" target="' + esc(target) + '" rel="noopener"'
    : ' aria-disabled="true" title="Keine gültige Adresse: ' + esc(url) + '"';
}

function serviceTile(e, delAttr) {
  const url = String(e.url || '');
  const name = String(e.name || '');
  const off = isLinkAddress(url) ? '' : ' off';
  return '<div class="tilebox"><a class="tile' + off + '"' + launchAttrs(url, '_blank') + '>' +
    tileIcon(name, hostOf(url)) + '<span class="tn">' + esc(name) + '</span></a>' +
    (APPEDIT ? '<button class="appx" type="button" ' + delAttr + '="' + esc(e.id) + '" aria-label="' +
      esc(name) + ' entfernen">×</button>' : '') + '</div>';
}

function pageApps() {
  const right = '<span class="editnote">' + (APPEDIT ? 'Auf das × tippen = entfernen' : '') + '</span>' +
    '<button class="btn" type="button" data-act="appAdd">' + ic('plus') + 'App hinzufügen</button>' +
    '<button class="btn' + (APPEDIT ? ' primary' : '') + '" type="button" data-act="appEdit">' +
    (APPEDIT ? 'Fertig' : 'Bearbeiten') + '</button>';
  const apps = serviceRecords(appList());
  return head('Deine Programme im Web', '.apps', right) +
    '<form id="appForm" class="card addform" hidden>' +
    '<input id="appName" class="in" required autocomplete="off" placeholder="Name, z. B. Canva">' +
    '<input id="appUrl" class="in" required autocomplete="off" placeholder="Adresse, z. B. canva.com">' +
    '<button class="btn primary" type="submit">Hinzufügen</button></form>' +
    (apps.length
      ? '<div class="tiles apptiles">' + apps.map((e) => serviceTile(e, 'data-appdel')).join('') + '</div>'
      : '<div class="card empty">Keine Apps – oben „App hinzufügen“.</div>') +
    musicSection() +
    catalogSections();
}

function musicSection() {
  const list = serviceRecords(musicList());
  const have = new Set(list.map((e) => e.id));
  const options = MUSIC_CATALOG.filter(([id]) => !have.has(id))
    .map(([id, name]) => '<option value="' + esc(id) + '">' + esc(name) + '</option>').join('');
  return '<div class="sect lsect">MUSIK</div>' +
    '<div class="tiles musictiles">' + list.map((e) => serviceTile(e, 'data-musicdel')).join('') + '</div>' +
    '<div class="musicadd"><select id="musicAdd" class="in"><option value="">+ Musikdienst hinzufügen …</option>' +
    options + '<option value="__own">Eigener Dienst …</option></select></div>' +
    '<form id="musicOwn" hidden>' +
    '<input id="musicName" class="in" required autocomplete="off" placeholder="Name, z. B. Bandcamp">' +
    '<input id="musicUrl" class="in" required autocomplete="off" placeholder="Adresse, z. B. bandcamp.com">' +
    '<button class="btn primary" type="submit">Hinzufügen</button></form>';
}

const SVC_KINDS = {
  msg: { list: () => msgList(), catalog: MSG_CATALOG, pick: 'Messenger wählen …', other: 'Anderer Messenger …', example: 'web.wire.com' },
  bank: { list: () => bankList(), catalog: BANK_CATALOG, pick: 'Bank wählen …', other: 'Andere Bank …', example: 'banking.meine-bank.de' },
};

// Rows of the messenger ("msg") or bank ("bank") list; "Öffnen" reuses the
// window named after the entry, so a second click lands in the same tab.
function svcRows(list, kind) {
  const rows = serviceRecords(list);
  if (!rows.length) return '<div class="sub svcnone">Noch nichts – unten hinzufügen.</div>';
  return rows.map((e) => {
    const url = String(e.url || '');
    const name = String(e.name || '');
    const host = hostOf(url);
    return '<div class="row svcrow"><span class="qi">' + tileIcon(name, host) + '</span>' +
      '<div class="main"><b>' + esc(name) + '</b><div class="sub">' + esc(host) + '</div></div>' +
      '<a class="btn sm' + (isLinkAddress(url) ? '' : ' off') + '"' + launchAttrs(url, e.id) + '>Öffnen</a>' +
      '<button class="iconbtn svcx" type="button" data-svcdel="' + esc(kind + ':' + e.id) + '" aria-label="' +
      esc(name) + ' entfernen">' + ic('x', 'width="12" height="12"') + '</button></div>';
  }).join('');
}

// The catalogue select, the add button and the hidden box for an own entry.
function svcAdd(kind, catalog, list) {
  const k = SVC_KINDS[kind] || SVC_KINDS.msg;
  const have = new Set(serviceRecords(list).map((e) => e.id));
  const options = catalog.filter(([id]) => !have.has(id))
    .map(([id, name]) => '<option value="' + esc(id) + '">' + esc(name) + '</option>').join('');
  return '<div class="svcadd"><select id="' + kind + 'Pick" class="in"><option value="">' + k.pick + '</option>' +
    options + '<option value="__custom">' + k.other + '</option></select>' +
    '<button class="btn sm primary" type="button" data-act="svcAdd" data-kind="' + esc(kind) + '">' + ic('plus') +
    'Hinzufügen</button></div>' +
    '<div id="' + kind + 'Custom" class="svccustom" hidden>' +
    '<input id="' + kind + 'Name" class="in" autocomplete="off" placeholder="Name">' +
    '<input id="' + kind + 'Url" class="in" autocomplete="off" placeholder="Adresse, z. B. ' + k.example + '"></div>';
}

// Accounts of a known platform, as stored.
const socialAccounts = () => serviceRecords(Array.isArray(S.social) ? S.social : [])
  .filter((a) => Object.prototype.hasOwnProperty.call(PLAT, a.platform));

// A stored handle that is null or missing reads as empty, never as "null".
function handleOf(a) {
  return String(a.handle == null ? '' : a.handle);
}

function profileURL(a) {
  return PLAT[a.platform].url(handleOf(a));
}

function pageSocial() {
  const accounts = socialAccounts();
  if (SOC === null && accounts.length) SOC = accounts[0].id;
  const shown = accounts.find((a) => a.id === SOC);
  const add = '<div class="card socaddcard"><div class="ch">' + ic('plus') + 'Kanal hinzufügen</div><div class="socadd">' +
    '<select id="socPlat" class="in">' +
    Object.entries(PLAT).map(([key, p]) => '<option value="' + key + '">' + p.n + '</option>').join('') + '</select>' +
    '<input id="socHandle" class="in" autocomplete="off" placeholder="Benutzername ohne @">' +
    '<button class="btn primary" type="button" data-act="addSocial">Hinzufügen</button></div></div>';
  if (!accounts.length) {
    return head('Alle deine Kanäle', '.social media') + add +
      '<div class="card empty">' + ic('trend', 'width="28" height="28" style="color:var(--purple)"') +
      '<b>Noch keine Kanäle</b>Füge Instagram, TikTok, YouTube &amp; Co. hinzu – beliebig viele, per Klick wechseln.</div>';
  }
  const chips = '<div class="socchips">' + accounts.map((a) => {
    const p = PLAT[a.platform];
    return '<button class="btn sm' + (shown && a.id === shown.id ? ' on' : '') + '" type="button" data-soc="' +
      esc(a.id) + '"><i class="dot" style="background:' + p.c + '"></i>' + esc(p.n + ' · @' + handleOf(a)) + '</button>';
  }).join('') + '</div>';
  return head('Alle deine Kanäle', '.social media') + add + chips + (shown ? socialCard(shown) : '');
}

function socialCard(a) {
  const p = PLAT[a.platform];
  const url = profileURL(a);
  return '<div class="card soccard"><div class="socwho">' + tileIcon(p.n, hostOf(url), p.c) +
    '<div class="main"><div class="handle">' + esc('@' + handleOf(a)) + '</div><div class="sub">' + p.n + '</div></div></div>' +
    '<div class="socbtns"><a class="btn primary" href="' + esc(url) + '" target="soc" rel="noopener">' + ic('ext') +
    'Profil öffnen</a><a class="btn" href="' + esc(p.stats) + '" target="socstats" rel="noopener">' + ic('chart') +
    'Statistiken</a><button class="link danger" type="button" data-act="delSocial">Entfernen</button></div>' +
    '<div class="hr"></div><div class="sub socnote" data-wording="own">Instagram, TikTok und YouTube erlauben nicht, ihre Seiten in fremde ' +
    'Webseiten einzubetten – darum öffnet sich das Profil in einem eigenen Fenster. In der Mac-App läuft es direkt im ' +
    'Dashboard.</div></div>';
}

function komTile(name, url, domain, line) {
  const off = isLinkAddress(url) ? '' : ' off';
  return '<a class="tile' + off + '"' + launchAttrs(url, name) + '>' + tileIcon(name, domain) +
    '<span class="tn">' + esc(name) + '</span><small>' + line + '</small></a>';
}

function pageKommunikation() {
  const mail = WEBAPPS.find((row) => row[0] === 'iCloud Mail');
  const right = '<a class="btn sm" href="#einstellungen">' + ic('plus') + 'Messenger hinzufügen</a>';
  return head('Nachrichten & Mails', '.kommunikation', right) +
    '<div class="tiles kom">' +
    serviceRecords(msgList()).map((e) => komTile(String(e.name || ''), String(e.url || ''), hostOf(String(e.url || '')), 'einmal anmelden')).join('') +
    komTile('iCloud Mail', mail ? mail[1] : '', LAUNCHERS.mailDomain, 'Posteingang') +
    komTile('Neue Mail', 'mailto:', LAUNCHERS.mailDomain, 'im Mail-Programm') + '</div>' +
    '<div class="card komhint" data-wording="own"><div class="ch">' + ic('chat') + 'So funktioniert\'s im Browser</div>' +
    '<div>WhatsApp und Telegram lassen sich aus Sicherheitsgründen nicht in andere Webseiten einbauen. Ein Klick öffnet ' +
    'sie in einem festen eigenen Tab – beim nächsten Klick springst du wieder in denselben Tab. In der Mac-App laufen ' +
    'beide direkt im Dashboard mit Umschalter.</div></div>';
}

/* Actions */

const launcherInput = (id) => document.getElementById(id);
const typedIn = (id) => (launcherInput(id) ? launcherInput(id).value.trim() : '');

// Saves, redraws, and only when the save went through plays the sound and
// shows the message: a failed save leaves its own message standing.
function saveThenConfirm(soundKind, message) {
  const saved = save();
  if (saved && soundKind) sound(soundKind);
  render();
  if (saved && message) toast(message);
  return saved;
}

ACTIONS.appEdit = () => { APPEDIT = !APPEDIT; render(); };

ACTIONS.appAdd = () => {
  const form = launcherInput('appForm');
  if (!form) return;
  form.hidden = !form.hidden;
  if (!form.hidden) launcherInput('appName').focus();
};

// An address that could never open would give a dead tile: it is refused
// with the reason, and the typed fields stay as they are.
function refusedAddress(url) {
  if (isLinkAddress(url)) return false;
  toastProblem('Keine gültige Adresse: ' + url + ' – bitte mit https:// eintragen');
  return true;
}

// An own entry from the name and address typed into a form: added to
// `list()` with a new id and the address `address` makes of the typed one.
// Returns the name, or '' (and adds nothing) when either field is blank or
// `address` refused it (giving '').
function addTypedEntry(nameId, urlId, list, prefix, radix, address) {
  const name = typedIn(nameId);
  const url = typedIn(urlId);
  if (!name || !url) return '';
  const made = address(url);
  if (!made) return '';
  const entries = list();
  entries.push({ id: freshId(prefix, entries, radix), name, url: made });
  return name;
}

function submitAppForm() {
  const address = (url) => (refusedAddress(withScheme(url)) ? '' : withScheme(url));
  const name = addTypedEntry('appName', 'appUrl', appList, 'a-', 36, address);
  if (name) saveThenConfirm('success', name + ' hinzugefügt');
}

function delApp(id) {
  S.apps = appList().filter((e) => !(e && e.id === id));
  saveThenConfirm();
}

function musicChoice(select) {
  const value = select.value;
  if (value === '__own') {
    const form = launcherInput('musicOwn');
    if (!form) return;
    form.hidden = false;
    launcherInput('musicName').focus();
    return;
  }
  const row = MUSIC_CATALOG.find(([id]) => id === value);
  if (!row) return;
  musicList().push(svc(row));
  saveThenConfirm('tap', row[1] + ' hinzugefügt');
}

function submitMusicOwn() {
  if (addTypedEntry('musicName', 'musicUrl', musicList, 'm-', 10, musicURL)) saveThenConfirm('tap');
}

function delMusic(id) {
  S.music = musicList().filter((e) => !(e && e.id === id));
  saveThenConfirm();
}

ACTIONS.svcAdd = (el) => {
  const kind = el.dataset.kind === 'bank' ? 'bank' : 'msg';
  const k = SVC_KINDS[kind];
  const pick = launcherInput(kind + 'Pick');
  const box = launcherInput(kind + 'Custom');
  const value = pick ? pick.value : '';
  const list = k.list();
  if (value === '__custom') {
    if (!box) return;
    if (box.hidden) {
      box.hidden = false;
      launcherInput(kind + 'Name').focus();
      return;
    }
    const name = typedIn(kind + 'Name');
    let url = typedIn(kind + 'Url');
    if (!url) { toastProblem('Bitte Adresse eintragen'); return; }
    url = withScheme(url);
    if (refusedAddress(url)) return;
    list.push({ id: freshId(kind + '-', list, 36), name: name || hostOf(url), url });
  } else {
    const row = k.catalog.find(([id]) => id === value);
    if (!row) { toastProblem('Bitte erst auswählen'); return; }
    list.push(svc(row));
  }
  saveThenConfirm('success');
};

function delService(kind, id) {
  if (kind === 'bank') S.banks = bankList().filter((e) => !(e && e.id === id));
  else S.messengers = msgList().filter((e) => !(e && e.id === id));
  saveThenConfirm();
}

ACTIONS.addSocial = () => {
  const platform = launcherInput('socPlat') ? launcherInput('socPlat').value : '';
  const handle = typedIn('socHandle');
  if (!handle) { toastProblem('Bitte Benutzernamen eintragen'); return; }
  if (!Object.prototype.hasOwnProperty.call(PLAT, platform)) return;
  const account = { id: newRecordId(), platform, handle: handle.replace(/^@/, '').trim() };
  if (!Array.isArray(S.social)) S.social = [];
  S.social.push(account);
  SOC = account.id;
  saveThenConfirm('success');
};

ACTIONS.delSocial = () => {
  if (!Array.isArray(S.social)) return;
  S.social = S.social.filter((a) => !(a && a.id === SOC));
  SOC = null;
  saveThenConfirm();
};

registerView({
  id: 'social', title: 'Social Media', glyph: 'trend', at: 50,
  draw: () => pageSocial(),
  forget: () => { SOC = null; },
  picks: [{ at: 40, attr: 'soc', run: (value) => { SOC = value; render(); } }],
});

registerView({
  id: 'kommunikation', title: 'Kommunikation', glyph: 'chat', at: 60,
  draw: () => pageKommunikation(),
  // Messenger and bank rows ("kind:id"), here and in the settings view.
  clicks: [{ at: 20, attr: 'svcdel', run: (el) => {
    const v = el.dataset.svcdel;
    const cut = v.indexOf(':');
    delService(v.slice(0, cut), v.slice(cut + 1));
  } }],
});

registerView({
  id: 'apps', title: 'Apps', glyph: 'grid', at: 80,
  draw: () => pageApps(),
  forget: () => { APPEDIT = false; },
  clicks: [
    { at: 30, attr: 'musicdel', run: (el) => delMusic(el.dataset.musicdel) },
    { at: 40, attr: 'appdel', run: (el) => delApp(el.dataset.appdel) },
  ],
  changes: [{ at: 10, id: 'musicAdd', run: (t) => musicChoice(t) }],
  submits: [
    { form: 'musicOwn', run: (form) => submitMusicOwn(form) },
    { form: 'appForm', run: (form) => submitAppForm(form) },
  ],
});
