'use strict';
// The jobs view's filter clicks in Chromium, today's page against another
// build of the page, with the page side the program's engine runs too
// (view-actions.js): the median of REPS clicks from the click to the
// redrawn view laid out, for 10, 1,000 and 5,000 jobs.
// Run: node bench/jobs/view.js NAME=URL... [--reps 15]   (view.sh serves the pages)
const fs = require('node:fs');
const path = require('node:path');
const { launch, blockOutside } = require('../../tests/browser/harness.js');

const SIZES = [10, 1000, 5000];
const args = process.argv.slice(2);
const reps = Number(args[args.indexOf('--reps') + 1]) || 15;
const pages = args.filter((a) => a.includes('=')).map((a) => [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)]);
const script = fs.readFileSync(path.join(__dirname, 'view-actions.js'), 'utf8');

async function measure(browser, url, size) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await blockOutside(page);
  await page.route((u) => u.pathname.startsWith('/api/'), (route) => route.fulfill({ status: 503, body: '' }));
  await page.goto(url);
  await page.evaluate(`${script}; localStorage.setItem('quorva-dashboard.v1', JSON.stringify({ invoices: __invoiceBench.book(${size}), sounds: false }))`);
  await page.reload();
  await page.waitForFunction(() => typeof render === 'function');
  await page.evaluate(`${script}; document.getElementById('welcome')?.remove()`);
  const names = await page.evaluate(() => __invoiceBench.names);
  const out = {};
  for (const name of names) {
    const samples = [];
    for (let i = 0; i < reps; i++) samples.push(await page.evaluate((n) => __invoiceBench.run(n), name));
    samples.sort((a, b) => a - b);
    out[name] = samples[Math.floor(samples.length / 2)];
  }
  await context.close();
  return out;
}

async function main() {
  const browser = await launch();
  const results = {};
  try {
    for (const [name, url] of pages) for (const size of SIZES) (results[name] ??= {})[size] = await measure(browser, url, size);
  } finally {
    await browser.close();
  }
  console.log(`Chromium: median ms per click (reps ${reps}); in brackets: times the smallest list`);
  console.log('action'.padEnd(16) + 'page'.padEnd(10) + SIZES.map((s) => String(s).padStart(17)).join(''));
  for (const action of Object.keys(results[pages[0][0]][SIZES[0]])) {
    for (const [name] of pages) {
      const base = results[name][SIZES[0]][action];
      console.log(action.padEnd(16) + name.padEnd(10) + SIZES.map((s) => {
        const ms = results[name][s][action];
        return `${ms.toFixed(1).padStart(9)} (${(ms / base).toFixed(1).padStart(4)}x)`;
      }).join(''));
    }
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
