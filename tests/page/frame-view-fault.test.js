'use strict';
// A view that throws: the user sees the frame's error card, and the error is
// reported as uncaught with the place it was thrown, so a test ends at once.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { loadPage, FRAME_SCRIPTS } = require('./harness');

const THROWING_VIEW = path.join(__dirname, 'fixtures/throwing-view.js');

test('a view that throws ends the test at once with its error and the file and line it was thrown at', () => {
  const page = loadPage({ files: [...FRAME_SCRIPTS, 'js/patch.js', THROWING_VIEW] });
  page.location.hash = '#kaputt';
  assert.throws(() => page.run('render()'), (e) => {
    assert.equal(e.name, 'ViewFault');
    assert.match(e.message, /^view failed: TypeError: Testfehler \(at \/.*\/tests\/page\/fixtures\/throwing-view\.js:3\)$/);
    return true;
  });
  // What the user sees: the card with the error's own text only.
  const card = page.run('viewError(new TypeError("Testfehler"), viewFault(new TypeError("Testfehler")))');
  assert.match(card, /<b>Diese Ansicht konnte nicht gezeigt werden\.<\/b><div>Testfehler<\/div><\/div>$/);
});

test('the place is read from the stack as V8 and JavaScriptCore write it', () => {
  const page = loadPage({ files: FRAME_SCRIPTS });
  const cases = [
    ['TypeError: x is not a function\n    at pageJobs (http://127.0.0.1:4173/quorva-dashboard/js/jobs.js:120:9)\n    at render (http://127.0.0.1:4173/quorva-dashboard/js/routes.js:44:5)', 'js/jobs.js:120'],
    ['Error: a:1:2 in the message\n    at http://127.0.0.1:4173/quorva-dashboard/js/news.js:7:3', 'js/news.js:7'],
    ['Error: x\n    at Array.map (<anonymous>)\n    at pageHeute (quorva://localhost/quorva-dashboard/js/heute.js:40:22)', 'js/heute.js:40'],
    ['pageHeute@quorva://localhost/quorva-dashboard/js/heute.js:40:22\nrender@quorva://localhost/quorva-dashboard/js/routes.js:44:69', 'js/heute.js:40'],
    ['map@[native code]\n@quorva://localhost/quorva-dashboard/js/catalog.js:12:4', 'js/catalog.js:12'],
    ['', 'unknown place'],
  ];
  for (const [stack, place] of cases) assert.equal(page.run(`errorPlace({ stack: ${JSON.stringify(stack)} })`), place, stack);
  assert.equal(page.run('errorPlace("a thrown text")'), 'unknown place');
  assert.equal(page.run('viewFault("a thrown text").message'), 'view failed: a thrown text (at unknown place)');
});
