// Watches the show's sound and pictures from outside the program, for the
// browser tests and the benchmark: every sound buffer the page schedules
// (AudioBufferSourceNode.start, on the audio context's clock), the output's
// own account of which moment of that clock it plays when
// (getOutputTimestamp, sampled every 50 ms), and the WebGL draw calls of
// every frame with the show time the page was told for it. From those:
// when each sample of the music is heard on the page's clock
// (performance.now), the gaps where the scheduled sound ran dry, and where
// the pictures stand against the music.

import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

// Installs the watch in every document the page loads; call before goto.
export async function watchPage(page) {
  await page.evaluateOnNewDocument(() => {
    const watch = {
      contexts: [], starts: [], stamps: [], frames: [], draws: 0, firstDraw: 0, heard: null, program: null,
      frameStart: 0,
    };
    window.invitationWatch = watch;
    for (const name of ['AudioContext', 'webkitAudioContext']) {
      const Original = window[name];
      if (typeof Original !== 'function') continue;
      window[name] = class extends Original {
        constructor(...args) {
          super(...args);
          watch.contexts.push(this);
        }
      };
    }
    if (window.AudioBufferSourceNode) {
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
        const buffer = this.buffer;
        watch.starts.push({
          at: performance.now(),
          when,
          current: this.context.currentTime,
          frames: buffer ? buffer.length : 0,
          rate: buffer ? buffer.sampleRate : 0,
          context: watch.contexts.indexOf(this.context),
        });
        return start.call(this, when, ...rest);
      };
    }
    setInterval(() => {
      const context = watch.contexts[watch.contexts.length - 1];
      if (!context || context.state === 'closed') return;
      const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      watch.stamps.push({
        now: performance.now(),
        current: context.currentTime,
        contextTime: stamp ? stamp.contextTime : null,
        performanceTime: stamp ? stamp.performanceTime : null,
        outputLatency: context.outputLatency || 0,
        baseLatency: context.baseLatency || 0,
        state: context.state,
        context: watch.contexts.length - 1,
      });
    }, 50);
    const counting = (draw) => function (...args) {
      if (watch.draws === 0) watch.firstDraw = performance.now();
      ++watch.draws;
      return draw.apply(this, args);
    };
    for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
      if (!type) continue;
      for (const name of ['drawArrays', 'drawElements']) type.prototype[name] = counting(type.prototype[name]);
    }
    // The program draws a frame inside the animation frame callback that
    // resumes it, and the page is told that frame's show time in the next
    // one, before the next frame is drawn. The show is the page's only user
    // of animation frames, and a frame of it may draw nothing at all.
    const requestFrame = window.requestAnimationFrame;
    window.requestAnimationFrame = function (callback) {
      return requestFrame.call(window, (time) => {
        let frame = null;
        if (watch.frameStart > 0) {
          frame = {
            start: watch.frameStart,
            at: watch.draws > 0 ? watch.firstDraw : watch.frameStart,
            draws: watch.draws,
            shown: time,
            heard: watch.heard,
          };
          watch.frames.push(frame);
        }
        watch.draws = 0;
        watch.frameStart = performance.now();
        callback(time);
        if (frame && typeof window.invitationShowTime === 'number') frame.showTime = window.invitationShowTime;
        // What the sound output last said it heard, in the frame just drawn.
        const device = watch.program && watch.program.soundDevice;
        watch.heard = device && device.lastHeard ? { ...device.lastHeard } : null;
      });
    };
    // The program's module object, to read what its sound output says of
    // itself where it tells (the benchmark's spectrum figure).
    let factory;
    Object.defineProperty(window, 'createInvitation', {
      configurable: true,
      get: () => factory,
      set: (create) => {
        factory = (settings) => {
          watch.program = settings;
          return create(settings);
        };
      },
    });
  });
}

// Everything watched so far; times are the page's performance.now().
export async function readWatch(page) {
  return page.evaluate(() => {
    const watch = window.invitationWatch;
    return {
      starts: watch.starts,
      stamps: watch.stamps,
      frames: watch.frames,
      firstFrameAt: window.invitationFirstFrameAt || 0,
      startedAt: window.invitationStartedAt || 0,
    };
  });
}

// The buffers of the last audio context the page made, in the order they
// play, with the music's frame each begins with: the first buffer scheduled
// is taken to begin with the music's first frame.
function buffersOf(watch) {
  const last = Math.max(-1, ...watch.starts.map((start) => start.context));
  const buffers = watch.starts.filter((start) => start.context === last).sort((a, b) => a.when - b.when);
  let first = 0;
  for (const buffer of buffers) {
    buffer.first = first;
    first += buffer.frames;
  }
  return buffers;
}

// Where the context's clock (seconds) is heard on the page's clock (ms):
// by the output's own timestamps where the browser gives them, else by the
// context's time plus the latency it reports; between two stamps (50 ms
// apart) on a straight line. An output need not run steadily (Firefox's
// stand-in output moves in bursts under load), and what it played when is
// what the show must follow.
function heardAtFunction(watch) {
  const last = Math.max(-1, ...watch.stamps.map((stamp) => stamp.context));
  const stamps = watch.stamps.filter((stamp) => stamp.context === last && stamp.state === 'running');
  const points = [];
  for (const stamp of stamps) {
    const point = stamp.contextTime !== null && stamp.performanceTime > 0
      ? { context: stamp.contextTime, page: stamp.performanceTime }
      : { context: stamp.current, page: stamp.now + 1000 * (stamp.outputLatency || stamp.baseLatency) };
    // Only where the output moved on: a stamp repeated while it stood still
    // says nothing new of when it played.
    if (!points.length || point.context > points[points.length - 1].context) points.push(point);
  }
  return (contextTime) => {
    if (points.length < 2) return NaN;
    let low = 0;
    let high = points.length - 1;
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (points[middle].context <= contextTime) low = middle;
      else high = middle;
    }
    const a = points[low];
    const b = points[high];
    return a.page + ((contextTime - a.context) * (b.page - a.page)) / (b.context - a.context);
  };
}

// Each buffer with the page's times (ms) at which it begins and ends being
// heard; computed once for a watch.
const timelines = new WeakMap();
function timeline(watch) {
  if (!timelines.has(watch)) {
    const heardAt = heardAtFunction(watch);
    const buffers = buffersOf(watch).map((buffer) => ({
      ...buffer,
      beginsAt: heardAt(buffer.when),
      endsAt: heardAt(buffer.when + buffer.frames / buffer.rate),
    }));
    timelines.set(watch, buffers);
  }
  return timelines.get(watch);
}

// The page's time (ms) at which the music's frame is heard; NaN before the
// first buffer or beyond the last.
export function musicHeardAt(watch, frame) {
  const buffer = timeline(watch).find((each) => frame >= each.first && frame < each.first + each.frames);
  if (!buffer) return NaN;
  return buffer.beginsAt + ((frame - buffer.first) / buffer.frames) * (buffer.endsAt - buffer.beginsAt);
}

// The music's position heard at a page time (ms), in frames of the music;
// 0 before it begins, and during a gap it holds at the end of what was
// played.
export function musicPositionAt(watch, pageTime) {
  const buffers = timeline(watch);
  let low = 0;
  let high = buffers.length - 1;
  if (high < 0 || !(buffers[0].beginsAt <= pageTime)) return 0;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (buffers[middle].beginsAt <= pageTime) low = middle;
    else high = middle - 1;
  }
  const buffer = buffers[low];
  const played = ((pageTime - buffer.beginsAt) / (buffer.endsAt - buffer.beginsAt)) * buffer.frames;
  return buffer.first + Math.min(buffer.frames, played);
}

// Where the spectrum's window ends against the music heard when it is
// taken, in ms (positive: the bars show music not heard yet), each tenth
// frame. Where the program's sound output tells which frame it took for the
// heard one, that; else (emscripten's SDL output) the last buffer handed
// over, taken as playing from the moment it was handed, as the sound layer
// of that build assumes.
export function spectrumLeads(watch) {
  const buffers = timeline(watch);
  if (!buffers.length) return [];
  const rate = buffers[0].rate;
  const handovers = [...buffersOf(watch)].sort((a, b) => a.at - b.at);
  const leads = [];
  for (let i = 0; i < watch.frames.length; i += 10) {
    const frame = watch.frames[i];
    let at;
    let end;
    if (frame.heard) {
      at = frame.heard.at;
      end = frame.heard.frames;
    } else {
      at = frame.at;
      let handed = 0;
      let last = null;
      for (const buffer of handovers) {
        if (buffer.at > at) break;
        handed += buffer.frames;
        last = buffer;
      }
      if (!last) continue;
      end = handed - last.frames + Math.min(last.frames, Math.max(0, ((at - last.at) / 1000) * rate));
    }
    const heard = musicPositionAt(watch, at);
    if (heard <= 0) continue;
    leads.push({ atMusic: heard / rate, ms: (1000 * (end - heard)) / rate });
  }
  return leads;
}

// Where a buffer began later than the one before it ended: the sound ran
// dry. Within the first `seconds` of the music; each gap in ms.
export function gaps(watch, seconds = Infinity) {
  const buffers = buffersOf(watch);
  const found = [];
  for (let i = 1; i < buffers.length; ++i) {
    const previous = buffers[i - 1];
    if (previous.first / previous.rate > seconds) break;
    const ends = previous.when + previous.frames / previous.rate;
    // Half a sample: the times of buffers scheduled back to back are sums
    // of fractions and need not add up to the last bit.
    const late = buffers[i].when - ends;
    if (late > 0.5 / previous.rate) found.push({ atMusic: ends - buffers[0].when, ms: 1000 * late });
  }
  return found;
}

// The Linux build's capture tool, where the scripts run from the checkout.
export const linuxCaptureTool = fileURLToPath(new URL('../../build/invitation-capture', import.meta.url));

// The moments of the intro where something appears (show time, hundredths):
// each picture and phrase the first frame it is drawn, in time order, as the
// show itself lists them (`invitation-capture --moments`).
export function introMoments(captureTool = linuxCaptureTool) {
  let listed;
  try {
    listed = execFileSync(captureTool, ['--moments'], { encoding: 'utf8' });
  } catch (error) {
    throw new Error(`the intro's moments: ${captureTool} did not list them (${error.message});` +
      ' cmake --build build makes it');
  }
  return JSON.parse(listed).map((moment) => moment.at);
}

// The first frame that draws a moment of the intro: found by its show time
// where the page was told it, else by its draw calls: the first frame, near
// that moment of the page's clock since the first frame, whose number of
// draw calls changes. Null when there is none.
export function pictureFrame(watch, moment) {
  const frames = watch.frames;
  if (frames.some((each) => each.showTime !== undefined)) {
    return frames.find((each) => each.showTime >= moment) || null;
  }
  const expected = watch.firstFrameAt + moment * 10;
  for (let i = 1; i < frames.length; ++i) {
    if (frames[i].at < expected - 300) continue;
    if (frames[i].at > expected + 300) break;
    if (frames[i].draws !== frames[i - 1].draws) return frames[i];
  }
  return null;
}

// For each moment, the first frame that draws it against the time its music
// is heard.
export function picturesAgainstMusic(watch, moments) {
  return moments.map((moment) => {
    const frame = pictureFrame(watch, moment);
    const music = musicHeardAt(watch, (moment * 44100) / 100);
    return { moment, pictureAt: frame ? frame.at : NaN, musicAt: music, ms: frame ? frame.at - music : NaN };
  });
}

// The longest frames: the time from one frame's start (the program
// resumed) to the next one's, with the frame's show time where the page
// was told it. The first frame, drawn as the program starts, is not among
// them.
export function longestFrames(watch, count = 3) {
  const frames = watch.frames;
  const spans = [];
  for (let i = 0; i + 1 < frames.length; ++i) {
    spans.push({ ms: frames[i + 1].start - frames[i].start, atShow: frames[i].showTime,
      afterFirstMs: frames[i].start - watch.firstFrameAt });
  }
  return spans.sort((a, b) => b.ms - a.ms).slice(0, count);
}

// How far ahead of what is heard the sound reaches just after each buffer
// is handed over, in ms.
export function queuedAhead(watch) {
  return timeline(watch).map((buffer) => buffer.endsAt - buffer.at);
}
