/* Settings view: the profile with its photo, the font scale and the sounds,
   the sidebar reset, backup and restore of the whole state S, and the cards of
   the launchers, the statement import and the company data. The view keeps no
   state of its own: everything lives in S. */

const PHOTO_SIDE = 256;
const PHOTO_QUALITY = 0.85;
const BACKUP_PREFIX = 'Quorva-Dashboard-Sicherung-';
const BACKUP_REFUSED = 'Keine gültige Sicherung';
const BACKUP_NOT_STORED = 'Sicherung nicht geladen – Speichern im Browser nicht möglich, alles bleibt wie vorher';

/* ---------- view ---------- */

function profileInput(key) {
  return '<input class="in" data-pr="' + key + '" value="' + esc(S.profile[key]) + '" autocomplete="off">';
}

function profileCard() {
  const p = S.profile;
  const photo = profilePhoto(p);
  const face = photo ? '<img src="' + esc(photo) + '" alt="">' : esc(initials(p.name));
  return '<div class="card"><div class="ch">' + ic('person') + 'Profil</div>' +
    '<div class="prof">' +
      '<label class="avatar setav" title="Foto wählen" aria-label="Foto wählen"' + FILE_LABEL + '>' + face +
        '<input type="file" id="photo" accept="image/*" hidden></label>' +
      '<div class="setnames"><label class="f">Name</label>' + profileInput('name') +
        '<label class="f">Position</label>' + profileInput('role') + '</div>' +
    '</div>' +
    '<label class="f">E-Mail</label>' + profileInput('email') +
    '<hr class="hr"><div class="ch">' + ic('spark') + 'Darstellung</div>' +
    '<div class="setscale"><span>Schriftgröße</span>' +
      '<button class="btn sm" type="button" data-act="smaller" aria-label="Kleiner">−</button>' +
      '<span class="setpct">' + Math.round(S.scale * 100) + ' %</span>' +
      '<button class="btn sm" type="button" data-act="bigger" aria-label="Größer">+</button>' +
      '<button class="link" type="button" data-act="resetScale">Standard</button></div>' +
    '<p class="setnote" data-wording="own">Tipp: ⌘ + / ⌘ − wie in der Mac-App, ⌘ 0 = Standard.</p>' +
    '<label class="setchk"><input type="checkbox" id="sounds"' + (S.sounds ? ' checked' : '') + '> Soundeffekte</label>' +
    '<hr class="hr"><div class="ch">' + ic('lock') + 'Deine Daten</div>' +
    '<p class="setnote" data-wording="own">Alles bleibt nur in diesem Browser auf diesem Gerät – nichts geht an einen Server. ' +
      'Für ein anderes Gerät: Sicherung herunterladen und dort laden.</p>' +
    '<div class="setbtns">' +
      '<button class="btn sm" type="button" data-act="resetOrder">Seitenleiste zurücksetzen</button>' +
      '<button class="btn sm" type="button" data-act="backup">Sicherung herunterladen</button>' +
      '<label class="btn sm"' + FILE_LABEL + '>Sicherung laden<input type="file" id="restore" accept="application/json" hidden></label>' +
    '</div>' + restoreQuestion() + '</div>';
}

// The catalogues belong to the launchers' script.
function svcCatalog(kind) {
  return kind === 'bank' ? BANK_CATALOG : MSG_CATALOG;
}

function serviceCard() {
  return '<div class="card"><div class="ch">' + ic('chat') + 'Messenger</div>' +
    svcRows(msgList(), 'msg') + svcAdd('msg', svcCatalog('msg'), msgList()) +
    '<hr class="hr"><div class="ch">' + ic('euro') + 'Bankkonten</div>' +
    svcRows(bankList(), 'bank') + svcAdd('bank', svcCatalog('bank'), bankList()) +
    '<p class="setnote">„Öffnen“ startet das Online-Banking in einem eigenen Tab. Anmeldung und Daten bleiben bei der Bank.</p>' +
    '</div>';
}

function statementCard() {
  const part = (title, glyph, src, help) => '<div class="ch">' + glyph + esc(title) + '</div>' + stmtBox(src, help);
  return '<div class="card">' +
    part('SumUp · Umsätze per CSV', ic('euro'), 'SumUp',
      'In SumUp unter Berichte bzw. Transaktionen den Zeitraum wählen und als CSV exportieren.') +
    '<hr class="hr">' +
    part('Revolut Business · Umsätze per CSV', '', 'Revolut',
      'In Revolut Business unter Transaktionen › Kontoauszug als CSV exportieren. Nur lesen – keine Überweisungen.') +
    '<hr class="hr">' +
    part('Anderes Konto · Kontoauszug (CSV)', '', 'Kontoauszug',
      'Kontoauszug im Online-Banking als CSV exportieren (Sparkasse, Volksbank, ING …).') +
    '<p class="setnote" data-wording="own">Die Datei bleibt in diesem Browser. Zahlungseingänge werden mit offenen Rechnungen abgeglichen.</p>' +
    '</div>';
}

function pageEinstellungen() {
  return head('Einmal einrichten – bleibt gespeichert', '.einstellungen') +
    '<div class="grid g2 setgrid">' + profileCard() + serviceCard() + statementCard() + companyCard() + '</div>';
}

/* ---------- profile, sounds, scale ---------- */

// Every keystroke goes to S and the sidebar, and is written once the typing
// pauses; the view itself is not redrawn, so the field keeps its focus and caret.
function profileField(el) {
  S.profile[el.dataset.pr] = el.value;
  saveSoon();
  renderNav();
}

function soundsSwitch(el) {
  S.sounds = el.checked;
  save();
}

// Draws the centred square of `img` onto a PHOTO_SIDE square canvas; its JPEG
// data address, or '' for an image without size.
function squarePhoto(img) {
  const w = img.naturalWidth || img.width || 0;
  const h = img.naturalHeight || img.height || 0;
  const s = Math.min(w, h);
  if (!s) return '';
  const canvas = document.createElement('canvas');
  canvas.width = PHOTO_SIDE;
  canvas.height = PHOTO_SIDE;
  canvas.getContext('2d').drawImage(img, (w - s) / 2, (h - s) / 2, s, s, 0, 0, PHOTO_SIDE, PHOTO_SIDE);
  return canvas.toDataURL('image/jpeg', PHOTO_QUALITY);
}

// A file that is no image changes nothing and says nothing.
function choosePhoto(input) {
  const file = input.files && input.files[0];
  input.value = '';
  if (!file) return;
  const reader = new FileReader();
  reader.onload = () => {
    const img = new Image();
    img.onload = () => {
      const photo = squarePhoto(img);
      if (!photo) return;
      S.profile.photo = photo;
      save();
      renderNav();
      render();
    };
    img.src = reader.result;
  };
  reader.readAsDataURL(file);
}

ACTIONS.smaller = () => stepScale(-0.1);
ACTIONS.bigger = () => stepScale(0.1);
ACTIONS.resetScale = () => {
  S.scale = 1;
  save();
  applyScale();
  render();
};

/* ---------- sidebar reset ---------- */

// Saved orders and own quick-start entries go; the web apps return to their
// defaults. Folds, the service lists and the rest stay.
ACTIONS.resetOrder = () => {
  S.order = {};
  S.quick = QUICK_DEFAULT.map((e) => ({ ...e }));
  delete S.apps;
  const saved = save();
  renderNav();
  if (saved) toast('Reihenfolge zurückgesetzt');
};

/* ---------- backup and restore ---------- */

function backupName() {
  return BACKUP_PREFIX + today() + '.json';
}

// The whole state and nothing else: the jobs, news and catalogue caches live
// under keys of their own and are fetched again on the other device.
function backupText() {
  return JSON.stringify(S, null, 2);
}

ACTIONS.backup = () => download(backupText(), backupName(), 'application/json');

// Lists whose entries the views read as records.
const BACKUP_RECORD_LISTS = ['invoices', 'social', 'statements', 'sumupInvoices', 'music', 'messengers', 'banks', 'apps', 'quick'];

const backupRecord = (v) => kindOf(v) === 'record';

function recordFieldsAreTexts(record, defaults) {
  return Object.keys(defaults).every((f) => !(f in record) || typeof record[f] === 'string');
}

// The refusal names the key that made the file unusable, so the user can
// tell a wrong file from a damaged one.
function backupRefused(key, missing = false) {
  return { refused: BACKUP_REFUSED + ' – „' + key + '“ ' + (missing ? 'fehlt' : 'ist unbrauchbar') };
}

// The state a parsed backup gives, checked key by key against the kinds the
// page loads its stored state with: { state } or { refused: message }. A
// backup needs an invoice list (an empty one will do); a known key of another
// kind, a list entry that is no record, a profile or company field that is no
// text, a scale outside 0.8 to 1.6 or an invoice whose items are no list
// would break the views, so the whole file is refused. Unknown keys are kept.
function backupState(data) {
  if (!backupRecord(data)) return { refused: BACKUP_REFUSED };
  if (!('invoices' in data)) return backupRefused('invoices', true);
  for (const [key, value] of Object.entries(data)) {
    if (STATE_KINDS[key] && kindOf(value) !== STATE_KINDS[key]) return backupRefused(key);
  }
  const badList = BACKUP_RECORD_LISTS.find((key) => key in data && !data[key].every(backupRecord));
  if (badList) return backupRefused(badList);
  if (data.invoices.some((inv) => 'items' in inv && !(Array.isArray(inv.items) && inv.items.every(backupRecord)))) return backupRefused('invoices');
  if ('profile' in data && !recordFieldsAreTexts(data.profile, DEF.profile)) return backupRefused('profile');
  if ('company' in data && !recordFieldsAreTexts(data.company, DEF.company)) return backupRefused('company');
  if ('scale' in data && !(data.scale >= 0.8 && data.scale <= 1.6)) return backupRefused('scale');
  return { state: stateFrom(data) };
}

// What the views had selected (the invoice being edited, the account shown,
// an edit mode) belongs to the state that was replaced: each view forgets its own.
function forgetViewSelections() {
  for (const view of REGISTERED.views) if (view.forget) view.forget();
}

// A restore replaces the whole book, so one that would replace invoices or
// bookings waits for the user's answer: { state, name } of the chosen file.
let RESTORE_ASK = null;

const listSize = (v) => (Array.isArray(v) ? v.length : 0);
const counted = (n, one, many) => fmtCount(n) + ' ' + (n === 1 ? one : many);

function bookSize(state) {
  return listSize(state.invoices) + listSize(state.statements);
}

function bookText(state) {
  return counted(listSize(state.invoices), 'Rechnung', 'Rechnungen') + ' und ' +
    counted(listSize(state.statements), 'Buchung', 'Buchungen');
}

function restoreQuestion() {
  if (!RESTORE_ASK) return '';
  return '<div class="restoreask" role="alertdialog" aria-labelledby="restoreAskTitle">' +
    '<b id="restoreAskTitle">Alles durch die Sicherung ersetzen?</b>' +
    '<p>Jetzt gespeichert: ' + bookText(S) + '. Die Datei „' + esc(RESTORE_ASK.name) + '“ enthält ' +
      bookText(RESTORE_ASK.state) + '. Alles Jetzige wird dabei ersetzt.</p>' +
    '<div class="setbtns">' +
      '<button class="btn sm danger" type="button" data-act="restoreConfirm">Ersetzen</button>' +
      '<button class="btn sm" type="button" data-act="restoreCancel">Abbrechen</button>' +
    '</div></div>';
}

function askRestore(state, name) {
  RESTORE_ASK = { state, name };
  render();
  const cancel = document.querySelector('[data-act="restoreCancel"]');
  if (!cancel) return;
  cancel.closest('.restoreask').scrollIntoView({ block: 'nearest' });
  cancel.focus();
}

// Returns whether the state was replaced and stored.
function applyRestore(state) {
  // A restore that cannot be stored changes nothing: kept in memory only, it
  // would make every later save fail too and vanish with the next reload,
  // taking all work done since with it.
  const before = S;
  const wasUnsaved = UNSAVED;
  S = state;
  if (!save()) {
    S = before;
    showUnsaved(wasUnsaved);
    toastProblem(BACKUP_NOT_STORED);
    return false;
  }
  forgetViewSelections();
  applyScale();
  renderNav();
  applyFolds();
  render();
  toast('Sicherung geladen');
  return true;
}

async function restoreFrom(file) {
  let data;
  try {
    data = JSON.parse(await file.text());
  } catch (e) {
    toastProblem(BACKUP_REFUSED);
    return;
  }
  const checked = backupState(data);
  if (!checked.state) {
    toastProblem(checked.refused);
    return;
  }
  if (bookSize(S)) askRestore(checked.state, file.name);
  else applyRestore(checked.state);
}

// When the question goes, the focus it had goes back to "Sicherung laden",
// where the restore began, not to the page's body.
function endRestoreAsk(answer) {
  const ask = document.querySelector('#main .restoreask');
  const had = !!ask && ask.contains(document.activeElement);
  answer();
  const input = document.getElementById('restore');
  const now = document.activeElement;
  if (had && input && (!now || now === document.body)) input.parentElement.focus();
}

ACTIONS.restoreConfirm = () => endRestoreAsk(() => {
  const ask = RESTORE_ASK;
  RESTORE_ASK = null;
  if (!ask || !applyRestore(ask.state)) render();
});

ACTIONS.restoreCancel = () => endRestoreAsk(() => {
  RESTORE_ASK = null;
  render();
  toast('Sicherung nicht geladen – nichts geändert');
});

// Escape answers the question as "Abbrechen" does, while the focus is in it
// (or nowhere).
function onRestoreAskKey(e) {
  if (e.key !== 'Escape' || !RESTORE_ASK || e.defaultPrevented) return;
  const ask = document.querySelector('#main .restoreask');
  const at = document.activeElement;
  if (!ask || (at && at !== document.body && !ask.contains(at))) return;
  e.preventDefault();
  ACTIONS.restoreCancel();
}

document.addEventListener('keydown', onRestoreAskKey);

// Emptied at once, so that choosing the same file again is a change too.
function restoreBackup(input) {
  const file = input.files && input.files[0];
  input.value = '';
  if (file) return restoreFrom(file);
}

registerView({
  id: 'einstellungen', title: 'Einstellungen',
  draw: () => pageEinstellungen(),
  inputs: [{ at: 30, attr: 'data-pr', run: (t) => profileField(t) }],
  changes: [
    { at: 40, id: 'sounds', run: (t) => soundsSwitch(t) },
    { at: 60, id: 'photo', run: (t) => choosePhoto(t) },
    { at: 70, id: 'restore', run: (t) => restoreBackup(t) },
  ],
});
