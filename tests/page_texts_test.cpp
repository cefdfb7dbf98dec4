#include "show/page_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Lines start at x = 10 on a page 300 units wide, in a font 5 units to the
// em; a line much longer than this runs off the right edge.
constexpr std::size_t kMaxLineLength = 85;

struct Section {
  const char* heading;
  int bodyLines;
};

struct PageLayout {
  std::size_t lineCount;
  bool titled;  // page 1 opens with the title and its underline
  int leadingEmptyLines;
  std::vector<Section> sections;
  int emptyLinesBeforeClosing;
  int closingPadding;
  const char* closingPrompt;
};

const PageLayout kLayouts[4] = {
    {25, true, 0,
     {{".info", 4}, {".main", 4}, {".tickets", 3}, {".net", 2}},
     2, 48, "(Press SPACE to continue)"},
    {19, false, 1,
     {{".ghetto bin", 2}, {".grill", 3}, {".inside room", 1}, {".compos", 2}},
     2, 48, "(Press SPACE to continue)"},
    {28, false, 1,
     {{".yeah!", 5},
      {".the VIP-alternative", 3},
      {".by bus", 2},
      {".by plane", 5},
      {".more info", 1}},
     1, 48, "(Press SPACE to continue)"},
    {22, false, 3,
     {{".credz", 7}, {".greetz (and yeah, we sell out ;)", 3}, {".out-ro", 1}},
     2, 32, "(Press SPACE to read again - ESC to quit)"},
};

// The reader draws a line at each line feed and drops whatever follows the
// last one, so only complete lines are returned.
std::vector<std::string> completeLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf - start));
  }
  return lines;
}

// Walks a page's lines in order; running past the end yields a marker that
// no expectation accepts, so a short page fails instead of reading garbage.
class LineWalk {
 public:
  explicit LineWalk(const std::vector<std::string>& lines) : lines_(lines) {}
  std::string next() {
    ++number_;
    return number_ <= lines_.size() ? lines_[number_ - 1] : "<past the last line>";
  }
  std::size_t number() const { return number_; }  // 1-based, of the last line read

 private:
  const std::vector<std::string>& lines_;
  std::size_t number_ = 0;
};

std::size_t longestLine(const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return longest;
}

bool isPrintableLatin1(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

// The page is drawn about 17 pixels to the em and without antialiasing, so a
// stroke thinner than a pixel can fall between the pixel rows and vanish.
// The bars of "#" are such strokes: "#duskatarnik" reads as "//duskatarnik".
const std::string kCharactersThatLoseStrokes = "#";

TEST(PageTexts, FollowTheReaderLayout) {
  std::size_t longestOnFirstPage = 0;
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const std::string& text = pageTexts[page];
    const PageLayout& layout = kLayouts[page];

    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\n', text.back()) << "the last line would not be drawn";
    const std::vector<std::string> lines = completeLines(text);
    EXPECT_EQ(layout.lineCount, lines.size());

    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      EXPECT_LE(line.size(), kMaxLineLength) << "line " << n + 1 << ": " << line;
      for (unsigned char c : line) {
        EXPECT_TRUE(isPrintableLatin1(c))
            << "line " << n + 1 << " holds byte " << static_cast<int>(c);
      }
    }
    if (page == 0) {
      longestOnFirstPage = longestLine(lines);
    } else {
      EXPECT_LE(longestLine(lines), longestOnFirstPage)
          << "the first page is meant to hold the longest line";
    }

    LineWalk walk(lines);
    if (layout.titled) {
      EXPECT_EQ("DUSKA TARNIK III", walk.next());
      EXPECT_EQ(std::string(16, '-'), walk.next());
    }
    for (int i = 0; i < layout.leadingEmptyLines; ++i) {
      EXPECT_EQ("", walk.next()) << "leading line " << walk.number();
    }
    for (std::size_t s = 0; s < layout.sections.size(); ++s) {
      const Section& section = layout.sections[s];
      if (s > 0) {
        EXPECT_EQ("", walk.next()) << "before " << section.heading;
      }
      EXPECT_EQ(section.heading, walk.next()) << "line " << walk.number();
      for (int b = 0; b < section.bodyLines; ++b) {
        const std::string body = walk.next();
        EXPECT_TRUE(body.size() > 3 && body.compare(0, 3, "   ") == 0 && body[3] != ' ')
            << section.heading << " body line " << b + 1
            << " is not indented by exactly three spaces: \"" << body << "\"";
      }
    }
    for (int i = 0; i < layout.emptyLinesBeforeClosing; ++i) {
      EXPECT_EQ("", walk.next()) << "line " << walk.number() << " before the closing line";
    }
    const std::string closing = walk.next();
    EXPECT_EQ(83u, closing.size());
    EXPECT_EQ("Page " + std::to_string(page + 1) + " / 4" +
                  std::string(layout.closingPadding, ' ') + layout.closingPrompt,
              closing);
    EXPECT_EQ(lines.size(), walk.number()) << "lines after the closing line";
  }
  EXPECT_EQ(kMaxLineLength, longestOnFirstPage);
}

TEST(PageTexts, AvoidCharactersThatLoseStrokesAtThePageSize) {
  for (int page = 0; page < 4; ++page) {
    const std::vector<std::string> lines = completeLines(pageTexts[page]);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::size_t at = lines[n].find_first_of(kCharactersThatLoseStrokes);
      EXPECT_EQ(std::string::npos, at) << "page " << page + 1 << " line " << n + 1 << " uses '"
                                       << lines[n][at] << "': \"" << lines[n] << "\"";
    }
  }
}

// A letter typed straight into the source by a UTF-8 editor would turn up
// as two Latin-1 characters ("\xC3\xA4" draws as two glyphs instead of one).
TEST(PageTexts, CarryLatin1LettersNotUtf8) {
  bool anyLatin1Letter = false;
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const std::string& text = pageTexts[page];
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = text[i];
      if (c < 0x80) continue;
      anyLatin1Letter = true;
      const bool utf8Lead = c >= 0xC2 && c <= 0xDF;
      const bool followedByContinuation =
          i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
      EXPECT_FALSE(utf8Lead && followedByContinuation) << "UTF-8 sequence at byte " << i;
    }
  }
  EXPECT_TRUE(anyLatin1Letter) << "no page uses a letter outside ASCII";
}

}  // namespace
