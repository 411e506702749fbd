// The default link opener: GIO's default handler for the address's scheme.
#include <gio/gio.h>

#include "shell/opener.hpp"

namespace quorva::shell {

UrlLauncher default_url_launcher() {
  return [](const std::string& url) -> Result<void> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string text = error ? error->message : "cannot open " + url;
    g_clear_error(&error);
    return make_error(std::move(text));
  };
}

}  // namespace quorva::shell
