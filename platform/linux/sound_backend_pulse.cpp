#include "platform/sound_backend.h"

#include "platform/linux/pulse_library.h"

#include <SDL.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kFrameBytes = 2 * sizeof(std::int16_t);
// What the server holds for us, unplayed: long enough to outlast a stalled
// frame or a slow mix, and costing nothing, since the show's clock follows
// the sample at the speaker and not the one being mixed.
constexpr std::uint64_t kQueueMicroseconds = 300000;
// How long a server may take to answer before it is taken as absent: the
// main thread waits this long, at start and at each attempt to reconnect.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);
// The mixing thread's real-time priority where the system grants one: low
// among real-time threads, above every ordinary one.
constexpr int kRealtimePriority = 10;

const PulseLibrary& pa()
{
    return *pulseLibrary();
}

struct MainloopFree {
    void operator()(pa_threaded_mainloop* mainloop) const { pa().pa_threaded_mainloop_free(mainloop); }
};
struct ProplistFree {
    void operator()(pa_proplist* proplist) const { pa().pa_proplist_free(proplist); }
};
// Neither calls back once it is let go.
struct ContextRelease {
    void operator()(pa_context* context) const
    {
        pa().pa_context_set_state_callback(context, nullptr, nullptr);
        pa().pa_context_disconnect(context);
        pa().pa_context_unref(context);
    }
};
struct StreamRelease {
    void operator()(pa_stream* stream) const
    {
        pa().pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa().pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa().pa_stream_disconnect(stream);
        pa().pa_stream_unref(stream);
    }
};

// The mix must keep up with the speaker whatever else the machine does: a
// real-time thread where the system allows one, else the least nice an
// ordinary one may be. Neither is needed to play, so a refusal is taken.
void raiseThisThreadsPriority()
{
    sched_param param{};
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        param.sched_priority = std::min<int>(kRealtimePriority, static_cast<int>(limit.rlim_cur));
    else
        param.sched_priority = kRealtimePriority;
    // Without CAP_SYS_NICE the limit is all a thread may ask for.
    if (param.sched_priority > 0 && pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0)
        return;
    if (param.sched_priority > 0 && pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return;
    // RLIMIT_NICE allows a nice value down to 20 minus the limit.
    int nicest = -20;
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        nicest = std::max(-20, 20 - static_cast<int>(limit.rlim_cur));
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, thread, -20) != 0)
        setpriority(PRIO_PROCESS, thread, nicest);
}

class PulseSoundBackend final : public SoundBackend {
public:
    ~PulseSoundBackend() override { close(); }

    bool open(int mixRate, SoundMixCallback mix) override
    {
        if (mainloop_ != nullptr || pulseLibrary() == nullptr)
            return false;
        mix_ = mix;
        mixRate_ = mixRate;
        written_ = 0;
        failed_ = false;
        priorityRaised_ = false;
        position_ = StreamPosition(mixRate);
        if (!connect()) {
            close();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (mainloop_ == nullptr)
            return;
        // The loop's thread ends first, so nothing below runs beside it.
        pa().pa_threaded_mainloop_stop(mainloop_.get());
        stream_.reset();
        context_.reset();
        mainloop_.reset();
    }

    bool lost() override { return failed_; }

    std::int64_t heardFrames() override
    {
        if (mainloop_ == nullptr)
            return position_.heard(false, 0, 0);
        pa_usec_t played = 0;
        pa().pa_threaded_mainloop_lock(mainloop_.get());
        const bool known = !failed_ && pa().pa_stream_get_time(stream_.get(), &played) == 0;
        const std::int64_t written = written_;
        pa().pa_threaded_mainloop_unlock(mainloop_.get());
        return position_.heard(known, played, written);
    }

private:
    bool connect()
    {
        const PulseLibrary& p = pa();
        mainloop_.reset(p.pa_threaded_mainloop_new());
        if (mainloop_ == nullptr)
            return false;
        const std::unique_ptr<pa_proplist, ProplistFree> properties(p.pa_proplist_new());
        if (properties == nullptr)
            return false;
        // The server's lists name the program as its window does; without a
        // window, libpulse names it after the executable.
        char* title = nullptr;
        char* icon = nullptr;
        SDL_WM_GetCaption(&title, &icon);
        if (title != nullptr && *title != '\0')
            p.pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, title);
        p.pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "music");
        p.pa_proplist_sets(properties.get(), PA_PROP_MEDIA_NAME, "Music");
        context_.reset(p.pa_context_new_with_proplist(p.pa_threaded_mainloop_get_api(mainloop_.get()), nullptr,
                                                      properties.get()));
        if (context_ == nullptr)
            return false;
        p.pa_context_set_state_callback(context_.get(), onContextState, this);
        // A server that is not running is no server: starting one is the
        // desktop's business.
        if (p.pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        p.pa_threaded_mainloop_set_name(mainloop_.get(), "sound");
        if (p.pa_threaded_mainloop_start(mainloop_.get()) < 0)
            return false;
        p.pa_threaded_mainloop_lock(mainloop_.get());
        const bool playing = waitUntil([&] { return p.pa_context_get_state(context_.get()) == PA_CONTEXT_READY; }) &&
                             connectStream(properties.get()) &&
                             waitUntil([&] { return p.pa_stream_get_state(stream_.get()) == PA_STREAM_READY; });
        p.pa_threaded_mainloop_unlock(mainloop_.get());
        return playing;
    }

    // With the loop's lock held.
    bool connectStream(pa_proplist* properties)
    {
        const PulseLibrary& p = pa();
        const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(mixRate_), 2};
        stream_.reset(p.pa_stream_new_with_proplist(context_.get(), "Music", &format, nullptr, properties));
        if (stream_ == nullptr)
            return false;
        p.pa_stream_set_state_callback(stream_.get(), onStreamState, this);
        p.pa_stream_set_write_callback(stream_.get(), onWritable, this);
        const std::uint64_t queueFrames = kQueueMicroseconds * static_cast<std::uint64_t>(mixRate_) / 1000000;
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(queueFrames * kFrameBytes);
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        // The server's account of the stream is kept fresh on its own and
        // interpolated between updates, so asking where the speaker is costs
        // no round trip; the queue's length is the whole way to the speaker.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                          PA_STREAM_ADJUST_LATENCY);
        return p.pa_stream_connect_playback(stream_.get(), nullptr, &buffer, flags, nullptr, nullptr) == 0;
    }

    // With the loop's lock held; lets the loop run meanwhile.
    template <typename Ready>
    bool waitUntil(Ready ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
        while (!ready()) {
            if (failed_ || std::chrono::steady_clock::now() > deadline)
                return false;
            pa().pa_threaded_mainloop_unlock(mainloop_.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa().pa_threaded_mainloop_lock(mainloop_.get());
        }
        return true;
    }

    static void onContextState(pa_context* context, void* self)
    {
        const pa_context_state_t state = pa().pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            static_cast<PulseSoundBackend*>(self)->failed_ = true;
    }

    static void onStreamState(pa_stream* stream, void* self)
    {
        const pa_stream_state_t state = pa().pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<PulseSoundBackend*>(self)->failed_ = true;
    }

    // On the loop's thread, with its lock held: the server has room for
    // bytes more.
    static void onWritable(pa_stream* stream, std::size_t bytes, void* userdata)
    {
        auto* self = static_cast<PulseSoundBackend*>(userdata);
        if (!self->priorityRaised_) {
            raiseThisThreadsPriority();
            self->priorityRaised_ = true;
        }
        const PulseLibrary& p = pa();
        while (bytes >= kFrameBytes) {
            void* data = nullptr;
            std::size_t length = bytes;
            if (p.pa_stream_begin_write(stream, &data, &length) < 0 || data == nullptr)
                return;
            const int frames = static_cast<int>(std::min(length, bytes) / kFrameBytes);
            if (frames == 0) {
                p.pa_stream_cancel_write(stream);
                return;
            }
            self->mix_(static_cast<std::int16_t*>(data), frames, true);
            const std::size_t mixed = static_cast<std::size_t>(frames) * kFrameBytes;
            if (p.pa_stream_write(stream, data, mixed, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            self->written_ += frames;
            bytes -= mixed;
        }
    }

    SoundMixCallback mix_ = nullptr;
    int mixRate_ = 0;
    std::atomic<bool> failed_{false};
    // The loop's thread's, or under the loop's lock.
    bool priorityRaised_ = false;
    std::int64_t written_ = 0;
    // The main thread's.
    StreamPosition position_{0};
    std::unique_ptr<pa_threaded_mainloop, MainloopFree> mainloop_;
    std::unique_ptr<pa_context, ContextRelease> context_;
    std::unique_ptr<pa_stream, StreamRelease> stream_;
};

}  // namespace

std::unique_ptr<SoundBackend> makePulseSoundBackend()
{
    return std::make_unique<PulseSoundBackend>();
}
