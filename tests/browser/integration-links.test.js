'use strict';
// Clicks on links: outside web addresses go to the link opener, the rest is
// left to the web view. Also: the script installs once per document.
const test = require('node:test');
const assert = require('node:assert/strict');
const { integrationScript, startSession, calls } = require('./integration-script.js');

const opened = (url) => ({ cmd: 'plugin:opener|open_url', args: { url } });

test('link clicks', async (t) => {
  const s = await startSession();
  t.after(() => s.close());

  await t.test('outside links are cancelled and opened; the page still sees the click', async () => {
    const page = await s.open('links.html');
    const cases = [
      // [clicked, link, cancelled, address opened]
      ['#outside', 'outside', true, 'https://example.org/a?b=1#c'],
      ['#inner', 'nested', true, 'http://example.org/n'],
      ['#download', 'download', false, null],
      ['#localhost', 'localhost', false, null],
      ['#sub', 'sub', false, null],
      ['#own', 'own', false, null],
      ['#hash', 'hash', false, null],
      ['#mail', 'mail', false, null],
      ['#sms', 'sms', false, null],
      ['#nohref', 'nohref', false, null],
    ];
    for (const [selector, id, cancelled, url] of cases) {
      await page.evaluate(() => { window.__calls.length = 0; });
      await page.click(selector);
      const clicks = await page.evaluate(() => window.clicks);
      assert.deepEqual(clicks.at(-1), { id, prevented: cancelled }, selector);
      assert.deepEqual(await calls(page), url ? [opened(url)] : [], selector);
    }
  });

  await t.test('injected twice, the script installs once', async () => {
    const script = integrationScript();
    const page = await s.open('links.html', { scripts: [script, script] });
    await page.click('#outside');
    await page.evaluate(() => fetch('/api/news'));
    assert.deepEqual((await calls(page)).map((c) => c.cmd), ['plugin:opener|open_url', 'lh_fetch']);
    assert.equal(await page.evaluate(() => window.__quorvaWin), 1);
    assert.equal(await page.evaluate(() =>
      [...document.querySelectorAll('style')].filter((st) => st.textContent.includes('vxspin')).length), 1);
  });

  await t.test('a link opener that cannot be reached leaves the click cancelled', async () => {
    const page = await s.open('links.html', { bridge: false });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.click('#outside');
    assert.deepEqual(await page.evaluate(() => window.clicks), [{ id: 'outside', prevented: true }]);
    assert.deepEqual(errors, []);
  });
});
