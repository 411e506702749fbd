'use strict';
// The page's build settings stay equal to config/build-settings.json, their one source.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage, SOURCE_DIR, PAGE_DIR } = require('./harness');

const json = JSON.parse(fs.readFileSync(path.join(SOURCE_DIR, 'config/build-settings.json'), 'utf8'));

test('every build setting has a page constant of the same name in upper case', () => {
  const page = loadPage({ files: ['js/settings.js'] });
  for (const [key, value] of Object.entries(json)) {
    if (key === 'backend_origin') continue;
    const name = key.toUpperCase();
    assert.equal(page.run(`typeof ${name} === 'undefined' ? undefined : JSON.stringify(${name})`), JSON.stringify(value), key);
  }
  assert.equal(page.run('LH'), json.backend_origin + '/');
});

test('the page takes its version from config/app.json and writes none by hand', () => {
  const app = JSON.parse(fs.readFileSync(path.join(SOURCE_DIR, 'config/app.json'), 'utf8'));
  assert.equal(loadPage({ files: ['js/settings.js'] }).run('APP_VERSION'), app.version);
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
  assert.doesNotMatch(html, /version\s*\d/i);
});

test('the static head asks no outside address; the logo links to the company site', () => {
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
  const head = html.slice(0, html.indexOf('</head>'));
  assert.deepEqual(head.match(/(href|src)="https?:[^"]*"/g), null);
  assert.match(html, new RegExp(`id="logoLink"[^>]*href="${json.company_site}"`));
});
