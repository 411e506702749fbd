// What the page says it is in the middle of (a long import), as it begins
// and ends it: should the page stop answering meanwhile, the offer to start
// it again names what that would lose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace quorva::shell {

class PageWork {
 public:
  // Work the page keeps at once; beyond this, a page that never says its
  // work has ended does not grow the list.
  static constexpr std::size_t most = 16;

  // The page's note: {id, label} as a piece of work begins, {id} as it ends.
  // `label` is the work as the subject of a sentence ("der Import des
  // Kontoauszugs"). An error text for anything else.
  Result<void> note(const nlohmann::json& args);

  // A new document: nothing of the old one's work goes on.
  void clear() { work_.clear(); }

  // The labels of the work going on, each once, in the order it began.
  std::vector<std::string> labels() const;

 private:
  std::vector<std::pair<std::uint64_t, std::string>> work_;
};

// The sentence that says what a restart loses: "Bei einem Neustart geht der
// Import des Kontoauszugs verloren."; "" for nothing.
std::string lost_on_restart(const std::vector<std::string>& labels);

}  // namespace quorva::shell
