#include "platform/sound_backend.h"

#include <windows.h>

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the output holds for us, unplayed: long enough to outlast a stalled
// frame or a slow mix, and costing nothing, since the show's clock follows
// the sample at the speaker and not the one being mixed (as the pulse
// backend's queue). In 100 ns units.
constexpr REFERENCE_TIME kBufferDuration = 3000000;
// How long the system may take to open the output before it is taken as
// absent: the main thread waits this long, at start and at each attempt to
// reopen it.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(2000);
// The mix thread wakes at least this often even if the output never says
// it wants more.
constexpr DWORD kWakeMilliseconds = 20;

template <typename Interface>
struct ComRelease {
    void operator()(Interface* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease<Interface>>;

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// The output's sample format, when it is not the mixer's own 16-bit stereo.
enum class SampleFormat { stereo16, int16, float32 };

// The standard subformats of WAVEFORMATEXTENSIBLE are a format tag in the
// first field of one base GUID.
bool isSubFormat(const GUID& guid, WORD tag)
{
    static const unsigned char base[8] = {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    return guid.Data1 == tag && guid.Data2 == 0x0000 && guid.Data3 == 0x0010 &&
           std::memcmp(guid.Data4, base, sizeof base) == 0;
}

// Which of the formats the mixer's frames can be written in this format is;
// false for any other.
bool writableFormat(const WAVEFORMATEX& format, int mixRate, SampleFormat* sampleFormat)
{
    if (format.nSamplesPerSec != static_cast<DWORD>(mixRate) || format.nChannels == 0)
        return false;
    WORD tag = format.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        if (isSubFormat(extensible.SubFormat, WAVE_FORMAT_PCM))
            tag = WAVE_FORMAT_PCM;
        else if (isSubFormat(extensible.SubFormat, WAVE_FORMAT_IEEE_FLOAT))
            tag = WAVE_FORMAT_IEEE_FLOAT;
        if (extensible.Samples.wValidBitsPerSample != format.wBitsPerSample)
            return false;
    }
    if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16)
        *sampleFormat = SampleFormat::int16;
    else if (tag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32)
        *sampleFormat = SampleFormat::float32;
    else
        return false;
    return format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

// The mix must keep up with the speaker whatever else the machine does:
// the multimedia class scheduler's "Pro Audio" task where it is to be had
// (avrt.dll, loaded here, as it is not everywhere), else the highest
// priority an ordinary thread may have. Neither is needed to play.
HANDLE raiseThisThreadsPriority()
{
    using SetCharacteristics = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
    if (HMODULE avrt = LoadLibraryW(L"avrt.dll")) {
        const auto set = reinterpret_cast<SetCharacteristics>(
            reinterpret_cast<void*>(GetProcAddress(avrt, "AvSetMmThreadCharacteristicsW")));
        DWORD task = 0;
        if (set != nullptr)
            if (HANDLE handle = set(L"Pro Audio", &task))
                return handle;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    return nullptr;
}

void revertThisThreadsPriority(HANDLE task)
{
    using RevertCharacteristics = BOOL(WINAPI*)(HANDLE);
    if (task == nullptr)
        return;
    if (HMODULE avrt = GetModuleHandleW(L"avrt.dll")) {
        const auto revert = reinterpret_cast<RevertCharacteristics>(
            reinterpret_cast<void*>(GetProcAddress(avrt, "AvRevertMmThreadCharacteristics")));
        if (revert != nullptr)
            revert(task);
    }
}

// What the mix thread and the main thread share. The thread keeps it alive
// as long as it runs, so that a thread the main thread gave up waiting for
// can still end on its own.
struct Output {
    SoundMixCallback mix = nullptr;
    int mixRate = 0;

    // The thread's answer to open(): set once, under lock.
    std::mutex lock;
    std::condition_variable answered;
    bool answer = false;
    bool opened = false;
    // The main thread no longer waits for the answer: the thread is to end.
    bool abandoned = false;

    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    // Frames handed to the output so far.
    std::atomic<std::int64_t> written{0};

    // The output's clock, for the main thread; released by the thread
    // before it leaves COM, under clockLock.
    std::mutex clockLock;
    IAudioClock* clock = nullptr;
    std::uint64_t clockFrequency = 0;
};

class Stream {
public:
    explicit Stream(Output& o) : o_(o) {}

    ~Stream()
    {
        if (started_)
            client_->Stop();
    }

    // Everything short of playing: nothing is mixed until the main thread
    // has the answer.
    bool open()
    {
        IMMDeviceEnumerator* enumerator = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&enumerator))))
            return false;
        enumerator_.reset(enumerator);
        IMMDevice* device = nullptr;
        if (FAILED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &device)))
            return false;
        device_.reset(device);
        if (!initialise())
            return false;
        event_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (event_ == nullptr || FAILED(client_->SetEventHandle(event_.get())) ||
            FAILED(client_->GetBufferSize(&bufferFrames_)) || bufferFrames_ == 0)
            return false;
        IAudioRenderClient* render = nullptr;
        if (FAILED(client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render))))
            return false;
        render_.reset(render);
        IAudioClock* clock = nullptr;
        if (FAILED(client_->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&clock))))
            return false;
        clock_.reset(clock);
        UINT64 frequency = 0;
        if (FAILED(clock_->GetFrequency(&frequency)) || frequency == 0)
            return false;
        clockFrequency_ = frequency;
        if (sampleFormat_ != SampleFormat::stereo16)
            scratch_.resize(2 * static_cast<std::size_t>(bufferFrames_));
        return true;
    }

    // A full buffer first, so that the output starts with all it can hold;
    // the clock is the main thread's from then on.
    bool start()
    {
        if (!fill() || FAILED(client_->Start()))
            return false;
        started_ = true;
        std::lock_guard<std::mutex> guard(o_.clockLock);
        clock_->AddRef();
        o_.clock = clock_.get();
        o_.clockFrequency = clockFrequency_;
        return true;
    }

    // Until told to stop or the output goes away.
    void play()
    {
        while (!o_.stop) {
            WaitForSingleObject(event_.get(), kWakeMilliseconds);
            if (!fill()) {
                o_.failed = true;
                return;
            }
        }
    }

private:
    bool activate()
    {
        IAudioClient* client = nullptr;
        if (FAILED(device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))))
            return false;
        client_.reset(client);
        return true;
    }

    // The mixer's own 16-bit stereo at its rate, converted by the system
    // where it converts (Windows 7 on); else the output's own format, where
    // that is at the mixer's rate and in integers of 16 bits or floats, the
    // mixer's stereo in its first two channels. An output at another rate
    // is left to SDL's output, which resamples.
    bool initialise()
    {
        constexpr DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST;
        WAVEFORMATEX stereo16{};
        stereo16.wFormatTag = WAVE_FORMAT_PCM;
        stereo16.nChannels = 2;
        stereo16.nSamplesPerSec = static_cast<DWORD>(o_.mixRate);
        stereo16.wBitsPerSample = 16;
        stereo16.nBlockAlign = 4;
        stereo16.nAvgBytesPerSec = stereo16.nSamplesPerSec * stereo16.nBlockAlign;
        const DWORD conversions[] = {AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY, 0};
        for (DWORD conversion : conversions) {
            // A client whose Initialize failed is not asked again.
            if (!activate())
                return false;
            if (SUCCEEDED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, flags | conversion, kBufferDuration, 0,
                                              &stereo16, nullptr))) {
                sampleFormat_ = SampleFormat::stereo16;
                channels_ = 2;
                return true;
            }
        }
        if (!activate())
            return false;
        WAVEFORMATEX* mixFormat = nullptr;
        if (FAILED(client_->GetMixFormat(&mixFormat)) || mixFormat == nullptr)
            return false;
        const std::unique_ptr<WAVEFORMATEX, decltype(&CoTaskMemFree)> format(mixFormat, CoTaskMemFree);
        if (!writableFormat(*format, o_.mixRate, &sampleFormat_))
            return false;
        channels_ = format->nChannels;
        return SUCCEEDED(
            client_->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBufferDuration, 0, format.get(), nullptr));
    }

    // Tops the output's buffer up with mixed frames; false when the output
    // went away (or fails otherwise, which is taken the same way).
    bool fill()
    {
        UINT32 padding = 0;
        if (FAILED(client_->GetCurrentPadding(&padding)))
            return false;
        if (padding >= bufferFrames_)
            return true;
        const UINT32 frames = bufferFrames_ - padding;
        BYTE* data = nullptr;
        if (FAILED(render_->GetBuffer(frames, &data)))
            return false;
        if (sampleFormat_ == SampleFormat::stereo16) {
            o_.mix(reinterpret_cast<std::int16_t*>(data), static_cast<int>(frames), true);
        } else {
            o_.mix(scratch_.data(), static_cast<int>(frames), true);
            convert(data, frames);
        }
        if (FAILED(render_->ReleaseBuffer(frames, 0)))
            return false;
        o_.written += frames;
        return true;
    }

    // The mixer's stereo in the output's format: both in the first two
    // channels, or their mean in a single one; silence in the rest.
    void convert(BYTE* data, UINT32 frames) const
    {
        const std::size_t samples = static_cast<std::size_t>(frames) * channels_;
        if (sampleFormat_ == SampleFormat::int16)
            std::memset(data, 0, samples * sizeof(std::int16_t));
        else
            std::fill_n(reinterpret_cast<float*>(data), samples, 0.0f);
        for (UINT32 frame = 0; frame < frames; ++frame) {
            const std::int16_t left = scratch_[2 * frame];
            const std::int16_t right = scratch_[2 * frame + 1];
            const std::size_t at = static_cast<std::size_t>(frame) * channels_;
            if (sampleFormat_ == SampleFormat::int16) {
                auto* out = reinterpret_cast<std::int16_t*>(data) + at;
                if (channels_ == 1) {
                    out[0] = static_cast<std::int16_t>((left + right) / 2);
                } else {
                    out[0] = left;
                    out[1] = right;
                }
            } else {
                auto* out = reinterpret_cast<float*>(data) + at;
                constexpr float scale = 1.0f / 32768.0f;
                if (channels_ == 1) {
                    out[0] = (static_cast<float>(left) + static_cast<float>(right)) * 0.5f * scale;
                } else {
                    out[0] = static_cast<float>(left) * scale;
                    out[1] = static_cast<float>(right) * scale;
                }
            }
        }
    }

    Output& o_;
    ComPointer<IMMDeviceEnumerator> enumerator_;
    ComPointer<IMMDevice> device_;
    ComPointer<IAudioClient> client_;
    ComPointer<IAudioRenderClient> render_;
    ComPointer<IAudioClock> clock_;
    std::unique_ptr<void, HandleClose> event_;
    UINT32 bufferFrames_ = 0;
    std::uint64_t clockFrequency_ = 0;
    SampleFormat sampleFormat_ = SampleFormat::stereo16;
    int channels_ = 2;
    std::vector<std::int16_t> scratch_;
    bool started_ = false;
};

// The mix thread: opens the output in COM's multithreaded apartment, says
// whether it did, and plays until told to stop or the output goes; all of
// WASAPI but the clock's readings happens here.
void runOutput(std::shared_ptr<Output> o)
{
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    HANDLE task = nullptr;
    {
        Stream stream(*o);
        bool opened = com && stream.open();
        {
            std::lock_guard<std::mutex> guard(o->lock);
            if (o->abandoned)
                opened = false;
            o->opened = opened;
            o->answer = true;
        }
        o->answered.notify_all();
        if (opened) {
            task = raiseThisThreadsPriority();
            if (stream.start())
                stream.play();
            else
                o->failed = true;
        }
        std::lock_guard<std::mutex> guard(o->clockLock);
        if (o->clock != nullptr)
            o->clock->Release();
        o->clock = nullptr;
    }
    revertThisThreadsPriority(task);
    if (com)
        CoUninitialize();
}

class WasapiSoundBackend final : public SoundBackend {
public:
    ~WasapiSoundBackend() override { close(); }

    bool open(int mixRate, SoundMixCallback mix) override
    {
        if (output_ != nullptr)
            return false;
        auto output = std::make_shared<Output>();
        output->mix = mix;
        output->mixRate = mixRate;
        heard_ = 0;
        try {
            thread_ = std::thread(runOutput, output);
        } catch (const std::system_error&) {
            return false;
        }
        std::unique_lock<std::mutex> lock(output->lock);
        const bool answered = output->answered.wait_for(lock, kAnswerTimeout, [&] { return output->answer; });
        if (!answered || !output->opened) {
            // A thread that has not answered ends by itself once it does.
            output->abandoned = true;
            output->stop = true;
            lock.unlock();
            if (answered)
                thread_.join();
            else
                thread_.detach();
            return false;
        }
        lock.unlock();
        output_ = std::move(output);
        return true;
    }

    void close() override
    {
        if (output_ == nullptr)
            return;
        output_->stop = true;
        thread_.join();
        output_.reset();
    }

    bool lost() override { return output_ != nullptr && output_->failed; }

    // The output's own clock (IAudioClock): the position in the stream of
    // the sample at the speaker, the device's latency accounted for, 0
    // until the output plays. Held at what was written, so that it holds
    // while the output runs dry, and never stepping back.
    std::int64_t heardFrames() override
    {
        if (output_ == nullptr)
            return heard_;
        Output& o = *output_;
        std::lock_guard<std::mutex> guard(o.clockLock);
        UINT64 position = 0;
        if (o.clock == nullptr || o.failed)
            return heard_;
        if (FAILED(o.clock->GetPosition(&position, nullptr)))
            return heard_;
        const std::uint64_t rate = static_cast<std::uint64_t>(o.mixRate);
        const std::uint64_t frames =
            position / o.clockFrequency * rate + position % o.clockFrequency * rate / o.clockFrequency;
        const std::int64_t played = static_cast<std::int64_t>(std::min<std::uint64_t>(frames, INT64_MAX));
        heard_ = std::max(heard_, std::min<std::int64_t>(played, o.written));
        return heard_;
    }

private:
    std::shared_ptr<Output> output_;
    std::thread thread_;
    // The main thread's.
    std::int64_t heard_ = 0;
};

}  // namespace

std::unique_ptr<SoundBackend> makeWasapiSoundBackend()
{
    return std::make_unique<WasapiSoundBackend>();
}
