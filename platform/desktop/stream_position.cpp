#include "platform/sound_backend.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

std::int64_t StreamPosition::heard(bool known, std::uint64_t playedMicroseconds, std::int64_t writtenFrames)
{
    if (known) {
        const std::uint64_t rate = static_cast<std::uint64_t>(mixRate_);
        // Whole seconds apart, so that a long show cannot overflow; a frame
        // counts once all of it has played.
        const std::uint64_t frames = playedMicroseconds / kMicrosecondsPerSecond * rate +
                                     playedMicroseconds % kMicrosecondsPerSecond * rate / kMicrosecondsPerSecond;
        const std::int64_t played =
            static_cast<std::int64_t>(std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(INT64_MAX)));
        if (played <= writtenFrames) {
            heard_ = std::max(heard_, played);
            writtenAhead_ = writtenFrames;
        } else {
            heard_ = std::max(heard_, writtenAhead_);
        }
    }
    return heard_;
}
