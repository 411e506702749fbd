// What the shell hands to the application's command handler for one page call.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorva {

// A command's arguments: a JSON value, or raw bytes when the page sent a binary payload.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The answer to one call: the result as JSON text, or an error text.
struct CommandAnswer {
  bool ok = false;
  std::string text;

  static CommandAnswer value(std::string json) { return {true, std::move(json)}; }
  static CommandAnswer failure(std::string message) { return {false, std::move(message)}; }
};

// Answers the page's pending call. Call it exactly once, from any thread: the
// shell delivers the answer on the main thread.
using Resolver = std::function<void(CommandAnswer)>;

struct CommandInvocation {
  std::string command;     // the name exactly as the page sent it
  Payload payload;         // the arguments
  std::string webview;     // label of the calling web view
  Resolver resolver;       // answers the page
};

// Registered by the application; returns true when it took the call (and will
// answer it through the resolver), false to let the shell answer "not found".
using CommandHandler = std::function<bool(CommandInvocation&&)>;

}  // namespace quorva
