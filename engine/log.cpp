/*
 * Formats engine messages and sends them to standard output and an HTML stream. logPrintf() builds
 * the whole text before writing it to both, and logFinish() ends the page and closes the stream,
 * so it belongs after the last message.
 */
#include "engine/log.h"

#include "platform/calendar_time.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

std::ofstream logStream;

void logPrintf(const char* format, ...)
{
    std::string line;
    va_list args;
    va_start(args, format);
    for (const char* p = format; p != nullptr && *p != '\0'; ++p) {
        if (*p != '%') {
            line += *p;
            continue;
        }
        ++p;
        switch (*p) {
        // Stepping back lets the loop's own increment land on the terminator instead of beyond it.
        case '\0':
            // A lone per cent sign at the very end: nothing follows it.
            --p;
            break;
        case '%':
            line += '%';
            break;
        case 'c':
            line += static_cast<char>(va_arg(args, int) & 0xFF);
            break;
        case 'd':
            line += std::to_string(va_arg(args, int));
            break;
        case 'f': {
            char number[64];
            // %g drops trailing zeros, so 0.5 prints as 0.5 and not 0.500000.
            std::snprintf(number, sizeof number, "%g", va_arg(args, double));
            line += number;
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            line += text != nullptr ? text : "(null)";
            break;
        }
        // An unknown conversion prints its letter and takes no argument: "%5d" comes out as "5d".
        default:
            line += *p;
            break;
        }
    }
    va_end(args);

    std::fwrite(line.data(), 1, line.size(), stdout);
    // The log stream is HTML text: it stops at an embedded zero.
    logStream << line.c_str() << "<br>";
}

void logFinish()
{
    logStream << "<br><br>LOG FINISHED - " << calendarTimeText(std::time(nullptr))
              << "<br><hr>\n<font size='2'>A Quellfor production\n"
              << "</body>\n</html>";
    logStream.close();
}
