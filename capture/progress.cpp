/*
 * Draws a progress line from the frame count and the time since construction. update decides
 * whether a redraw is due, and finish, also run by the destructor, ends the line if one was drawn.
 */
#include "capture/progress.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

std::string minutesAndSeconds(double seconds)
{
    // Rounding before the split avoids "0:60": 59.7 becomes 60 and prints as "1:00".
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// A total of at least 1 keeps update from dividing by zero.
Progress::Progress(std::int64_t totalFrames)
    : total_(totalFrames > 0 ? totalFrames : 1), enabled_(isatty(STDERR_FILENO) != 0), started_(Clock::now()),
      lastDrawn_(started_)
{
}

Progress::~Progress()
{
    finish();
}

void Progress::update(std::int64_t framesDone)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    // Redrawing costs a write per frame; ten a second is smooth enough.
    if (elapsed < 1.0 || (shown_ && now - lastDrawn_ < std::chrono::milliseconds(100) && framesDone < total_))
        return;
    lastDrawn_ = now;
    shown_ = true;
    const double rate = framesDone / elapsed;
    const double left = rate > 0 ? (total_ - framesDone) / rate : 0.0;
    // With 300 of 1200 frames after 10 seconds, 9000 / 1200 gives 7 marks and 23 dots, at 30 fps
    // with 0:30 left.
    const int filled = static_cast<int>(kBarWidth * framesDone / total_);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %s left ", bar.c_str(),
                 static_cast<long long>(framesDone), static_cast<long long>(total_), rate,
                 minutesAndSeconds(left).c_str());
    std::fflush(stderr);
}

void Progress::finish()
{
    if (shown_)
        std::fputc('\n', stderr);
    // Clearing the flag makes a second finish do nothing.
    shown_ = false;
}
