// Plays the web zip's page once, as a viewer opens it, for the release
// tests: node tests/web/play-once.mjs BROWSER URL SHOT. The page opened at
// URL (a file: URL, or a server's) is started with a click, and it passes
// when the show has reached 3 s of its music with the audio context
// running and music scheduled; SHOT keeps a screenshot from then. Prints what it saw; exits 1
// when the show does not play.
import { launch, recordConsole } from './browsers.mjs';
import { watchPage } from './watch.mjs';

const [browserName, url, shot] = process.argv.slice(2);
if (!browserName || !url || !shot) {
  console.error('usage: node tests/web/play-once.mjs BROWSER URL SHOT');
  process.exit(2);
}
const browser = await launch(browserName);
let failure = null;
try {
  const page = await browser.newPage();
  const lines = recordConsole(page);
  await watchPage(page);
  await page.goto(url, { waitUntil: 'load' });
  try {
    await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
    await page.mouse.click(512, 384);
    await page.waitForFunction(() => window.invitationShowTime >= 300, { timeout: 60000, polling: 50 });
  } catch (error) {
    const screen = await page.evaluate(() => document.querySelector('.screen:not([hidden])')?.textContent?.trim());
    throw new Error(`the show did not play (the page says: ${screen || 'nothing'}): ${error.message}`);
  }
  await page.screenshot({ path: shot });
  const sound = await page.evaluate(() => ({
    states: window.invitationWatch.contexts.map((context) => context.state),
    buffers: window.invitationWatch.starts.length,
  }));
  if (sound.states[sound.states.length - 1] !== 'running' || sound.buffers === 0) {
    throw new Error(`no sound: audio contexts ${JSON.stringify(sound.states)}, ${sound.buffers} buffers`);
  }
  const errors = lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
  if (errors.length) throw new Error(`errors in the console: ${errors.map((line) => line.text).join(' | ')}`);
  console.log(`${browserName}: ${url} plays (show time ${await page.evaluate(() => window.invitationShowTime)})`);
} catch (error) {
  failure = error;
} finally {
  await browser.close();
}
if (failure) {
  console.error(`${browserName}: ${url}: ${failure.message}`);
  process.exit(1);
}
