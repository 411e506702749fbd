// One running shell for the window tests: the program's own composition,
// with the link opener's system call replaced by a recorder and the backend
// mapped to a local HTTPS server.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.hpp"
#include "support/https_backend.hpp"

namespace quorva::testing {

// How long a window test waits for a condition before it gives up: generous,
// so a machine under load is slow, never wrong.
inline constexpr std::chrono::seconds patience{60};

struct RunningApp {
  std::unique_ptr<shell::RunningShell> owner;
  shell::gtk::GtkShell* shell = nullptr;
  WebKitWebView* view = nullptr;
};

// Addresses the link opener was asked to open.
std::vector<std::string>& opened_urls();

// Builds and starts the shell, and waits until the dashboard page is ready.
RunningApp start_app(const proxy::ExchangeOptions& backend = {});

// Runs `body` (an async function body) in the page; its returned value as JSON.
nlohmann::json eval(const RunningApp& app, const std::string& body);

}  // namespace quorva::testing
