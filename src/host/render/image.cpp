/*
 * Saves a picture as a PNG through stb_image_write, going by way of a temporary file that is
 * renamed onto the target.
 */
#include "host/render/image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace crumble::host {

void WritePng(const std::filesystem::path& path, const Image& image) {
  // The writer reads height rows of width * 4 bytes, so a 4x3 picture must hold exactly 12 pixels
  // or it would read past the vector.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    throw std::runtime_error(path.string() + ": cannot write a PNG of an empty or malformed picture");
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  if (error) throw std::runtime_error(path.string() + ": cannot make its folder: " + error.message());
  // Write next to the target and rename, so an interrupted run never leaves half a picture.
  std::filesystem::path temporary = path;
  // "a.png" becomes "a.png.partial" in the same folder, which keeps the rename within one
  // filesystem.
  temporary += ".partial";
  // Cleared so that a stale value is not reported as the reason below.
  errno = 0;
  int ok =
      stbi_write_png(temporary.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4);
  if (!ok) {
    std::string reason = errno != 0 ? std::strerror(errno) : "the PNG writer failed";
    std::filesystem::remove(temporary, error);
    throw std::runtime_error(path.string() + ": cannot write the picture: " + reason);
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // Taken before the removal, which overwrites the error.
    std::string reason = error.message();
    std::filesystem::remove(temporary, error);
    throw std::runtime_error(path.string() + ": cannot write the picture: " + reason);
  }
}

}  // namespace crumble::host
