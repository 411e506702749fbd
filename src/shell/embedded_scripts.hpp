// Page scripts compiled into the shell.
#pragma once
#include <string_view>

namespace quorva::embedded {
extern const std::string_view opener_click_script;  // the link opener's click rule
extern const std::string_view bridge_script;        // window.__quorvaBridge, with a key placeholder
}  // namespace quorva::embedded
