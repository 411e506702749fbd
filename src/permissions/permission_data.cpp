// What window `main` may call: the shell's core default groups and the link
// opener's default group. Every command listed here gets an allow and a deny
// permission; only the `granted` ones of each plugin are in its default group.
#include "permissions/permission_data.hpp"

#include <array>

namespace quorva::permissions {
namespace {

using sv = std::string_view;

// Granted app commands: each becomes an "allow-..." entry of the app default group and a
// "plugin:app|<command>" grant for window main.
constexpr std::array app_defaults = {
    sv{"bundle_type"}, sv{"identifier"}, sv{"name"}, sv{"register_listener"},
    sv{"remove_listener"}, sv{"supports_multiple_windows"}, sv{"version"}, sv{"shell_version"}};
// App commands outside the default group: the manifest gets their allow- and deny- permissions,
// but with no grant the call check refuses them.
constexpr std::array app_others = {
    sv{"app_hide"}, sv{"app_show"}, sv{"default_window_icon"}, sv{"exit"},
    sv{"fetch_data_store_identifiers"}, sv{"remove_data_store"}, sv{"set_app_theme"},
    sv{"set_dock_visibility"}};

// Event, image, menu, path, resources and tray put every command they list in `granted` and pass
// empty `others`.
constexpr std::array event_commands = {sv{"emit"}, sv{"emit_to"}, sv{"listen"}, sv{"unlisten"}};

constexpr std::array image_commands = {sv{"from_bytes"}, sv{"from_path"}, sv{"new"}, sv{"rgba"},
                                       sv{"size"}};

// Several names here ("new", "set_icon", "remove") recur in other plugins; the plugin name in the
// grant key keeps them apart.
constexpr std::array menu_commands = {
    sv{"append"}, sv{"create_default"}, sv{"get"}, sv{"insert"}, sv{"is_checked"},
    sv{"is_enabled"}, sv{"items"}, sv{"new"}, sv{"popup"}, sv{"prepend"}, sv{"remove"},
    sv{"remove_at"}, sv{"set_accelerator"}, sv{"set_as_app_menu"}, sv{"set_as_help_menu_for_nsapp"},
    sv{"set_as_window_menu"}, sv{"set_as_windows_menu_for_nsapp"}, sv{"set_checked"},
    sv{"set_enabled"}, sv{"set_icon"}, sv{"set_text"}, sv{"text"}};

constexpr std::array path_commands = {sv{"basename"}, sv{"dirname"}, sv{"extname"},
                                      sv{"is_absolute"}, sv{"join"}, sv{"normalize"},
                                      sv{"resolve"}, sv{"resolve_directory"}};

constexpr std::array resources_commands = {sv{"close"}};

constexpr std::array tray_commands = {
    sv{"get_by_id"}, sv{"new"}, sv{"remove_by_id"}, sv{"set_icon"}, sv{"set_icon_as_template"},
    sv{"set_icon_with_as_template"}, sv{"set_menu"}, sv{"set_show_menu_on_left_click"},
    sv{"set_temp_dir_path"}, sv{"set_title"}, sv{"set_tooltip"}, sv{"set_visible"}};

// Only these four webview commands are granted to window main.
constexpr std::array webview_defaults = {sv{"get_all_webviews"}, sv{"internal_toggle_devtools"},
                                         sv{"webview_position"}, sv{"webview_size"}};
// Creating, closing, showing, resizing and zooming webviews only get allow-/deny- permissions; a
// page call to any of them finds no grant.
constexpr std::array webview_others = {
    sv{"clear_all_browsing_data"}, sv{"create_webview"}, sv{"create_webview_window"},
    sv{"print"}, sv{"reparent"}, sv{"set_webview_auto_resize"}, sv{"set_webview_background_color"},
    sv{"set_webview_focus"}, sv{"set_webview_position"}, sv{"set_webview_size"},
    sv{"set_webview_zoom"}, sv{"webview_close"}, sv{"webview_hide"}, sv{"webview_show"}};

// Granted window commands, internal_toggle_maximize among them; the plain toggle_maximize,
// maximize and every set_ command are in window_others instead.
constexpr std::array window_defaults = {
    sv{"activity_name"}, sv{"available_monitors"}, sv{"current_monitor"}, sv{"cursor_position"},
    sv{"get_all_windows"}, sv{"inner_position"}, sv{"inner_size"}, sv{"internal_toggle_maximize"},
    sv{"is_always_on_top"}, sv{"is_closable"}, sv{"is_decorated"}, sv{"is_enabled"},
    sv{"is_focused"}, sv{"is_fullscreen"}, sv{"is_maximizable"}, sv{"is_maximized"},
    sv{"is_minimizable"}, sv{"is_minimized"}, sv{"is_resizable"}, sv{"is_visible"},
    sv{"monitor_from_point"}, sv{"outer_position"}, sv{"outer_size"}, sv{"primary_monitor"},
    sv{"scale_factor"}, sv{"scene_identifier"}, sv{"theme"}, sv{"title"}};
// Each of these gets a permission pair in the window manifest and no grant in the allowed table.
constexpr std::array window_others = {
    sv{"center"}, sv{"close"}, sv{"create"}, sv{"destroy"}, sv{"hide"}, sv{"internal_on_mousedown"},
    sv{"internal_on_mousemove"}, sv{"maximize"}, sv{"minimize"}, sv{"request_user_attention"},
    sv{"set_always_on_bottom"}, sv{"set_always_on_top"}, sv{"set_background_color"},
    sv{"set_badge_count"}, sv{"set_badge_label"}, sv{"set_closable"}, sv{"set_content_protected"},
    sv{"set_cursor_grab"}, sv{"set_cursor_icon"}, sv{"set_cursor_position"},
    sv{"set_cursor_visible"}, sv{"set_decorations"}, sv{"set_effects"}, sv{"set_enabled"},
    sv{"set_focus"}, sv{"set_focusable"}, sv{"set_fullscreen"}, sv{"set_icon"},
    sv{"set_ignore_cursor_events"}, sv{"set_max_size"}, sv{"set_maximizable"},
    sv{"set_min_size"}, sv{"set_minimizable"}, sv{"set_overlay_icon"}, sv{"set_position"},
    sv{"set_progress_bar"}, sv{"set_resizable"}, sv{"set_shadow"}, sv{"set_simple_fullscreen"},
    sv{"set_size"}, sv{"set_size_constraints"}, sv{"set_skip_taskbar"}, sv{"set_theme"},
    sv{"set_title"}, sv{"set_title_bar_style"}, sv{"set_visible_on_all_workspaces"}, sv{"show"},
    sv{"start_dragging"}, sv{"start_resize_dragging"}, sv{"toggle_maximize"}, sv{"unmaximize"}};

// The opener grants these two commands to window main.
constexpr std::array opener_defaults = {sv{"open_url"}, sv{"reveal_item_in_dir"}};
// open_path exists as a permission pair only, so page calls to it are refused.
constexpr std::array opener_others = {sv{"open_path"}};
// Not a command: it goes into the opener's default group verbatim, without permission_name, and
// names the permission the table builder adds to carry the URL scope.
constexpr std::array opener_extra_defaults = {sv{"allow-default-urls"}};

// A zero-length list for plugins with no ungranted commands or no extra default entries.
constexpr std::array<sv, 0> none{};

// Listed in key order; the builder files manifests in a std::map by `key`, so a repeated key would
// replace the earlier manifest, while `name` forms the "plugin:<name>|<command>" grant keys.
constexpr std::array plugins = {
    PluginCommands{"core:app", "app", app_defaults, app_others, none},
    PluginCommands{"core:event", "event", event_commands, none, none},
    PluginCommands{"core:image", "image", image_commands, none, none},
    PluginCommands{"core:menu", "menu", menu_commands, none, none},
    PluginCommands{"core:path", "path", path_commands, none, none},
    PluginCommands{"core:resources", "resources", resources_commands, none, none},
    PluginCommands{"core:tray", "tray", tray_commands, none, none},
    PluginCommands{"core:webview", "webview", webview_defaults, webview_others, none},
    PluginCommands{"core:window", "window", window_defaults, window_others, none},
    PluginCommands{"opener", "opener", opener_defaults, opener_others, opener_extra_defaults},
};

// Nine group references, one per core plugin, stored in this order as the core manifest's default
// group; the opener's group is not among them.
constexpr std::array core_groups = {
    sv{"core:path:default"}, sv{"core:event:default"}, sv{"core:window:default"},
    sv{"core:webview:default"}, sv{"core:app:default"}, sv{"core:image:default"},
    sv{"core:resources:default"}, sv{"core:menu:default"}, sv{"core:tray:default"}};

// Each pattern becomes {"url": pattern}, both in the allow-default-urls permission and in the
// opener's plugin scope.
constexpr std::array url_scope = {sv{"mailto:*"}, sv{"tel:*"}, sv{"http://*"}, sv{"https://*"}};

}  // namespace

// These spans view namespace-scope constexpr arrays, which have static storage, so they stay valid
// for the whole run.
std::span<const PluginCommands> plugin_commands() { return plugins; }
std::span<const std::string_view> core_default_groups() { return core_groups; }
std::span<const std::string_view> opener_url_scope() { return url_scope; }

}  // namespace quorva::permissions
