// Quorva Dashboard: the desktop shell around the dashboard page, with the
// link opener, the application's command dispatcher and window `main`.
#include <malloc.h>
#include <pthread.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "assets/embedded_assets.hpp"
#include "commands/dispatcher.hpp"
#include "common/fatal.hpp"
#include "shell/opener.hpp"
#include "shell/shell.hpp"
#include "window/setup_main_window.hpp"

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ContextThreadStart {
  quorva::assets::FrontendAssets assets;
  std::optional<quorva::app::AppContext> result;
};

// Builds the application context on a thread of its own with an 8 MiB stack,
// and waits for it: nothing else of start-up overlaps with it.
quorva::app::AppContext build_context_on_thread() {
  auto start = std::make_unique<ContextThreadStart>();
  start->assets = quorva::assets::embedded_frontend_assets();

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, context_stack_size);
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
          pthread_setname_np(pthread_self(), "gen-context");
          auto* s = static_cast<ContextThreadStart*>(data);
          s->result.emplace(quorva::app::build_app_context(std::move(s->assets)));
          return nullptr;
        },
        start.get());
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) quorva::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::move(*start->result);
}

}  // namespace

int main() {
  // glibc gives each new thread that allocates a heap of its own, up to eight
  // per core; the runtime's threads mostly wait, and their heaps were a
  // megabyte of the process's own memory at start-up. Two heaps serve them.
  mallopt(M_ARENA_MAX, 2);
  // Command-line arguments are accepted and ignored.
  auto builder = quorva::shell::Builder::with_defaults();
  builder.plugin(quorva::shell::opener_plugin(quorva::shell::default_url_launcher()))
      .invoke_handler(quorva::commands::handle_invoke)
      .setup(quorva::window::setup_main_window);

  auto context = build_context_on_thread();
  auto shell = std::move(builder).build(std::move(context));
  if (!shell) quorva::fatal("Quorva App konnte nicht gestartet werden: " + shell.error());
  shell.value()->run();
}
