'use strict';
// The desktop look: style sheet, drawn window chrome, logo flip, one medium
// playing at a time, and the opt-out for canvas apps.
const test = require('node:test');
const assert = require('node:assert/strict');
const { SETTINGS, integrationScript, openerScript, startSession, calls } = require('./integration-script.js');

// Half a second of 8 kHz 8-bit mono silence, as a WAV data address.
function silentWav() {
  const n = 4000;
  const b = Buffer.alloc(44 + n, 0x80);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24); b.writeUInt32LE(8000, 28); b.writeUInt16LE(1, 32); b.writeUInt16LE(8, 34);
  b.write('data', 36); b.writeUInt32LE(n, 40);
  return 'data:audio/wav;base64,' + b.toString('base64');
}

// The script's later passes run on timers (300 ms after a click, 600 ms for the
// window chrome, 800 ms and 2.5 s for a late logo): tests that wait for them
// stop the page's clock and move it themselves.
const STILL = '2026-04-01T08:00:00Z';

test('desktop look', async (t) => {
  const s = await startSession();
  t.after(() => s.close());

  await t.test('the top logo becomes a word/mark flip, built once', async () => {
    const page = await s.open('logo.html', { now: STILL });
    const flip = await page.evaluate(() => {
      const wraps = document.querySelectorAll('.vxl');
      const logo = document.getElementById('logo');
      const mark = document.querySelector('.vxl .mark');
      return {
        wraps: wraps.length,
        inLink: wraps[0].parentElement.id,
        path: [logo.parentElement.className, logo.parentElement.parentElement.className],
        word: [logo.className, logo.style.height],
        mark: [mark.className, mark.alt, parseFloat(mark.style.height), mark.getAttribute('src'), mark.parentElement === logo.parentElement],
      };
    });
    assert.deepEqual(flip, {
      wraps: 1,
      inLink: 'logolink',
      path: ['flip', 'vxl'],
      word: ['face word', '13px'],
      mark: ['face mark', '', 9.36, 'assets/logo-mark-white.svg', true],
    });

    await page.hover('#logo');
    assert.equal(await page.$eval('.vxl', (el) => el.className), 'vxl vx-spin');
    await page.mouse.move(600, 600);
    assert.equal(await page.$eval('.vxl', (el) => el.className), 'vxl vx-unspin');

    await page.mouse.click(600, 600);
    await page.clock.runFor(2500); // past the re-run after the click and both later runs
    assert.equal(await page.evaluate(() => document.querySelectorAll('.vxl').length), 1);
  });

  await t.test('a logo drawn after start is found by a later run; a data logo gets the default mark', async () => {
    const page = await s.open('logo-late.html', { now: STILL });
    await page.clock.runFor(799); // the logo is drawn at 50 ms; the next run is at 800 ms
    assert.equal(await page.$('.vxl'), null);
    await page.clock.runFor(1);
    const got = await page.evaluate(() => {
      const mark = document.querySelector('.vxl .mark');
      return [document.querySelector('.vxl .word').id, parseFloat(mark.style.height), mark.getAttribute('src')];
    });
    assert.deepEqual(got, ['logo', 14.4, '/assets/logo-mark-white.png']);
  });

  await t.test('a click on the flip inside an outside link opens the company site once', async () => {
    const page = await s.open('logo.html', { scripts: [integrationScript(), openerScript()] });
    await page.click('#logo');
    assert.deepEqual(await calls(page), [{ cmd: 'plugin:opener|open_url', args: { url: SETTINGS.company_site } }]);
    assert.equal(page.url().endsWith('/logo.html'), true);
  });

  await t.test('style sheet, hidden back face and drawn window chrome', async () => {
    const page = await s.open('logo.html', { now: STILL });
    await page.clock.runFor(600); // the second pass over the chrome
    const got = await page.evaluate(() => {
      const cs = (id) => getComputedStyle(document.getElementById(id));
      const frame = document.getElementById('frame').style;
      const body = document.body.style;
      return {
        coin: cs('coin').display,
        bodyBg: getComputedStyle(document.body).backgroundColor,
        buttons: document.getElementById('buttons').style.cssText,
        row: document.getElementById('row').style.cssText,
        frame: ['border-radius', 'box-shadow', 'max-width', 'width', 'margin']
          .map((p) => [p, frame.getPropertyValue(p), frame.getPropertyPriority(p)]),
        body: [body.getPropertyValue('padding'), body.getPropertyValue('margin'), body.getPropertyPriority('margin')],
        keyframes: [...document.styleSheets].flatMap((sh) => [...sh.cssRules])
          .filter((r) => r instanceof CSSKeyframesRule).map((r) => r.name),
      };
    });
    assert.equal(got.coin, 'none');
    assert.equal(got.bodyBg, 'rgb(28, 28, 30)');
    assert.equal(got.buttons, 'display: none !important;');
    assert.equal(got.row, '', 'a row of more than four elements stays');
    assert.deepEqual(got.frame, [
      ['border-radius', '0px', 'important'], ['box-shadow', 'none', 'important'],
      ['max-width', 'none', 'important'], ['width', '100%', 'important'], ['margin', '0px', 'important'],
    ]);
    assert.deepEqual(got.body, ['0px', '0px', 'important']);
    assert.deepEqual(got.keyframes, ['vxspin', 'vxspinBack', 'vxhideA', 'vxshowA', 'vxhideB', 'vxshowB']);
  });

  await t.test('a red dot placed right in the body does not hide the page', async () => {
    const page = await s.open('dot-in-body.html');
    assert.equal(await page.$eval('body', (b) => getComputedStyle(b).display), 'block');
    assert.equal(await page.isVisible('#text'), true);
  });

  await t.test('starting one medium pauses the others', async () => {
    const page = await s.open('logo.html');
    const paused = await page.evaluate(async (src) => {
      const media = ['a1', 'a2', 'v1'].map((id) => document.getElementById(id));
      for (const m of media.slice(0, 2)) { m.src = src; m.muted = true; }
      await media[0].play();
      const before = media.map((m) => m.paused);
      const pausing = new Promise((r) => media[0].addEventListener('pause', r, { once: true }));
      await media[1].play();
      await pausing;
      return [before, media.map((m) => m.paused)];
    }, silentWav());
    assert.deepEqual(paused, [[false, true, true], [true, false, true]]);
  });

  await t.test('a canvas app keeps its look and wording, not its links and requests', async () => {
    const page = await s.open('canvas.html', { now: STILL });
    await page.clock.runFor(2500); // past every later run of the logo
    const got = await page.evaluate(() => ({
      hint: document.getElementById('hint').textContent,
      coin: getComputedStyle(document.getElementById('coin')).display,
      flips: document.querySelectorAll('.vxl').length,
      sheets: document.querySelectorAll('style').length,
    }));
    assert.deepEqual(got, { hint: "So funktioniert's im Browser", coin: 'block', flips: 0, sheets: 0 });
    await page.click('#outside');
    await page.evaluate(() => fetch('/api/news'));
    assert.deepEqual(await page.evaluate(() => window.clicks), [{ prevented: true }]);
    assert.deepEqual((await calls(page)).map((c) => [c.cmd, c.args.url]), [
      ['plugin:opener|open_url', 'https://example.org/c'],
      ['lh_fetch', SETTINGS.backend_origin + '/api/news'],
    ]);
  });
});
