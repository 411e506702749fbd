/* Sidebar: the five link lists, the profile block and the crumb; folding,
   reordering by drag, and the quick-start list with its add form. */

// Outside addresses come from the build settings (js/settings.js).
const NAV_ADDR = OUTSIDE_SERVICES;

// The outside web apps: [name, address].
const WEBAPPS = [
  ['ChatGPT', NAV_ADDR.chatgpt],
  ['Claude', NAV_ADDR.claude],
  ['Dropbox', NAV_ADDR.dropbox],
  ['Spotify', NAV_ADDR.spotify],
  ['iCloud Mail', NAV_ADDR.icloudMail],
  ['iCloud Kalender', NAV_ADDR.icloudCalendar],
  ['iCloud Notizen', NAV_ADDR.icloudNotes],
  ['SumUp', NAV_ADDR.sumup],
  ['Revolut Business', NAV_ADDR.revolut],
  ['Lagerhain', LH],
  ['Velmora', COMPANY_SITE],
  ['Apple Music', NAV_ADDR.appleMusic],
];

// Offered by the add form, never a default; its entries were once removed.
const QUICK_EXTRAS = [['Grok', NAV_ADDR.grok]];

// Id of a default web app: lower case, every run of other characters than
// ASCII letters, digits and "_" becomes one "-".
function webAppId(name) {
  return String(name).toLowerCase().replace(/[^a-z0-9_]+/g, '-');
}

const QUICK_DEFAULT = WEBAPPS.slice(0, 6).map(([name, url]) => ({ id: webAppId(name), name, url }));

const DRAG_TITLE = 'Gedrückt halten und ziehen zum Verschieben';

// The link being dragged in one of the reorderable lists, or null.
let DRAG = null;

function hostOf(url) {
  try { return new URL(url).hostname; } catch (e) { return url; }
}

// The domain goes in as given: the service expects it unencoded.
function fav(domain) {
  return FAVICON_SERVICE + '?domain=' + domain + '&sz=64';
}

// A scheme is one or more letters and a colon; without one it is a web address.
function withScheme(url) {
  return /^[a-z]+:/i.test(url) ? url : 'https://' + url;
}

// Only http(s) addresses count as web addresses: "javascript:", "data:" and
// the like would run or open something other than a web page.
function isWebAddress(url) {
  try { return /^https?:$/.test(new URL(url).protocol); } catch (e) { return false; }
}

// Addresses the user typed become links for web, mail, phone and text-message
// schemes, and for nothing else.
const LINK_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:', 'sms:'];

function isLinkAddress(url) {
  try { return LINK_SCHEMES.includes(new URL(url).protocol); } catch (e) { return false; }
}

// Rows (or entries) in the saved order of `key`; saved ids that no longer exist
// are skipped, rows without a saved place follow in list order.
function orderBy(key, list, idOf) {
  const saved = S.order && Array.isArray(S.order[key]) ? S.order[key] : [];
  const byId = new Map();
  for (const row of list) if (!byId.has(idOf(row))) byId.set(idOf(row), row);
  const out = [];
  const taken = new Set();
  for (const id of saved) {
    if (byId.has(id) && !taken.has(id)) { out.push(byId.get(id)); taken.add(id); }
  }
  for (const row of list) if (!taken.has(idOf(row))) out.push(row);
  return out;
}

function ordered(key, list) {
  return orderBy(key, list, (row) => row[0]);
}

function quickList() {
  if (!Array.isArray(S.quick)) S.quick = QUICK_DEFAULT.map((e) => ({ ...e }));
  if (!S.noGrok) {
    const host = hostOf(QUICK_EXTRAS[0][1]);
    S.quick = S.quick.filter((e) => !String((e && e.url) || '').includes(host));
    S.noGrok = true;
    save();
  }
  return orderBy('quick', S.quick.filter((e) => e && typeof e === 'object'), (e) => e.id);
}

// Up to two upper-case initials; an empty name falls back to "VX".
function initials(name) {
  return wordInitials(name || 'VX').toUpperCase();
}

function openJobs() {
  return Array.isArray(JOBS) ? JOBS.filter((job) => !jTaken(job)).length : 0;
}

// The registered view's title; the search page has no view of its own.
function navCrumb(r) {
  const view = viewOf(r.page);
  if (view) return view.crumb ? view.crumb(r.arg) : view.title;
  return r.page === 'suche' ? 'Suche' : '';
}

function dlGlyph() {
  return '<span class="dlic">' + ic('download', 'width="12" height="12"') + '</span>';
}

function toolLink(id, label, inner, r, draggable) {
  const on = r.page === 'tool' && r.arg === id ? ' class="on"' : '';
  const drag = draggable ? ' draggable="true" title="' + DRAG_TITLE + '"' : ' draggable="false"';
  return '<a href="' + esc(toolHash(id)) + '" data-id="' + esc(id) + '"' + drag + on + '>' +
    inner + '<span class="nl">' + esc(label) + '</span></a>';
}

function navPagesHTML(r, jobs) {
  return ordered('pages', PAGES).map(([id, title, glyph]) => {
    const cnt = id === 'jobs' && jobs ? '<span class="cnt">' + fmtCount(jobs) + '</span>' : '';
    return '<a href="#' + esc(id) + '" draggable="true" data-id="' + esc(id) + '" title="' + DRAG_TITLE + '"' +
      (r.page === id ? ' class="on"' : '') + '>' + ic(glyph) + '<span class="nl">' + esc(title) + '</span>' + cnt + '</a>';
  }).join('');
}

function navWebappsHTML(r) {
  const apps = ordered('webapps', WEBQUORVAS.filter((row) => !row[8])).map((row) => {
    if (row[2]) return toolLink(row[0], row[1], quorvaIcon(row), r, true);
    return '<a href="' + esc(macZip(row)) + '" download draggable="true" data-id="' + esc(row[0]) + '"' +
      ' title="Nur als macOS-App: herunterladen">' + quorvaIcon(row) + '<span class="nl">' + esc(row[1]) + '</span>' + dlGlyph() + '</a>';
  }).join('');
  const downloads = DOWNLOADS.map((row) =>
    '<a href="' + esc(dlURL(row[4])) + '" download draggable="false" title="Herunterladen: ' + esc(row[1]) + '">' +
    '<span class="wi wlocal"><img src="' + esc(downloadIcon(row)) + '" alt=""></span>' +
    '<span class="nl">' + esc(row[1]) + '</span>' + dlGlyph() + '</a>').join('');
  return apps + '<div class="navsub">PLUG-INS · DOWNLOADS</div>' + downloads;
}

// The remove button sits beside the link, not in it, so its click can never
// count as a click on the link (the desktop window opens links from a
// document-level listener).
function navQuickHTML() {
  return quickList().map((e) => {
    const url = String(e.url || '');
    const name = String(e.name || '');
    const target = isLinkAddress(url)
      ? ' href="' + esc(url) + '" target="_blank" rel="noopener"'
      : ' class="qoff" title="Keine Web-Adresse: ' + esc(url) + '"';
    return '<div class="qrow" draggable="true" data-id="' + esc(e.id) + '" title="' + DRAG_TITLE + '">' +
      '<a' + target + ' draggable="false">' +
      '<span class="qi"><img src="' + esc(fav(hostOf(url))) + '" alt="" draggable="false" data-c="' + esc(firstCodePoint(name)) + '"></span>' +
      '<span class="nl">' + esc(name) + '</span></a>' +
      '<button class="qx" type="button" data-qdel="' + esc(e.id) + '" aria-label="' + esc(name) + ' entfernen" title="Entfernen">×</button>' +
      '</div>';
  }).join('');
}

// The photo as the page writes it (an image in a data address); anything else,
// such as a remote address from a restored backup, is never loaded.
function profilePhoto(p) {
  const photo = p && p.photo;
  return typeof photo === 'string' && /^data:image\/(jpeg|png|webp);base64,[A-Za-z0-9+/]+=*$/.test(photo) ? photo : '';
}

function navProfile() {
  const p = S.profile || {};
  const photo = profilePhoto(p);
  document.getElementById('meName').textContent = p.name || '';
  document.getElementById('meRole').textContent = p.role || '';
  document.getElementById('meAv').innerHTML = photo
    ? '<img src="' + esc(photo) + '" alt="">'
    : esc(initials(p.name));
}

function renderNav() {
  const r = route();
  const el = (id) => document.getElementById(id);
  el('nav').innerHTML = navPagesHTML(r, openJobs());
  el('masterapps').innerHTML = WEBQUORVAS.filter((row) => row[8])
    .map((row) => toolLink(row[0], row[1], quorvaIcon(row), r, false)).join('');
  el('webapps').innerHTML = navWebappsHTML(r);
  el('tools').innerHTML = ordered('tools', TOOLS)
    .map(([id, label, , glyph]) => toolLink(id, label, ic(glyph), r, true)).join('');
  el('quick').innerHTML = navQuickHTML();
  navProfile();
  el('crumb').textContent = '/ ' + navCrumb(r);
}

const FOLD_KEYS = ['masterapps', 'webapps', 'tools', 'quick'];

function applyFolds() {
  const fold = S.fold || {};
  for (const key of FOLD_KEYS) {
    const closed = fold[key] === true;
    const btn = document.querySelector('[data-fold="' + key + '"]');
    if (btn) {
      btn.setAttribute('aria-expanded', closed ? 'false' : 'true');
      btn.title = closed ? 'Aufklappen' : 'Zuklappen';
    }
    const list = document.getElementById(key);
    if (list) list.classList.toggle('folded', closed);
    if (key === 'quick' && closed) document.getElementById('qForm').hidden = true;
  }
}

function toggleFold(key) {
  if (!S.fold || typeof S.fold !== 'object') S.fold = {};
  S.fold[key] = !S.fold[key];
  save();
  applyFolds();
}

// Suggestions: every web app and extra whose address is not in the list yet.
function quickSuggestions() {
  const have = new Set(quickList().map((e) => e.url));
  return WEBAPPS.concat(QUICK_EXTRAS).filter(([, url]) => !have.has(url));
}

// Adds an entry; returns false (and changes nothing) for a blank name or
// address, else whether the list was saved.
function addQuick(name, url) {
  name = String(name).trim();
  url = String(url).trim();
  if (!name || !url) return false;
  quickList();
  S.quick.push({ id: freshId('q-', S.quick, 36), name, url: withScheme(url) });
  return save();
}

// Returns whether the list was saved.
function removeQuick(id) {
  S.quick = quickList().filter((e) => e.id !== id);
  return save();
}

// ---- Listeners, installed once --------------------------------------------

const ORDER_KEYS = { nav: 'pages', webapps: 'webapps', tools: 'tools', quick: 'quick' };

function listenDrag(list, key) {
  list.addEventListener('dragstart', (e) => {
    const item = e.target.closest && e.target.closest('[data-id]');
    if (!item || item.parentNode !== list) return;
    DRAG = item;
    item.classList.add('dragging');
    e.dataTransfer.effectAllowed = 'move';
    try { e.dataTransfer.setData('text/plain', item.dataset.id); } catch (err) { /* data is optional */ }
  });
  list.addEventListener('dragover', (e) => {
    if (!DRAG || DRAG.parentNode !== list) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    const over = e.target.closest && e.target.closest('[data-id]');
    if (!over || over === DRAG || over.parentNode !== list) return;
    const box = over.getBoundingClientRect();
    const horizontal = list.scrollWidth - list.clientWidth > 4;
    const after = horizontal ? e.clientX > box.left + box.width / 2 : e.clientY > box.top + box.height / 2;
    list.insertBefore(DRAG, after ? over.nextSibling : over);
  });
  list.addEventListener('drop', (e) => {
    if (DRAG) e.preventDefault();
  });
  list.addEventListener('dragend', () => {
    if (!DRAG) return;
    DRAG.classList.remove('dragging');
    DRAG = null;
    if (!S.order || typeof S.order !== 'object') S.order = {};
    S.order[key] = [...list.children].filter((el) => el.dataset.id !== undefined).map((el) => el.dataset.id);
    if (save()) sound('tap');
  });
}

function openQuickForm() {
  const form = document.getElementById('qForm');
  if (!form.hidden) { form.hidden = true; return; }
  document.getElementById('qSugg').innerHTML = quickSuggestions().map(([name, url]) =>
    '<button type="button" data-n="' + esc(name) + '" data-u="' + esc(url) + '">' + esc(name) + '</button>').join('');
  form.hidden = false;
  document.getElementById('qName').focus();
}

function submitQuickForm(e) {
  e.preventDefault();
  const form = document.getElementById('qForm');
  const name = document.getElementById('qName').value.trim();
  const url = document.getElementById('qUrl').value;
  if (!name || !url.trim()) return;
  const saved = addQuick(name, url);
  form.reset();
  form.hidden = true;
  renderNav();
  // Not saved: save's message stands.
  if (!saved) return;
  sound('success');
  toast(name + ' hinzugefügt');
}

// In a narrow window the sidebar is a strip of the main pages and "Mehr"
// opens the rest of it below the strip. Choosing a view, Escape and a click
// outside the sidebar close it; Escape gives the focus back to "Mehr".
function showSideMore(open, focusBack = false) {
  const side = document.querySelector('.side');
  const btn = document.getElementById('sideMore');
  if (!side || !btn) return;
  side.classList.toggle('more', open);
  btn.setAttribute('aria-expanded', open ? 'true' : 'false');
  if (focusBack) btn.focus();
}

function listenSideMore() {
  const side = document.querySelector('.side');
  const isOpen = () => side.classList.contains('more');
  document.getElementById('sideMore').addEventListener('click', () => showSideMore(!isOpen()));
  window.addEventListener('hashchange', () => showSideMore(false));
  // The path as it was when the click happened: a click that redraws a list
  // (removing a quick-start entry) is still a click inside the sidebar.
  document.addEventListener('click', (e) => {
    if (isOpen() && !e.composedPath().includes(side)) showSideMore(false);
  });
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !isOpen()) return;
    showSideMore(false, side.contains(document.activeElement));
  });
}

function listenNav() {
  const el = (id) => document.getElementById(id);
  if (el('sideMore')) listenSideMore();
  for (const btn of document.querySelectorAll('[data-fold]')) {
    btn.addEventListener('click', () => toggleFold(btn.dataset.fold));
  }
  for (const [id, key] of Object.entries(ORDER_KEYS)) listenDrag(el(id), key);
  el('qAddBtn').addEventListener('click', openQuickForm);
  el('qCancel').addEventListener('click', () => { el('qForm').hidden = true; });
  el('qSugg').addEventListener('click', (e) => {
    const chip = e.target.closest('[data-n]');
    if (!chip) return;
    el('qName').value = chip.dataset.n;
    el('qUrl').value = chip.dataset.u;
  });
  el('qForm').addEventListener('submit', submitQuickForm);
  el('quick').addEventListener('click', (e) => {
    const del = e.target.closest('[data-qdel]');
    if (!del) return;
    e.preventDefault();
    const saved = removeQuick(del.dataset.qdel);
    renderNav();
    if (saved) toast('Entfernt');
  });
}

if (document.getElementById('nav')) listenNav();
