#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/app_context.hpp"
#include "assets/embedded_assets.hpp"
#include "commands/dispatcher.hpp"
#include "shell/gtk/test_access.hpp"
#include "shell/opener.hpp"
#include "window/setup_main_window.hpp"

namespace quorva::testing {

std::vector<std::string>& opened_urls() {
  static std::vector<std::string> urls;
  return urls;
}

RunningApp start_app(const proxy::ExchangeOptions& backend) {
  auto builder = shell::Builder::with_defaults();
  builder.plugin(shell::opener_plugin([](const std::string& url) -> Result<void> {
           opened_urls().push_back(url);
           return {};
         }))
      .invoke_handler([backend](CommandInvocation&& call) {
        return commands::handle_invoke_on(std::move(call), runtime::Runtime::global(), backend);
      })
      .setup(window::setup_main_window);

  auto built = std::move(builder).build(app::build_app_context(assets::embedded_frontend_assets()));
  if (!built) throw std::runtime_error(built.error());
  RunningApp app;
  app.owner = std::move(built).value();
  app.shell = dynamic_cast<shell::gtk::GtkShell*>(app.owner.get());
  app.shell->start();
  app.view = app.shell->web_view("main");

  const bool ready = shell::gtk::spin_until(
      [&] {
        auto state = shell::gtk::evaluate(app.view, "return document.readyState + ' ' + location.pathname;",
                                          patience);
        return state && state.value() == "\"complete /quorva-dashboard/index.html\"";
      },
      2 * patience);
  if (!ready) throw std::runtime_error("the dashboard page did not load");
  return app;
}

nlohmann::json eval(const RunningApp& app, const std::string& body) {
  auto result = shell::gtk::evaluate(app.view, body, patience);
  if (!result) ADD_FAILURE() << "script failed: " << result.error() << "\n" << body;
  return result ? nlohmann::json::parse(result.value()) : nlohmann::json();
}

}  // namespace quorva::testing
