/*
 * Records what the driver asks of a window as strings, and builds an engine that tests drive by
 * hand without a window loop. The window and the engine share one list of calls, so a test reads
 * the order of requests from either. A window is optional and joins the engine's graphics context
 * without a renderer.
 */
#include "app/game_fixture.hpp"

namespace varlen::client::app_test {

glm::uvec2 RecordingWindow::inner_size() const { return size; }
std::optional<glm::ivec2> RecordingWindow::outer_position() const { return std::nullopt; }
std::string RecordingWindow::title() const { return "VarLen"; }
bool RecordingWindow::is_resizable() const { return true; }
bool RecordingWindow::is_maximized() const { return false; }
bool RecordingWindow::is_decorated() const { return true; }
std::optional<bool> RecordingWindow::is_visible() const { return true; }
void RecordingWindow::request_redraw() { calls->push_back("redraw"); }
std::optional<torvu::u64> RecordingWindow::x11_window_id() const { return x11_id; }
void RecordingWindow::swap_buffers() {}
torvu::GlProcAddressLoader RecordingWindow::gl_proc_address_loader() const { return nullptr; }
std::string RecordingWindow::gl_context_version() const { return "3.3"; }

std::expected<void, std::string> RecordingWindow::set_cursor_grab(torvu::CursorGrabMode mode) {
  if (mode == torvu::CursorGrabMode::None) {
    calls->push_back("grab none");
    return {};
  }
  const bool locked = mode == torvu::CursorGrabMode::Locked;
  calls->push_back(locked ? "grab locked" : "grab confined");
  // The attempt is recorded before it is refused, so a fallback from locked to confined leaves
  // both strings in the list.
  if (locked ? locked_grab_fails : confined_grab_fails) return std::unexpected(std::string("refused"));
  return {};
}

void RecordingWindow::set_cursor_visible(bool visible) {
  calls->push_back(visible ? "show pointer" : "hide pointer");
}

std::expected<void, std::string> RecordingWindow::set_cursor_position(glm::dvec2 p) {
  // The casts drop the fraction: a position of 10.9, 20.2 reads "pointer 10,20".
  calls->push_back("pointer " + std::to_string(static_cast<long>(p.x)) + "," +
                   std::to_string(static_cast<long>(p.y)));
  return {};
}

HeadlessEngine::HeadlessEngine()
    : engine(torvu::GraphicsContextParams{},
             torvu::EngineInit{
                 .resource_io = {}, .task_threads = 1, .sound_engine = torvu::make_scene_sound_engine()}) {}

HeadlessEngine::~HeadlessEngine() = default;

torvu::PluginContext HeadlessEngine::context(torvu::f32 dt) {
  // Static, so the flag still exists after the context is returned; the engines of a process share
  // it.
  static bool running = true;
  return engine.plugin_context(torvu::LoopController::running_flag(running), lag, dt);
}

void HeadlessEngine::load_registry() {
  engine.resource_manager.update_or_load_registry();
  // Waits at most 2000 times 5 ms, about ten seconds, then returns whether or not the registry is
  // loaded.
  for (int i = 0; i < 2000 && !engine.resource_manager.registry_is_loaded(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

RecordingWindow& HeadlessEngine::with_window(glm::uvec2 size) {
  auto w = std::make_unique<RecordingWindow>(calls, size);
  // Taken before the move below hands ownership to the graphics context; the pointer is good only
  // while that context keeps the window.
  window = w.get();
  engine.graphics_context.set(torvu::InitializedGraphicsContext{std::move(w), nullptr, {}});
  return *window;
}

}  // namespace varlen::client::app_test
