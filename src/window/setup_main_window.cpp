#include "window/setup_main_window.hpp"

#include <string_view>

namespace quorva::embedded {
extern const std::string_view integration_script;
}

namespace quorva::window {

shell::WindowDescription main_window_description(const app::AppIdentity& identity) {
  shell::WindowDescription d;
  d.label = "main";
  d.url = "index.html";
  d.title = identity.name;
  d.inner_size = {1440, 900};
  d.min_inner_size = shell::Size{960, 600};
  d.maximized = true;
  // The colour the page's body is forced to: nothing flashes white before it paints.
  d.background = shell::Rgba{28, 28, 30, 255};
  d.init_scripts.push_back({std::string(embedded::integration_script), true});
  // The page is German: its date and number fields too, on any desktop.
  d.language = "de-DE";
  return d;
}

Result<void> setup_main_window(shell::ShellApp& app) {
  return app.create_window(main_window_description(app.context().identity));
}

}  // namespace quorva::window
