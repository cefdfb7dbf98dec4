#pragma once

#include <chrono>
#include <cstdint>

// A one-line progress bar on standard error, redrawn in place. It shows
// only when standard error is a terminal (a log file would fill with
// redrawn lines) and only once the work has taken a second, so short runs
// stay quiet.
class Progress {
public:
    explicit Progress(std::int64_t totalFrames);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::int64_t framesDone);
    // Leaves the last state on its line and moves below it.
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    std::int64_t total_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point started_;
    Clock::time_point lastDrawn_;
};
