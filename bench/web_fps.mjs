// The web build's frame rate in headless chromium with software WebGL2, while the built-in
// player rides level 1, and the time from navigation to the first frame:
//   node bench/web_fps.mjs [WIDTH HEIGHT PIXEL_RATIO]   (default 720 1280 1)
// Needs the web build (cmake --build --preset web) and tests/web's npm install.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../scripts/serve-web.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const [width = 720, height = 1280, ratio = 1] = process.argv.slice(2).map(Number);
const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const { server, url } = await serve(join(root, 'build/web/site'), { port: 0 });
const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  const report = async () => JSON.parse(await page.evaluate(() =>
    typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._fallline_web_report()) : 'null'));
  const started = Date.now();
  await page.goto(url + 'fallline.html?autopilot' + (process.env.Q || ''));
  while (!((await report())?.frames > 0)) await new Promise((done) => setTimeout(done, 20));
  const firstFrame = Date.now() - started;
  while ((await report())?.game?.state !== 'Normal') await new Promise((done) => setTimeout(done, 100));
  const before = await report();
  const t = Date.now();
  await new Promise((done) => setTimeout(done, 10000));
  const after = await report();
  const fps = (after.frames - before.frames) / ((Date.now() - t) / 1000);
  const canvas = await page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
  console.log(`${width} x ${height} at pixel ratio ${ratio}: first frame ${firstFrame} ms after navigation, ` +
              `${fps.toFixed(1)} fps riding, canvas ${canvas} at the end`);
} finally {
  await browser.close();
  server.close();
}
