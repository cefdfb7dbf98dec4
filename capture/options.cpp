/*
 * Turns the command line into CaptureOptions, checks that the output can be written, and builds
 * the names of the files that hold the frames and the sound. parseCaptureOptions() reads the
 * arguments from left to right, settles which times are wanted, then lets classifyOutput() choose
 * the kind of output from its name and checkWritable() try the disk. That order is needed: the
 * classification uses the screenshot flag and the picture size, and the disk check uses the kind
 * and folder it stores. A parser or check that fails returns false with a message in error, and
 * options may then be partly filled in. frameFileName() and sequenceWavPath() rely on the fields
 * set for a sequence.
 */
#include "capture/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The limits and defaults quoted here are plain text, so a change to kLatestCaptureTime, kMaxFps
// or a default value has to be repeated by hand.
const char kUsage[] =
    "Usage: invitation-capture --at TIME -o PICTURE.png [options]\n"
    "       invitation-capture [--from TIME] --to TIME -o OUTPUT [options]\n"
    "\n"
    "Draws the show off screen, frame by frame at a fixed rate, with the music\n"
    "rendered alongside, and writes a screenshot, numbered PNG frames with a WAV\n"
    "file, or an MP4 video. Times are show times in hundredths of a second\n"
    "(3500 is 35 seconds in), from 0 to 360000.\n"
    "\n"
    "What to capture:\n"
    "  --at TIME        one picture of the frame at show time TIME\n"
    "  --from TIME      the first frame of a stretch (default 0)\n"
    "  --to TIME        where the stretch ends; frames before TIME are written\n"
    "\n"
    "Output:\n"
    "  -o, --output OUT  with --at: a .png file\n"
    "                    with --to: a .mp4 file (needs the ffmpeg program),\n"
    "                    a folder (frames 00000.png, 00001.png, ... and\n"
    "                    audio.wav), or a numbered pattern such as\n"
    "                    frames/%05d.png (audio.wav goes beside the frames)\n"
    "\n"
    "Options:\n"
    "  --fps N          frames per second, 1 to 1000 (default 60); frame n is\n"
    "                   drawn at show time n*100/N, rounded down\n"
    "  --size WxH       picture size in pixels (default 1024x768); other shapes\n"
    "                   get the 4:3 picture centred between black bars\n"
    "  --space LIST     SPACE key presses, as comma-separated show times: T holds\n"
    "                   SPACE for the first frame at or after T, A-B holds it for\n"
    "                   every frame from A to B (e.g. --space 5800,6600-6900)\n"
    "  --gl API         how to reach OpenGL: egl (surfaceless, no display\n"
    "                   needed), glx (a hidden window on $DISPLAY) or auto, which\n"
    "                   tries egl first (default)\n"
    "  --moments        print the intro's moments as JSON, [{\"at\": TIME,\n"
    "                   \"what\": \"PIC1\"}, ...]: when each picture and phrase\n"
    "                   begins to fade in, in time order; draws nothing\n"
    "  -h, --help       show this text\n"
    "\n"
    "Every frame from show time 0 is drawn, also before --from or --at, so the\n"
    "bars and the pages stand exactly as in a run from the start. The WAV holds\n"
    "44100 Hz 16-bit stereo from --from to --to (sample TIME*441 onward).\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

// Only text is lowered before comparing, so suffix has to be given in lower case: "Clip.MP4" ends
// with ".mp4". A text shorter than the suffix never matches.
bool endsWithNoCase(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // The casts matter: std::tolower() is undefined for negative values, which a plain char
        // can hold for bytes outside ASCII.
        const unsigned char a = static_cast<unsigned char>(text[text.size() - tail.size() + i]);
        if (std::tolower(a) != static_cast<unsigned char>(tail[i]))
            return false;
    }
    return true;
}

// A whole decimal number within [low, high]; explains itself otherwise.
bool parseNumber(const std::string& option, const std::string& text, long long low, long long high,
                 long long& value, std::string& error)
{
    const std::string quoted = "'" + text + "'";
    bool digitsOnly = !text.empty();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A leading minus passes so that "-5" gets the message about the range, which says more
        // than that it is no number. A lone "-", "+5" and "5 " are refused as not whole numbers.
        const bool sign = i == 0 && text[i] == '-' && text.size() > 1;
        if (!sign && !std::isdigit(static_cast<unsigned char>(text[i])))
            digitsOnly = false;
    }
    if (!digitsOnly) {
        error = option + " needs a whole number, not " + quoted;
        return false;
    }
    // strtoll() reports an overflow through errno and does not clear it on success, so an old
    // ERANGE would make a good number fail.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < low || value > high) {
        error = option + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + quoted;
        return false;
    }
    return true;
}

// The cast comes after the range check, and time is left as it was on failure.
bool parseTime(const std::string& option, const std::string& text, std::int32_t& time, std::string& error)
{
    long long value = 0;
    if (!parseNumber(option, text, 0, kLatestCaptureTime, value, error))
        return false;
    time = static_cast<std::int32_t>(value);
    return true;
}

bool parseSize(const std::string& text, int& width, int& height, std::string& error)
{
    // The first x splits the text. In "1x2x3" the second one falls into the height and fails the
    // digit test there.
    const std::size_t cross = text.find_first_of("xX");
    const auto digitsOnly = [](const std::string& part) {
        // Nine digits at most keep the value within even a 32-bit long (999999999 is below
        // 2147483647), so std::stol() below cannot throw; the digit test rules out signs, spaces
        // and empty parts.
        return !part.empty() && part.size() <= 9 &&
               std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    if (cross == std::string::npos || !digitsOnly(text.substr(0, cross)) || !digitsOnly(text.substr(cross + 1))) {
        error = "--size needs WIDTHxHEIGHT, such as 1920x1080, not '" + text + "'";
        return false;
    }
    const long w = std::stol(text.substr(0, cross));
    const long h = std::stol(text.substr(cross + 1));
    if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) {
        error = "--size: each side must be from " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
                " pixels, not '" + text + "'";
        return false;
    }
    // Both sides are stored only after both have passed.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Cuts the list at its commas and appends one hold per item, so a second --space adds to the
// first. "5800,6600-6900" gives a one-frame hold at 5800 and a range from 6600 to 6900. An empty
// item, as after a trailing comma, fails in parseNumber().
bool parseSpace(const std::string& text, std::vector<SpaceHold>& holds, std::string& error)
{
    if (text.empty()) {
        error = "--space needs a list of show times, such as 5800,6600-6900";
        return false;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        SpaceHold hold;
        // The search skips the first character, so the minus in "-5" stays part of the number and
        // is reported as out of range instead of being taken for a range without a start.
        const std::size_t dash = item.find('-', 1);
        if (dash == std::string::npos) {
            if (!parseTime("--space", item, hold.first, error))
                return false;
            hold.last = hold.first;
            hold.oneFrame = true;
        } else {
            if (!parseTime("--space", item.substr(0, dash), hold.first, error) ||
                !parseTime("--space", item.substr(dash + 1), hold.last, error))
                return false;
            // Equal ends are allowed: "5800-5800" is a range, not a one-frame hold, and covers
            // only frames drawn at exactly that time.
            if (hold.last < hold.first) {
                error = "--space: the range '" + item + "' ends before it begins";
                return false;
            }
        }
        holds.push_back(hold);
        if (comma == std::string::npos)
            return true;
        begin = comma + 1;
    }
}

// "frames/a.png" gives "frames", "a.png" gives "." and "/a.png" gives "/". Both "." and "/" give
// themselves, which is what ends the climb in existingAncestor().
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    // stat() follows symbolic links, so a link to a folder counts as one.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A numbered pattern holds exactly one %d, optionally with a width ("%05d");
// "%%" stands for a percent sign. Anything else would reach a formatting
// function as a conversion it has no argument for.
bool parsePattern(const std::string& pattern, CaptureOptions& options, std::string& error)
{
    // Text before the number collects in prefix and text after it in suffix, with "%%" already
    // reduced. "a%%/f%05d.png" becomes "a%/f", five digits padded with zeros, and ".png".
    std::string prefix, suffix;
    bool found = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        std::string& part = found ? suffix : prefix;
        if (pattern[i] != '%') {
            part += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            part += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // The zero is a flag and not part of the width: "%05d" pads to five with zeros, "%5d" with
        // spaces, and "%d" has width 0 and pads nothing.
        const bool zeroPad = j < pattern.size() && pattern[j] == '0';
        if (zeroPad)
            ++j;
        int digits = 0;
        // The bound of 100 keeps a long run of digits from overflowing the int. "%1234d" stops at
        // 123 with the 4 unread, and is refused below.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && digits < 100)
            digits = digits * 10 + (pattern[j++] - '0');
        // One test catches a second number, a pattern that ends inside a conversion, a conversion
        // other than d and a width above 9.
        if (found || j >= pattern.size() || pattern[j] != 'd' || digits > 9) {
            error = "the output pattern '" + pattern + "' must hold one frame number such as %05d (and %% for a %)";
            return false;
        }
        found = true;
        options.frameZeroPad = zeroPad;
        options.frameDigits = digits;
        // This leaves i on the d, and the loop's own step moves past it.
        i = j;
    }
    if (!found) {
        error = "the output pattern '" + pattern + "' holds no frame number such as %05d";
        return false;
    }
    options.framePrefix = prefix;
    options.frameSuffix = suffix;
    // The folder comes from the prefix: "frames/shot%d.png" gives "frames", and a bare "%d.png"
    // gives ".".
    options.frameFolder = folderOf(prefix + "0");
    return true;
}

// The order of the tests decides the kind. --at settles it first, then .mp4, then a percent sign,
// and what is left is taken for a folder. A name such as "clip%d.mp4" is therefore a video, with
// its percent sign kept as it is.
bool classifyOutput(CaptureOptions& options, std::string& error)
{
    const std::string& out = options.output;
    if (out.empty()) {
        error = "say where to write: -o FILE";
        return false;
    }
    if (options.screenshot) {
        if (!endsWithNoCase(out, ".png")) {
            error = "--at writes one PNG picture: give -o a name ending in .png, not '" + out + "'";
            return false;
        }
        options.kind = OutputKind::screenshot;
        return true;
    }
    if (endsWithNoCase(out, ".mp4")) {
        // Odd sizes are refused only for video, so --size 1025x769 still works for pictures;
        // parseSize() cannot tell, as it does not know the output.
        if (options.width % 2 != 0 || options.height % 2 != 0) {
            error = "an MP4 video needs an even width and height, not " + std::to_string(options.width) + "x" +
                    std::to_string(options.height);
            return false;
        }
        options.kind = OutputKind::video;
        return true;
    }
    options.kind = OutputKind::sequence;
    if (out.find('%') != std::string::npos) {
        if (!endsWithNoCase(out, ".png")) {
            error = "numbered frames are PNG pictures: the pattern '" + out + "' must end in .png";
            return false;
        }
        return parsePattern(out, options, error);
    }
    if (endsWithNoCase(out, ".png")) {
        error = "a stretch of frames needs a folder or a numbered pattern such as frames/%05d.png, not one file '" +
                out + "'";
        return false;
    }
    const std::size_t slash = out.rfind('/');
    const std::string lastName = slash == std::string::npos ? out : out.substr(slash + 1);
    // A dot after the first character looks like a file ending, so "clip.avi" is refused rather
    // than made into a folder. Names such as ".frames" pass because the search starts at 1, "out/"
    // has an empty last name, ".." is excepted, and a folder that exists may hold dots, as in
    // "take.1".
    if (lastName.find('.', 1) != std::string::npos && lastName != ".." && !isFolder(out)) {
        error = "cannot tell what to write to '" + out +
                "': use a .mp4 file, a folder, or a pattern such as frames/%05d.png";
        return false;
    }
    // These fields say the same as the pattern OUT/%05d.png: with "frames", frame 7 is written as
    // "frames/00007.png".
    options.frameFolder = out;
    options.framePrefix = out.back() == '/' ? out : out + "/";
    options.frameSuffix = ".png";
    options.frameDigits = 5;
    options.frameZeroPad = true;
    return true;
}

// The deepest part of path that exists: missing folders below it can be
// created if it is a writable folder.
std::string existingAncestor(std::string path)
{
    struct stat info {};
    // Climbs one folder at a time: for "/a/b/c" with only "/a" present it returns "/a". The test
    // for an unchanged parent stops the loop at "/" or "." if even that cannot be read.
    while (stat(path.c_str(), &info) != 0) {
        const std::string parent = folderOf(path);
        if (parent == path)
            return path;
        path = parent;
    }
    return path;
}

// Permission bits do not tell: root may write anywhere they allow, yet not
// into /proc or a read-only mount. Only making a file there does.
bool canCreateIn(const std::string& folder)
{
    // mkstemp() writes over the six X characters in place, so it needs a string of its own to
    // change, and it creates a file under an unused name, so nothing in the folder is overwritten.
    std::string probe = folder + "/.invitation-capture-probe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// The two branches differ in what may be missing. The folder for frames may not exist yet, so its
// nearest existing ancestor is tested; a picture or video needs its folder to be there already.
bool checkWritable(const CaptureOptions& options, std::string& error)
{
    if (options.kind == OutputKind::sequence) {
        const std::string base = existingAncestor(options.frameFolder);
        if (!isFolder(base)) {
            error = "cannot write frames into '" + options.frameFolder + "': '" + base + "' is not a folder";
            return false;
        }
        if (!canCreateIn(base)) {
            error = "cannot write frames into '" + options.frameFolder + "': '" + base + "' is not writable";
            return false;
        }
        return true;
    }
    const std::string folder = folderOf(options.output);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        error = "cannot write '" + options.output + "': the folder '" + folder + "' does not exist";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "cannot write '" + options.output + "': '" + folder + "' is not a folder";
        return false;
    }
    // A file that is already there has to open for writing, and a folder of that name is refused
    // without trying.
    if (stat(options.output.c_str(), &info) == 0) {
        // Opened without truncating: the check must not harm what is there.
        const int fd = S_ISDIR(info.st_mode) ? -1 : ::open(options.output.c_str(), O_WRONLY);
        if (fd < 0) {
            error = "cannot write '" + options.output + "': it exists and cannot be replaced";
            return false;
        }
        close(fd);
    }
    // Also tried when the output exists, so replacing a file needs both the file and its folder to
    // be writable.
    if (!canCreateIn(folder)) {
        error = "cannot write '" + options.output + "': the folder '" + folder + "' is not writable";
        return false;
    }
    return true;
}

}  // namespace

const char* captureUsage()
{
    return kUsage;
}

bool parseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error)
{
    // Optional values tell a time that was not given from 0, so "--at 100 --from 0" is refused
    // just like any other mix. Repeating one of these options replaces its earlier value.
    std::optional<std::int32_t> at, from, to;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Only long options take a value after an equals sign, and the first one splits:
        // "--output=a=b.png" gives "a=b.png". "-o=a.png" stays whole and is reported as unknown.
        if (name.size() > 2 && name.compare(0, 2, "--") == 0) {
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
        }
        // This and --moments return at once, so neither needs times or an output. Arguments before
        // them have already been checked; those after them are not read.
        if (name == "-h" || name == "--help") {
            options.help = true;
            return true;
        }
        if (name == "--moments") {
            options.moments = true;
            return true;
        }
        static const char* const kTakesValue[] = {"--at", "--from", "--to", "--fps", "--size",
                                                  "--space", "--gl", "-o", "--output"};
        bool known = false;
        for (const char* option : kTakesValue)
            known = known || name == option;
        if (!known) {
            error = "unknown option '" + arguments[i] + "'";
            return false;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--from -5" reaches the range
            // message in parseNumber(); advancing i keeps it from being read as an option.
            value = arguments[++i];
        } else {
            error = name + " needs a value";
            return false;
        }

        if (name == "--at" || name == "--from" || name == "--to") {
            std::int32_t time = 0;
            if (!parseTime(name, value, time, error))
                return false;
            (name == "--at" ? at : name == "--from" ? from : to) = time;
        } else if (name == "--fps") {
            long long fps = 0;
            if (!parseNumber(name, value, 1, kMaxFps, fps, error))
                return false;
            options.fps = static_cast<int>(fps);
        } else if (name == "--size") {
            if (!parseSize(value, options.width, options.height, error))
                return false;
        } else if (name == "--space") {
            if (!parseSpace(value, options.space, error))
                return false;
        } else if (name == "--gl") {
            if (value == "auto")
                options.api = OffscreenGl::Api::automatic;
            else if (value == "egl")
                options.api = OffscreenGl::Api::egl;
            else if (value == "glx")
                options.api = OffscreenGl::Api::glx;
            else {
                error = "--gl takes auto, egl or glx, not '" + value + "'";
                return false;
            }
        } else {
            options.output = value;
        }
    }

    // The times are compared only after the loop, so the options may come in any order.
    if (at && (from || to)) {
        error = "--at takes one picture; it does not go with --from or --to";
        return false;
    }
    if (at) {
        options.screenshot = true;
        options.at = *at;
    } else if (to) {
        options.screenshot = false;
        options.from = from.value_or(0);
        options.to = *to;
        if (options.to <= options.from) {
            error = "--to (" + std::to_string(options.to) + ") must come after --from (" +
                    std::to_string(options.from) + ")";
            return false;
        }
        // The first frame at or after a time t is frame ceil(t * fps / 100).
        const std::int64_t first = (static_cast<std::int64_t>(options.from) * options.fps + 99) / 100;
        // Frames first up to but not including end belong to the stretch. At 60 fps, 1 to 2 gives
        // 159 / 100 = 1 and 219 / 100 = 2, so frame 1 is in it; 2 to 3 gives 219 / 100 = 2 and 279
        // / 100 = 2, so it is empty although --to comes after --from.
        const std::int64_t end = (static_cast<std::int64_t>(options.to) * options.fps + 99) / 100;
        if (end <= first) {
            error = "no frame at " + std::to_string(options.fps) + " fps falls between --from " +
                    std::to_string(options.from) + " and --to " + std::to_string(options.to);
            return false;
        }
    } else {
        error = from ? "--from needs --to: say where the stretch ends"
                     : "say what to capture: --at TIME for a picture, or --from/--to for a stretch";
        return false;
    }
    // The disk is tried last and only after a successful classification, so a bad command line
    // leaves it untouched.
    return classifyOutput(options, error) && checkWritable(options, error);
}

// With five digits and zero padding, index 42 becomes "00042", and with spaces it gets three of
// them in front. The width is a minimum: index 123456 keeps all six digits, so names stay
// distinct.
std::string frameFileName(const CaptureOptions& options, std::int64_t index)
{
    std::string number = std::to_string(index);
    // The test also keeps the unsigned subtraction below from wrapping round when the number is
    // longer than the width.
    if (static_cast<int>(number.size()) < options.frameDigits)
        number.insert(0, static_cast<std::size_t>(options.frameDigits) - number.size(),
                      options.frameZeroPad ? '0' : ' ');
    return options.framePrefix + number + options.frameSuffix;
}

// Uses frameFolder, which classifyOutput() fills in only for a sequence. A folder given as
// "frames/" leads to a doubled slash, which names the same file.
std::string sequenceWavPath(const CaptureOptions& options)
{
    return options.frameFolder + "/audio.wav";
}
