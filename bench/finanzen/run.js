'use strict';
// Redraw cost of the finances view (and the day overview) in Chromium with a
// quarter, half and the full load of 3,000 bookings, 2,000 invoices and 500
// SumUp invoices. Run: node bench/finanzen/run.js [rounds] [bookings]
// (defaults 31 and 3,000; the desktop window keeps every booking, so e.g.
// 50000 shows the view with a state file far beyond the browser's cap).
//
// Reports two medians per load: "build" is pageFinanzen() alone (the figures
// and the markup text); "redraw" is render() followed by a forced style and
// layout of the main area, i.e. what a user waits for after a change.
const { serve, launch, openDashboard, STATE_KEY } = require('../../tests/browser/harness.js');

const ROUNDS = Number(process.argv[2]) || 31;
// The page's clock runs free (a fixed clock would also stop performance.now),
// so the data is dated back from today.
const TODAY = new Date();
const FULL = { bookings: Number(process.argv[3]) || 3000, invoices: 2000, sumup: 500 };

const pad = (n) => String(n).padStart(2, '0');

// A date i days before today, as YYYY-MM-DD (about two years back at most).
function dayBefore(i) {
  const d = new Date(Date.UTC(TODAY.getFullYear(), TODAY.getMonth(), TODAY.getDate()) - (i % 700) * 86400000);
  return d.getUTCFullYear() + '-' + pad(d.getUTCMonth() + 1) + '-' + pad(d.getUTCDate());
}

const PRODUCTS = ['Espresso', 'Cappuccino', 'Kuchen', 'Bagel', 'Saft', 'Wasser', 'Tee', 'Brezel', 'Muffin', 'Cookie'];

function bookings(n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    const date = dayBefore(Math.floor(i * 700 / n));
    const kind = i % 10;
    let b;
    if (kind < 4) b = { src: 'SumUp', amount: 3 + (i % 40), name: '', purpose: PRODUCTS[i % PRODUCTS.length] + ' · ' + (1 + i % 3) + 'x' };
    else if (kind < 6) b = { src: 'Revolut', amount: -(5 + (i * 7) % 300), name: 'Lieferant ' + (i % 50), purpose: 'Rechnung ' + i, balance: 10000 - i };
    else if (kind === 6) b = { src: 'Revolut', amount: 200 + (i % 900), name: 'SumUp Payments', purpose: 'Payout ' + i, balance: 10000 + i };
    else if (kind === 7) b = { src: 'Revolut', amount: 500, name: 'Revolut', purpose: 'Exchanged to USD', balance: 9000 };
    else if (kind === 8) b = { src: 'Kontoauszug', amount: 100 + (i % 2000), name: 'Kunde ' + (i % 300), purpose: 'RE-2025-' + pad(i % 100) };
    else b = { src: 'Kontoauszug', amount: -(10 + i % 90), name: 'Versicherung', purpose: 'Beitrag ' + i };
    out.push({ date, ...b, ref: b.src + '|' + i });
  }
  return out;
}

function invoices(n) {
  const status = ['paid', 'paid', 'open', 'draft', 'paid'];
  const cats = ['Videoproduktion', 'Multicam DJ Set', 'Models', 'Software & KI', 'Technikverleih', ''];
  const out = [];
  for (let i = 0; i < n; i++) {
    const date = dayBefore(Math.floor(i * 700 / n));
    const st = status[i % status.length];
    out.push({
      id: 'inv-' + i, number: 'RE-2025-' + String(i).padStart(4, '0'), customer: 'Firma ' + (i % 400), email: '',
      date, due: dayBefore(Math.max(0, Math.floor(i * 700 / n) - 14)), category: cats[i % cats.length],
      items: [{ desc: 'Leistung', qty: 1 + (i % 3), price: 90 + (i % 700) }, { desc: 'Fahrt', qty: 1, price: 35 }],
      status: st, note: '', ...(st === 'paid' && i % 4 ? { paidAt: dayBefore(Math.max(0, Math.floor(i * 700 / n) - 5)) } : {}),
    });
  }
  return out;
}

function sumupInvoices(n) {
  const status = ['paid', 'open', 'overdue', 'paid', 'draft'];
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push({ number: 'S-' + i, customer: 'Kunde ' + (i % 200), amount: 50 + (i % 900),
      date: dayBefore(i), due: i % 7 ? dayBefore(Math.max(0, i - 14)) : '', status: status[i % status.length] });
  }
  return out;
}

function state(share) {
  return {
    statements: bookings(Math.round(FULL.bookings * share)),
    invoices: invoices(Math.round(FULL.invoices * share)),
    sumupInvoices: sumupInvoices(Math.round(FULL.sumup * share)),
  };
}

// Medians in the page, so no round trip to the test process is timed.
function measure(rounds) {
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const main = document.getElementById('main');
  const build = [], redraw = [];
  for (let r = 0; r < rounds; r++) {
    let t0 = performance.now();
    pageFinanzen();
    build.push(performance.now() - t0);
    t0 = performance.now();
    render();
    main.getBoundingClientRect();
    void main.scrollHeight;
    redraw.push(performance.now() - t0);
  }
  const heute = [];
  location.hash = '#heute';
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    render();
    void main.scrollHeight;
    heute.push(performance.now() - t0);
  }
  return { build: median(build), redraw: median(redraw), heute: median(heute), rows: main.querySelectorAll('.row').length };
}

// Beyond what local storage holds, the page reads its state from a stand-in
// for the desktop window's state file, as it does there.
async function withHostStore(page, s) {
  await page.addInitScript((text) => {
    window.__quorvaStore = { read: () => text, write() {}, keepAside() {} };
  }, JSON.stringify(s));
  await page.reload();
  await page.evaluate(() => { const w = document.getElementById('welcome'); if (w) w.remove(); });
}

async function main() {
  const server = await serve();
  const browser = await launch();
  const fmt = (ms) => ms.toFixed(2).padStart(7) + ' ms';
  console.log(`finances view, Chromium, median of ${ROUNDS} redraws (after 5 warm-up rounds)`);
  console.log('load                                         build      redraw+layout   day overview');
  const results = [];
  try {
    for (const share of [0.25, 0.5, 1]) {
      const s = state(share);
      const page = await openDashboard(browser, server.origin, {
        storage: { [STATE_KEY]: JSON.stringify(s) }, hash: '#finanzen', viewport: { width: 1440, height: 900 },
      });
      if (s.statements.length > 3000) await withHostStore(page, s);
      await page.evaluate(measure, 5);
      const r = await page.evaluate(measure, ROUNDS);
      results.push([share, r]);
      const label = `${s.statements.length} bookings, ${s.invoices.length} inv., ${s.sumupInvoices.length} SumUp`;
      console.log(`${label.padEnd(40)} ${fmt(r.build)}  ${fmt(r.redraw)}  ${fmt(r.heute)}`);
      await page.context().close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const [q, , f] = results.map((x) => x[1]);
  console.log(`full / quarter: build ${(f.build / q.build).toFixed(2)}x, redraw ${(f.redraw / q.redraw).toFixed(2)}x (linear: 4x)`);
}

if (require.main === module) main().catch((e) => { console.error(e); process.exit(1); });

module.exports = { state };
