#pragma once

#include "platform/font_lookup.h"

#include <string>

// The Linux release ships Liberation Sans, made to Arial's metrics, in a
// folder "fonts" beside the program, under these names.
constexpr const char* kShippedRegularFont = "LiberationSans-Regular.ttf";
constexpr const char* kShippedBoldFont = "LiberationSans-Bold.ttf";

// findShowFonts with the shipped faces looked for in the given folder
// instead of beside the program; an empty folder ships none.
FontFiles findShowFontsWithShipped(const std::string& shippedFolder);
