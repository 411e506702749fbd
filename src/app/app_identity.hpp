// The package information: name, parsed version, author, description.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "build_settings.hpp"
#include "common/result.hpp"

namespace quorva::app {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // empty when absent
  std::string build;  // empty when absent
};

// Three decimal numbers without leading zeros, then optional "-pre" and "+build".
Result<SemVer> parse_semver(std::string_view text);

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string_view authors = settings::author;
  std::string_view description = settings::description;
  std::string_view package_name = settings::package_name;
};

}  // namespace quorva::app
