// Compares the `game` sections of two folders of check_levels reports (level-N.json, from
// check_levels --reports DIR): the desktop's and the web build's rides of the same levels.
// Prints one line per level and exits 1 when a level is missing on one side or its game
// sections differ in any byte.
//
//   node compare-reports.mjs DESKTOP_DIR WEB_DIR
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [desktop, web] = process.argv.slice(2);
if (!desktop || !web) {
  console.error('usage: node compare-reports.mjs DESKTOP_DIR WEB_DIR');
  process.exit(2);
}

// The game section's bytes as the report wrote them (the writer's digits, not a
// re-formatting): from its key at the top level to the next top-level key.
function gameSection(file) {
  const text = readFileSync(file, 'utf8');
  if (!JSON.parse(text).game) return null;
  const start = text.indexOf('\n  "game": ');
  if (start < 0) throw new Error(`${file}: no top-level "game" key where the writer puts it`);
  const next = text.slice(start + 1).search(/\n  "|\n}/);
  return next < 0 ? text.slice(start) : text.slice(start, start + 1 + next);
}

const levels = (dir) => readdirSync(dir).filter((name) => /^level-\d+\.json$/.test(name));
const names = [...new Set([...levels(desktop), ...levels(web)])]
  .sort((a, b) => parseInt(a.slice(6), 10) - parseInt(b.slice(6), 10));
if (names.length === 0) {
  console.error(`no level reports in ${desktop} or ${web}`);
  process.exit(1);
}

let differing = 0;
for (const name of names) {
  const level = name.slice(6, -5);
  let a;
  let b;
  try {
    a = gameSection(join(desktop, name));
    b = gameSection(join(web, name));
  } catch (error) {
    console.log(`level ${level}: ${error.message}`);
    ++differing;
    continue;
  }
  if (a !== null && a === b) {
    const whole = readFileSync(join(desktop, name), 'utf8') === readFileSync(join(web, name), 'utf8');
    console.log(`level ${level}: the same game section${whole ? ' (and the whole report)' : ''}`);
    continue;
  }
  ++differing;
  if (a === null || b === null) {
    console.log(`level ${level}: no game section on the ${a === null ? 'desktop' : 'web'}`);
    continue;
  }
  let at = 0;
  while (at < a.length && a[at] === b[at]) ++at;
  console.log(`level ${level}: the game sections differ from character ${at}:\n` +
              `  desktop ...${a.slice(Math.max(0, at - 40), at + 60)}\n` +
              `  web     ...${b.slice(Math.max(0, at - 40), at + 60)}`);
}
console.log(`${names.length - differing} of ${names.length} levels ride the same on the desktop and the web`);
process.exit(differing === 0 ? 0 : 1);
