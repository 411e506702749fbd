/* Small helpers that every view uses: glyphs, escaping, formatting, the
   message line, interface sounds, the font scale and the page's shortcuts. */

// Inline vector glyph from ICONS; an unknown name gives an empty graphic.
function ic(name, attrs = '') {
  const body = Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : '';
  return '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" ' +
    'stroke-linecap="round" stroke-linejoin="round" ' + attrs + '>' + body + '</svg>';
}

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Every data value that reaches the markup goes through here.
function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}

const EUR_FORMAT = new Intl.NumberFormat('de-DE', { style: 'currency', currency: 'EUR' });

// Missing, zero and NaN amounts all show as zero euros.
function eur(amount) {
  return EUR_FORMAT.format(amount || 0);
}

const COUNT_FORMAT = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 0 });

// A count as German text writes it: 1.508, 3.000.
function fmtCount(n) {
  return COUNT_FORMAT.format(Number(n) || 0);
}

function dfmt(date, options) {
  return new Intl.DateTimeFormat('de-DE', options).format(date);
}

// The user's calendar date of `date` as YYYY-MM-DD. Every date the page
// writes or compares is a local one: a UTC date is yesterday just after
// midnight in Germany and tomorrow in the evening west of UTC.
function localDate(date) {
  return String(date.getFullYear()).padStart(4, '0') + '-' +
    String(date.getMonth() + 1).padStart(2, '0') + '-' + String(date.getDate()).padStart(2, '0');
}

function today() {
  return localDate(new Date());
}

// Whether a stored date (YYYY-MM-DD) lies in another year than today's: a
// date shown without its year would then be read as this year's.
function otherYear(date) {
  return !String(date ?? '').startsWith(today().slice(0, 4));
}

// "2025-01-05" -> "05.01.2025" (without `year`: "05.01."), read from the text
// so no time zone shifts the day; a text that is no date is shown as it is.
function dotDate(text, year = true) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text || '');
  if (!m) return text == null ? '' : String(text);
  return m[3] + '.' + m[2] + '.' + (year ? m[1] : '');
}

// A comparison of records by the text `key` gives (`dir` 1 rising, -1
// falling); empty texts last either way. Dates as YYYY-MM-DD sort so too.
function byText(key, dir) {
  return (a, b) => {
    const x = key(a), y = key(b);
    if (x === y) return 0;
    if (!x) return 1;
    if (!y) return -1;
    return x < y ? -dir : dir;
  };
}

// Ids of records: the app's origin is a secure context, so the web view
// always offers random UUIDs.
function newRecordId() {
  return crypto.randomUUID();
}

// An id of an entry the user adds: `prefix` and the current time in `radix`;
// a clash within the list (two adds in one millisecond) moves on to the next
// millisecond, so ids stay unique.
function freshId(prefix, list, radix) {
  let t = Date.now();
  const taken = new Set(list.map((e) => e && e.id));
  while (taken.has(prefix + t.toString(radix))) t += 1;
  return prefix + t.toString(radix);
}

// The first `max` characters (whole ones, never half a surrogate pair, so no
// emoji is split); a text that was cut ends in "…".
function cutText(text, max) {
  const s = text == null ? '' : String(text);
  if (s.length <= max) return s;
  const chars = Array.from(s);
  return chars.length <= max ? s : chars.slice(0, max).join('') + '…';
}

// The first character of a text (a whole one), or ''.
const firstCodePoint = (name) => Array.from(String(name || ''))[0] || '';

// The first character of each of the first two words, as written; words are
// separated by runs of white space, or of `sep`.
function wordInitials(name, sep = /\s+/) {
  return String(name ?? '').split(sep).filter(Boolean).slice(0, 2).map(firstCodePoint).join('');
}

const TOKEN_ALNUM = /[\p{L}\p{N}]/u, TOKEN_JOINER = /[-/_.,]/;

// The `len` characters at `at` are not part of a longer word or number: no
// letter or digit touches them, nor (with `joined`) a joiner ("-", "/", "_",
// ".", ",") that has a letter or digit beyond it.
function tokenAt(text, at, len, joined = true) {
  const inside = (c, beyond) => c !== undefined && (TOKEN_ALNUM.test(c) ||
    (joined && TOKEN_JOINER.test(c) && beyond !== undefined && TOKEN_ALNUM.test(beyond)));
  const end = at + len;
  return !inside(text[at - 1], text[at - 2]) && !inside(text[end], text[end + 1]);
}

// `word` occurs in `text` as a token of its own (tokenAt).
function hasToken(text, word, joined = true) {
  if (!word) return false;
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (tokenAt(text, at, word.length, joined)) return true;
  }
  return false;
}

let toastTimer = null;
const TOAST_MS = 1800;

// `own`: the text is the page's own wording, which the desktop window may
// rewrite; messages that carry names or typed text are shown as they are.
// `ms`: how long it stays.
function toast(text, own = false, ms = TOAST_MS) {
  const line = document.getElementById('toast');
  if (!line) return;
  if (own) line.dataset.wording = 'own';
  else delete line.dataset.wording;
  line.textContent = text;
  line.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => line.classList.remove('show'), ms);
}

// A message that reports a failure or a refusal: the user has to read it to
// know what did not happen, so it stays 4 s and 50 ms a character, at most 12 s.
function toastProblem(text, own = false) {
  toast(text, own, Math.min(12000, 4000 + 50 * String(text).length));
}

// While the stored state is behind what the page shows (a save failed and
// none succeeded since), a notice stays in view; its button tries again.
let UNSAVED = false;

function showUnsaved(behind) {
  UNSAVED = behind;
  const notice = document.getElementById('unsaved');
  if (notice) notice.hidden = !behind;
}

function retrySave() {
  if (save()) toast('Gespeichert');
}

// Long work (an import of thousands of rows) is said to the desktop window
// while it runs: should the page stop answering meanwhile, the window's offer
// to start it again names what that would lose. `label` is the work as the
// subject of a sentence ("der Import des Kontoauszugs"); `run` does it.
let WORK_SAID = 0;

async function whileWorking(label, run) {
  const bridge = window.__quorvaBridge;
  const tell = (note) => { if (bridge) bridge.invoke('page_work', note).catch(() => {}); };
  const id = ++WORK_SAID;
  tell({ id, label });
  try {
    return await run();
  } finally {
    tell({ id });
  }
}

const SOUND_NOTES = {
  tap: [880],
  success: [660, 880, 1320],
  money: [1320, 1760],
  magic: [523, 784, 1046, 1568],
};

// The page's one audio context, made on the first sound.
let AC = null;

function sound(kind) {
  if (S.sounds === false) return;
  try {
    if (!AC) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      AC = new Ctx();
    }
    const notes = SOUND_NOTES[kind] || SOUND_NOTES.tap;
    notes.forEach((freq, i) => {
      const t = AC.currentTime + 0.08 * i;
      const osc = AC.createOscillator();
      const gain = AC.createGain();
      osc.type = 'sine';
      osc.frequency.value = freq;
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(0.12, t + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.35);
      osc.connect(gain);
      gain.connect(AC.destination);
      osc.start(t);
      osc.stop(t + 0.4);
    });
  } catch (e) {
    // No audio here: the page stays silent.
  }
}

function applyScale() {
  document.documentElement.style.setProperty('--scale', String(S.scale));
}

// Rounds every step to tenths so that no error builds up.
function stepScale(step) {
  const next = Math.min(1.6, Math.max(0.8, Math.round((S.scale + step) * 10) / 10));
  setScale(next);
}

// The new size shows at once; its message only when it was saved, so that a
// failed save's message stays standing.
function setScale(value) {
  S.scale = value;
  const saved = save();
  applyScale();
  if (saved) toast('Schrift ' + Math.round(value * 100) + ' %');
  if (route().page === 'einstellungen') render();
}

// Page head: eyebrow and title at the left, `right` (buttons, filters) at the right.
function head(eyebrow, title, right = '') {
  return '<div class="head"><div><div class="eyebrow">' + eyebrow + '</div><h1>' + title +
    '</h1></div><div class="sp"></div>' + right + '</div>';
}

// Key-figure card. Callers pass escaped values. The value's length in
// characters lets the style sheet fit it into a narrow card.
function kpi(label, value, sub = '', color = '#fff', glyph = 'euro') {
  const chars = String(value).replace(/<[^>]*>/g, '').replace(/&#?\w+;/g, '_').length;
  return '<div class="card kpi"><div class="k">' +
    ic(glyph, 'width="12" height="12" style="color:var(--purple)"') + label + '</div>' +
    '<div class="v" style="color:' + color + ';--n:' + Math.max(chars, 1) + '">' + value + '</div>' +
    (sub ? '<div class="s">' + sub + '</div>' : '') + '</div>';
}

// Ctrl (or Meta) with F, +/=, - and 0; Escape in the search field.
function onShortcutKey(e) {
  const q = document.getElementById('q');
  if (e.key === 'Escape' && q && document.activeElement === q) {
    q.value = '';
    q.dispatchEvent(new Event('input', { bubbles: true }));
    q.blur();
    return;
  }
  if (!(e.ctrlKey || e.metaKey)) return;
  const key = e.key;
  if (key === 'f' || key === 'F') {
    e.preventDefault();
    if (q) { q.focus(); q.select(); }
  } else if (key === '+' || key === '=') {
    e.preventDefault();
    stepScale(0.1);
  } else if (key === '-') {
    e.preventDefault();
    stepScale(-0.1);
  } else if (key === '0') {
    e.preventDefault();
    setScale(1);
  }
}

document.addEventListener('keydown', onShortcutKey);

// A label over a hidden file input (the statement boxes, the SumUp list, the
// profile photo, the restore) is a control of its own: Tab reaches it, and
// Enter or Space opens the file dialog, as a button would.
const FILE_LABEL = ' tabindex="0" role="button"';

function onFileLabelKey(e) {
  if ((e.key !== 'Enter' && e.key !== ' ') || e.ctrlKey || e.metaKey || e.altKey || e.defaultPrevented) return;
  const t = e.target;
  if (!t || t.nodeName !== 'LABEL' || !t.hasAttribute('tabindex')) return;
  const input = t.querySelector('input[type="file"]');
  if (!input) return;
  e.preventDefault();
  if (!e.repeat) input.click();
}

document.addEventListener('keydown', onFileLabelKey);

// A favicon that fails (a tile of the launchers, an entry of the quick start)
// gives way to the name's first character, kept in its data-c, as text.
// Load errors do not bubble: the listener catches them on the way down.
function onFaviconError(e) {
  const img = e.target;
  const box = img && img.tagName === 'IMG' && img.parentNode;
  if (box && box.classList && (box.classList.contains('ti') || box.classList.contains('qi'))) {
    img.replaceWith(document.createTextNode(img.dataset.c || ''));
  }
}

document.addEventListener('error', onFaviconError, true);
