'use strict';
// Invoice money: the gross of a large book in whole cents (line totals, net,
// VAT rounded half away from zero) against the double formula
// round(net × 1.19 × 100) / 100 it replaced, in turns. Books of 2,000 and
// 50,000 invoices, a third of them with half quantities (so half cents), two
// to four items each. The page's scripts run as plain functions here: a test
// harness's context makes every global lookup costly and would hide the
// arithmetic.
// Run: node bench/invoices/money.js [ROUNDS]
const fs = require('node:fs');
const path = require('node:path');
const { performance } = require('node:perf_hooks');

const ROUNDS = Number(process.argv[2]) || 31;
const JS = path.join(process.env.QUORVA_SOURCE_DIR || path.resolve(__dirname, '../..'), 'dist/quorva-dashboard/js');

// The invoice script with the helpers it reads, and just enough of a page for them to load.
function moneyOfThePage() {
  const src = ['helpers.js', 'seams.js', 'invoices.js'].map((f) => fs.readFileSync(path.join(JS, f), 'utf8')).join('\n;\n');
  const load = new Function('S', 'document', 'window', 'localStorage', src + '\nreturn { gross, invNum };');
  const document = { getElementById: () => null, querySelector: () => null, addEventListener() {}, documentElement: { style: { setProperty() {} } } };
  return load({ invoices: [] }, document, { addEventListener() {} }, { getItem: () => null, setItem() {} });
}

function book(n) {
  const list = [];
  for (let i = 0; i < n; i++) {
    const items = [];
    for (let k = 0; k < 2 + (i % 3); k++) items.push({ desc: 'x', qty: i % 3 === 0 ? 0.5 + k : 1 + k, price: 10 + ((i * 37 + k) % 99999) / 100 });
    list.push({ id: 'i' + i, number: 'RE-' + i, items, status: 'open' });
  }
  return list;
}

const { gross, invNum } = moneyOfThePage();
const doubles = (inv) => {
  let net = 0;
  for (const it of inv.items) net += invNum(it.qty) * invNum(it.price);
  return Math.round(net * 1.19 * 100) / 100;
};
const sum = (list, fn) => { let s = 0; for (const inv of list) s += fn(inv); return s; };
const median = (list) => list.sort((x, y) => x - y)[Math.floor(list.length / 2)];

console.log(`rounds: ${ROUNDS} (median), node ${process.version}`);
for (const n of [2000, 50000]) {
  const list = book(n);
  const times = { whole: [], doubles: [] };
  for (let r = 0; r < ROUNDS; r++) {
    for (const [name, fn] of [['whole', gross], ['doubles', doubles]]) {
      const t0 = performance.now();
      sum(list, fn);
      times[name].push(performance.now() - t0);
    }
  }
  const w = median(times.whole), d = median(times.doubles);
  console.log(`${String(n).padStart(6)} invoices: gross in whole cents ${w.toFixed(2)} ms, double formula ${d.toFixed(2)} ms (${(w / d).toFixed(2)}x)`);
}
