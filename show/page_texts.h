#pragma once

#include <string>

// The reader's pages, page 1 at index 0. ISO 8859-1; every line, the last one
// included, ends with '\n', so the reader can draw a line at each line feed.
extern const std::string pageTexts[4];
