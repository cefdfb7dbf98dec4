// Plays the build in one browser and keeps screenshots at moments after the
// click, for looking at them:
//   node shoot.mjs chromium|firefox FOLDER OUTDIR SECONDS...
// PHONE=portrait or PHONE=landscape: as a phone (390x844 CSS pixels at a
// ratio of 3, touch; Chromium only), started by a tap.
import path from 'node:path';
import fs from 'node:fs';
import { serveFolder, launch, recordConsole, sleep } from './browsers.mjs';

const [browserName, folder, outdir, ...moments] = process.argv.slice(2);
fs.mkdirSync(outdir, { recursive: true });
const server = await serveFolder(path.resolve(folder));
const browser = await launch(browserName);
try {
  const page = await browser.newPage();
  const lines = recordConsole(page);
  const phone = process.env.PHONE;
  if (phone) {
    const [width, height] = phone === 'landscape' ? [844, 390] : [390, 844];
    await page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  }
  // NO_AUDIO=1: as a browser without Web Audio.
  if (process.env.NO_AUDIO) {
    await page.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
  const name = phone ? `${browserName}-phone-${phone}` : browserName;
  await page.screenshot({ path: path.join(outdir, `${name}-start.png`) });
  if (phone) await page.touchscreen.tap(100, 100);
  else await page.mouse.click(512, 384);
  const clicked = Date.now();
  for (const moment of moments.map(Number)) {
    const wait = clicked + moment * 1000 - Date.now();
    if (wait > 0) await sleep(wait);
    await page.screenshot({ path: path.join(outdir, `${name}-${moment}s.png`) });
  }
  const timing = await page.evaluate(() => window.invitationFirstFrameAt - window.invitationStartedAt);
  console.log(`first frame ${timing.toFixed(0)} ms after the click`);
  await page.keyboard.press('Escape');
  await sleep(1500);
  await page.screenshot({ path: path.join(outdir, `${name}-ended.png`) });
  for (const line of lines) console.log(`[${line.type}] ${line.text}`);
  console.log(server.requests.map((r) => `${r.status} ${r.path}`).join('\n'));
} finally {
  await browser.close();
  await server.close();
}
