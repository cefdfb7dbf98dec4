// Arbitrary format strings through logPrintf, checked against what the log
// promises: the text written to the console exactly as built and, up to its
// first zero byte, to the log stream followed by "<br>".
//
// Input: the format up to the first zero byte; the bytes after it feed the
// arguments. The arguments are passed with the types the format's
// conversions take (int for %c and %d, double for %f, a string for %s), so
// every input is a well-formed call; formats that would take more than
// kMaxArguments are cut before the conversion that would need one more.

#include "engine/log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxArguments = 5;
constexpr std::size_t kMaxStringArgument = 64;

enum class Kind { integer, real, text };

struct Argument {
    Kind kind;
    int integer = 0;
    double real = 0.0;
    std::string text;
};

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Missing bytes read as zero, so short inputs still make a full call.
    template <typename T>
    T take()
    {
        unsigned char raw[sizeof(T)] = {};
        const std::size_t n = size_ < sizeof raw ? size_ : sizeof raw;
        std::memcpy(raw, data_, n);
        data_ += n;
        size_ -= n;
        T value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

    std::string takeString()
    {
        std::string text;
        while (size_ > 0 && text.size() < kMaxStringArgument) {
            const char c = static_cast<char>(*data_++);
            --size_;
            if (c == '\0')
                break;
            text += c;
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The conversions a per cent sign may start, and what each consumes.
bool takesArgument(char conversion, Kind* kind)
{
    switch (conversion) {
    case 'c':
    case 'd':
        *kind = Kind::integer;
        return true;
    case 'f':
        *kind = Kind::real;
        return true;
    case 's':
        *kind = Kind::text;
        return true;
    default:
        return false;
    }
}

// What the log has to make of the format: walked independently of logPrintf
// so that a difference shows as a wrong line, not only as a crash.
std::string expectedLine(const std::string& format, const std::vector<Argument>& arguments)
{
    std::string line;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            line += format[i];
            continue;
        }
        if (i + 1 == format.size())
            break;
        const char conversion = format[++i];
        Kind kind;
        if (!takesArgument(conversion, &kind)) {
            line += conversion;
            continue;
        }
        const Argument& argument = arguments[next++];
        if (conversion == 'c') {
            line += static_cast<char>(argument.integer & 0xFF);
        } else if (conversion == 'd') {
            line += std::to_string(argument.integer);
        } else if (conversion == 'f') {
            char number[64];
            std::snprintf(number, sizeof number, "%g", argument.real);
            line += number;
        } else {
            line += argument.text;
        }
    }
    return line;
}

// Builds the call's argument list one typed argument at a time; the depth is
// bounded at compile time, so every mix of up to kMaxArguments types exists.
template <int Depth, typename... Values>
void callLog(const char* format, const std::vector<Argument>& arguments, Values... values)
{
    if constexpr (Depth == kMaxArguments) {
        logPrintf(format, values...);
    } else {
        if (static_cast<std::size_t>(Depth) == arguments.size()) {
            logPrintf(format, values...);
            return;
        }
        const Argument& argument = arguments[Depth];
        switch (argument.kind) {
        case Kind::integer:
            callLog<Depth + 1>(format, arguments, values..., argument.integer);
            break;
        case Kind::real:
            callLog<Depth + 1>(format, arguments, values..., argument.real);
            break;
        case Kind::text:
            callLog<Depth + 1>(format, arguments, values..., argument.text.c_str());
            break;
        }
    }
}

// Standard output goes to a memory file while logPrintf runs, so the console
// text can be compared byte for byte.
class ConsoleCapture {
public:
    ConsoleCapture() : file_(memfd_create("log-fuzz-console", 0)) {}

    template <typename Step>
    std::string run(Step step)
    {
        if (file_ < 0)
            std::abort();
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        if (saved < 0 || ftruncate(file_, 0) != 0 || lseek(file_, 0, SEEK_SET) != 0 ||
            dup2(file_, STDOUT_FILENO) < 0)
            std::abort();
        step();
        std::fflush(stdout);
        if (dup2(saved, STDOUT_FILENO) < 0)
            std::abort();
        close(saved);

        std::string text(static_cast<std::size_t>(lseek(file_, 0, SEEK_CUR)), '\0');
        if (pread(file_, &text[0], text.size(), 0) != static_cast<ssize_t>(text.size()))
            std::abort();
        return text;
    }

private:
    int file_;
};

}  // namespace

int fuzzLog(const std::uint8_t* data, std::size_t size)
{
    static ConsoleCapture console;
    static std::stringbuf logText;
    // The log stream is a file stream that nothing opens; pointed at memory,
    // what it receives can be read back.
    static std::ostream& log = [] () -> std::ostream& {
        static_cast<std::ostream&>(logStream).rdbuf(&logText);
        return logStream;
    }();

    const std::uint8_t* formatEnd = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t formatLength = formatEnd != nullptr ? static_cast<std::size_t>(formatEnd - data) : size;
    std::string format(reinterpret_cast<const char*>(data), formatLength);
    Bytes pool(data + formatLength, size - formatLength);
    if (formatEnd != nullptr)
        pool.take<std::uint8_t>();

    std::vector<Argument> arguments;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size())
            continue;
        Kind kind;
        if (!takesArgument(format[++i], &kind))
            continue;
        if (arguments.size() == static_cast<std::size_t>(kMaxArguments)) {
            format.resize(i - 1);
            break;
        }
        Argument argument;
        argument.kind = kind;
        if (kind == Kind::integer)
            argument.integer = pool.take<int>();
        else if (kind == Kind::real)
            argument.real = pool.take<double>();
        else
            argument.text = pool.takeString();
        arguments.push_back(argument);
    }

    // In a buffer of exactly its size, so that reading past the terminating
    // zero (after a lone per cent sign, say) runs into the sanitizer.
    std::unique_ptr<char[]> exactFormat(new char[format.size() + 1]);
    std::memcpy(exactFormat.get(), format.c_str(), format.size() + 1);

    const std::string expected = expectedLine(format, arguments);
    logText.str(std::string());
    log.clear();
    const std::string written = console.run([&] { callLog<0>(exactFormat.get(), arguments); });
    if (written != expected) {
        std::fprintf(stderr, "console got %zu bytes, the format expands to %zu\n", written.size(),
                     expected.size());
        std::abort();
    }
    if (logText.str() != std::string(expected.c_str()) + "<br>") {
        std::fprintf(stderr, "the log stream got something else than the line up to its first zero\n");
        std::abort();
    }
    return 0;
}

#ifndef INVITATION_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzLog(data, size);
}
#endif
