// The error every content loader raises: which file, where in it, and why.
#pragma once

#include <stdexcept>
#include <string>

namespace crumble::host {

class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string place, std::string reason)
      : std::runtime_error(file + ": " + (place.empty() ? std::string() : place + ": ") + reason),
        file_(std::move(file)),
        place_(std::move(place)),
        reason_(std::move(reason)) {}

  const std::string& File() const { return file_; }
  /// A JSON path ("/objects/0/components/1/MenuIndex") or a byte offset ("offset 1024").
  const std::string& Place() const { return place_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  std::string place_;
  std::string reason_;
};

}  // namespace crumble::host
