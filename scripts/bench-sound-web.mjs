// The browser half of scripts/bench-sound.sh: the show in each browser
// played to a real output (the PulseAudio server bench-sound.sh starts,
// named by PULSE_SERVER, with its sink "nowhere"), the sink's monitor
// recorded, and the pictures and the output's own account held against the
// music as the sink really played it. The browsers run in windows on the
// test display, since Chromium without one plays to no device, and
// Firefox without its stand-in output.
//
//   node scripts/bench-sound-web.mjs FOLDER REFERENCE.wav [--seconds N]
//     [--browsers "chromium firefox"] [--capture FILE]
//
// REFERENCE.wav is the music as the capture tool renders it from show time
// 0 (44.1 kHz, 16-bit stereo). The recording is matched against it every
// half second (normalised cross-correlation; the browsers resample and
// scale, so it is not the same bits): that says which frame of the music
// the sink played when, and where the output ran dry (the match moves on).
// The intro's moments come from the Linux build's capture tool
// (build/invitation-capture unless --capture). Figures only.

import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { launch, serveFolder, sleep } from '../tests/web/browsers.mjs';
import {
  watchPage, readWatch, musicHeardAt, introMoments, pictureFrame, linuxCaptureTool,
} from '../tests/web/watch.mjs';

const args = process.argv.slice(2);
const folder = path.resolve(args[0] || 'build-web');
const referenceFile = args[1];
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const seconds = Number(option('--seconds', '45'));
const browsers = option('--browsers', 'chromium firefox').split(/\s+/).filter(Boolean);
const moments = introMoments(path.resolve(option('--capture', linuxCaptureTool)))
  .filter((moment) => moment <= seconds * 100);
const rate = 44100;
// The page's clock and the recorder's, both on the system's wall clock.
const epochNow = () => performance.timeOrigin + performance.now();

function record() {
  const recorder = spawn('parec', ['--raw', '--format=s16le', `--rate=${rate}`, '--channels=2',
    '--latency-msec=20', '-d', 'nowhere.monitor'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const chunks = [];
  const arrivals = [];
  let bytes = 0;
  recorder.stdout.on('data', (data) => {
    const at = epochNow();
    chunks.push(data);
    bytes += data.length;
    arrivals.push({ at, frames: Math.floor(bytes / 4) });
  });
  return {
    stop: async () => {
      recorder.kill('SIGTERM');
      await new Promise((resolve) => recorder.on('close', resolve));
      return { samples: mono(Buffer.concat(chunks), 0), arrivals };
    },
  };
}

function mono(buffer, offset) {
  const frames = Math.floor((buffer.length - offset) / 4);
  const out = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    out[i] = (buffer.readInt16LE(offset + 4 * i) + buffer.readInt16LE(offset + 4 * i + 2)) / 65536;
  }
  return out;
}

function readReference(file) {
  const wav = fs.readFileSync(file);
  return mono(wav, wav.indexOf('data') + 8);
}

// Where the music's frame m stands in the recording: the recorded frame
// less m, by normalised cross-correlation of 2048 frames, searched `reach`
// either side of a guess, coarsely and then to the frame.
function lagAt(recorded, reference, m, guess, reach) {
  const correlation = (lag) => {
    let dot = 0;
    let a = 0;
    let b = 0;
    for (let i = 0; i < 2048; ++i) {
      const x = reference[m + i];
      const y = recorded[m + lag + i];
      if (y === undefined) return -1;
      dot += x * y;
      a += x * x;
      b += y * y;
    }
    return a > 1e-6 && b > 1e-6 ? dot / Math.sqrt(a * b) : -1;
  };
  let best = -2;
  let bestLag = NaN;
  for (let lag = guess - reach; lag <= guess + reach; lag += 16) {
    const score = correlation(lag);
    if (score > best) [best, bestLag] = [score, lag];
  }
  const coarse = bestLag;
  for (let lag = coarse - 16; lag <= coarse + 16; ++lag) {
    const score = correlation(lag);
    if (score > best) [best, bestLag] = [score, lag];
  }
  return { lag: bestLag, score: best };
}

const median = (values, share = 0.5) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(share * (sorted.length - 1))] : NaN;
};

function analyse(reference, recording, watch, origin) {
  const recorded = recording.samples;
  const arrivals = recording.arrivals;
  // When the sink played recorded frame n: the monitor hands a block over
  // after the sink played it, so the earliest arrival against the frame
  // count over the second around it.
  const playedAt = (n) => {
    const near = arrivals.find((arrival) => arrival.frames >= n);
    if (!near) return NaN;
    let origin = Infinity;
    for (const arrival of arrivals) {
      if (Math.abs(arrival.at - near.at) <= 1000) origin = Math.min(origin, arrival.at - (1000 * arrival.frames) / rate);
    }
    return origin + (1000 * n) / rate;
  };
  const loud = (samples) => samples.findIndex((x) => Math.abs(x) > 0.002);
  let guess = loud(recorded) - loud(reference);
  const aligned = [];
  let dry = 0;
  let dryMs = 0;
  for (let m = rate; m + 2048 < Math.min(reference.length, seconds * rate); m += rate / 2) {
    let found = lagAt(recorded, reference, m, guess, aligned.length ? rate / 10 : rate);
    if (found.score < 0.8 && aligned.length) found = lagAt(recorded, reference, m, guess, rate);
    if (found.score < 0.8) continue;
    if (aligned.length && found.lag - guess > rate / 1000) {
      ++dry;
      dryMs += (1000 * (found.lag - guess)) / rate;
    }
    aligned.push({ m, lag: found.lag, played: NaN });
    guess = found.lag;
  }
  for (const point of aligned) point.played = playedAt(point.m + point.lag);
  const playedMusicAt = (m) => {
    let best = null;
    for (const point of aligned) if (!best || Math.abs(point.m - m) < Math.abs(best.m - m)) best = point;
    return best && Math.abs(best.m - m) <= rate ? playedAt(m + best.lag) : NaN;
  };
  const pictures = [];
  const accounts = [];
  for (const moment of moments) {
    const m = (moment * rate) / 100;
    const played = playedMusicAt(m);
    const frame = pictureFrame(watch, moment);
    if (!Number.isFinite(played) || !frame) continue;
    pictures.push(origin + frame.at - played);
    accounts.push(origin + musicHeardAt(watch, m) - played);
  }
  // Each frame's show time against the music the sink played as it was
  // drawn; a build that does not tell its show time is taken to run on the
  // wall clock from its first frame.
  const clock = [];
  for (const frame of watch.frames) {
    const showTime = frame.showTime !== undefined ? frame.showTime : (frame.at - watch.firstFrameAt) / 10;
    if (!(showTime > 100)) continue;
    const at = origin + frame.at;
    const after = aligned.findIndex((point) => point.played > at);
    if (after <= 0) continue;
    const a = aligned[after - 1];
    const b = aligned[after];
    const m = a.m + ((at - a.played) / (b.played - a.played)) * (b.m - a.m);
    clock.push(10 * showTime - (1000 * m) / rate);
  }
  return { aligned: aligned.length, dry, dryMs, pictures, accounts, clock };
}

async function run(name, reference) {
  const browser = await launch(name, { realOutput: true });
  const server = await serveFolder(folder);
  let recorder = null;
  try {
    const page = await browser.newPage();
    await watchPage(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForSelector('#start:not([hidden])', { timeout: 60000 });
    recorder = record();
    await sleep(500);
    await page.mouse.click(512, 384);
    await page.waitForFunction(() => window.invitationFirstFrameAt > 0, { timeout: 30000 });
    // Until the show time the page is told passes the end; a build that
    // does not tell it, for as long on the wall clock.
    const told = await page.evaluate(() => typeof window.invitationShowTime === 'number');
    if (told) {
      await page.waitForFunction((end) => window.invitationShowTime >= end,
        { timeout: (3 * seconds + 60) * 1000, polling: 500 }, seconds * 100 + 100);
    } else {
      await sleep((seconds + 1) * 1000);
    }
    const watch = await readWatch(page);
    const origin = await page.evaluate(() => performance.timeOrigin);
    const recording = await recorder.stop();
    recorder = null;
    return analyse(reference, recording, watch, origin);
  } finally {
    if (recorder) await recorder.stop();
    await browser.close().catch(() => {});
    await server.close();
  }
}

const reference = readReference(referenceFile);
const format = (values) => (values.length
  ? `median ${median(values).toFixed(0)}, 10% ${median(values, 0.1).toFixed(0)}, 90% ${median(values, 0.9).toFixed(0)}`
  : '-');
for (const name of browsers) {
  try {
    const result = await run(name, reference);
    console.log(`${name}: ${result.aligned} points of the recording placed in the music; the output ran dry ` +
      `${result.dry} times, ${result.dryMs.toFixed(0)} ms in all`);
    console.log(`  picture - music played, at the intro's moments (ms): ${format(result.pictures)}`);
    console.log(`  show time - music played, each frame as it is drawn (ms): ${format(result.clock)}`);
    console.log(`  the output's own account - music played (ms): ${format(result.accounts)}`);
  } catch (error) {
    console.log(`${name}: failed: ${error && error.message ? error.message : error}`);
  }
}
