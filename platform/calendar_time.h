#pragma once

#include <ctime>
#include <string>

// Local time as 24 characters and a newline, weekday first and year last,
// with every number two digits wide: "Mon Jan 02 15:04:05 2006\n".
std::string calendarTimeText(std::time_t when);

// The C library's broken-down local time, taken without its shared buffer.
// False when the time cannot be represented.
bool localCalendarTime(std::time_t when, std::tm* local);
