// The page on a phone, as Chromium emulates one (390x844 CSS pixels at a
// ratio of 3, touch events, a coarse pointer), and the same page on the
// desktop: the words fit the viewer's input, the start screen's words stay
// off the still's own, and on the phone a tap turns the page, two fingers
// enlarge the picture and the controls in the corner go full screen and end
// the show without turning a page. Firefox has no touch emulation here: it
// gets the desktop cases. Same folder and browsers as show.test.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveFolder, launch, recordConsole, sleep } from './browsers.mjs';

const folder = path.resolve(process.env.INVITATION_WEB_FOLDER || '');
const browsers = (process.env.INVITATION_BROWSERS || 'chromium firefox').split(/\s+/).filter(Boolean);
const shots = process.env.INVITATION_TEST_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'web-shots-'));
fs.mkdirSync(shots, { recursive: true });

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const viewports = [
  { name: 'phone-portrait', touch: true, viewport: phone },
  { name: 'phone-landscape', touch: true, viewport: { ...phone, width: 844, height: 390 } },
  { name: 'desktop-4x3', touch: false, viewport: { width: 1024, height: 768 } },
  { name: 'desktop-16x9', touch: false, viewport: { width: 1280, height: 720 } },
  { name: 'desktop-narrow', touch: false, viewport: { width: 600, height: 900 } },
];

// Where web/still.jpg (1024x768) has words of its own, in its pixels: the
// name over the forest and the date below it.
const stillWords = [
  { name: 'the name', left: 95, top: 25, right: 970, bottom: 325 },
  { name: 'the date', left: 140, top: 485, right: 885, bottom: 580 },
];

// What the start screen says for each input.
const words = {
  touch: { shown: [/tap to start/, /a tap turns the page/, /two fingers/], hidden: /click|press a key|ESC|\bF\b/ },
  keys: {
    shown: [/click or press a key to start/, /SPACE/, /F full screen/, /ESC ends the show/],
    hidden: /tap to start|two fingers/,
  },
};

async function openStart(browser, url, viewport, prepare = null) {
  const page = await browser.newPage();
  const lines = recordConsole(page);
  await page.setViewport(viewport);
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
  return { page, lines };
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

for (const browserName of browsers) {
  const cases = viewports.filter((each) => browserName === 'chromium' || !each.touch);
  test(`${browserName}: the start screen's words fit the input and stay off the still's words`,
    { timeout: 240000 }, async (t) => {
      const server = await serveFolder(folder);
      const browser = await launch(browserName);
      try {
        for (const { name, touch, viewport } of cases) {
          const { page } = await openStart(browser, server.url, viewport);
          const seen = await page.evaluate(() => {
            const box = (element) => {
              const rect = element.getBoundingClientRect();
              return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
            };
            const start = document.getElementById('start');
            return {
              text: start.innerText,
              screen: box(start),
              words: ['#start h1', '#start .hint', '#start .keys'].map((selector) =>
                ({ selector, ...box(document.querySelector(selector)) })),
              fullScreen: box(document.getElementById('fullscreen')),
            };
          });
          await page.screenshot({ path: path.join(shots, `${browserName}-start-${name}.png`) });
          const expected = words[touch ? 'touch' : 'keys'];
          for (const pattern of expected.shown) assert.match(seen.text, pattern, `${name}: the start screen`);
          assert.doesNotMatch(seen.text, expected.hidden, `${name}: words for the other input`);

          // The still stands as the picture will: 4:3, as large as fits,
          // centred.
          const width = seen.screen.right - seen.screen.left;
          const height = seen.screen.bottom - seen.screen.top;
          const scale = Math.min(width / 1024, height / 768);
          const left = seen.screen.left + (width - 1024 * scale) / 2;
          const top = seen.screen.top + (height - 768 * scale) / 2;
          const regions = stillWords.map((region) => ({
            name: region.name,
            left: left + region.left * scale,
            right: left + region.right * scale,
            top: top + region.top * scale,
            bottom: top + region.bottom * scale,
          }));
          for (const box of [...seen.words, { selector: '#fullscreen', ...seen.fullScreen }]) {
            assert.ok(box.bottom > box.top, `${name}: ${box.selector} is not shown`);
            assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height,
              `${name}: ${box.selector} runs off the screen (${JSON.stringify(box)})`);
            for (const region of regions) {
              assert.ok(!overlaps(box, region),
                `${name}: ${box.selector} ${JSON.stringify(box)} covers the still's ${region.name}`);
            }
          }
          await page.close();
        }
      } finally {
        await browser.close();
        await server.close();
      }
    });
}

const pressesOf = (lines, key) => lines.filter((line) => line.text.includes(`key '${key}' pressed.`)).length;

// Two fingers as the browser meets them (CDP's touch events): one down,
// then the other, `from` CSS pixels apart around (x, y), moved to `to`
// apart in small steps, lifted.
async function pinch(cdp, x, y, from, to) {
  const points = (spread) => [
    { x: x - spread / 2, y, id: 1 },
    { x: x + spread / 2, y, id: 2 },
  ];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(from).slice(0, 1) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(from) });
  const steps = 16;
  for (let step = 1; step <= steps; ++step) {
    const spread = from + ((to - from) * step) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(spread) });
    await sleep(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// One finger drawn 120 CSS pixels across the picture.
async function pan(cdp, x, y) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  for (let moved = 10; moved <= 120; moved += 10) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x - moved, y, id: 1 }] });
    await sleep(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const centreOf = (page, selector) => page.$eval(selector, (element) => {
  const rect = element.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
});
// Where the picture is seen and how large, enlarged or not.
const pictureBox = (page) => page.$eval('#screen', (canvas) => {
  const rect = canvas.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width };
});
const tapOn = async (page, selector) => {
  const { x, y } = await centreOf(page, selector);
  await page.touchscreen.tap(x, y);
};

if (browsers.includes('chromium')) {
  test('chromium: on a phone taps turn pages, two fingers enlarge, the corner\'s controls work', { timeout: 240000 },
    async (t) => {
      const server = await serveFolder(folder);
      const browser = await launch('chromium');
      try {
        // The orientations the page asks the screen for, passed on to the
        // browser (headless Chromium refuses them all).
        const watchLocks = (page) => page.evaluateOnNewDocument(() => {
          window.orientationLocks = [];
          const lock = screen.orientation.lock.bind(screen.orientation);
          screen.orientation.lock = (orientation) => {
            window.orientationLocks.push(orientation);
            return lock(orientation);
          };
        });
        const { page, lines } = await openStart(browser, server.url, phone, watchLocks);
        const cdp = await page.createCDPSession();
        await page.touchscreen.tap(195, 422);
        await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 20000 });
        // The end control is there from the first frame on.
        assert.ok(await page.$eval('#end', (button) => button.offsetWidth > 0), 'no end control during the show');
        // Page 1 at rest.
        await page.waitForFunction(() => window.invitationShowTime >= 5700, { timeout: 180000, polling: 50 });
        await page.screenshot({ path: path.join(shots, 'chromium-phone-page1.png') });

        const picture = await centreOf(page, '#screen');
        const small = await pictureBox(page);
        // Each gesture with what it must do to the picture, seen from
        // before it to after it.
        const gestures = [
          {
            name: 'a tap on the full-screen control',
            turns: false,
            act: () => tapOn(page, '#fullscreen'),
            check: async () => {
              assert.ok(await page.evaluate(() => !!document.fullscreenElement), 'not in full screen');
              assert.deepEqual(await page.evaluate(() => window.orientationLocks), ['landscape']);
            },
          },
          {
            name: 'two fingers spreading',
            turns: false,
            act: () => pinch(cdp, picture.x, picture.y, 90, 250),
            check: async (before, after) => {
              assert.ok(after.width > 2 * before.width,
                `the picture was not enlarged (${before.width} to ${after.width} CSS pixels across)`);
              await page.screenshot({ path: path.join(shots, 'chromium-phone-enlarged.png') });
              // Drawn at the size it covers, up to 2048 pixels across.
              const buffer = await page.$eval('#screen', (canvas) => canvas.width);
              assert.ok(buffer > small.width * 3, `the enlarged picture is drawn at ${buffer} pixels across`);
            },
          },
          { name: 'a tap on the enlarged picture', turns: true, act: () => page.touchscreen.tap(195, 300) },
          {
            name: 'a finger drawn across the enlarged picture',
            turns: false,
            act: () => pan(cdp, 200, 300),
            check: (before, after) => assert.ok(after.left < before.left - 60,
              `the enlarged picture did not follow the finger (${before.left} to ${after.left})`),
          },
          {
            name: 'two fingers closing',
            turns: false,
            act: () => pinch(cdp, picture.x, picture.y, 250, 60),
            check: (before, after) => assert.deepEqual(after, small, 'the picture is not back at its own size'),
          },
          { name: 'a tap on the picture', turns: true, act: () => page.touchscreen.tap(picture.x, picture.y) },
        ];
        for (const { name, turns, act, check } of gestures) {
          const presses = pressesOf(lines, 'space');
          const before = await pictureBox(page);
          await act();
          // The program logs a key in the frame after it arrives.
          await sleep(500);
          assert.equal(pressesOf(lines, 'space') - presses, turns ? 1 : 0,
            `${name} ${turns ? 'did not turn' : 'turned'} the page`);
          if (check) await check(before, await pictureBox(page));
        }

        await tapOn(page, '#end');
        await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
        assert.equal(pressesOf(lines, 'escape'), 1);
        assert.equal(await page.$eval('#ended-text', (text) => text.textContent), 'The show has ended.');
        assert.match(lines.map((line) => line.text).join('\n'), /Application terminating\.\.\./);
        assert.equal(await page.$eval('#end', (button) => button.offsetWidth), 0, 'the end control outlives the show');
        const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
        assert.deepEqual(errors, [], 'errors in the console');
      } finally {
        await browser.close();
        await server.close();
      }
    });
}

// On the desktop the show is played with keys and hides its controls from a
// still mouse; there is no end control, ESC is the end.
for (const browserName of browsers) {
  test(`${browserName}: on the desktop no end control, and the controls hide`, { timeout: 120000 }, async () => {
    const server = await serveFolder(folder);
    const browser = await launch(browserName);
    try {
      const { page } = await openStart(browser, server.url, { width: 1024, height: 768 });
      await page.mouse.click(512, 384);
      await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 20000 });
      const controls = await page.evaluate(() => ({
        end: document.getElementById('end').offsetWidth,
        fullScreen: getComputedStyle(document.getElementById('fullscreen')).opacity,
      }));
      assert.deepEqual(controls, { end: 0, fullScreen: '0' });
      await page.keyboard.down('Escape');
      await sleep(400);
      await page.keyboard.up('Escape');
      await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
    } finally {
      await browser.close();
      await server.close();
    }
  });
}
