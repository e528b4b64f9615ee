// A picture in memory: 8-bit RGBA, rows from the top of the picture down. What the renderer reads
// back, what screenshots write and what picture tests measure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace crumble::host {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  /// width * height pixels, row 0 is the top row.
  std::vector<Rgba8> pixels;

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0)) {}

  /// Pixel at column x, row y (row 0 at the top). [Limit: inside the picture]
  Rgba8& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgba8& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool Empty() const { return pixels.empty(); }
};

/// Writes `image` as a PNG file, making missing parent folders; throws std::runtime_error naming
/// the path and the reason when it cannot.
void WritePng(const std::filesystem::path& path, const Image& image);

}  // namespace crumble::host
