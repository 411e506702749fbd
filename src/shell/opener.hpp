// The link opener: "plugin:opener|open_url" opens an address with the user's
// default handler, when the whole address matches the opener's URL scope.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace quorva::shell {

// Hands an address to the desktop's default handler. Never a shell or a
// command line built from the address.
using UrlLauncher = std::function<Result<void>(const std::string& url)>;

// At most this many addresses at once, then one more each second.
inline constexpr int opener_burst = 10;
inline constexpr std::chrono::seconds opener_refill{1};

Plugin opener_plugin(UrlLauncher launcher);

// Whether the opener's scope in the permission table admits `url`.
bool opener_allows(const permissions::PermissionTable& table, std::string_view url);

// The desktop's default handler (shell/gtk).
UrlLauncher default_url_launcher();

}  // namespace quorva::shell
