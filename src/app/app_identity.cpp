/*
 * Parses "major.minor.patch", with an optional "-pre-release" and "+build", into a SemVer. The
 * build part is cut at the first '+' before the first '-' is looked for, so a '-' in build
 * metadata never starts a pre-release. Every failure returns an error quoting the whole input.
 */
#include "app/app_identity.hpp"

#include <cctype>

namespace quorva::app {
namespace {

// Allows only letters, digits, '-' and '.', with no empty part between dots: "rc.1" passes, while
// "rc..1" and ".rc" fail.
bool identifier_ok(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  return part.front() != '.' && part.back() != '.' && part.find("..") == std::string_view::npos;
}

Result<std::uint64_t> number(std::string_view digits, std::string_view whole) {
  // Rejects an empty part, leading zeros and more than 19 digits, so "01" fails and "0" passes.
  // Nineteen digits always fit in 64 bits, so the loop needs no overflow check.
  if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0'))
    return make_error("invalid version number in \"" + std::string(whole) + "\"");
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return make_error("invalid version number in \"" + std::string(whole) + "\"");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!identifier_ok(v.build)) return make_error("invalid build metadata in \"" + std::string(text) + "\"");
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!identifier_ok(v.pre)) return make_error("invalid pre-release in \"" + std::string(text) + "\"");
    core = core.substr(0, dash);
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos))
      return make_error("expected three version numbers in \"" + std::string(text) + "\"");
    auto n = number(core.substr(0, dot), text);
    if (!n) return Error{n.error()};
    *fields[i] = n.value();
    core = i < 2 ? core.substr(dot + 1) : std::string_view{};
  }
  return v;
}

}  // namespace quorva::app
