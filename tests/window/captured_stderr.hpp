// Standard error of the test process, caught for a while: what the shell
// logs of what it refused.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/read_file.hpp"

namespace quorva::testing {

// Standard error of this process, caught into a file while it lives.
class CapturedStderr {
 public:
  CapturedStderr() : path_(std::filesystem::temp_directory_path() / ("quorva-stderr-" + std::to_string(getpid()))) {
    fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStderr() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::filesystem::remove(path_);
  }
  std::string text() const { return read_file(path_); }

  // How often `what` was written.
  std::size_t count(const std::string& what) const {
    const std::string all = text();
    std::size_t n = 0;
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

}  // namespace quorva::testing
