/*
 * Formats a time from fixed English name tables, so the locale has no influence, and answers a
 * failed conversion with question marks in the same layout.
 */
#include "platform/calendar_time.h"

#include <cstdio>

std::string calendarTimeText(std::time_t when)
{
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!localCalendarTime(when, &local))
        return "??? ??? ?? ??:??:?? ????\n";
    char text[64];
    // tm_year counts from 1900, so 106 prints as 2006.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", weekdays[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return text;
}
