// A folder under the system's temporary directory that tests fill with files; removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace crumble::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  /// Writes `text` to the relative path, making folders as needed; returns the full path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace crumble::testing
