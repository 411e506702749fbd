// Loaded by WebKit into the benchmark's web process (never into the
// program's): gives every page `__benchCollect()`, which asks the engine for
// a full garbage collection soon, so the memory benchmark can read what the
// page keeps rather than what the collector has not got round to yet.
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

namespace {

void collect(gpointer context) { JSGarbageCollect(static_cast<JSGlobalContextRef>(context)); }

void release(gpointer context) { JSGlobalContextRelease(static_cast<JSGlobalContextRef>(context)); }

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The engine's own context: the only way to its collector from here.
  JSGlobalContextRef engine = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSGlobalContextRetain(engine);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* fn = jsc_value_new_function(context, "__benchCollect", G_CALLBACK(collect), engine, release, G_TYPE_NONE, 0);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, "__benchCollect", fn);
  g_object_unref(global);
  g_object_unref(fn);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
