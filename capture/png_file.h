#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGB pixels, rows from the top, as a PNG file. False with the
// reason in error; a file that could not be finished is removed.
bool writePng(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error);
