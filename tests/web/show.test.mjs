// The browser build as a viewer meets it, in each browser named by
// INVITATION_BROWSERS (default: chromium and firefox), on the folder named
// by INVITATION_WEB_FOLDER (the zip unpacked into an empty folder).
// INVITATION_STILLS names a folder with the capture tool's stills (1024x768)
// of stretches around the moments caught, a folder each (590-610 holds
// 00000.png for show time 590, 00001.png for 591, ...);
// INVITATION_TEST_SHOTS, when set, keeps the screenshots there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { serveFolder, launch, recordConsole, sleep } from './browsers.mjs';
import { watchPage, readWatch, gaps, musicPositionAt, linuxCaptureTool } from './watch.mjs';

const folder = path.resolve(process.env.INVITATION_WEB_FOLDER || '');
const stills = path.resolve(process.env.INVITATION_STILLS || '');
const browsers = (process.env.INVITATION_BROWSERS || 'chromium firefox').split(/\s+/).filter(Boolean);
const shots = process.env.INVITATION_TEST_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'web-shots-'));
fs.mkdirSync(shots, { recursive: true });

// ImageMagick's root mean square difference over all channels, 0 to 1, of
// two pictures or of one region of them (ImageMagick's WxH+X+Y).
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

// The picture is read at the first frame the page draws after the moment,
// some hundredths past it, and the page lines sway with show time: so it is
// held against the stills of a stretch from a little before the moment to
// well after it, one a hundredth apart, and the nearest one counts. A
// machine loaded with other work may draw that frame later still: the
// stretch then reaches on to the frame's show time, and the capture tool
// draws the stills past the prepared ones.
function nearestStill(shot, moment, shownAt) {
  const stretches = [{ from: moment.from, to: moment.to, folder: path.join(stills, `${moment.from}-${moment.to}`) }];
  const to = Math.max(moment.to, shownAt + 5);
  if (to > moment.to) stretches.push({ from: moment.to, to, folder: drawStills(moment.to, to) });
  const measured = new Map();
  const rmseAt = (time) => {
    const stretch = stretches.find((each) => time >= each.from && time < each.to);
    if (!stretch) return Infinity;
    if (!measured.has(time)) {
      const file = path.join(stretch.folder, `${String(time - stretch.from).padStart(5, '0')}.png`);
      measured.set(time, difference(shot, file, moment.region));
    }
    return measured.get(time);
  };
  // Every fifth still first, then the hundredths around the nearest of
  // those: the differences grow steadily away from the frame shown.
  let best = moment.from;
  for (let time = moment.from; time < to; time += 5) if (rmseAt(time) < rmseAt(best)) best = time;
  for (let time = best - 4; time <= best + 4; ++time) if (rmseAt(time) < rmseAt(best)) best = time;
  for (const stretch of stretches.slice(1)) fs.rmSync(stretch.folder, { recursive: true, force: true });
  return { time: best, rmse: rmseAt(best), to };
}

// The capture tool's stills of show times from to to (hundredths), drawn
// off-screen as tests/web/prepare.sh draws the prepared ones.
function drawStills(from, to) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'web-late-stills-'));
  const env = { ...process.env };
  delete env.DISPLAY;
  execFileSync(linuxCaptureTool, ['--from', String(from), '--to', String(to), '--fps', '100', '-o', folder],
    { stdio: 'ignore', env });
  return folder;
}

// Past this, a picture says nothing of the moment it was asked for.
const latestShot = 1000;

// Moments of the show (show time in hundredths), the stretch of stills
// around each (the folders tests/web/prepare.sh has the capture tool draw)
// and how far the picture may stand from the nearest still. PIC1 stands
// fully faded in from 5.5 to 7 s; the title words grow slowly over it while
// the bars move with the music; page 1 is at rest, its lines swaying, and
// only its text is compared, not the bars below.
// Measured: PIC1 0.0000 in both browsers (the same pixels); the title
// 0.02 in Chromium, 0.008 in Firefox (the bars, which follow the music as
// heard, as the capture tool's follow the music as rendered); page 1's text
// 0.02-0.03 in Chromium, single pixels along the glyphs' edges.
const moments = [
  { name: 'pic1', at: 600, from: 590, to: 610, threshold: 0.02 },
  { name: 'title', at: 3650, from: 3600, to: 3800, threshold: 0.12 },
  { name: 'page1', at: 5700, from: 5650, to: 5950, threshold: 0.06, region: '1024x400+0+0' },
];

// Opens the page, served on 127.0.0.1 (by a server that does not compress,
// or with serverOptions, see serveFolder), or with fromFile as a
// double-clicked index.html opens, as a file: URL, with no server at all.
async function openShow(browserName, {
  withoutAudio = false, width = 1024, height = 768, prepare = null, fromFile = false, serverOptions = {},
} = {}) {
  const server = fromFile ? null : await serveFolder(folder, serverOptions);
  const browser = await launch(browserName, { width, height });
  const page = await browser.newPage();
  const lines = recordConsole(page);
  if (withoutAudio) {
    await page.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  if (prepare) await prepare(page);
  await page.goto(fromFile ? pathToFileURL(path.join(folder, 'index.html')).href : server.url, { waitUntil: 'load' });
  await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
  const close = async () => {
    await browser.close();
    if (server) await server.close();
  };
  return { server, browser, page, lines, close };
}

const logText = (lines) => lines.map((line) => line.text).join('\n');
const count = (text, pattern) => (text.match(pattern) || []).length;

// The show's time as the page was told it with its last frame, in
// hundredths of a second: it follows the music as heard, which need not keep
// to the wall clock (Firefox's stand-in output runs at 0.9 of real time
// here), so the tests wait on it rather than on their own clock.
const showTimeOf = (page) => page.evaluate(() => window.invitationShowTime);

async function waitForShowTime(page, time, timeout = 180000) {
  await page.waitForFunction((at) => window.invitationShowTime >= at, { timeout, polling: 10 }, time);
}

// Clicks or taps start the show; waits for its first frame. The clock
// starts right before it, and the loading between the click and that frame
// takes a second or two.
async function showStarted(page) {
  await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 20000 });
}

// The picture of the next frame as the program drew it, and that frame's
// show time. The canvas is read in the frame's own animation callback,
// which runs after the program's (the program asks for each frame as it
// finishes the one before, so before anyone else can), once the program
// has drawn and before the browser presents the frame and clears it. The
// show time comes with the frame after, as the page is told it. A
// screenshot would wait for the browser's compositor as well, which a
// machine loaded with other work starves for a minute and more while the
// show itself goes on drawing.
async function canvasPicture(page, file) {
  const { url, shownAt } = await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const url = document.getElementById('screen').toDataURL('image/png');
      requestAnimationFrame(() => resolve({ url, shownAt: window.invitationShowTime }));
    });
  }));
  fs.writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  return shownAt;
}

async function catchMoment(t, page, browserName, moment, label = moment.name) {
  await waitForShowTime(page, moment.at);
  const shot = path.join(shots, `${browserName}-${label}.png`);
  const shownAt = await canvasPicture(page, shot);
  assert.ok(shownAt - moment.at <= latestShot,
    `${label}: the frame for show time ${moment.at} came only at ${shownAt}`);
  const nearest = nearestStill(shot, moment, shownAt);
  t.diagnostic(`${label}: RMSE ${nearest.rmse.toFixed(4)} against the still of show time ${nearest.time}` +
    ` (caught for ${moment.at}, drawn for ${shownAt}, threshold ${moment.threshold})`);
  assert.ok(nearest.rmse <= moment.threshold,
    `${label} differs from the capture tool's stills of ${moment.from}-${nearest.to} by ${nearest.rmse} (${shot})`);
}

// A key held for a few frames, as a person presses it: the show reads keys
// as held, and a press shorter than a frame may never be seen held.
async function holdKey(page, key) {
  await page.keyboard.down(key);
  await sleep(400);
  await page.keyboard.up(key);
}

async function pageTurns(page, browserName, label, turn) {
  const before = path.join(shots, `${browserName}-before-${label}.png`);
  await canvasPicture(page, before);
  await turn();
  // The leaving page sinks for at least 2.56 s; the next one slides in.
  await sleep(4000);
  const after = path.join(shots, `${browserName}-after-${label}.png`);
  await canvasPicture(page, after);
  return difference(before, after) > 0.02;
}

async function endShow(page) {
  await holdKey(page, 'Escape');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
}

for (const browserName of browsers) {
  test(`${browserName}: the show from the start screen to its end, and again`, { timeout: 300000 }, async (t) => {
    const { server, page, lines, close } = await openShow(browserName);
    try {
      const hint = await page.$eval('#start', (screen) => screen.innerText);
      assert.match(hint, /click or press a key to start/);
      await page.screenshot({ path: path.join(shots, `${browserName}-start.png`) });
      const titles = [await page.title()];

      await page.mouse.click(512, 384);
      await showStarted(page);
      assert.match(logText(lines), / --- Application started ---/);
      titles.push(await page.title());
      for (const moment of moments) await catchMoment(t, page, browserName, moment);

      // The program hears only the keys it uses; the others stay the
      // browser's.
      await page.keyboard.press('KeyA');
      await sleep(300);
      assert.doesNotMatch(logText(lines), /key 'a' pressed\./, 'the program took a key it does not use');

      // Held SPACE turns page 1 away, once: the keyboard's repeats are not
      // presses of their own.
      assert.ok(await pageTurns(page, browserName, 'space', () => holdKey(page, 'Space')), 'SPACE did not turn the page');
      assert.equal(count(logText(lines), /key 'space' pressed\./g), 1);
      assert.equal(await page.evaluate(() => window.scrollY), 0, 'SPACE scrolled the page');

      // Where there is no keyboard, a finger on the picture is SPACE.
      const tapped = await pageTurns(page, browserName, 'tap', async () => {
        await page.touchscreen.touchStart(512, 384);
        await sleep(400);
        await page.touchscreen.touchEnd();
      });
      assert.ok(tapped, 'a tap did not turn the page');
      assert.equal(count(logText(lines), /key 'space' pressed\./g), 2);

      await endShow(page);
      await page.screenshot({ path: path.join(shots, `${browserName}-ended.png`) });
      let log = logText(lines);
      assert.match(log, /key 'escape' pressed\./);
      assert.match(log, /Application terminating\.\.\./);

      // One title from the start screen to the end: the program's caption.
      titles.push(await page.title());
      const caption = /Title set to: (.*?) --- Application started ---/.exec(log)[1];
      assert.deepEqual(titles, [caption, caption, caption], 'the title changes');

      // Played again from the page it ended on, with the keyboard alone (Tab
      // moves between the controls, Enter presses the one with the focus):
      // the show starts from its beginning, with its own log.
      const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
      assert.equal(await focused(), 'again');
      await page.keyboard.press('Tab');
      assert.notEqual(await focused(), 'again', 'Tab did not move the focus');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(), 'again', 'Shift+Tab did not move the focus back');
      await page.evaluate(() => {
        window.invitationFirstFrameAt = 0;
        window.invitationShowTime = -1;
      });
      await page.keyboard.press('Enter');
      await showStarted(page);
      await catchMoment(t, page, browserName, moments[0], 'again-pic1');
      await endShow(page);
      log = logText(lines);
      assert.equal(count(log, / --- Application started ---/g), 2);
      assert.equal(count(log, /Application terminating\.\.\./g), 2);

      const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
      assert.deepEqual(errors, [], 'errors in the console');
      const outside = server.requests.filter((request) => request.status !== 200);
      assert.deepEqual(outside, [], 'requests for files the folder does not have');
    } finally {
      await close();
    }
  });

  test(`${browserName}: without audio the show runs silent`, { timeout: 120000 }, async (t) => {
    const { page, lines, close } = await openShow(browserName, { withoutAudio: true });
    try {
      await page.mouse.click(512, 384);
      await showStarted(page);
      await catchMoment(t, page, browserName, moments[0], 'silent-pic1');
      // The log's start line has no newline, so "Error!" runs on after it,
      // as on a desktop console.
      assert.match(logText(lines), /Error!\nError initializing output device\./);
      await endShow(page);
    } finally {
      await close();
    }
  });
}

// The show's clock against the music heard, watched from outside: for each
// frame drawn since `since` (ms on the page's clock), the show time the
// page was told for it less the music's position heard when it was drawn,
// in seconds. Their median is a frame's worth from zero when the clock
// follows the music, whatever the machine's speed; a clock that ran on
// through a stall or a hidden page would stand off by that long.
function clockAgainstMusic(watch, since, until = Infinity) {
  const rate = watch.starts.length ? watch.starts[0].rate : 44100;
  const offsets = watch.frames
    .filter((frame) => frame.at >= since && frame.at < until && frame.showTime > 0)
    .map((frame) => frame.showTime / 100 - musicPositionAt(watch, frame.at) / rate)
    .sort((a, b) => a - b);
  assert.ok(offsets.length > 0, 'no frames to hold against the music');
  return offsets[Math.floor(offsets.length / 2)];
}

const pageNow = (page) => page.evaluate(() => performance.now());

// The page's main thread busy for a quarter of a second, as a long frame
// would keep it, and the page hidden for a while (another tab in front):
// the sound goes on without a gap through the first, show and music pause
// together through the second, and the show's clock stays on the music's
// position through both.
for (const browserName of browsers) {
  test(`${browserName}: through a stalled page and a hidden one the show keeps to its music`,
    { timeout: 240000 }, async (t) => {
      const { page, lines, close } = await openShow(browserName, { prepare: watchPage });
      try {
        await page.mouse.click(512, 384);
        await showStarted(page);
        await waitForShowTime(page, 300);
        const start = await pageNow(page);

        await waitForShowTime(page, (await showTimeOf(page)) + 150);
        const stalled = await pageNow(page);
        await page.evaluate(() => {
          const end = performance.now() + 250;
          while (performance.now() < end);
        });
        await waitForShowTime(page, (await showTimeOf(page)) + 150);

        const hidden = await pageNow(page);
        await page.evaluate(() => {
          Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
          Object.defineProperty(document, 'hidden', { value: true, configurable: true });
          document.dispatchEvent(new Event('visibilitychange'));
        });
        await page.waitForFunction(() => {
          const contexts = window.invitationWatch.contexts;
          return contexts[contexts.length - 1].state === 'suspended';
        }, { timeout: 20000, polling: 10 });
        // A frame or two for the last of the music to reach the clock.
        await sleep(200);
        const heldAt = await showTimeOf(page);
        await sleep(1500);
        const heldFor = (await showTimeOf(page)) - heldAt;
        await page.evaluate(() => {
          delete document.visibilityState;
          delete document.hidden;
          document.dispatchEvent(new Event('visibilitychange'));
        });
        const shown = await pageNow(page);
        await waitForShowTime(page, heldAt + 200);

        const watch = await readWatch(page);
        const before = clockAgainstMusic(watch, start, stalled);
        const afterStall = clockAgainstMusic(watch, stalled + 300, hidden);
        const afterHidden = clockAgainstMusic(watch, shown + 300);
        t.diagnostic(`show time less music heard: ${(1000 * before).toFixed(0)} ms before the stall, ` +
          `${(1000 * afterStall).toFixed(0)} ms after it, ${(1000 * afterHidden).toFixed(0)} ms after the page ` +
          `was hidden for 1.7 s; the clock moved ${heldFor} hundredths while hidden`);
        assert.deepEqual(gaps(watch), [], 'the scheduled sound has gaps');
        assert.ok(heldFor <= 2, `the show went on ${heldFor} hundredths while the page was hidden`);
        for (const [when, offset] of [['after the stall', afterStall], ['after the hidden page', afterHidden]]) {
          assert.ok(Math.abs(offset - before) < 0.05,
            `${when} the show's clock stands ${(1000 * (offset - before)).toFixed(0)} ms off where it stood`);
        }
        assert.ok(Math.abs(before) < 0.05, `the show's clock stands ${(1000 * before).toFixed(0)} ms off the music`);
        const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
        assert.deepEqual(errors, [], 'errors in the console');
      } finally {
        await close();
      }
    });

  // A browser whose audio context never starts (no output device, or it
  // will not play): after a couple of seconds the show gives the sound up
  // and runs on its own clock.
  test(`${browserName}: an audio output that never starts leaves the show running silent`,
    { timeout: 120000 }, async (t) => {
      const neverStarts = (page) => page.evaluateOnNewDocument(() => {
        const Original = window.AudioContext;
        window.AudioContext = class extends Original {
          constructor(...args) {
            super(...args);
            super.suspend();
          }
          resume() {
            return Promise.resolve();
          }
        };
      });
      const { page, lines, close } = await openShow(browserName, { prepare: neverStarts });
      try {
        await page.mouse.click(512, 384);
        await showStarted(page);
        await catchMoment(t, page, browserName, moments[0], 'never-started-pic1');
        assert.match(logText(lines), /The sound output did not start; the show runs silent\./);
        await endShow(page);
      } finally {
        await close();
      }
    });
}

// What the loading bar said, each text it showed in order.
const recordLoadingTexts = (page) => page.evaluateOnNewDocument(() => {
  window.invitationLoadingTexts = [];
  document.addEventListener('DOMContentLoaded', () => {
    const text = document.getElementById('loading-text');
    new MutationObserver(() => window.invitationLoadingTexts.push(text.textContent))
      .observe(text, { childList: true, characterData: true, subtree: true });
  });
});

const packedFiles = ['invitation.wasm.gz', 'invitation.data.gz'];
const packedMegabytes = () =>
  (packedFiles.reduce((sum, name) => sum + fs.statSync(path.join(folder, name)).size, 0) / 1e6).toFixed(1);

// The page fetches the program and its data packed, whatever the server
// does with them, and its bar says how much of how much has come. Before
// the viewer asks, the program has started and waits ready behind the start
// screen: its log begun, its sound's context made and held suspended with
// the music queued on it.
const servers = [
  { what: 'a server that does not compress', options: {} },
  { what: 'a server that sends the packed files with Content-Encoding: gzip', options: { gzipEncoded: true } },
];
for (const browserName of browsers) {
  test(`${browserName}: the page loads packed, from either server, and the program waits ready`,
    { timeout: 240000 }, async (t) => {
      for (const { what, options } of servers) {
        const prepare = async (page) => {
          await watchPage(page);
          await recordLoadingTexts(page);
        };
        const { server, page, lines, close } = await openShow(browserName, { prepare, serverOptions: options });
        try {
          const fetched = server.requests.map((request) => request.path).sort();
          assert.deepEqual(fetched, ['/', '/invitation.data.gz', '/invitation.js', '/invitation.wasm.gz', '/still.jpg'],
            `from ${what}`);
          const texts = await page.evaluate(() => window.invitationLoadingTexts);
          const counted = texts.map((text) => /^(\d+\.\d) of (\d+\.\d) MB$/.exec(text)).filter(Boolean);
          t.diagnostic(`from ${what}: ${counted.length} counts, the last "${texts.filter((x) => / MB$/.test(x)).pop()}"`);
          assert.ok(counted.length > 0, `from ${what} the bar never said how much of how much: ${texts.join(' | ')}`);
          const total = packedMegabytes();
          for (const [text, got, of] of counted) {
            assert.equal(of, total, `"${text}" from ${what}: the packed files are ${total} MB`);
            assert.ok(Number(got) <= Number(of), `"${text}" from ${what}`);
          }
          assert.equal(counted[counted.length - 1][1], total, `from ${what} the bar did not reach the end`);

          assert.match(logText(lines), / --- Application started ---/, 'the program did not start behind the screen');
          const sound = await page.evaluate(() => ({
            contexts: window.invitationWatch.contexts.map((context) => context.state),
            queued: window.invitationWatch.starts.length,
          }));
          assert.deepEqual(sound.contexts, ['suspended'], 'the sound is not held before the viewer asks');
          assert.ok(sound.queued > 0, 'no music queued before the viewer asks');

          await page.mouse.click(512, 384);
          await showStarted(page);
          await catchMoment(t, page, browserName, moments[0], `loaded-${options.gzipEncoded ? 'encoded' : 'plain'}-pic1`);
          const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
          assert.deepEqual(errors, [], `errors in the console, from ${what}`);
        } finally {
          await close();
        }
      }
    });

  // index.html double-clicked: a file: page, which may fetch nothing. It
  // plays as from a server, with its sound. The start screen stands a
  // while first, and a key that is no key of the show's starts it: the
  // program does not hear it, and the show's clock stands on the music
  // heard all the same, its time 0 the first sample.
  test(`${browserName}: index.html opened as a file plays, with its sound`, { timeout: 180000 }, async (t) => {
    const { page, lines, close } = await openShow(browserName, { fromFile: true, prepare: watchPage });
    try {
      await sleep(1500);
      await page.keyboard.press('KeyA');
      await showStarted(page);
      const started = await pageNow(page);
      await catchMoment(t, page, browserName, moments[0], 'file-pic1');
      const watch = await readWatch(page);
      const offset = clockAgainstMusic(watch, started + 300);
      t.diagnostic(`show time less music heard: ${(1000 * offset).toFixed(0)} ms`);
      assert.ok(Math.abs(offset) < 0.05, `the show's clock stands ${(1000 * offset).toFixed(0)} ms off the music`);
      assert.equal(await page.evaluate(() => window.invitationWatch.contexts[0].state), 'running');
      assert.deepEqual(gaps(watch), [], 'the scheduled sound has gaps');
      assert.doesNotMatch(logText(lines), /key 'a' pressed\./, 'the program heard the key that started it');
      const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
      assert.deepEqual(errors, [], 'errors in the console');
      await endShow(page);
    } finally {
      await close();
    }
  });
}

// In a window of another shape the 4:3 picture is as large as it can be,
// centred between black bars, and drawn at the pixels it covers: as the
// capture tool draws it at that size (pic1-1280x720.png), not 1024x768
// stretched.
for (const browserName of browsers) {
  test(`${browserName}: a wide window shows the picture at its own size`, { timeout: 120000 }, async (t) => {
    const { page, close } = await openShow(browserName, { width: 1280, height: 720 });
    try {
      await page.mouse.click(640, 360);
      await showStarted(page);
      const buffer = await page.$eval('#screen', (canvas) => [canvas.width, canvas.height]);
      assert.deepEqual(buffer, [960, 720], 'the canvas does not draw at the size it covers');
      await waitForShowTime(page, 600);
      const shot = path.join(shots, `${browserName}-pic1-1280x720.png`);
      await page.screenshot({ path: shot });
      const rmse = difference(shot, path.join(stills, 'pic1-1280x720.png'));
      t.diagnostic(`pic1 at 1280x720: RMSE ${rmse.toFixed(4)} against the still (threshold ${moments[0].threshold})`);
      assert.ok(rmse <= moments[0].threshold, `PIC1 at 1280x720 differs from the still by ${rmse} (${shot})`);
      await endShow(page);
    } finally {
      await close();
    }
  });
}

// A picture the browser takes away (WEBGL_lose_context stands in for a
// graphics reset) ends the show, music and all, with a sentence that says
// why, and the show can be played again. Taken away while the program waits
// ready behind the start screen, it ends the show as soon as the viewer
// starts it, with the same sentence.
const losePicture = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
  const extension = gl && gl.getExtension('WEBGL_lose_context');
  if (!extension) return false;
  extension.loseContext();
  return true;
});
for (const browserName of browsers) {
  test(`${browserName}: a lost picture ends the show and says so`, { timeout: 120000 }, async () => {
    const { page, lines, close } = await openShow(browserName);
    try {
      await page.mouse.click(512, 384);
      await showStarted(page);
      await waitForShowTime(page, 100);
      assert.ok(await losePicture(page), 'the browser cannot take the picture away here');
      await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
      const sentence = await page.$eval('#ended-text', (text) => text.textContent);
      assert.match(sentence, /took the picture away/);
      await page.screenshot({ path: path.join(shots, `${browserName}-picture-lost.png`) });
      assert.match(logText(lines), /Application terminating\.\.\./);

      await page.evaluate(() => { window.invitationFirstFrameAt = 0; });
      await page.click('#again');
      await showStarted(page);
      await endShow(page);
      assert.equal(await page.$eval('#ended-text', (text) => text.textContent), 'The show has ended.');

      await page.reload({ waitUntil: 'load' });
      await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
      assert.ok(await losePicture(page), 'the browser cannot take the picture away here');
      await page.mouse.click(512, 384);
      await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
      assert.match(await page.$eval('#ended-text', (text) => text.textContent), /took the picture away/,
        'a picture lost before the start');
    } finally {
      await close();
    }
  });
}

// On a screen of many pixels (here 1280x960 CSS pixels at a ratio of 2)
// the picture still fills its place, but is drawn at no more than twice
// the show's 1024x768 each way.
for (const browserName of browsers) {
  test(`${browserName}: a dense screen draws at most 2048x1536`, { timeout: 120000 }, async () => {
    const { page, close } = await openShow(browserName, {
      width: 1280,
      height: 960,
      prepare: (page) => page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 2 }),
    });
    try {
      await page.mouse.click(640, 480);
      await showStarted(page);
      const sizes = await page.$eval('#screen', (canvas) => ({
        buffer: [canvas.width, canvas.height],
        shown: [canvas.clientWidth, canvas.clientHeight],
        ratio: window.devicePixelRatio,
      }));
      assert.equal(sizes.ratio, 2, 'the page does not have the ratio asked for');
      assert.deepEqual(sizes.shown, [1280, 960], 'the picture does not fill its place');
      assert.deepEqual(sizes.buffer, [2048, 1536], 'the drawing buffer is not capped');
      await endShow(page);
    } finally {
      await close();
    }
  });
}

// A browser that lacks what the show needs gets a plain sentence, not a
// blank page, and the program is not even fetched.
const lacking = [
  { what: 'WebAssembly', hide: () => { delete window.WebAssembly; }, sentence: /needs WebAssembly/ },
  {
    what: 'WebGL',
    hide: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
      };
    },
    sentence: /needs WebGL/,
  },
];
for (const browserName of browsers) {
  test(`${browserName}: a browser without WebAssembly or WebGL is told so`, { timeout: 120000 }, async () => {
    const server = await serveFolder(folder);
    const browser = await launch(browserName);
    try {
      for (const { what, hide, sentence } of lacking) {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(hide);
        await page.goto(server.url, { waitUntil: 'load' });
        await page.waitForSelector('#unsupported:not([hidden])', { timeout: 20000 });
        const text = await page.$eval('#unsupported', (screen) => screen.textContent);
        assert.match(text, sentence, `without ${what}`);
        await page.close();
      }
      assert.ok(!server.requests.some((request) => request.path.startsWith('/invitation')),
        'the program was fetched all the same');
    } finally {
      await browser.close();
      await server.close();
    }
  });
}
