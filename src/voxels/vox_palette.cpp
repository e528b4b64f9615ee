/*
 * Maps a list of colours to at most `maxColors` palette entries and gives each input the index of
 * its entry. Inputs are first rounded to 8-bit channels and merged into distinct colours with a
 * use count. If those fit, they become the palette unchanged. Otherwise they start as one box in a
 * sortable working list, which is split until there are enough boxes, and each box contributes its
 * weighted mean. A last pass matches the distinct colours to those means, and the inputs follow
 * through their slots.
 */
#include "voxels/vox_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace crumble {

namespace {

using Channels = std::array<uint8_t, 4>;

// NaN and both infinities become 0, since clamp would let a NaN through to lround. Halves round
// up: 0.5 gives 127.5 and is stored as 128.
Channels ToChannels(Rgba c) {
  auto byte = [](float v) {
    return uint8_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

uint32_t Pack(const Channels& c) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

struct Distinct {
  Channels channels;
  size_t count;
};

/// A group of distinct colours, [begin, end) of the working list.
struct Box {
  size_t begin, end;
  /// The channel whose values spread widest in the box, and that spread (0: one colour).
  int channel, range;
};

int WidestChannel(const std::vector<Distinct>& colors, const Box& box, int& range) {
  Channels lo{255, 255, 255, 255}, hi{0, 0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i)
    for (size_t k = 0; k < 4; ++k) {
      lo[k] = std::min(lo[k], colors[i].channels[k]);
      hi[k] = std::max(hi[k], colors[i].channels[k]);
    }
  int widest = 0;
  // Starts below 0 so that channel 0 is taken even when there is no spread. On a tie the lower
  // channel stays.
  range = -1;
  for (int k = 0; k < 4; ++k)
    if (hi[size_t(k)] - lo[size_t(k)] > range) {
      range = hi[size_t(k)] - lo[size_t(k)];
      widest = k;
    }
  return widest;
}

// Weighted by use: a channel of 0 used three times and 100 used once averages 25. A box holds at
// least one colour, so the weight is not 0.
Rgba Mean(const std::vector<Distinct>& colors, const Box& box) {
  std::array<double, 4> sum{0, 0, 0, 0};
  double weight = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (size_t k = 0; k < 4; ++k) sum[k] += double(colors[i].channels[k]) * double(colors[i].count);
    weight += double(colors[i].count);
  }
  // Rounded to what the file can store, so that the palette says exactly what a reader gets.
  auto channel = [&](size_t k) { return float(std::lround(sum[k] / weight)) / 255.0f; };
  return Rgba(channel(0), channel(1), channel(2), channel(3));
}

}  // namespace

ReducedPalette ReducePalette(std::span<const Rgba> colors, size_t maxColors) {
  if (maxColors < 1 || maxColors > 255) throw std::invalid_argument("a palette holds 1..255 colours");
  ReducedPalette result;
  result.Entries.resize(colors.size());
  std::vector<Distinct> distinct;
  std::unordered_map<uint32_t, size_t> slotOf;
  std::vector<size_t> slots(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    Channels c = ToChannels(colors[i]);
    // Emplace changes nothing for a known colour, and `it` then points at its earlier slot. Slots
    // therefore number the colours in order of first use.
    auto [it, added] = slotOf.emplace(Pack(c), distinct.size());
    if (added) distinct.push_back({c, 0});
    ++distinct[it->second].count;
    slots[i] = it->second;
  }
  if (distinct.size() <= maxColors) {
    for (const Distinct& d : distinct)
      result.Colors.push_back(Rgba(d.channels[0], d.channels[1], d.channels[2], d.channels[3]) / 255.0f);
    for (size_t i = 0; i < colors.size(); ++i) result.Entries[i] = uint8_t(slots[i]);
    return result;
  }

  // Median cut: split the box with the widest channel range until there are enough boxes. Each
  // box's widest channel is found once, when the box is made.
  std::vector<Distinct> work = distinct;
  std::vector<Box> boxes;
  auto addBox = [&](size_t begin, size_t end) {
    Box box{begin, end, 0, 0};
    if (end - begin >= 2) box.channel = WidestChannel(work, box, box.range);
    boxes.push_back(box);
  };
  addBox(0, work.size());
  while (boxes.size() < maxColors) {
    size_t pick = boxes.size();
    // `pick == boxes.size()` means none found yet. Boxes with range 0 are passed over, and the
    // strict comparison gives ties to the earlier box.
    for (size_t b = 0; b < boxes.size(); ++b)
      if (boxes[b].range > 0 && (pick == boxes.size() || boxes[b].range > boxes[pick].range)) pick = b;
    if (pick == boxes.size()) break;  // every box is one colour
    Box box = boxes[pick];
    auto first = work.begin() + std::ptrdiff_t(box.begin), last = work.begin() + std::ptrdiff_t(box.end);
    std::sort(first, last, [&](const Distinct& a, const Distinct& b) {
      return a.channels[size_t(box.channel)] < b.channels[size_t(box.channel)];
    });
    size_t total = 0;
    for (auto it = first; it != last; ++it) total += it->count;
    // Moves the split forward while the left side holds at most half the uses: counts 1, 1, 1, 1
    // split after the second. With 5, 1, 1 the loop stops at once, and the clamp moves the split
    // on by one so that neither side is empty.
    size_t split = box.begin, seen = 0;
    while (split < box.end - 1 && (seen + work[split].count) * 2 <= total) seen += work[split++].count;
    split = std::clamp(split, box.begin + 1, box.end - 1);
    boxes.erase(boxes.begin() + std::ptrdiff_t(pick));
    addBox(box.begin, split);
    addBox(split, box.end);
  }
  for (const Box& box : boxes) result.Colors.push_back(Mean(work, box));

  // Each distinct colour takes the nearest palette colour.
  std::vector<uint8_t> entryOf(distinct.size());
  for (size_t d = 0; d < distinct.size(); ++d) {
    Rgba c = Rgba(distinct[d].channels[0], distinct[d].channels[1], distinct[d].channels[2], distinct[d].channels[3]) /
             255.0f;
    float best = std::numeric_limits<float>::infinity();
    for (size_t e = 0; e < result.Colors.size(); ++e) {
      Rgba gap = result.Colors[e] - c;
      float distance = glm::dot(gap, gap);
      // The distance covers alpha too, and ties keep the lower index. The nearest mean may belong
      // to another box than the colour's own.
      if (distance < best) {
        best = distance;
        entryOf[d] = uint8_t(e);
      }
    }
  }
  for (size_t i = 0; i < colors.size(); ++i) result.Entries[i] = entryOf[slots[i]];
  return result;
}

}  // namespace crumble
