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

let toastTimer = null;

// `own`: the text is the page's own wording, which the desktop window may
// rewrite; messages that carry names or typed text are shown as they are.
function toast(text, own = false) {
  const line = document.getElementById('toast');
  if (!line) return;
  if (own) line.dataset.wording = 'own';
  else delete line.dataset.wording;
  line.textContent = text;
  line.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => line.classList.remove('show'), 1800);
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

// Key-figure card. Callers pass escaped values.
function kpi(label, value, sub = '', color = '#fff', glyph = 'euro') {
  return '<div class="card kpi"><div class="k">' +
    ic(glyph, 'width="12" height="12" style="color:var(--purple)"') + label + '</div>' +
    '<div class="v" style="color:' + color + '">' + value + '</div>' +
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
