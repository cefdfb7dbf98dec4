// The browser half of scripts/bench-web.sh: in each browser, the benchmark
// page (index.html?bench) of the folder scripts/build-web.sh leaves, and the
// time from the click on the start screen to the show's first frame, over a
// few fresh loads of the page. Prints the frame rates of each scene beside
// the desktop's (the native benchmark's --json output, from --native FILE),
// and the medians of the times to the first frame. A browser that fails is
// reported and the others go on; nothing here fails on speed.
//
//   node scripts/bench-web.mjs FOLDER [--native FILE] [--frames N] [--runs N]
//     [--browsers "chromium firefox"] [--raw FILE]
//
// --raw FILE keeps every figure gathered, as JSON.

import fs from 'node:fs';
import path from 'node:path';
import { launch, serveFolder, sleep } from '../tests/web/browsers.mjs';

const args = process.argv.slice(2);
const folder = path.resolve(args[0] || 'build-web');
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const frames = Number(option('--frames', '200'));
const runs = Number(option('--runs', '5'));
const browsers = option('--browsers', 'chromium firefox').split(/\s+/).filter(Boolean);
const nativeFile = option('--native', '');
const rawFile = option('--raw', '');

// Served cross-origin isolated: only then do the browsers give
// performance.now() its fine resolution (Firefox rounds it to a whole
// millisecond otherwise), which the frame times are read with. The page
// loads nothing from elsewhere, so the isolation changes nothing else.
const isolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

async function runBench(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  try {
    await page.goto(`${url}?bench&frames=${frames}`, { waitUntil: 'load' });
    // Twelve scenes of a few hundred frames each; SwiftShader takes minutes.
    await page.waitForFunction(() => window.invitationBench, { timeout: 20 * 60 * 1000, polling: 1000 });
    const result = await page.evaluate(() => window.invitationBench);
    result.cross_origin_isolated = await page.evaluate(() => window.crossOriginIsolated);
    if (errors.length) result.page_errors = errors;
    return result;
  } finally {
    await page.close();
  }
}

async function firstFrame(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
    await page.mouse.click(512, 384);
    await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 30000 });
    return await page.evaluate(() => window.invitationFirstFrameAt - window.invitationStartedAt);
  } finally {
    await page.close();
  }
}

const server = await serveFolder(folder, { headers: isolation });
const results = {};
try {
  for (const name of browsers) {
    let browser = null;
    try {
      browser = await launch(name);
      const bench = await runBench(browser, server.url);
      const times = [];
      for (let i = 0; i < runs; ++i) {
        times.push(await firstFrame(browser, server.url));
        await sleep(200);
      }
      results[name] = { bench, first_frame_ms: times };
    } catch (error) {
      results[name] = { error: String(error && error.message ? error.message : error) };
    } finally {
      if (browser) await browser.close().catch(() => {});
    }
  }
} finally {
  await server.close();
}
const native = nativeFile ? JSON.parse(fs.readFileSync(nativeFile, 'utf8')) : null;
if (rawFile) fs.writeFileSync(rawFile, JSON.stringify({ native, browsers: results }, null, 1) + '\n');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const columns = [];
if (native) columns.push({ title: 'native', bench: native });
for (const name of browsers) columns.push({ title: name, bench: results[name].bench || {} });
const fps = (value) => (value === undefined ? '-' : value.toFixed(1));
const sceneNames = [];
for (const column of columns) {
  for (const scene of column.bench.scenes || []) {
    if (!sceneNames.includes(scene.name)) sceneNames.push(scene.name);
  }
}
const row = (label, cells) => console.log(label.padEnd(20) + cells.map((cell) => String(cell).padStart(11)).join(''));
console.log(`frames a second (${frames} frames a scene, each timed until its drawing is done)`);
row('scene', columns.map((column) => column.title));
row('empty frame', columns.map((column) => fps(column.bench.empty_fps)));
for (const name of sceneNames) {
  row(name, columns.map((column) => {
    const scene = (column.bench.scenes || []).find((each) => each.name === name);
    return fps(scene && scene.fps);
  }));
}
row('start-up ms', columns.map((column) => fps(column.bench.startup_ms)));
console.log('');
for (const name of browsers) {
  const result = results[name];
  if (result.error) {
    console.log(`${name}: failed: ${result.error}`);
    continue;
  }
  const times = result.first_frame_ms;
  console.log(`${name}: click to first frame ${median(times).toFixed(0)} ms (median of ${times.length}: ` +
    `${times.map((time) => time.toFixed(0)).join(', ')})` +
    (result.bench.cross_origin_isolated ? '' : '; timer not isolated, coarse'));
  if (result.bench.error) console.log(`${name}: the benchmark: ${result.bench.error}`);
}
