/*
 * Creates a randomly named folder on construction, writes and reads text files below it by
 * relative path, and deletes the whole tree on destruction.
 */
#include "support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>

namespace crumble::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device device;
  path_ = fs::temp_directory_path() / ("crumble-test-" + std::to_string(device()) + std::to_string(device()));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error_code a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempFolder::Write(const std::string& relative, const std::string& text) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(file) << text;
  return file;
}

std::string TempFolder::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace crumble::testing
