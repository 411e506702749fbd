'use strict';
// Statement import speed: our CSV reader and the whole import against Papa Parse
// on the same bytes; with a git revision also the whole import of that
// revision's page, in turns with today's, and whether both store the same.
// Run: node bench/import/run.js [rounds] [baseline revision]
const fs = require('node:fs');
const os = require('node:os');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const Papa = require('papaparse');
const { loadPage } = require('../../tests/page/harness.js');

const ROUNDS = Number(process.argv[2]) || 15;
const BASELINE = process.argv[3] || '';
const PAGE_DIR = path.join(process.env.QUORVA_SOURCE_DIR || path.resolve(__dirname, '../..'), 'dist/quorva-dashboard');

// A Revolut-like comma export: quoted texts with commas, doubled quotes, a
// declined row every 50th, decimal points, timestamps.
function statementBytes(rows) {
  const lines = ['Type,Product,Started Date,Completed Date,Description,Amount,Fee,Currency,State,Balance'];
  let bal = 10000;
  for (let i = 0; i < rows; i++) {
    const day = String(1 + (i % 28)).padStart(2, '0');
    const month = String(1 + (Math.floor(i / 28) % 12)).padStart(2, '0');
    const amount = ((i % 7 === 0 ? 1 : -1) * (1 + (i * 37) % 50000 / 100)).toFixed(2);
    bal += Number(amount);
    const desc = i % 3 === 0 ? `"Payment from Kunde ${i}, RE-2025-${String(i % 9999).padStart(4, '0')}"` :
      i % 3 === 1 ? `"Card ""Shop ${i % 100}"" Berlin"` : `Transfer ${i}`;
    const state = i % 50 === 0 ? 'DECLINED' : 'COMPLETED';
    lines.push(`CARD_PAYMENT,Current,2025-${month}-${day} 10:${String(i % 60).padStart(2, '0')}:00,2025-${month}-${day} 11:00:00,${desc},${amount},0.00,EUR,${state},${bal.toFixed(2)}`);
  }
  return Buffer.from('\ufeff' + lines.join('\r\n') + '\r\n', 'utf8');
}

// Today's import script reads the shared helpers, registers itself and
// matches with the invoice book's amounts; a baseline's may stand alone.
function freshPage(files = ['js/helpers.js', 'js/seams.js', 'js/invoices.js', 'js/import.js']) {
  const noop = () => {};
  const page = loadPage({
    files,
    globals: {
      S: { invoices: [], statements: [] }, STORE: null, save: () => true, stateText: () => null, render: noop, renderNav: noop,
    },
  });
  return Object.assign(page, { toast: noop, sound: noop, today: () => '2025-06-15' });
}

function invoices(n) {
  const list = [];
  for (let i = 0; i < n; i++) {
    list.push({ id: 'i' + i, number: 'RE-2024-' + String(i).padStart(4, '0'), customer: 'Firma ' + i, status: 'open', items: [{ qty: 1, price: 100 + i }] });
  }
  return list;
}

// Median time of ROUNDS calls; `fn` may return a promise.
async function median(fn) {
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  times.sort((x, y) => x - y);
  return times[Math.floor(times.length / 2)];
}

async function main() {
  const page = freshPage();
  const fmt = (ms) => ms.toFixed(2).padStart(9) + ' ms';
  console.log(`rounds: ${ROUNDS} (median), node ${process.version}, papaparse ${require('papaparse/package.json').version}`);
  for (const rows of [3000, 50000]) {
    const bytes = statementBytes(rows);
    const text = new TextDecoder().decode(bytes);
    const ours = page.csvRows(text);
    const papa = Papa.parse(text, { skipEmptyLines: true }).data;
    if (ours.length !== papa.length) throw new Error(`row counts differ: ${ours.length} vs ${papa.length}`);
    console.log(`\n${rows} rows, ${(bytes.length / 1024).toFixed(0)} KiB`);
    console.log('  decode UTF-8 (Papa)             ' + fmt(await median(() => new TextDecoder().decode(bytes))));
    console.log('  decodeCsv (UTF-8 checked)       ' + fmt(await median(() => page.decodeCsv(bytes))));
    console.log('  csvRows                         ' + fmt(await median(() => page.csvRows(text))));
    console.log('  Papa.parse, delimiter guessed   ' + fmt(await median(() => Papa.parse(text, { skipEmptyLines: true }))));
    console.log('  Papa.parse, delimiter ","       ' + fmt(await median(() => Papa.parse(text, { delimiter: ',', skipEmptyLines: true }))));
    console.log('  parseStatement (rows + fields)  ' + fmt(await median(() => page.parseStatement(text))));
    console.log('  Papa.parse, header + typing     ' + fmt(await median(() => Papa.parse(text, { header: true, dynamicTyping: true, skipEmptyLines: true }))));
    // Whole import: read, parse, de-duplicate against the stored list, match 200
    // open invoices, sort, cap, save. Each round starts from the same state.
    const file = new Blob([bytes]);
    const importMs = await median(async () => {
      page.S = { invoices: invoices(200), statements: [] };
      await page.importStatement(file, 'Revolut');
    });
    console.log('  importStatement (new)           ' + fmt(importMs));
    const againMs = await median(async () => { await page.importStatement(file, 'Revolut'); });
    console.log('  importStatement (same again)    ' + fmt(againMs));
    console.log('  bookings stored                 ' + String(page.S.statements.length).padStart(9));
    if (BASELINE) await againstBaseline(page, file);
  }
}

// The invoice and import scripts of the baseline revision, with today's
// helpers, in a page of their own.
function baselinePage() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'import-baseline-'));
  const scripts = ['invoices.js', 'import.js'].map((name) => {
    const script = path.join(dir, name);
    fs.writeFileSync(script, execFileSync('git', ['-C', __dirname, 'show', BASELINE + ':dist/quorva-dashboard/js/' + name]));
    return path.relative(PAGE_DIR, script);
  });
  return freshPage(['js/helpers.js', 'js/seams.js', ...scripts]);
}

let basePage = null;

// Whole import, today's and the baseline's in turns (same machine state for both).
async function againstBaseline(page, file) {
  basePage = basePage || baselinePage();
  const times = { today: [], baseline: [] };
  for (let r = 0; r < ROUNDS; r++) {
    for (const [name, p] of [['today', page], ['baseline', basePage]]) {
      p.S = { invoices: invoices(200), statements: [] };
      const t0 = performance.now();
      await p.importStatement(file, 'Revolut');
      times[name].push(performance.now() - t0);
    }
  }
  const med = (list) => list.sort((x, y) => x - y)[Math.floor(list.length / 2)];
  const same = JSON.stringify(page.S) === JSON.stringify(basePage.S);
  console.log(`  importStatement (new), in turns: today ${med(times.today).toFixed(2)} ms, baseline ${BASELINE} ` +
    `${med(times.baseline).toFixed(2)} ms (${(med(times.baseline) / med(times.today)).toFixed(2)}x); same result: ${same ? 'yes' : 'NO'}`);
  if (!same) process.exitCode = 1;
}

main().catch((e) => { console.error(e); process.exit(1); });
