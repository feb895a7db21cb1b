// The page's keys against the PC key codes the terminal build produces: every byte
// sequence in page.js's key table goes through the terminal build's decoder
// (zorvik_keys), and the code must be the PC keyboard's. Usage:
// node keys_test.mjs PAGE_JS ZORVIK_KEYS
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

const [pageJs, keysTool] = process.argv.slice(2);
// PC key codes (scan code high byte, character low byte), from the keyboard's own table.
const WANT = {
  Enter: 0x1c0d, Escape: 0x011b, Backspace: 0x0e08, Tab: 0x0f09, Delete: 0x5300,
  Insert: 0x5200, Home: 0x4700, End: 0x4f00, PageUp: 0x4900, PageDown: 0x5100,
  ArrowUp: 0x4800, ArrowDown: 0x5000, ArrowRight: 0x4d00, ArrowLeft: 0x4b00,
  F1: 0x3b00, F2: 0x3c00, F3: 0x3d00, F4: 0x3e00, F5: 0x3f00, F6: 0x4000, F7: 0x4100,
  F8: 0x4200, F9: 0x4300, F10: 0x4400, 'Ctrl-C': 0x2e03,
  a: 0x1e61, A: 0x1e41, x: 0x2d78, q: 0x1071, '0': 0x0b30, '9': 0x0a39, '.': 0x342e,
  '-': 0x0c2d, ' ': 0x3920,
};
const src = fs.readFileSync(pageJs, 'utf8');
const table = /var KEYS = (\{[\s\S]*?\});/.exec(src);
if (!table) { console.error('FAIL: no key table in ' + pageJs); process.exit(1); }
const KEYS = Function('"use strict"; return (' + table[1] + ');')();
// Printable keys go out as themselves (UTF-8), as the page sends them.
const names = Object.keys(WANT);
const hex = names.map(n => Buffer.from(n.length === 1 ? n : KEYS[n] ?? '', 'utf8').toString('hex'));
const got = execFileSync(keysTool, { input: hex.join('\n') + '\n' }).toString().trim().split('\n');
let bad = 0;
names.forEach((n, i) => {
  const want = WANT[n].toString(16).padStart(4, '0');
  if (got[i] !== want) {
    console.error(`FAIL ${JSON.stringify(n)}: the page sends ${hex[i] || 'nothing'}, decoded ${got[i]}, not ${want}`);
    bad = 1;
  }
});
const missing = Object.keys(KEYS).filter(n => !(n in WANT));
if (missing.length) { console.error('FAIL: keys of the page without a code to check: ' + missing); bad = 1; }
if (!bad) console.log(`page keys ok (${names.length} keys decoded as the PC keyboard's)`);
process.exit(bad);
