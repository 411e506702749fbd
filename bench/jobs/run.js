'use strict';
// Jobs calendar reading speed: the page's parseICS against ical.js on the same
// iCalendar text, from text to job records, and its cost per event at 500,
// 2,000 and 8,000 events. Run: node bench/jobs/run.js [rounds]
// ical.js is a development dependency of this benchmark only; without it the
// comparison is skipped and only the page's own figures are shown.
const { performance } = require('node:perf_hooks');
const { pathToFileURL } = require('node:url');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('../../tests/page/harness.js');

const ROUNDS = Number(process.argv[2]) || 15;
const SIZES = [500, 2000, 8000];
const COMPARE_AT = 2000;

// Folds a content line at 75 characters, as calendar services write them.
function fold(line) {
  if (line.length <= 75) return line;
  const parts = [line.slice(0, 75)];
  for (let i = 75; i < line.length; i += 74) parts.push(' ' + line.slice(i, i + 74));
  return parts.join('\r\n');
}

const pad = (n, w = 2) => String(n).padStart(w, '0');

// A feed like the company's: timed and all-day jobs with places, notes with
// role and fee lines, escapes, folded descriptions, alarms, a cancelled one
// every 40th. All dates lie ahead, so none is cut off.
function feed(events) {
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Velmora//Jobs//DE', 'X-WR-CALNAME:Velmora Jobs'];
  for (let i = 0; i < events; i++) {
    const month = 1 + (i % 12);
    const day = 1 + (i % 28);
    const year = 2090 + Math.floor(i / 336);
    const date = `${year}${pad(month)}${pad(day)}`;
    const allDay = i % 5 === 0;
    lines.push('BEGIN:VEVENT', `UID:job-${i}@velmora.de`, `DTSTAMP:20261201T090000Z`);
    lines.push(fold(`SUMMARY:Job ${i}: Dreh\\, Schnitt & Ton – Produktion ${i % 37}`));
    if (allDay) {
      lines.push(`DTSTART;VALUE=DATE:${date}`, `DTEND;VALUE=DATE:${year}${pad(month)}${pad(day + 1)}`);
    } else {
      const h = 8 + (i % 10);
      lines.push(`DTSTART;TZID=Europe/Berlin:${date}T${pad(h)}0000`, `DTEND;TZID=Europe/Berlin:${date}T${pad(h + 3)}3000`);
    }
    if (i % 3) lines.push(fold(`LOCATION:Studio ${i % 9}\\, Hafenstraße ${i % 120}\\, Hamburg`));
    lines.push(fold(`DESCRIPTION:Gesucht: Kamera ${i % 4}\\nGage: ${150 + (i % 20) * 10} €\\n` +
      (i % 7 === 0 ? '[BESETZT]\\n' : '') +
      `Treffpunkt ${7 + (i % 3)}:30 Uhr an der Laderampe\\; bitte eigene Akkus und Speicherkarten mitbringen. ` +
      'Verpflegung ist gestellt\\, Parkplätze gibt es im Hof.'));
    if (i % 40 === 39) lines.push('STATUS:CANCELLED');
    if (i % 4 === 0) lines.push('BEGIN:VALARM', 'ACTION:DISPLAY', 'DESCRIPTION:Reminder', 'TRIGGER:-PT1H', 'END:VALARM');
    lines.push('END:VEVENT');
  }
  lines.push('END:VCALENDAR');
  return lines.join('\r\n') + '\r\n';
}

// The same work with ical.js: text to job records with the same fields.
function icalJobs(ICAL, text) {
  const cal = new ICAL.Component(ICAL.parse(text));
  const jobs = [];
  for (const vevent of cal.getAllSubcomponents('vevent')) {
    const status = vevent.getFirstPropertyValue('status');
    if (status && String(status).toUpperCase() === 'CANCELLED') continue;
    const event = new ICAL.Event(vevent);
    if (!event.startDate) continue;
    const start = event.startDate.toJSDate();
    const end = event.endDate ? event.endDate.toJSDate() : new Date(start.getTime() + 3600000);
    jobs.push({
      uid: event.uid, title: event.summary || 'Job', location: event.location || '',
      notes: event.description || '', start, end, allDay: event.startDate.isDate,
    });
  }
  return jobs.sort((a, b) => a.start - b.start);
}

function median(fn) {
  for (let r = 0; r < 3; r++) fn(); // warm-up
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((x, y) => x - y);
  return times[Math.floor(times.length / 2)];
}

// Looked up where require looks (NODE_PATH included) and loaded as the ES
// module the package offers to import, its modern build.
async function loadIcal() {
  for (const dir of require.resolve.paths('ical.js') || []) {
    const root = path.join(dir, 'ical.js');
    let pkg;
    try { pkg = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')); } catch (e) { continue; }
    const entry = (pkg.exports && pkg.exports.import) || pkg.module || pkg.main;
    const mod = await import(pathToFileURL(path.join(root, entry)).href);
    return mod.default || mod;
  }
  return null;
}

async function main() {
  const page = loadPage();
  const parseICS = page.run('parseICS');
  const ICAL = await loadIcal();
  console.log(`jobs calendar: median of ${ROUNDS} rounds, text to job records`);

  const rows = [];
  for (const n of SIZES) {
    const text = feed(n);
    const jobs = parseICS(text).length;
    const ours = median(() => parseICS(text));
    rows.push({ n, jobs, bytes: text.length, ours, usPerEvent: (ours * 1000) / n });
  }
  console.log('\nevents  jobs    KiB    parseICS ms   µs/event');
  for (const r of rows) {
    console.log(`${String(r.n).padStart(6)} ${String(r.jobs).padStart(5)} ${String(Math.round(r.bytes / 1024)).padStart(6)}` +
      `  ${r.ours.toFixed(2).padStart(12)}  ${r.usPerEvent.toFixed(2).padStart(9)}`);
  }
  const first = rows[0].usPerEvent;
  const last = rows[rows.length - 1].usPerEvent;
  console.log(`cost per event at ${SIZES[SIZES.length - 1]} / at ${SIZES[0]}: ${(last / first).toFixed(2)} (1.00 = linear)`);

  if (!ICAL) {
    console.log('\nical.js is not installed (a development dependency of this benchmark: npm install --save-dev ical.js);' +
      ' the comparison is skipped.');
    return;
  }
  const text = feed(COMPARE_AT);
  const ours = parseICS(text);
  const theirs = icalJobs(ICAL, text);
  if (ours.length !== theirs.length || ours.some((j, i) => j.uid !== theirs[i].uid || j.title !== theirs[i].title ||
      j.notes !== theirs[i].notes || +j.start !== +theirs[i].start)) {
    console.error('parseICS and ical.js disagree on the feed; the comparison would not be fair');
    process.exitCode = 1;
    return;
  }
  const oursMs = median(() => parseICS(text));
  const icalMs = median(() => icalJobs(ICAL, text));
  console.log(`\n${COMPARE_AT} events, same text, same ${ours.length} jobs:`);
  console.log(`  parseICS  ${oursMs.toFixed(2)} ms`);
  console.log(`  ical.js   ${icalMs.toFixed(2)} ms`);
  console.log(`  parseICS is ${(icalMs / oursMs).toFixed(1)}× as fast`);
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
