// The sound output in a browser: the page's own Web Audio context, fed from
// the program's one thread. The program cannot mix while it draws a frame,
// so a queue of mixed buffers is kept scheduled back to back on the
// context's clock, deep enough to outlast a frame that stalls the page.
// Where the listener is in that queue comes from the output's own clock,
// mapped through the record of which frame was scheduled at which time:
// the queue then adds no delay to anything that follows the music.

#include "platform/sound_device.h"

#include "sound/spectrum_analyser.h"

#include <emscripten.h>

#include <vector>

namespace {

// The mix is scheduled in buffers of this many frames (46 ms at 44.1 kHz),
// and kept this far ahead of what the context has rendered: three quarters
// of a second, three times a quarter-second stall of the page, since a
// machine busy with other work stretches the frames around a stall too.
// The queue costs no delay that anyone sees: the show's clock follows the
// sample heard, not the one mixed.
constexpr int kChunkFrames = 2048;
constexpr int kQueueFrames = 33075;
// The output may lag what the context renders by its own latency, up to
// half a second on wireless headphones. The spectrum's window ends at the
// heard sample, behind all of that, and must still be in the history.
constexpr int kLongestOutputLatencyFrames = 22050;
static_assert(kQueueFrames + kChunkFrames + kLongestOutputLatencyFrames + kSpectrumWindow <=
                  SampleHistory::kCapacity,
              "the spectrum's history must reach back from the mix to the heard sample");

SoundMixCallback mixCallback = nullptr;
std::vector<std::int16_t> chunk;

// Creates the context and starts feeding it; 0 when the browser has no Web
// Audio or refuses a context. The program opens it before the viewer has
// started the show (platform/web/viewer_start.js): the context is held
// suspended, and the queue is mixed and scheduled at its standing clock,
// so that the start, inside the viewer's click (the gesture a browser
// wants before it plays sound), only resumes the context, and the first
// sample plays as soon as the context runs.
//
// While the page is hidden the context is suspended, so that the music and
// the show, whose clock follows it, pause together and go on in step. A
// context that does not run within a couple of seconds (no output device,
// or the browser will not start one) is given up: the output then says it
// cannot tell where it is, and the program keeps its own time, silent.
EM_JS(int, openWebAudio, (int mixRate, int chunkFrames, int queueFrames), {
    var Context = typeof window !== 'undefined' && (window.AudioContext || window.webkitAudioContext);
    if (!Context)
        return 0;
    var context;
    try {
        // The mix rate itself, where the browser allows it, so that buffers
        // and their times fall on the context's own samples.
        context = new Context({sampleRate : mixRate});
    } catch (error) {
        try {
            context = new Context();
        } catch (error) {
            return 0;
        }
    }
    // The first buffer, and one after the queue ran dry, starts this far
    // ahead of the context's time, to be in place before the context gets
    // there.
    var kStartLead = 0.05;
    var kGiveUpMs = 2000;
    // Buffers are remembered this long after they were heard.
    var kRecordSeconds = 1;
    var device = {
        context : context,
        rate : mixRate,
        chunkFrames : chunkFrames,
        queueSeconds : queueFrames / mixRate,
        // Frames mixed so far; the next buffer holds the frames from here.
        mixed : 0,
        // When the next buffer starts on the context's clock: where the last
        // one ends.
        nextStart : 0,
        // Every buffer scheduled (start, first frame, frames), oldest first,
        // kept while it may still be at the speaker.
        schedule : [],
        pausedForPage : false,
        // Suspended until the viewer starts the show.
        held : !viewerStart.started,
        notRunningSince : performance.now(),
        failed : false,
        closed : false,
        timer : 0,
    };

    device.running = function() {
        if (device.failed || device.closed)
            return false;
        if (context.state === 'running' || device.pausedForPage || device.held) {
            device.notRunningSince = 0;
            return true;
        }
        var now = performance.now();
        if (!device.notRunningSince)
            device.notRunningSince = now;
        if (now - device.notRunningSince > kGiveUpMs) {
            err('The sound output did not start; the show runs silent.');
            device.stop();
            device.failed = true;
            return false;
        }
        return true;
    };

    // The context's time of the sample at the speaker now. The output's own
    // timestamp says which sample it played when; between two of them the
    // output runs on at its rate, unless it is paused.
    device.heardTime = function() {
        if (context.getOutputTimestamp) {
            var stamp = context.getOutputTimestamp();
            var time = stamp.contextTime;
            if (context.state === 'running' && stamp.performanceTime > 0)
                time += Math.max(0, performance.now() - stamp.performanceTime) / 1000;
            return Math.min(time, context.currentTime);
        }
        return Math.max(0, context.currentTime - (context.outputLatency || context.baseLatency || 0));
    };

    // The mixed frame at the speaker. Before the first buffer starts it is
    // that buffer's first frame; in a gap, should the queue ever run dry, it
    // holds at the end of what was played.
    device.heardFrames = function() {
        var schedule = device.schedule;
        if (!schedule.length)
            return device.mixed;
        var time = device.heardTime();
        for (var i = schedule.length - 1; i >= 0; --i) {
            var entry = schedule[i];
            if (entry.start <= time)
                return entry.first + Math.min(entry.frames, Math.floor((time - entry.start) * device.rate));
        }
        return schedule[0].first;
    };

    device.topUp = function() {
        if (!device.running())
            return;
        // A context that may run already (a browser that lets it play
        // before any gesture) is held first: the first buffer goes where
        // its clock stands still.
        if (device.held && context.state !== 'suspended')
            return;
        var lead = device.held ? 0 : kStartLead;
        while (device.nextStart - context.currentTime < device.queueSeconds) {
            var start = Math.max(device.nextStart, context.currentTime + lead);
            var frames = device.chunkFrames;
            var at = _soundDeviceWebMix() >> 1;
            var buffer = context.createBuffer(2, frames, device.rate);
            var left = buffer.getChannelData(0);
            var right = buffer.getChannelData(1);
            for (var n = 0; n < frames; ++n) {
                left[n] = HEAP16[at + 2 * n] / 32768;
                right[n] = HEAP16[at + 2 * n + 1] / 32768;
            }
            var source = context.createBufferSource();
            source.buffer = buffer;
            source.connect(context.destination);
            source.start(start);
            device.schedule.push({start : start, first : device.mixed, frames : frames});
            device.mixed += frames;
            device.nextStart = start + frames / device.rate;
        }
        var heard = device.heardTime();
        while (device.schedule.length > 1 && device.schedule[1].start < heard - kRecordSeconds)
            device.schedule.shift();
    };

    device.onVisibilityChange = function() {
        if (device.failed || device.closed)
            return;
        if (document.visibilityState === 'hidden') {
            device.pausedForPage = true;
            context.suspend().catch(function() {});
        } else if (device.pausedForPage) {
            device.pausedForPage = false;
            if (device.held)
                return;
            device.notRunningSince = performance.now();
            context.resume().catch(function() {});
        }
    };

    // Fed between the program's frames: on a timer while it waits for the
    // next one, and as it resumes. A program that ended without closing
    // its output (an abort) is not called again.
    device.feed = function() {
        if (ABORT || runtimeExited) {
            if (!device.failed && !device.closed)
                device.stop();
            device.closed = true;
            return;
        }
        try {
            device.topUp();
        } catch (error) {
            if (!error || error.name !== 'ExitStatus')
                throw error;
        }
    };

    device.stop = function() {
        clearInterval(device.timer);
        document.removeEventListener('visibilitychange', device.onVisibilityChange);
        Asyncify.sleepCallbacks = Asyncify.sleepCallbacks.filter(function(callback) {
            return callback !== device.feed;
        });
        context.close().catch(function() {});
    };

    Module['soundDevice'] = device;
    document.addEventListener('visibilitychange', device.onVisibilityChange);
    Asyncify.sleepCallbacks.push(device.feed);
    device.timer = setInterval(device.feed, 10);
    if (device.held)
        context.suspend().catch(function() {});
    viewerStart.whenStarted(function() {
        if (!device.held || device.failed || device.closed)
            return;
        device.held = false;
        device.notRunningSince = performance.now();
        if (!device.pausedForPage)
            context.resume().catch(function() {});
    });
    if (!device.held && context.state !== 'running')
        context.resume().catch(function() {});
    return 1;
});

EM_JS(void, closeWebAudio, (), {
    var device = Module['soundDevice'];
    if (!device || device.closed)
        return;
    if (!device.failed)
        device.stop();
    device.closed = true;
});

// The last answer is kept with its time, for measuring the output from the
// page.
EM_JS(double, webAudioHeardFrames, (), {
    var device = Module['soundDevice'];
    if (!device || device.closed || !device.running())
        return -1;
    var frames = device.heardFrames();
    device.lastHeard = {at : performance.now(), frames : frames};
    return frames;
});

}  // namespace

// The page's side asks for one buffer's worth of frames at a time; they
// stay where it finds them until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE std::int16_t* soundDeviceWebMix()
{
    mixCallback(chunk.data(), kChunkFrames, true);
    return chunk.data();
}

bool soundDeviceOpen(int mixRate, SoundMixCallback mix)
{
    if (mixCallback != nullptr || mix == nullptr)
        return false;
    chunk.assign(2 * static_cast<std::size_t>(kChunkFrames), 0);
    mixCallback = mix;
    if (openWebAudio(mixRate, kChunkFrames, kQueueFrames) == 0) {
        mixCallback = nullptr;
        return false;
    }
    return true;
}

void soundDeviceClose()
{
    if (mixCallback == nullptr)
        return;
    closeWebAudio();
    mixCallback = nullptr;
}

std::int64_t soundDeviceHeardFrames()
{
    if (mixCallback == nullptr)
        return -1;
    return static_cast<std::int64_t>(webAudioHeardFrames());
}
