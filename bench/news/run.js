'use strict';
// Drawing the news view in Chromium: the markup alone (pageNews) and the whole
// redraw (render, then style and layout forced), for feeds of 100, 1,000 and
// 5,000 items; the median of ROUNDS runs each, after WARMUP unmeasured ones.
// Run: node bench/news/run.js [ROUNDS]   (needs Debian's /usr/bin/chromium)
const path = require('node:path');
const { serve, launch, openDashboard } = require('../../tests/browser/harness.js');
const { newsDoc } = require('../../tests/browser/fixtures/news-feed.js');

const ROUNDS = Number(process.argv[2]) || 25;
const WARMUP = 5;
const SIZES = [100, 1000, 5000];

async function measure(browser, origin, size) {
  // One item in ten is a video, as in the real feed.
  const doc = newsDoc({ articles: size - size / 10, videos: size / 10 });
  const page = await openDashboard(browser, origin, {
    hash: '#news', viewport: { width: 1440, height: 900 },
    api: { '/api/news': (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(doc) }) },
  });
  await page.waitForFunction(() => NEWS_STATE === 'ok' && document.querySelector('#main .ntop'));
  const result = await page.evaluate(({ rounds, warmup }) => {
    const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const markup = [];
    const draw = [];
    for (let r = 0; r < warmup + rounds; r++) {
      let t0 = performance.now();
      pageNews();
      const t1 = performance.now();
      render();
      document.getElementById('main').getBoundingClientRect();
      document.body.offsetHeight;
      const t2 = performance.now();
      if (r >= warmup) { markup.push(t1 - t0); draw.push(t2 - t1); }
    }
    return { markup: median(markup), draw: median(draw), cards: document.querySelectorAll('#main .ncard').length };
  }, { rounds: ROUNDS, warmup: WARMUP });
  await page.context().close();
  return result;
}

async function main() {
  const server = await serve();
  const browser = await launch();
  try {
    console.log(`news view, median of ${ROUNDS} runs (ms)`);
    console.log('items   markup   redraw+layout   redraw per 1,000 items   cards');
    for (const size of SIZES) {
      const r = await measure(browser, server.origin, size);
      console.log(`${String(size).padStart(5)}   ${r.markup.toFixed(3).padStart(6)}   ${r.draw.toFixed(3).padStart(13)}   ` +
        `${(r.draw / size * 1000).toFixed(3).padStart(22)}   ${r.cards}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
