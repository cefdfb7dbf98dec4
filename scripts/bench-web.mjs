// The browser half of scripts/bench-web.sh: in each browser, the benchmark
// page (index.html?bench) of the folder scripts/build-web.sh leaves, the
// bytes a load of the page fetches and the time from the click on the
// start screen to the show's first frame and to its first sound heard,
// over a few fresh loads of the page, and the show played from the start for
// --sync-seconds of its music, watched from outside the program
// (tests/web/watch.mjs): the pictures against the music, the gaps in the
// sound, the spectrum against the music heard and the longest frames.
// Prints the frame rates of each scene beside the desktop's (the native
// benchmark's --json output, from --native FILE), the medians of the times
// to the first frame and sound, the bytes fetched and the sync figures. A
// browser that fails is reported and the others go on; nothing here fails
// on speed.
//
//   node scripts/bench-web.mjs FOLDER [--native FILE] [--frames N] [--runs N]
//     [--sync-seconds N] [--browsers "chromium firefox"] [--raw FILE] [--capture FILE]
//
// --sync-seconds 0 leaves the show out; --frames 0 the scenes. --raw FILE
// keeps every figure gathered, as JSON. The intro's moments come from the
// Linux build's capture tool (build/invitation-capture unless --capture).

import fs from 'node:fs';
import path from 'node:path';
import { launch, serveFolder, sleep } from '../tests/web/browsers.mjs';
import {
  watchPage, readWatch, picturesAgainstMusic, gaps, spectrumLeads, longestFrames, musicHeardAt, introMoments,
  queuedAhead, linuxCaptureTool,
} from '../tests/web/watch.mjs';

const args = process.argv.slice(2);
const folder = path.resolve(args[0] || 'build-web');
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const frames = Number(option('--frames', '200'));
const runs = Number(option('--runs', '5'));
const syncSeconds = Number(option('--sync-seconds', '70'));
const browsers = option('--browsers', 'chromium firefox').split(/\s+/).filter(Boolean);
const nativeFile = option('--native', '');
const rawFile = option('--raw', '');
const syncMoments = syncSeconds > 0
  ? introMoments(path.resolve(option('--capture', linuxCaptureTool))).filter((moment) => moment <= syncSeconds * 100)
  : [];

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

// One fresh load of the page: the bytes it fetched, and from the click on
// its start screen the time to the show's first frame and to its first
// sample heard: when the audio context's clock passes the start of the
// first buffer scheduled, plus the latency the output reports for itself
// (outputLatency, else baseLatency). The clock is looked at every
// millisecond or so, and where it is first seen past that start it is
// taken back by as much.
async function startTimes(browser, server) {
  const page = await browser.newPage();
  const before = server.requests.length;
  try {
    await page.evaluateOnNewDocument(() => {
      const first = { context: null, when: 0, heardAt: 0 };
      window.invitationFirstSound = first;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
        if (!first.context) {
          first.context = this.context;
          first.when = when;
        }
        return start.call(this, when, ...rest);
      };
      const timer = setInterval(() => {
        const context = first.context;
        if (!context || !window.invitationStartedAt || context.currentTime <= first.when) return;
        const latency = context.outputLatency || context.baseLatency || 0;
        first.heardAt = performance.now() - 1000 * (context.currentTime - first.when) + 1000 * latency;
        clearInterval(timer);
      }, 1);
    });
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
    await page.mouse.click(512, 384);
    await page.waitForFunction(() => window.invitationFirstFrameAt > 0 && window.invitationFirstSound.heardAt > 0,
      { timeout: 30000 });
    const times = await page.evaluate(() => ({
      frame: window.invitationFirstFrameAt - window.invitationStartedAt,
      sound: window.invitationFirstSound.heardAt - window.invitationStartedAt,
      isolated: window.crossOriginIsolated,
    }));
    const fetched = server.requests.slice(before).filter((request) => request.status === 200);
    return { ...times, bytes: fetched.reduce((sum, request) => sum + request.bytes, 0),
      files: fetched.map((request) => `${request.path.slice(1) || 'index.html'} ${request.bytes}`) };
  } finally {
    await page.close();
  }
}


// The show from the click for syncSeconds of its music, watched from
// outside. The music's clock is the output's: where it runs slow (Firefox's
// stand-in output without a sound card) the show takes longer.
async function syncRun(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  try {
    await watchPage(page);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
    await page.mouse.click(512, 384);
    await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 30000 });
    const clicked = Date.now();
    // Until that much music has been scheduled and heard, with a margin.
    for (;;) {
      await sleep(2000);
      const heard = await page.evaluate(() => {
        const watch = window.invitationWatch;
        const frames = watch.starts.reduce((sum, start) => sum + start.frames, 0);
        const rate = watch.starts.length ? watch.starts[0].rate : 44100;
        return frames / rate;
      });
      if (heard > syncSeconds + 3 || Date.now() - clicked > (2 * syncSeconds + 30) * 1000) break;
    }
    await sleep(1500);
    const watch = await readWatch(page);
    const figures = syncFigures(watch);
    if (errors.length) figures.page_errors = errors;
    return { figures, watch };
  } finally {
    await page.close();
  }
}

const median = (values) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function syncFigures(watch) {
  const moments = picturesAgainstMusic(watch, syncMoments);
  const found = gaps(watch, syncSeconds);
  const leads = spectrumLeads(watch).filter((lead) => lead.atMusic <= syncSeconds);
  const firstHeard = musicHeardAt(watch, 0);
  const ahead = queuedAhead(watch);
  const measured = moments.filter((moment) => Number.isFinite(moment.ms)).map((moment) => moment.ms);
  return {
    moments,
    picture_minus_music_ms: {
      median: median(measured),
      min: Math.min(...measured),
      max: Math.max(...measured),
      count: measured.length,
    },
    first_heard_after_first_frame_ms: firstHeard - watch.firstFrameAt,
    queued_ahead_ms_median: median(ahead),
    gaps: { count: found.length, total_ms: found.reduce((sum, gap) => sum + gap.ms, 0), list: found },
    spectrum_lead_ms: {
      median: median(leads.map((lead) => lead.ms)),
      min: Math.min(...leads.map((lead) => lead.ms)),
      max: Math.max(...leads.map((lead) => lead.ms)),
    },
    longest_frames: longestFrames(watch, 3),
  };
}

const server = await serveFolder(folder, { headers: isolation });
const results = {};
try {
  for (const name of browsers) {
    let browser = null;
    try {
      browser = await launch(name);
      const bench = frames > 0 ? await runBench(browser, server.url) : {};
      const loads = [];
      for (let i = 0; i < runs; ++i) {
        loads.push(await startTimes(browser, server));
        await sleep(200);
      }
      results[name] = {
        bench,
        first_frame_ms: loads.map((load) => load.frame),
        first_sound_ms: loads.map((load) => load.sound),
        fetched: loads[0] && { bytes: loads[0].bytes, files: loads[0].files },
        isolated: loads.every((load) => load.isolated),
      };
      if (syncSeconds > 0) {
        const { figures, watch } = await syncRun(browser, server.url);
        results[name].sync = figures;
        if (rawFile) results[name].watch = watch;
      }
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

const columns = [];
if (native) columns.push({ title: 'native', bench: native });
for (const name of browsers) columns.push({ title: name, bench: results[name].bench || {} });
const fps = (value) => (value === undefined ? '-' : value.toFixed(1));
const ms = (value) => (Number.isFinite(value) ? value.toFixed(0) : '-');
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
  for (const [what, times] of [['frame', result.first_frame_ms], ['sound heard', result.first_sound_ms]]) {
    console.log(`${name}: click to first ${what} ${median(times).toFixed(0)} ms (median of ${times.length}: ` +
      `${times.map((time) => time.toFixed(0)).join(', ')})` +
      (result.isolated ? '' : '; timer not isolated, coarse'));
  }
  if (result.fetched) {
    console.log(`${name}: over the wire from a server that does not compress: ${result.fetched.bytes} bytes ` +
      `(${(result.fetched.bytes / 1e6).toFixed(2)} MB: ${result.fetched.files.join(', ')})`);
  }
  if (result.bench.error) console.log(`${name}: the benchmark: ${result.bench.error}`);
}

if (syncSeconds > 0) {
  console.log('');
  console.log(`the show in step with its music (first ${syncSeconds} s of the music, watched from outside; ms)`);
  const synced = browsers.filter((name) => results[name].sync);
  const syncRow = (label, cell) => row(label, synced.map((name) => cell(results[name].sync)));
  row('', synced);
  syncRow('picture - music', (sync) => ms(sync.picture_minus_music_ms.median));
  syncRow('  lowest', (sync) => ms(sync.picture_minus_music_ms.min));
  syncRow('  highest', (sync) => ms(sync.picture_minus_music_ms.max));
  for (const moment of syncMoments) {
    syncRow(`  at ${(moment / 100).toFixed(1)} s`, (sync) => ms((sync.moments.find((each) => each.moment === moment) || {}).ms));
  }
  syncRow('first heard', (sync) => ms(sync.first_heard_after_first_frame_ms));
  syncRow('queued ahead', (sync) => ms(sync.queued_ahead_ms_median));
  syncRow('gaps', (sync) => String(sync.gaps.count));
  syncRow('  total', (sync) => ms(sync.gaps.total_ms));
  syncRow('spectrum lead', (sync) => ms(sync.spectrum_lead_ms.median));
  syncRow('  lowest', (sync) => ms(sync.spectrum_lead_ms.min));
  syncRow('  highest', (sync) => ms(sync.spectrum_lead_ms.max));
  for (let i = 0; i < 3; ++i) {
    syncRow(i === 0 ? 'longest frames' : '', (sync) => {
      const frame = sync.longest_frames[i];
      if (!frame) return '-';
      const where = frame.atShow !== undefined ? frame.atShow / 100 : frame.afterFirstMs / 1000;
      return `${ms(frame.ms)}@${where.toFixed(1)}`;
    });
  }
  console.log('(picture - music: the first frame drawing each of the intro\'s moments against the time its music is');
  console.log(' heard, negative when the picture comes first; first heard: the music\'s first sample after the');
  console.log(' first frame; queued ahead: median; gaps: where the sound ran dry; spectrum lead: where the bars\'');
  console.log(' window ends against the music heard, median; longest frames: ms at show time s)');
}
