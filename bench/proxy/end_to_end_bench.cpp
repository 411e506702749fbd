// Figures for the proxy against the local HTTPS backend; run by hand, prints a report.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.hpp"
#include "proxy/command_task.hpp"
#include "support/answers.hpp"
#include "support/https_backend.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quorva::proxy::ExchangeOptions;

// Returns the number after a line's key in /proc/self/status, such as "VmRSS:" or "VmHWM:", in
// KiB. atol skips the spaces after the key and stops at the " kB" unit. Returns -1 if no line
// starts with the key or the file cannot be read.
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current size, so a later
// peak reading covers only the work that follows.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string url(const std::string& path) { return std::string(quorva::settings::backend_origin) + path; }

// Fetches a 64 MiB body through run_proxy_job and prints how far peak memory rose above the
// starting resident size, also as a multiple of the body. For example, a rise of 131072 KiB prints
// 128.0 MiB = 2.00 x body.
void big_reply_memory(const ExchangeOptions& options) {
  constexpr std::size_t kBody = 64u * 1024 * 1024;
  // Returns freed heap pages to the system first, so the baseline does not count memory that was
  // freed but still held.
  malloc_trim(0);
  const long before = status_kib("VmRSS:");
  reset_peak();
  std::size_t reply_size = 0;
  {
    auto answer = quorva::proxy::run_proxy_job({"GET", url("/bytes/" + std::to_string(kBody)), {}, {}}, options);
    reply_size = answer.text.size();
    if (!answer.ok) std::printf("failed: %s\n", answer.text.c_str());
  }
  // This is read after the answer's scope has ended, but VmHWM is a high-water mark, so the peak
  // during the job is still counted.
  const long peak = status_kib("VmHWM:");
  std::printf("64 MiB reply: JSON %zu bytes, peak extra memory %.1f MiB = %.2f x body\n", reply_size,
              (peak - before) / 1024.0, (peak - before) * 1024.0 / kBody);
}

// Takes the vector by value, so sorting leaves the caller's samples alone. For an even count it
// returns the upper middle element (40 samples give index 20), and it expects at least one sample.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times 40 new-connection GETs through run_exchange, then 40 runs of curl against the same URL.
// The curl times include starting the process. --connect-to sends the backend host's port 443 to
// the local port while the URL keeps the host name, so ca_file still verifies it.
void small_request_latency(const quorva::testing::HttpsBackend& backend) {
  constexpr int kRounds = 40;
  std::vector<double> ours, cli;
  const std::string target = url("/one");
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    auto result = quorva::proxy::run_exchange({"GET", target, {}, {}}, backend.options());
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // A failed exchange carries its error as a string; it is printed, and its time still counts
    // toward the median.
    if (std::holds_alternative<std::string>(result)) std::printf("failed: %s\n", std::get<std::string>(result).c_str());
  }
  const std::string command = "curl -s -o /dev/null --http1.1 --cacert " + backend.ca_file + " --connect-to " +
                              backend.host + ":443:127.0.0.1:" + std::to_string(backend.port) + " " + target;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) std::printf("curl failed\n");
    cli.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("small request, new connection each: ours %.2f ms, curl command line %.2f ms (median of %d) = %.2f x\n",
              median(ours), median(cli), kRounds, median(ours) / median(cli));
}

// Starts 200 fetches at once on one runtime and waits for all of them. It reports the successes,
// the wall time, and resident size before the round, at its end, and after idle threads have had
// time to exit.
void concurrent_calls(const ExchangeOptions& options) {
  constexpr int kCalls = 200;
  // Idle blocking threads are kept for 200 ms, so the 500 ms sleeps below outlast them before
  // memory is read.
  quorva::runtime::Runtime rt({.blocking_keep_alive = std::chrono::milliseconds(200)});
  auto round = [&] {
    quorva::testing::Answers answers;
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      quorva::proxy::start_lh_fetch(nlohmann::json{{"url", url("/bytes/65536")}, {"method", "GET"}},
                                    answers.resolver(i), rt, options);
    }
    int ok = 0;
    // Each answer adds its ok flag; a call with no answer falls back to a default-constructed
    // CommandAnswer.
    for (int i = 0; i < kCalls; ++i) ok += answers.wait(i).value_or(quorva::CommandAnswer{}).ok;
    return std::pair{ok, std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
  };
  round();  // warm: libcurl, OpenSSL and the allocator set themselves up
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  malloc_trim(0);
  const long before = status_kib("VmRSS:");
  // Only this second round is timed and measured.
  auto [ok, ms] = round();
  const long during = status_kib("VmRSS:");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // idle blocking threads retire
  malloc_trim(0);
  const long after = status_kib("VmRSS:");
  std::printf("%d concurrent calls (64 KiB each): %d ok in %.0f ms; RSS before %ld KiB, at end %ld KiB, after %ld KiB\n",
              kCalls, ok, ms, before, during, after);
}

}  // namespace

int main() {
  quorva::testing::HttpsBackend backend;
  big_reply_memory(backend.options());
  small_request_latency(backend);
  concurrent_calls(backend.options());
}
