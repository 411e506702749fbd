'use strict';
// Shared helpers of the page: escaping, money, the local date, the font scale,
// the message line and the interface sounds.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, FRAME_SCRIPTS } = require('./harness');

const FRAME = FRAME_SCRIPTS;

test('esc empties null and undefined, keeps 0 and replaces all five special characters', () => {
  const page = loadPage({ files: FRAME });
  const cases = [
    ['null', ''],
    ['undefined', ''],
    ['0', '0'],
    [`'<a href="x">Tom & Jerry\\'s</a>'`, '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;'],
    [`'&&'`, '&amp;&amp;'],
  ];
  for (const [expr, want] of cases) assert.equal(page.run(`esc(${expr})`), want, expr);
});

test('eur shows missing, NaN and zero amounts as zero euros, in German form', () => {
  const page = loadPage({ files: FRAME });
  const zero = '0,00\u00a0€';
  for (const expr of ['undefined', 'NaN', '0', 'null']) assert.equal(page.run(`eur(${expr})`), zero, expr);
  assert.equal(page.run('eur(1234.5)'), '1.234,50\u00a0€');
  assert.equal(page.run('eur(-3)'), '-3,00\u00a0€');
});

test('today is the local calendar date, also just after midnight east of UTC and in the evening west of it', () => {
  const cases = [
    ['Europe/Berlin', '2027-01-01T00:30:00+01:00', '2027-01-01'],
    ['America/Los_Angeles', '2026-06-15T17:00:00-07:00', '2026-06-15'],
    ['Pacific/Kiritimati', '2026-02-28T23:59:00+14:00', '2026-02-28'],
  ];
  const zone = process.env.TZ;
  try {
    for (const [tz, now, want] of cases) {
      process.env.TZ = tz;
      assert.equal(loadPage({ files: FRAME, now }).run('today()'), want, tz);
    }
  } finally {
    if (zone === undefined) delete process.env.TZ; else process.env.TZ = zone;
  }
});

test('stepScale moves in exact tenths within 0.8 and 1.6 and reports the new size', () => {
  const messages = [];
  const page = loadPage({ files: FRAME });
  page.run('toast = (t) => __messages.push(t)');
  page.__messages = messages;
  page.run('S.scale = 0.8');
  const seen = [];
  for (let i = 0; i < 8; i++) seen.push(page.run('stepScale(0.1), S.scale'));
  assert.deepEqual(seen, [0.9, 1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6]);
  assert.equal(page.run('stepScale(0.1), S.scale'), 1.6);
  assert.equal(messages.at(-1), 'Schrift 160 %');
  page.run('S.scale = 0.8; stepScale(-0.1)');
  assert.equal(page.run('S.scale'), 0.8);
  assert.equal(messages.at(-1), 'Schrift 80 %');
  assert.equal(JSON.parse(page.localStorage.getItem('quorva-dashboard.v1')).scale, 0.8, 'the scale is saved');
});

// A stand-in for the message line element.
function fakeLine() {
  const classes = new Set();
  return {
    textContent: '',
    dataset: {},
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
  };
}

test('a second message within 1.8 s replaces the first and stays for its own 1.8 s', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const line = fakeLine();
  const page = loadPage({ files: FRAME });
  page.document.getElementById = (id) => (id === 'toast' ? line : null);
  page.run('toast("Eins")');
  t.mock.timers.tick(1000);
  page.run('toast("Zwei")');
  assert.equal(line.textContent, 'Zwei');
  t.mock.timers.tick(1000); // 2 s after the first: the first timer must not hide the second
  assert.ok(line.classList.contains('show'));
  t.mock.timers.tick(799);
  assert.ok(line.classList.contains('show'));
  t.mock.timers.tick(1);
  assert.ok(!line.classList.contains('show'));
});

// An audio context that records what it was asked to play.
function recordingAudio() {
  const rec = { contexts: 0, notes: [] };
  class Param {
    constructor(note) { this.note = note; this.value = 0; }
    setValueAtTime(v, t) { this.note.gain.push(['set', v, t]); }
    linearRampToValueAtTime(v, t) { this.note.gain.push(['linear', v, t]); }
    exponentialRampToValueAtTime(v, t) { this.note.gain.push(['exp', v, t]); }
  }
  class AudioContext {
    constructor() { rec.contexts += 1; this.currentTime = 10; this.destination = {}; }
    createOscillator() {
      const note = { gain: [] };
      rec.notes.push(note);
      this.last = note;
      return {
        frequency: { set value(f) { note.freq = f; } },
        connect() {}, start(t) { note.start = t; }, stop(t) { note.stop = t; },
      };
    }
    createGain() { return { gain: new Param(this.last), connect() {} }; }
  }
  return { rec, AudioContext };
}

test('sound creates no audio context while sounds are off', () => {
  const { rec, AudioContext } = recordingAudio();
  const page = loadPage({ files: FRAME, globals: { AudioContext } });
  page.run('S.sounds = false; sound("tap"); sound("magic")');
  assert.equal(rec.contexts, 0);
});

test('"magic" plays four notes 80 ms apart; the last ends 0.64 s after the first began', () => {
  const { rec, AudioContext } = recordingAudio();
  const page = loadPage({ files: FRAME, globals: { AudioContext } });
  page.run('sound("magic"); sound("unknown")');
  assert.equal(rec.contexts, 1, 'one context for the page');
  const magic = rec.notes.slice(0, 4);
  assert.deepEqual(magic.map((n) => n.freq), [523, 784, 1046, 1568]);
  magic.forEach((n, i) => assert.ok(Math.abs(n.start - (10 + 0.08 * i)) < 1e-9));
  assert.ok(Math.abs(magic[3].stop - magic[0].start - 0.64) < 1e-9);
  assert.deepEqual(magic[0].gain, [['set', 0, 10], ['linear', 0.12, 10.01], ['exp', 0.0001, 10.35]]);
  assert.equal(rec.notes[4].freq, 880, 'any other kind plays the tap note');
});

test('a refused audio context is ignored silently', () => {
  class Refused { constructor() { throw new Error('not allowed'); } }
  const page = loadPage({ files: FRAME, globals: { AudioContext: Refused } });
  assert.doesNotThrow(() => page.run('sound("success")'));
});

test('ic draws a known glyph and an empty graphic for an unknown name', () => {
  const page = loadPage({ files: FRAME });
  assert.equal(page.run('Object.keys(ICONS).length'), 30);
  assert.match(page.run('ic("check", \'width="12"\')'), /^<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" [^>]*width="12"><path d="m5 12.5/);
  assert.match(page.run('ic("nope")'), /><\/svg>$/);
  assert.match(page.run('ic("constructor")'), /><\/svg>$/);
});

test('kpi shows its sub line only when there is one', () => {
  const page = loadPage({ files: FRAME });
  assert.doesNotMatch(page.run('kpi("Offen", "0 €")'), /class="s"/);
  assert.match(page.run('kpi("Offen", "0 €", "3 Rechnungen", "#fbbf24", "doc")'), /style="color:#fbbf24;--n:3">0 €<\/div><div class="s">3 Rechnungen<\/div>/);
});

test('whileWorking tells the desktop window what the page is in the middle of, until it ends, even when it fails', async () => {
  const notes = [];
  const bridge = { invoke: (cmd, args) => { notes.push([cmd, args]); return Promise.reject(new Error('the program is closing')); } };
  const page = loadPage({ files: FRAME, globals: { __quorvaBridge: bridge } });
  const label = 'der Import des Kontoauszugs';
  assert.equal(await page.whileWorking(label, async () => {
    assert.deepEqual(notes.map(([, a]) => ({ ...a })), [{ id: 1, label }]);  // said before the work begins
    return 42;
  }), 42);
  await assert.rejects(page.whileWorking(label, () => { throw new Error('kaputt'); }), /kaputt/);
  assert.deepEqual(notes.map(([cmd, a]) => [cmd, { ...a }]), [
    ['page_work', { id: 1, label }], ['page_work', { id: 1 }],
    ['page_work', { id: 2, label }], ['page_work', { id: 2 }],
  ]);
  // In a plain browser there is no window to tell: the work just runs.
  assert.equal(await loadPage({ files: FRAME }).whileWorking(label, () => 'fertig'), 'fertig');
});
