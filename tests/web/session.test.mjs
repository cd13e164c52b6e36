// The web build in a real browser: Debian's chromium, headless, with a phone's screen
// (390 x 844 CSS pixels at pixel ratio 3) and touches sent through DevTools. One player's
// session: the menu, a level tapped, a ride with drags that ends in a crash, a ride to the
// finish, Next, then a reload that still knows the progress, and a gamepad that starts a ride.
//
// Run by tests/web/run (which builds the page and installs puppeteer-core); the page is read
// from FALLLINE_WEB_SITE (default build/web/site) and the screenshots go to
// FALLLINE_WEB_SHOTS (default build/web/screenshots).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../../scripts/serve-web.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.FALLLINE_WEB_SITE || join(root, 'build/web/site'));
const shots = resolve(process.env.FALLLINE_WEB_SHOTS || join(root, 'build/web/screenshots'));
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (scripts/setup-web installs it)');
}

let server;
let url;
let browser;
let page;
let touch;
let profile;

before(async () => {
  ({ server, url } = await serve(site, { host: '127.0.0.1', port: 0 }));
  profile = mkdtempSync(join(tmpdir(), 'fallline-browser-'));
  mkdirSync(shots, { recursive: true });
  // Software WebGL2, and sound that waits for a touch as on a phone.
  const args = [
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--autoplay-policy=user-gesture-required',
    '--mute-audio',
  ];
  // The browser's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
  });
  page = await browser.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  page.on('console', (line) => {
    if (line.type() === 'error' || line.type() === 'warn') console.log(`page: ${line.text()}`);
  });
  await page.setViewport(kPhone);
  touch = await page.createCDPSession();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The program's run report so far (scene, game state, store, log), or null before it runs.
async function report() {
  const text = await page.evaluate(() =>
    typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._fallline_web_report()) : '');
  return text ? JSON.parse(text) : null;
}

async function until(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < end) {
    last = await report();
    if (last && check(last)) return last;
    await sleep(100);
  }
  assert.fail(`${what} within ${seconds} s; the last report: ${JSON.stringify(last)?.slice(0, 600)}`);
}

// Touches at fractions of the page (0..1 from the top left), through DevTools. The browser
// keeps one finger (id 1) between a touchStart and its touchEnd and refuses a touchMove or
// touchEnd without a finger down, so the helpers keep track of whether it is down.
let fingerDown = false;
function at(fx, fy) {
  return { x: fx * kPhone.width, y: fy * kPhone.height, id: 1 };
}
async function hold(fx, fy) {
  assert.ok(!fingerDown, 'the finger is already down');
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(fx, fy)] });
  fingerDown = true;
}
async function drag(fx, fy) {
  assert.ok(fingerDown, 'a drag needs the finger down');
  await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(fx, fy)] });
}
// Lifts the finger if it is down.
async function release() {
  if (!fingerDown) return;
  fingerDown = false;
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
async function tap(fx, fy) {
  await hold(fx, fy);
  await sleep(60);
  await release();
}

async function screenshot(name) {
  const file = join(shots, name);
  await page.screenshot({ path: file });
  console.log(`screenshot: ${file}`);
}

const state = (r) => r.game?.state;
const riding = (r) => state(r) === 'Normal';
// The start screen: before the first ride (None) and after a crash's rebuild (Start).
const waiting = (r) => state(r) === 'None' || state(r) === 'Start';

// Taps the start screen until the ride is on.
async function startRide() {
  await until('the start screen', waiting, 30);
  for (let i = 0; i < 10; ++i) {
    await tap(0.5, 0.5);
    try {
      return await until('the ride', riding, 1.5);
    } catch {
      // the start screen was still fading in
    }
  }
  assert.fail('the start screen never took the tap');
}

test('a session in the browser: menu, level, crash, finish, next, reload, gamepad', async (t) => {
  await t.test('the menu shows in a portrait page that fills the phone', async () => {
    const started = Date.now();
    await page.goto(url + 'fallline.html');
    const menu = await until('the menu', (r) => r.scene === 'Menu' && r.frames > 0, 30);
    console.log(`first frame ${Date.now() - started} ms after navigation`);
    assert.deepEqual(menu.store, {}, 'a fresh browser has no progress');
    const page_ = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return {
        cssWidth: box.width,
        cssHeight: box.height,
        width: canvas.width,
        height: canvas.height,
        touchAction: getComputedStyle(canvas).touchAction,
        bodyTouchAction: getComputedStyle(document.body).touchAction,
      };
    });
    // The canvas covers the phone's screen with no more pixels than the game's 720 x 1280
    // screen has on its long side: the browser stretches it over the 3x pixels.
    assert.deepEqual(page_, {
      cssWidth: 390,
      cssHeight: 844,
      width: Math.round(390 * 1280 / 844),
      height: 1280,
      touchAction: 'none',
      bodyTouchAction: 'none',
    });
    await sleep(1500);  // the menu's fade
    await screenshot('menu.png');
  });

  await t.test('tapping the level in the middle starts it, and the sound with the touch', async () => {
    await tap(0.5, 0.53);
    const level = await until('the level', (r) => r.scene !== 'Menu' && r.game, 20);
    assert.equal(level.game.levelIndex, 0);
    const sound = await page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state));
    assert.ok(sound.length > 0, 'the game opened a sound device');
    assert.deepEqual([...new Set(sound)], ['running']);
  });

  await t.test('rides: straight into a crash, then steered round the bends to the finish, and Next', async () => {
    // The first level lays a bend of trees across the line down and then another from the
    // other side. A ride that never steers crashes into the first; a ride that holds the
    // rider at x = +6 until y = -150 and then at x = -7, steering by where the reports put
    // it, rounds both. The board turns by the finger's travel in screen pixels (0.35 degrees
    // a pixel, towards +x as the finger goes left), from where the finger went down.
    const width = kPhone.width * kPhone.deviceScaleFactor;
    assert.equal((await startRide()).game.levelIndex, 0);
    const crash = await until('the crash', (r) => r.game.rider.isDead || state(r) === 'Lost', 30);
    assert.ok(crash.game.rider.isDead, JSON.stringify(crash.game.rider));
    assert.ok(crash.log.some((line) => / failed\. Current attempt: /.test(line)), crash.log.join('\n'));

    let finish = null;
    let shot = false;
    for (let ride = 0; ride < 3 && !finish; ++ride) {
      const level = (await startRide()).game.levelIndex;
      await hold(0.5, 0.7);
      let end = null;
      for (const deadline = Date.now() + 75000; !end && Date.now() < deadline; await sleep(100)) {
        const r = await report();
        const rider = r.game.rider;
        if (rider.isFinished || rider.isDead || state(r) === 'Lost') {
          end = r;
          break;
        }
        const [x, y] = rider.position;
        const heading = Math.max(-25, Math.min(25, 2.5 * ((y > -150 ? 6 : -7) - x)));
        await drag(0.5 - heading / 0.35 / width, 0.7);
        if (!shot && y < -20) {
          shot = true;
          await screenshot('ride.png');
        }
      }
      await release();
      assert.ok(end, 'the ride neither ended nor finished');
      if (!end.game.rider.isFinished) continue;
      finish = await until('the finish screen', (r) => state(r) === 'Finished', 20);
      assert.ok(finish.store[`level${level}attempts`] >= 1, JSON.stringify(finish.store));
      await sleep(2500);  // the finish screen's entrance
      await screenshot('finish.png');
      await tap(0.63, 0.795);  // Next
      const next = await until('the next level', (r) => r.game?.levelIndex === level + 1, 20);
      assert.equal(next.store.currentlevel, level + 1);
    }
    assert.ok(finish, 'no ride reached the finish');
  });

  await t.test('a reload keeps the progress', async () => {
    await page.waitForFunction(() => Module.falllineSaved(), { timeout: 10000 });
    const before = (await report()).store;
    assert.ok(before.currentlevel >= 1, JSON.stringify(before));
    await page.reload();
    const menu = await until('the menu after the reload', (r) => r.scene === 'Menu' && r.frames > 0, 30);
    assert.deepEqual(menu.store, before);
  });

  await t.test('a gamepad plays too: A on the menu starts the level, A again the ride', async () => {
    // A pad in the browser's standard layout, held in the page and read by the program
    // each frame, as the browser's own pads are.
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      window.fakePad = {
        id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
        axes: [0, 0, 0, 0], buttons,
      };
      navigator.getGamepads = () => [window.fakePad];
    });
    const press = async (index) => {
      await page.evaluate((i) => {
        window.fakePad.buttons[i].pressed = true;
        window.fakePad.buttons[i].value = 1;
      }, index);
      await sleep(150);
      await page.evaluate((i) => {
        window.fakePad.buttons[i].pressed = false;
        window.fakePad.buttons[i].value = 0;
      }, index);
      await sleep(150);
    };
    await sleep(1500);  // the menu's fade
    await press(0);
    const level = await until('the level from the pad', (r) => r.scene !== 'Menu' && r.game, 20);
    await until('the start screen', waiting, 30);
    for (let i = 0; i < 10 && waiting(await report()); ++i) await press(0);
    const ride = await until('the ride from the pad', riding, 5);
    assert.equal(ride.game.levelIndex, level.game.levelIndex);
  });
});

test('a browser without WebGL2 says so instead of starting', async () => {
  const plain = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-webgl2', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const tab = await plain.newPage();
    await tab.goto(url + 'fallline.html');
    await tab.waitForFunction(() => !document.getElementById('message').hidden &&
      /WebGL2/.test(document.getElementById('message').textContent), { timeout: 20000 });
    await sleep(1000);
    const shown = await tab.evaluate(() => ({
      message: !document.getElementById('message').hidden,
      // The program never started: it has no run to report.
      report: typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._fallline_web_report()) : '',
    }));
    assert.deepEqual(shown, { message: true, report: '' });
  } finally {
    await plain.close();
  }
});

