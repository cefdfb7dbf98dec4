#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The full path of a program found on PATH, or empty.
std::string findOnPath(const char* program);

// An ffmpeg process that takes raw RGB frames on a pipe and encodes them as
// H.264 into a video file without sound.
class VideoEncoder {
public:
    VideoEncoder() = default;
    // A run that was not finished is stopped and its process collected.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    bool start(const std::string& ffmpeg, const std::string& videoPath, int width, int height, int fps,
               std::string& error);
    // Rows from the top, width * height * 3 bytes.
    bool writeFrame(const std::uint8_t* rgb, std::string& error);
    // Ends the input and waits for ffmpeg to write the file.
    bool finish(std::string& error);

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::size_t frameBytes_ = 0;
};

// Puts a video without sound and a WAV file together into an MP4 with AAC
// sound; the video is copied as it is.
bool muxMp4(const std::string& ffmpeg, const std::string& videoPath, const std::string& wavPath,
            const std::string& outputPath, std::string& error);
