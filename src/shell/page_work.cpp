/*
 * Keeps the page's work as id and label pairs in the order it began. note adds or removes one
 * pair. labels lists the labels without repeats, and lost_on_restart turns that list into the
 * German sentence for a restart.
 */
#include "shell/page_work.hpp"

#include <algorithm>

namespace quorva::shell {

Result<void> PageWork::note(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("id") || !args["id"].is_number_unsigned())
    return make_error("invalid args: `id` must be a whole number of 0 or more");
  const auto id = args["id"].get<std::uint64_t>();
  const auto same = [id](const auto& w) { return w.first == id; };
  const auto label = args.find("label");
  // A missing or null label ends work `id`; ending an id that is not kept is no error.
  if (label == args.end() || label->is_null()) {
    std::erase_if(work_, same);
    return {};
  }
  if (!label->is_string() || label->get<std::string>().empty())
    return make_error("invalid args: `label` must be a text that says what the work is");
  if (std::ranges::any_of(work_, same)) return make_error("invalid args: work " + std::to_string(id) + " has begun already");
  // Past `most` (16) a new piece is left out, yet the note still succeeds.
  if (work_.size() < most) work_.emplace_back(id, label->get<std::string>());
  return {};
}

std::vector<std::string> PageWork::labels() const {
  std::vector<std::string> labels;
  for (const auto& [id, label] : work_)
    if (std::ranges::find(labels, label) == labels.end()) labels.push_back(label);
  return labels;
}

std::string lost_on_restart(const std::vector<std::string>& labels) {
  if (labels.empty()) return "";
  std::string what = labels.front();
  // Commas between the labels and " und " before the last: ["A", "B", "C"] gives "A, B und C".
  for (std::size_t i = 1; i < labels.size(); ++i) what += (i + 1 == labels.size() ? " und " : ", ") + labels[i];
  return "Bei einem Neustart " + std::string(labels.size() == 1 ? "geht " : "gehen ") + what + " verloren.";
}

}  // namespace quorva::shell
