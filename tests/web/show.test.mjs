// The browser build as a viewer meets it, in each browser named by
// INVITATION_BROWSERS (default: chromium and firefox), on the folder named
// by INVITATION_WEB_FOLDER (the zip unpacked into an empty folder).
// INVITATION_STILLS names a folder with the capture tool's stills of the
// same moments (at-600.png, at-3650.png, at-5700.png, 1024x768);
// INVITATION_TEST_SHOTS, when set, keeps the screenshots there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveFolder, launch, recordConsole, sleep } from './browsers.mjs';

const folder = path.resolve(process.env.INVITATION_WEB_FOLDER || '');
const stills = path.resolve(process.env.INVITATION_STILLS || '');
const browsers = (process.env.INVITATION_BROWSERS || 'chromium firefox').split(/\s+/).filter(Boolean);
const shots = process.env.INVITATION_TEST_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'web-shots-'));
fs.mkdirSync(shots, { recursive: true });

// The screenshot against the capture tool's still of the same moment:
// ImageMagick's root mean square difference over all channels, 0 to 1, of
// the whole picture or of one region (ImageMagick's WxH+X+Y).
function difference(shot, still, region = '') {
  const part = region ? `[${region}]` : '';
  let output = '';
  try {
    execFileSync('compare', ['-metric', 'RMSE', shot + part, still + part, 'null:'],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    // compare exits with 1 when the pictures differ at all.
    output = String(error.stderr);
  }
  const match = /\(([\d.e-]+)\)/.exec(output);
  return match ? Number(match[1]) : 0;
}

// Moments of the show whose pictures hold still long enough to be caught
// by a clock outside the program (show time in hundredths, and how far the
// screenshot may stand from the still). PIC1 stands fully faded in from
// 5.5 to 7 s; the title words are over it from 36.5 s, growing slowly while
// the bars move with the music; page 1 rests from about 53 s on, its text
// above the bars, which go on moving with the music.
// Measured in Chromium: PIC1 0.0000 (the same pixels), the title 0.037
// (the bars), page 1's text 0.00x.
const moments = [
  { name: 'pic1', at: 600, threshold: 0.02 },
  { name: 'title', at: 3650, threshold: 0.12 },
  { name: 'page1', at: 5700, threshold: 0.03, region: '1024x440+0+0' },
];

async function openShow(browserName, { withoutAudio = false } = {}) {
  const server = await serveFolder(folder);
  const browser = await launch(browserName);
  const page = await browser.newPage();
  const lines = recordConsole(page);
  if (withoutAudio) {
    await page.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
  const close = async () => {
    await browser.close();
    await server.close();
  };
  return { server, browser, page, lines, close };
}

const logText = (lines) => lines.map((line) => line.text).join('\n');

for (const browserName of browsers) {
  test(`${browserName}: the show from the start screen to its end`, { timeout: 240000 }, async (t) => {
    const { server, page, lines, close } = await openShow(browserName);
    try {
      const hint = await page.$eval('#start', (screen) => screen.textContent);
      assert.match(hint, /click or press a key to start/);
      await page.screenshot({ path: path.join(shots, `${browserName}-start.png`) });

      await page.mouse.click(512, 384);
      await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 10000 });
      // Show time 0 is when the clock starts, right before the first frame;
      // the loading between the click and it takes a second or two.
      const sinceFirstFrame = await page.evaluate(() => performance.now() - window.invitationFirstFrameAt);
      const showStart = Date.now() - sinceFirstFrame;
      assert.match(logText(lines), / --- Application started ---/);

      for (const moment of moments) {
        const wait = showStart + moment.at * 10 - Date.now();
        if (wait > 0) await sleep(wait);
        const shot = path.join(shots, `${browserName}-${moment.name}.png`);
        await page.screenshot({ path: shot });
        const measured = difference(shot, path.join(stills, `at-${moment.at}.png`), moment.region);
        t.diagnostic(`${moment.name}: RMSE ${measured.toFixed(4)} against the still (threshold ${moment.threshold})`);
        assert.ok(measured <= moment.threshold,
          `${moment.name} differs from the capture tool's still by ${measured} (${shot})`);
      }

      // Held SPACE turns page 1 away; page 2 is a different picture.
      const before = path.join(shots, `${browserName}-before-turn.png`);
      await page.screenshot({ path: before });
      await page.keyboard.down('Space');
      await sleep(400);
      await page.keyboard.up('Space');
      await sleep(4000);
      const after = path.join(shots, `${browserName}-after-turn.png`);
      await page.screenshot({ path: after });
      assert.match(logText(lines), /key 'space' pressed\./);
      assert.ok(difference(before, after) > 0.02, 'the page did not turn');
      assert.equal(await page.evaluate(() => window.scrollY), 0, 'SPACE scrolled the page');

      await page.keyboard.press('Escape');
      await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
      await page.screenshot({ path: path.join(shots, `${browserName}-ended.png`) });
      const log = logText(lines);
      assert.match(log, /key 'escape' pressed\./);
      assert.match(log, /Application terminating\.\.\./);
      assert.ok(await page.$('#again'), 'no way to play again');

      const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
      assert.deepEqual(errors, [], 'errors in the console');
      const outside = server.requests.filter((request) => request.status !== 200);
      assert.deepEqual(outside, [], 'requests for files the folder does not have');
    } finally {
      await close();
    }
  });

  test(`${browserName}: without audio the show runs silent`, { timeout: 120000 }, async () => {
    const { page, lines, close } = await openShow(browserName, { withoutAudio: true });
    try {
      await page.mouse.click(512, 384);
      await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 10000 });
      await sleep(6000);
      const shot = path.join(shots, `${browserName}-silent-pic1.png`);
      await page.screenshot({ path: shot });
      const log = logText(lines);
      // The log's start line has no newline, so "Error!" runs on after it,
      // as on a desktop console.
      assert.match(log, /Error!\nError initializing output device\./);
      assert.ok(difference(shot, path.join(stills, 'at-600.png')) <= moments[0].threshold,
        'the silent show does not show PIC1 at 6 s');
    } finally {
      await close();
    }
  });
}
