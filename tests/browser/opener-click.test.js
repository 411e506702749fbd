'use strict';
// The link opener's own click handling: links meant for a new window go to
// plugin:opener|open_url unless the click was already cancelled.
const test = require('node:test');
const assert = require('node:assert/strict');
const { integrationScript, openerScript, startSession, calls } = require('./integration-script.js');

test('link opener clicks', async (t) => {
  const s = await startSession();
  t.after(() => s.close());

  await t.test('which clicks are taken', async () => {
    const page = await s.open('opener.html', { scripts: [openerScript()] });
    const own = s.appOrigin + '/own.html';
    // [link clicked, mouse event options, address sent or null]
    const cases = [
      ['blank-https', {}, 'https://example.org/x'],
      ['blank-http', {}, 'http://example.org/y'],
      ['blank-mail', {}, 'mailto:info@example.org'],
      ['blank-tel', {}, 'tel:+491234'],
      ['own-inner', {}, own],
      ['plain', { ctrlKey: true }, 'https://example.org/p'],
      ['plain', { shiftKey: true }, 'https://example.org/p'],
      ['plain', {}, null],
      ['blank-https', { metaKey: true }, null],
      ['plain', { ctrlKey: true, altKey: true }, null],
      ['blank-https', { button: 1 }, null],
      ['blank-https', { button: 2 }, null],
      ['cancelled', {}, null],
      ['blank-sms', {}, null],
      ['blank-ftp', {}, null],
    ];
    for (const [id, options, url] of cases) {
      const got = await page.evaluate(({ id, options }) => {
        window.__calls.length = 0;
        window.clicks.length = 0;
        document.getElementById(id).dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...options }));
        return { calls: window.__calls, prevented: window.clicks[0] };
      }, { id, options });
      const label = `${id} ${JSON.stringify(options)}`;
      assert.deepEqual(got.calls, url ? [{ cmd: 'plugin:opener|open_url', args: { url } }] : [], label);
      if (id !== 'cancelled') assert.equal(got.prevented, url !== null, label);
    }
  });

  await t.test('a real click, and one already taken by the integration script, are handled once', async () => {
    const page = await s.open('opener.html', { scripts: [integrationScript(), openerScript()] });
    await page.click('#blank-https');
    await page.click('#blank-own');
    assert.deepEqual((await calls(page)).map((c) => c.args.url), ['https://example.org/x', s.appOrigin + '/own.html']);
    assert.deepEqual(await page.evaluate(() => window.clicks), [true, true]);
  });
});
