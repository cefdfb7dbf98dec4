#pragma once

// Palettes for the icon's 16- and 256-colour images, chosen from the
// picture itself by median cut. Integer arithmetic and fully ordered sorts
// throughout, so the palette is the same whatever built the generator.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace icon {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

namespace detail {

struct Tally {
  Rgb colour;
  int64_t count;
};

inline int channel(Rgb c, int which) { return which == 0 ? c.r : (which == 1 ? c.g : c.b); }
inline uint32_t packed(Rgb c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

// Sum of squared differences from the mean along one channel, times the
// count so it stays an integer.
inline int64_t spread(const std::vector<Tally>& tallies, size_t begin, size_t end, int which) {
  int64_t n = 0, sum = 0, squares = 0;
  for (size_t i = begin; i < end; ++i) {
    const int64_t v = channel(tallies[i].colour, which);
    n += tallies[i].count;
    sum += v * tallies[i].count;
    squares += v * v * tallies[i].count;
  }
  return n * squares - sum * sum;
}

inline int64_t totalCount(const std::vector<Tally>& tallies, size_t begin, size_t end) {
  int64_t n = 0;
  for (size_t i = begin; i < end; ++i) n += tallies[i].count;
  return n;
}

}  // namespace detail

// Up to `count` colours standing for `colours`: each box of similar colours
// is split where it spreads most, until there are enough boxes or none can
// be split; each box gives its mean colour, the boxes in the order made.
inline std::vector<Rgb> medianCut(const std::vector<Rgb>& colours, size_t count) {
  using detail::Tally;
  std::vector<uint32_t> keys;
  keys.reserve(colours.size());
  for (Rgb c : colours) keys.push_back(detail::packed(c));
  std::sort(keys.begin(), keys.end());
  std::vector<Tally> tallies;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    tallies.push_back(
        {{static_cast<uint8_t>(keys[i] >> 16), static_cast<uint8_t>(keys[i] >> 8), static_cast<uint8_t>(keys[i])},
         static_cast<int64_t>(j - i)});
    i = j;
  }
  if (tallies.empty() || count == 0) return {};

  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes = {{0, tallies.size()}};
  while (boxes.size() < count) {
    // The box whose colours are furthest from their mean, along the channel
    // where they are.
    size_t best = boxes.size();
    int bestChannel = 0;
    int64_t bestScore = -1;  // even a box of nearly equal colours beats none
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      const int64_t n = detail::totalCount(tallies, boxes[i].begin, boxes[i].end);
      for (int c = 0; c < 3; ++c) {
        const int64_t score = detail::spread(tallies, boxes[i].begin, boxes[i].end, c) / n;
        if (score > bestScore) {
          best = i;
          bestChannel = c;
          bestScore = score;
        }
      }
    }
    if (best == boxes.size()) break;  // every box holds a single colour

    const Box box = boxes[best];
    std::sort(tallies.begin() + box.begin, tallies.begin() + box.end, [bestChannel](const Tally& a, const Tally& b) {
      const int ca = detail::channel(a.colour, bestChannel), cb = detail::channel(b.colour, bestChannel);
      return ca != cb ? ca < cb : detail::packed(a.colour) < detail::packed(b.colour);
    });
    // Cut where half the pixels lie on either side, leaving neither empty.
    const int64_t half = detail::totalCount(tallies, box.begin, box.end) / 2;
    size_t cut = box.begin + 1;
    for (int64_t below = tallies[box.begin].count; cut + 1 < box.end && below < half; ++cut)
      below += tallies[cut].count;
    boxes[best] = {box.begin, cut};
    boxes.push_back({cut, box.end});
  }

  std::vector<Rgb> palette;
  for (const Box& box : boxes) {
    int64_t n = 0, sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
      n += tallies[i].count;
      for (int c = 0; c < 3; ++c) sum[c] += detail::channel(tallies[i].colour, c) * tallies[i].count;
    }
    palette.push_back({static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                       static_cast<uint8_t>((sum[2] + n / 2) / n)});
  }
  return palette;
}

// The palette entry nearest to a colour, weighing green, to which the eye
// is most sensitive, above red and blue; the lowest index wins a tie.
inline size_t nearestEntry(const std::vector<Rgb>& palette, Rgb c) {
  size_t best = 0;
  int64_t bestDistance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int64_t dr = c.r - palette[i].r, dg = c.g - palette[i].g, db = c.b - palette[i].b;
    const int64_t distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace icon
