import puppeteer from 'puppeteer-core';
const [w, h, dpr] = process.argv.slice(2).map(Number);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', ...(process.env.CORES ? [] : [])] });
const page = await browser.newPage();
await page.setViewport({ width: w, height: h, deviceScaleFactor: dpr });
await page.goto('http://127.0.0.1:8422/fallline.html?autopilot');
const rep = async () => JSON.parse(await page.evaluate(() => Module.calledRun ? UTF8ToString(Module._fallline_web_report()) : 'null'));
while (true) { const r = await rep(); if (r && r.game && r.game.state === 'Normal') break; await new Promise(r => setTimeout(r, 200)); }
const a = await rep(); const t = Date.now();
await new Promise(r => setTimeout(r, 10000));
const b = await rep();
console.log(`${w}x${h}@${dpr}: ${((b.frames - a.frames) / ((Date.now() - t) / 1000)).toFixed(1)} fps while riding`);
await browser.close();
