/*
 * Breaks a time into local calendar fields; false means localtime_s reported an error.
 */
#include "platform/calendar_time.h"

bool localCalendarTime(std::time_t when, std::tm* local)
{
    return localtime_s(local, &when) == 0;
}
