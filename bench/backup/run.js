'use strict';
// Backup and restore of a full state: writing the file, and the restore's
// checks against the bare JSON.parse they follow. Run: node bench/backup/run.js [rounds]
const { performance } = require('node:perf_hooks');
const { loadPage } = require('../../tests/page/harness.js');

const ROUNDS = Number(process.argv[2]) || 15;

// A well-used state: 1,000 invoices of 3 items, the 3,000 bookings the import
// keeps at most, 200 payment-service invoices, a 256 × 256 photo (~40 kB).
function fullState() {
  const invoices = Array.from({ length: 1000 }, (_, i) => ({
    id: 'id-' + i, number: 'RE-2025-' + String(i).padStart(4, '0'), customer: 'Kunde ' + i, email: 'k' + i + '@example.com',
    date: '2025-03-01', due: '2025-03-15', category: 'Videoproduktion', status: i % 3 ? 'open' : 'paid', note: 'Danke',
    items: [1, 2, 3].map((k) => ({ desc: 'Position ' + k, qty: k, price: 100 + i })),
  }));
  const statements = Array.from({ length: 3000 }, (_, i) => ({
    id: 'Revolut|2025-01-01|' + i, date: '2025-01-01', amount: (i % 2 ? 1 : -1) * i, src: 'Revolut',
    name: 'Gegenüber ' + i, purpose: 'Verwendungszweck RE-2025-' + i, balance: 1000 + i,
  }));
  const sumupInvoices = Array.from({ length: 200 }, (_, i) => ({ id: 'S' + i, customer: 'K' + i, amount: i, status: 'paid' }));
  return {
    invoices, statements, sumupInvoices,
    profile: { name: 'Ada', role: 'Chefin', email: 'a@example.com', photo: 'data:image/jpeg;base64,' + 'A'.repeat(40000) },
  };
}

function median(fn) {
  const times = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const page = loadPage({ storage: { 'quorva-dashboard.v1': JSON.stringify(fullState()) } });
const text = page.run('backupText()');
const backupState = page.run('backupState');
if (!backupState(JSON.parse(text)).state) throw new Error('the full state was refused');

const write = median(() => page.run('backupText()'));
const parse = median(() => JSON.parse(text));
const restore = median(() => backupState(JSON.parse(text)));
console.log(`backup file: ${(text.length / 1e6).toFixed(2)} MB, median of ${ROUNDS}`);
console.log(`write (JSON, 2-space indent)   ${write.toFixed(2)} ms`);
console.log(`JSON.parse alone               ${parse.toFixed(2)} ms`);
console.log(`parse + checks + state         ${restore.toFixed(2)} ms  (checks add ${(restore - parse).toFixed(2)} ms, ${((restore / parse - 1) * 100).toFixed(0)} %)`);
