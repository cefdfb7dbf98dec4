/*
 * Runs ffmpeg in two steps: one process encodes raw frames from a pipe into a silent video, and a
 * second joins that video with a WAV. For the first, call start, then writeFrame for each picture,
 * then finish; muxMp4 needs the finished file. Both steps go through spawn and waitFor, so they
 * share their start-up and error messages. In VideoEncoder, -1 in pid_ or pipe_ means there is
 * nothing left to close or collect.
 */
#include "capture/video_encoder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts program with arguments; stdinFd (or /dev/null when -1) becomes its
// standard input. Its messages go to our standard error.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, int stdinFd, std::string& error)
{
    // argv points into program and arguments, so both must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // ffmpeg talks on standard error only; keep our standard output clean.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must be a path such as findOnPath returns. It
    // returns the error number itself, which is why result and not errno is reported.
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "cannot start " + program + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

// what completes the message, as in "ffmpeg failed to encode the frames (exit status 1)". A signal
// that interrupts the wait only repeats it.
bool waitFor(pid_t pid, const char* what, std::string& error)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost track of ffmpeg ") + what + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = std::string("ffmpeg failed ") + what +
            (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                               : " (ended by signal " + std::to_string(WTERMSIG(status)) + ")");
    return false;
}

// -nostdin stops ffmpeg from reading key commands from standard input, and -y replaces an existing
// output file without asking.
const std::vector<std::string> kQuiet = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};

}  // namespace

std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    const std::string all(path);
    std::size_t begin = 0;
    for (;;) {
        const std::size_t colon = all.find(':', begin);
        std::string folder = all.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
        // An empty entry means the current folder.
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        // Folders can have the execute bit too, so the regular-file test is needed. The first
        // match in PATH order wins.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            return {};
        begin = colon + 1;
    }
}

VideoEncoder::~VideoEncoder()
{
    if (pipe_ >= 0)
        close(pipe_);
    // After finish both fields are -1 and this does nothing. Otherwise waiting after the signal
    // keeps the ended process from staying behind as a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Call it once per encoder: it overwrites pid_ and pipe_ without releasing earlier ones.
bool VideoEncoder::start(const std::string& ffmpeg, const std::string& videoPath, int width, int height, int fps,
                         std::string& error)
{
    int fds[2];
    // The write end must not leak into ffmpeg, or its input never ends.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> arguments = kQuiet;
    // Raw frames carry no header, so format, size and rate must stand before -i, where they
    // describe the input. The second -pix_fmt, after it, applies to the output.
    const std::vector<std::string> rest = {
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-r", std::to_string(fps), "-i", "-",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-f", "matroska", videoPath};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    pid_ = spawn(ffmpeg, arguments, fds[0], error);
    // Only ffmpeg may hold the read end; otherwise, once ffmpeg is gone, a write could block on a
    // full pipe instead of failing.
    close(fds[0]);
    if (pid_ < 0) {
        close(fds[1]);
        return false;
    }
    pipe_ = fds[1];
    frameBytes_ = static_cast<std::size_t>(width) * height * 3;
    return true;
}

bool VideoEncoder::writeFrame(const std::uint8_t* rgb, std::string& error)
{
    std::size_t done = 0;
    while (done < frameBytes_) {
        // A pipe may take only part of a frame, so the loop goes on from done. The call blocks
        // while the pipe is full, which holds the drawing to ffmpeg's pace.
        const ssize_t written = write(pipe_, rgb + done, frameBytes_ - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // EPIPE: ffmpeg has gone; finish() tells why.
            error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool VideoEncoder::finish(std::string& error)
{
    // Closing comes before waiting: ffmpeg ends only when its input does, so the other order would
    // leave both waiting forever.
    close(pipe_);
    pipe_ = -1;
    const pid_t pid = pid_;
    // Cleared before the wait so that the destructor cannot signal a process already collected.
    pid_ = -1;
    return waitFor(pid, "to encode the frames", error);
}

bool muxMp4(const std::string& ffmpeg, const std::string& videoPath, const std::string& wavPath,
            const std::string& outputPath, std::string& error)
{
    std::vector<std::string> arguments = kQuiet;
    // The maps take the picture from the first input and the sound from the second; +faststart
    // moves the index to the front so that playback can begin before the whole file has loaded.
    const std::vector<std::string> rest = {
        "-i", videoPath, "-i", wavPath, "-map", "0:v", "-map", "1:a",
        "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", outputPath};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    const pid_t pid = spawn(ffmpeg, arguments, -1, error);
    return pid > 0 && waitFor(pid, "to put the video and the sound together", error);
}
