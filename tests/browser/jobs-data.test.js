'use strict';
// The jobs calendar's data in the real page (Chromium, Berlin time, clock at
// Saturday 12 December 2026, 11:00): reading iCalendar text into jobs, the
// taken marker, role, fee and details, and the chat and announcement texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard } = require('./harness');

const env = useBrowser();
const NOW = '2026-12-12T10:00:00Z';
// Local midnight of that day, in UTC.
const MIDNIGHT = '2026-12-11T23:00:00.000Z';

// One page for the whole file, opened at first use (after the browser is up).
let opened = null;
const page = {
  evaluate: async (...args) => {
    opened ??= openDashboard(env.browser, env.server.origin, { now: NOW, timezoneId: 'Europe/Berlin' });
    return (await opened).evaluate(...args);
  },
};

const ev = (...lines) => ['BEGIN:VEVENT', ...lines, 'END:VEVENT'];
const cal = (...events) => ['BEGIN:VCALENDAR', 'VERSION:2.0', ...events.flat(), 'END:VCALENDAR'].join('\r\n');

// The parsed jobs with their dates as ISO texts.
function parse(text) {
  return page.evaluate((t) => parseICS(t).map((j) => ({ ...j, start: j.start.toISOString(), end: j.end.toISOString() })), text);
}

test('start and end: all-day dates, UTC, floating and zoned times, the default lengths', async () => {
  const cases = [
    ['all-day date', ['DTSTART;VALUE=DATE:20261214'], '2026-12-13T23:00:00.000Z', '2026-12-14T23:00:00.000Z', true],
    ['all-day with its end', ['DTSTART;VALUE=DATE:20261214', 'DTEND;VALUE=DATE:20261216'], '2026-12-13T23:00:00.000Z', '2026-12-15T23:00:00.000Z', true],
    ['UTC time', ['DTSTART:20261214T090000Z'], '2026-12-14T09:00:00.000Z', '2026-12-14T10:00:00.000Z', false],
    ['floating time is local', ['DTSTART:20261214T090000', 'DTEND:20261214T113000'], '2026-12-14T08:00:00.000Z', '2026-12-14T10:30:00.000Z', false],
    ['local summer time', ['DTSTART:20270615T090000'], '2027-06-15T07:00:00.000Z', '2027-06-15T08:00:00.000Z', false],
    ['TZID is not read', ['DTSTART;TZID=America/New_York:20261214T090000'], '2026-12-14T08:00:00.000Z', '2026-12-14T09:00:00.000Z', false],
    ['TZID with "Z" is UTC', ['DTSTART;TZID=Europe/Berlin:20261214T090000Z'], '2026-12-14T09:00:00.000Z', '2026-12-14T10:00:00.000Z', false],
    ['end before start', ['DTSTART:20261214T090000Z', 'DTEND:20261214T080000Z'], '2026-12-14T09:00:00.000Z', '2026-12-14T10:00:00.000Z', false],
    ['unreadable end', ['DTSTART:20261214T090000Z', 'DTEND:2026-12-14T12:00'], '2026-12-14T09:00:00.000Z', '2026-12-14T10:00:00.000Z', false],
    ['all-day, end before start', ['DTSTART:20261214', 'DTEND:20261213'], '2026-12-13T23:00:00.000Z', '2026-12-14T23:00:00.000Z', true],
    ['DURATION is not read', ['DTSTART:20261214T090000Z', 'DURATION:PT3H'], '2026-12-14T09:00:00.000Z', '2026-12-14T10:00:00.000Z', false],
  ];
  for (const [name, lines, start, end, allDay] of cases) {
    const jobs = await parse(cal(ev('SUMMARY:x', ...lines)));
    assert.equal(jobs.length, 1, name);
    assert.deepEqual([jobs[0].start, jobs[0].end, jobs[0].allDay], [start, end, allDay], name);
  }
});

test('events without a readable start and cancelled events are left out', async () => {
  const starts = ['2026-12-14', '20261214T0900', '20261214T090000z', '20261214T090000+0100', '20261214T090000.5Z',
    '20261314', '20260230', '20261214T250000', '20261214T096000', '', ' 20261214', '20261214T090000ZZ'];
  for (const value of starts) {
    assert.deepEqual(await parse(cal(ev('SUMMARY:x', 'DTSTART:' + value))), [], JSON.stringify(value));
    assert.equal(await page.evaluate((v) => icsDate(v, ''), value), null, JSON.stringify(value));
  }
  const kept = ev('SUMMARY:bleibt', 'DTSTART:20261214T090000Z', 'STATUS:CONFIRMED');
  const jobs = await parse(cal(
    ev('SUMMARY:ohne Start', 'DTEND:20261214T090000Z'),
    ev('SUMMARY:abgesagt', 'DTSTART:20261214T090000Z', 'STATUS:cancelled'),
    ev('SUMMARY:abgesagt', 'status:CANCELLED', 'DTSTART:20261214T090000Z'),
    kept,
  ));
  assert.deepEqual(jobs.map((j) => j.title), ['bleibt']);
});

test('text values are unescaped in one pass', async () => {
  const cases = [
    ['a\\,b\\;c', 'a,b;c'],
    ['zwei\\nZeilen\\NN', 'zwei\nZeilen\nN'],
    ['C:\\\\Pfad\\\\neu', 'C:\\Pfad\\neu'],
    ['\\\\\\n', '\\\n'],
    ['\\\\,', '\\,'],
    ['kein \\x Escape, Ende\\', 'kein \\x Escape, Ende\\'],
    [null, ''],
  ];
  for (const [raw, text] of cases) assert.equal(await page.evaluate((v) => icsText(v ?? undefined), raw), text, raw);
});

test('the fields of a job: first value wins, folded lines, defaults for title and id', async () => {
  const lf = cal(
    ev('UID:evt\\,1@velmora', 'summary:Dreh\\, Tag 1', 'SUMMARY:Zweiter Titel', 'DTSTART:20261214T090000Z',
      'LOCATION:Studio Nord\\, Hamburg', 'DESCRIPTION:Gesucht: Kamera\\nTreffpunkt', ' 8 Uhr', '\tam Tor', 'X-NOTE;LANG=de:egal'),
    ev('DTSTART:20261215T090000Z', 'UID:'),
    ev('DTSTART:20261216T090000Z', 'SUMMARY:'),
  ).replace(/\r\n/g, '\n');
  const jobs = await parse(lf);
  assert.deepEqual(jobs[0], {
    uid: 'evt\\,1@velmora', title: 'Dreh, Tag 1', location: 'Studio Nord, Hamburg',
    notes: 'Gesucht: Kamera\nTreffpunkt8 Uhram Tor',
    start: '2026-12-14T09:00:00.000Z', end: '2026-12-14T10:00:00.000Z', allDay: false,
  });
  assert.deepEqual([jobs[1].title, jobs[2].title], ['Job', 'Job']);
  assert.deepEqual([jobs[1].location, jobs[1].notes], ['', '']);
  for (const j of jobs.slice(1)) assert.match(j.uid, /^[0-9a-z]+$/);
  assert.notEqual(jobs[1].uid, jobs[2].uid);
  // The same text with CR LF line ends reads the same (apart from the random ids).
  const crlf = await parse(lf.replace(/\n/g, '\r\n'));
  assert.deepEqual(crlf[0], jobs[0]);
});

test('an alarm inside the event never gives the event its text or times', async () => {
  const alarm = ['BEGIN:VALARM', 'ACTION:DISPLAY', 'SUMMARY:Alarm', 'DESCRIPTION:Reminder', 'DTSTART:20300101T000000Z', 'TRIGGER:-PT1H', 'END:VALARM'];
  const jobs = await parse(cal(
    ev('DTSTART:20261214T090000Z', ...alarm, 'SUMMARY:Dreh', 'DESCRIPTION:Eigene Notiz'),
    ev(...alarm, 'SUMMARY:ohne Notiz', 'DTSTART:20261215T090000Z'),
    // An alarm left open ends with its event.
    ev('SUMMARY:offen', 'DTSTART:20261216T090000Z', 'BEGIN:VALARM', 'DESCRIPTION:Reminder'),
  ));
  assert.deepEqual(jobs.map((j) => [j.title, j.notes, j.start]), [
    ['Dreh', 'Eigene Notiz', '2026-12-14T09:00:00.000Z'],
    ['ohne Notiz', '', '2026-12-15T09:00:00.000Z'],
    ['offen', '', '2026-12-16T09:00:00.000Z'],
  ]);
});

test('lines outside events are ignored and an unfinished event is dropped', async () => {
  const text = [
    'SUMMARY:vor dem Kalender', 'BEGIN:VCALENDAR', 'SUMMARY:im Kalender',
    'BEGIN:VEVENT', 'SUMMARY:unfertig', 'DTSTART:20261214T090000Z',
    'BEGIN:VEVENT', 'SUMMARY:fertig', 'DTSTART:20261214T100000Z', 'ohne Doppelpunkt', 'END:VEVENT',
    'BEGIN:VEVENT', 'SUMMARY:am Ende offen', 'DTSTART:20261214T110000Z',
  ].join('\r\n');
  assert.deepEqual((await parse(text)).map((j) => j.title), ['fertig']);
  for (const junk of ['', 'BEGIN:VCALENDAR', '\u0000\uffff:::;;;', 'END:VEVENT\r\nEND:VEVENT']) {
    assert.deepEqual(await parse(junk), [], JSON.stringify(junk));
  }
});

test('order by start with file order on ties; the cut-off is the start of today', async () => {
  const jobs = await parse(cal(
    ev('SUMMARY:B', 'DTSTART:20261214T100000Z'),
    ev('SUMMARY:A', 'DTSTART:20261214T090000Z'),
    ev('SUMMARY:C', 'DTSTART:20261214T100000Z'),
    ev('SUMMARY:gestern ganztägig bis heute', 'DTSTART;VALUE=DATE:20261211', 'DTEND;VALUE=DATE:20261212'),
    ev('SUMMARY:gestern ganztägig', 'DTSTART;VALUE=DATE:20261211'),
    ev('SUMMARY:vorgestern ganztägig', 'DTSTART;VALUE=DATE:20261210'),
    ev('SUMMARY:gestern Abend', 'DTSTART:20261211T220000'),
    ev('SUMMARY:gestern bis Mitternacht', 'DTSTART:20261211T230000', 'DTEND:20261212T000000'),
    ev('SUMMARY:gestern bis kurz vor Mitternacht', 'DTSTART:20261211T230000', 'DTEND:20261211T235959'),
    ev('SUMMARY:gestern spät', 'DTSTART:20261211T233000'),
    ev('SUMMARY:letztes Jahr', 'DTSTART:20251214T090000Z'),
  ));
  assert.deepEqual(jobs.map((j) => j.title), [
    'gestern ganztägig bis heute', 'gestern ganztägig', 'gestern bis Mitternacht', 'gestern spät', 'A', 'B', 'C',
  ]);
  assert.equal(jobs[0].end, MIDNIGHT);
  assert.equal(jobs[1].end, MIDNIGHT);
});

// A job as the parser gives it, for the checks of markers and texts.
const job = (fields) => ({
  uid: 'u', title: 'Dreh', location: '', notes: '', allDay: false,
  start: '2026-12-14T13:00:00.000Z', end: '2026-12-14T17:00:00.000Z', ...fields,
});
const on = (fn, j, ...args) => page.evaluate(([f, jj, a]) => {
  const jobOfPage = { ...jj, start: new Date(jj.start), end: new Date(jj.end) };
  return window[f](jobOfPage, ...a);
}, [fn, j, args]);

test('taken: the marker in the notes or "besetzt" in the title, never "unbesetzt"', async () => {
  const cases = [
    [{ notes: 'Gage: 100\n[BESETZT]' }, true],
    [{ notes: 'Treffpunkt 8 Uhr [BESETZT] danke' }, true],
    [{ notes: '[besetzt]' }, false],
    [{ notes: 'BESETZT' }, false],
    [{ title: 'Kamera – BeSeTzT' }, true],
    [{ title: 'Wiederbesetzt: Ton' }, true],
    [{ title: 'Kamera (unbesetzt)' }, false],
    [{ title: 'UNBESETZT: Licht' }, false],
    [{ title: 'unbesetzt, jetzt besetzt' }, true],
    [{ notes: 'Status: unbesetzt' }, false],
    [{ notes: '[UNBESETZT]' }, false],
    [{}, false],
  ];
  for (const [fields, taken] of cases) assert.equal(await on('jTaken', job(fields)), taken, JSON.stringify(fields));
});

test('role, fee and details come from the notes lines', async () => {
  const notes = 'Gesucht: Kamera\nGage: 250 €\n[BESETZT]\nTreffpunkt 8 Uhr';
  const spec = job({ notes });
  assert.equal(await on('jField', spec, 'Gesucht'), 'Kamera');
  assert.equal(await on('jField', spec, 'Gage'), '250 €');
  assert.equal(await on('jDetails', spec), 'Treffpunkt 8 Uhr');
  assert.equal(await on('jTaken', spec), true);

  const fields = [
    ['Gage:250 €  \nGage: 300 €', 'Gage', '250 €'],
    [' Gesucht: Ton', 'Gesucht', ''],
    ['gesucht: Ton', 'Gesucht', ''],
    ['Gesucht : Ton', 'Gesucht', ''],
    ['Gesuchte: Ton\nGesucht: Licht', 'Gesucht', 'Licht'],
  ];
  for (const [text, key, value] of fields) assert.equal(await on('jField', job({ notes: text }), key), value, text);

  const details = [
    ['Treffpunkt 8 Uhr [BESETZT]\n\nMitbringen: Akkus', 'Treffpunkt 8 Uhr\n\nMitbringen: Akkus'],
    ['\n Gesucht: bleibt\nGage: weg\n[BESETZT]  \n', 'Gesucht: bleibt'],
    ['', ''],
  ];
  for (const [text, out] of details) assert.equal(await on('jDetails', job({ notes: text })), out, text);
});

test('the application message and the announcement', async () => {
  const timed = job({ title: 'Dreh & Schnitt', location: 'Studio Nord, Hamburg', notes: 'Gesucht: Kamera\nGage: 250 €\n[BESETZT]\nTreffpunkt 8 Uhr' });
  const apply = (await on('applyText', timed)).split('\n');
  assert.match(apply[3], /^Montag, 14\. Dezember(,| um)? 14:00 Uhr$/);
  apply[3] = '<when>';
  assert.deepEqual(apply, ['Hey Meister Tamsel, ich will den Job! 🎬', '', 'Dreh & Schnitt', '<when>', '📍 Studio Nord, Hamburg', '', '– Velmora']);

  const mail = await page.evaluate(() => JOBS_CALENDAR.contact_email);
  const post = (await on('jobText', timed)).split('\n');
  assert.match(post[2], /^Montag, 14\. Dezember 2026(,| um)? 14:00 Uhr$/);
  post[2] = '<when>';
  assert.deepEqual(post, ['🎬 JOB · VELMORA', 'Dreh & Schnitt', '<when>', '📍 Studio Nord, Hamburg', '',
    'Gesucht: Kamera', 'Gage: 250 €', 'Treffpunkt 8 Uhr', '', 'Interesse? Meld dich bei ' + mail]);

  // The marker goes also from the last line, with no line feed after it.
  for (const notes of ['Treffpunkt 8 Uhr\n[BESETZT]', 'Treffpunkt 8 Uhr\r\n[BESETZT]\r\n']) {
    const lines = (await on('jobText', job({ title: 'Dreh', notes }))).split('\n');
    assert.deepEqual(lines.slice(-3), ['Treffpunkt 8 Uhr', '', 'Interesse? Meld dich bei ' + mail], JSON.stringify(notes));
  }

  // All day, no place, no notes, no profile name.
  const day = job({ title: 'Messe', allDay: true, start: '2026-12-19T23:00:00.000Z', end: '2026-12-20T23:00:00.000Z' });
  await page.evaluate(() => { S.profile.name = ''; });
  assert.equal(await on('applyText', day), 'Hey Meister Tamsel, ich will den Job! 🎬\n\nMesse\nSonntag, 20. Dezember\n\n– (Name)');
  assert.equal(await on('jobText', day), '🎬 JOB · VELMORA\nMesse\nSonntag, 20. Dezember 2026\n\nInteresse? Meld dich bei ' + mail);
  await page.evaluate(() => { S.profile.name = 'Velmora'; });
});
