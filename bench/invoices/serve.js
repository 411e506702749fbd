#!/usr/bin/env node
// Serves each folder given on the command line on its own 127.0.0.1 port and
// prints one line of origins; ends when standard input closes. The pages are
// cross-origin isolated: only then do the engines' clocks read finer than
// whole milliseconds (WebKitGTK: 20 µs), which single redraws need.
'use strict';
const { serve } = require('../../tests/browser/harness.js');

const ISOLATED = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

(async () => {
  const servers = await Promise.all(process.argv.slice(2).map((root) => serve({ root, headers: ISOLATED })));
  process.stdout.write(servers.map((s) => s.origin).join(' ') + '\n');
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
})();
