// Starts tests/support/https-backend.js for a test binary and tells the proxy
// how to reach it: the production backend origin, mapped to 127.0.0.1:<port>.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "proxy/exchange.hpp"

namespace quorva::testing {

class HttpsBackend {
 public:
  HttpsBackend() {
    const char* env = std::getenv("QUORVA_SOURCE_DIR");
    const std::string script = std::string(env ? env : QUORVA_SOURCE_DIR_DEFAULT) + "/tests/support/https-backend.js";
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    std::string line;
    char c;
    while (read(from_child[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(from_child[0]);
    if (line.empty()) throw std::runtime_error("the test backend did not start: " + script);
    const auto ready = nlohmann::json::parse(line);
    port = ready.at("port").get<int>();
    ca_file = ready.at("ca").get<std::string>();
    host = ready.at("host").get<std::string>();
  }

  ~HttpsBackend() { stop(); }

  // Ends the server: connections it holds (the never-answering route) drop.
  void stop() {
    if (pid_ <= 0) return;
    close(stdin_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  proxy::ExchangeOptions options() const {
    return {ca_file, {host + ":443:127.0.0.1:" + std::to_string(port)}};
  }

  int port = 0;
  std::string ca_file;
  std::string host;

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// One backend for the whole test binary, stopped when the process exits.
inline HttpsBackend& shared_backend() {
  static HttpsBackend backend;
  return backend;
}

}  // namespace quorva::testing
