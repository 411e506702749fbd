'use strict';
// Backend requests through lh_fetch and new-window requests of the page.
const test = require('node:test');
const assert = require('node:assert/strict');
const { SETTINGS, startSession, calls } = require('./integration-script.js');

const LH = SETTINGS.backend_origin;
const direct = (req, res) => res.end('direct ' + req.url);

test('backend requests of the page', async (t) => {
  const s = await startSession({ routes: { '/api': direct, '/apix/y': direct, '/api/news': direct } });
  t.after(() => s.close());

  await t.test('same-origin /api/ and /.netlify/ requests become lh_fetch calls', async () => {
    const page = await s.open('blank.html');
    await page.evaluate(async () => {
      const fd = new FormData();
      fd.append('a', '1');
      await fetch('/api/news');
      await fetch('/api/jobs?t=123#frag');
      await fetch(location.origin + '/.netlify/functions/x', {
        method: 'post', body: 'a=1', headers: [['X-A', '1'], ['x-a', '2'], ['Content-Type', 'text/plain']],
      });
      await fetch('/api/form', { method: 'put', body: fd, headers: new Headers({ Accept: 'text/calendar' }) });
      await fetch(new Request('/api/req', { method: 'DELETE', headers: { 'X-Ignored': '1' } }));
      await fetch(new URL('/api/url', location.href), { headers: 'not headers' });
    });
    assert.deepEqual(await calls(page), [
      { cmd: 'lh_fetch', args: { url: LH + '/api/news', method: 'GET', body: null, headers: {} } },
      { cmd: 'lh_fetch', args: { url: LH + '/api/jobs?t=123', method: 'GET', body: null, headers: {} } },
      { cmd: 'lh_fetch', args: {
        url: LH + '/.netlify/functions/x', method: 'POST', body: 'a=1',
        headers: { 'content-type': 'text/plain', 'x-a': '1, 2' },
      } },
      { cmd: 'lh_fetch', args: { url: LH + '/api/form', method: 'PUT', body: null, headers: { accept: 'text/calendar' } } },
      { cmd: 'lh_fetch', args: { url: LH + '/api/req', method: 'DELETE', body: null, headers: {} } },
      { cmd: 'lh_fetch', args: { url: LH + '/api/url', method: 'GET', body: null, headers: {} } },
    ]);
  });

  await t.test('other paths and origins, and a missing bridge, use the page\'s own fetch', async () => {
    const page = await s.open('blank.html');
    const got = await page.evaluate(async (lh) => {
      const text = (r) => r.text();
      const out = [];
      out.push(await fetch('/api').then(text));
      out.push(await fetch('/apix/y').then(text));
      out.push(await fetch(lh + '/api/news').then((r) => r.status));
      delete window.__quorvaBridge;
      out.push(await fetch('/api/news').then(text));
      return out;
    }, LH);
    assert.deepEqual(got, ['direct /api', 'direct /apix/y', 204, 'direct /api/news']);
    assert.deepEqual(await calls(page), []);
  });

  await t.test('the reply becomes the page\'s response', async () => {
    const page = await s.open('blank.html');
    const got = await page.evaluate(async () => {
      const replies = {
        '/missing': { status: 404, headers: { 'content-type': 'text/plain' }, body: btoa('nope') },
        '/bytes': { status: 200, headers: {}, body: btoa(String.fromCharCode(0, 128, 255)) },
        '/empty': { status: 204, headers: { 'x-n': '1' }, body: '' },
      };
      window.__answer = (cmd, args) => Promise.resolve(replies[new URL(args.url).pathname.slice(4)]);
      const miss = await fetch('/api/missing');
      const bytes = await fetch('/api/bytes');
      const empty = await fetch('/api/empty');
      return {
        miss: [miss.ok, miss.status, miss.statusText, miss.headers.get('content-type'), await miss.text()],
        bytes: [bytes.ok, [...new Uint8Array(await bytes.arrayBuffer())]],
        empty: [empty.ok, empty.status, empty.headers.get('x-n'), await empty.text()],
      };
    });
    assert.deepEqual(got.miss, [false, 404, '', 'text/plain', 'nope']);
    assert.deepEqual(got.bytes, [true, [0, 128, 255]]);
    assert.deepEqual(got.empty, [true, 204, '1', '']);
  });

  await t.test('a failed command rejects with its text; a broken reply rejects', async () => {
    const page = await s.open('blank.html');
    const got = await page.evaluate(async () => {
      const settle = (p) => p.then((r) => ['resolved', r.status], (e) => ['rejected', typeof e, String(e)]);
      window.__answer = () => Promise.reject('nicht erlaubt');
      const refused = await settle(fetch('/api/news'));
      window.__answer = () => Promise.resolve({ status: 200, headers: {}, body: '***' });
      const badBody = await settle(fetch('/api/news'));
      window.__answer = () => Promise.resolve({ status: 99, headers: {}, body: '' });
      const badStatus = await settle(fetch('/api/news'));
      return { refused, badBody: badBody[0], badStatus: badStatus[0], n: window.__calls.length };
    });
    assert.deepEqual(got.refused, ['rejected', 'string', 'nicht erlaubt']);
    assert.equal(got.badBody, 'rejected');
    assert.equal(got.badStatus, 'rejected');
    assert.equal(got.n, 3, 'no fallback request after a failure');
  });
});

test('new-window requests', async (t) => {
  const s = await startSession();
  t.after(() => s.close());
  // The page's own window.open, as it was before the integration script.
  const ownOpen = () => {
    window.opened = [];
    window.open = function () { window.opened.push([...arguments]); return 'own'; };
  };

  const page = await s.open('blank.html', { before: ownOpen });
  const got = await page.evaluate(() => [
    window.open('https://example.org/chat?x=1', 'wa', 'noopener'),
    window.open('http://example.org'),
    window.open('#/heute', '_self'),
    window.open('about:blank'),
    window.open('/quorva-dashboard/'),
    window.open('http://tools.localhost/x'),
    window.open('mailto:a@example.org'),
    window.open(),
  ]);
  assert.deepEqual(got, [null, null, 'own', 'own', 'own', 'own', 'own', 'own']);
  assert.deepEqual(await page.evaluate(() => window.opened), [
    ['#/heute', '_self'], ['about:blank'], ['/quorva-dashboard/'], ['http://tools.localhost/x'], ['mailto:a@example.org'], [],
  ]);
  assert.deepEqual(await calls(page), [
    { cmd: 'plugin:opener|open_url', args: { url: 'https://example.org/chat?x=1' } },
    { cmd: 'plugin:opener|open_url', args: { url: 'http://example.org/' } },
  ]);
});
