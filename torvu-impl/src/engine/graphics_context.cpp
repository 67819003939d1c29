/*
 * Creates the window with its GL servers and holds the graphics state in one of two forms,
 * initialized or uninitialized. The two constructor functions share make_window_and_server and
 * differ in whether the full graphics server is made as well. ClearRenderer works with the frame
 * server alone and gains a scene renderer if create_scene_renderer succeeds. GraphicsContext keeps
 * the parameters in both forms and changes form through set, which first releases the renderer and
 * window it held.
 */
#include "torvu-impl/engine/graphics_context.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl/server.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace torvu {

namespace graphics_context_cpp {

std::expected<WindowAndServer, RenderError> make_window_and_server(const GraphicsContextParams& params,
                                                                   ActiveEventLoop& event_loop,
                                                                   WindowAttributes attributes, bool named_objects,
                                                                   bool full_server) {
  GlContextRequest request{params.vsync, params.msaa_sample_count, named_objects};
  auto window = event_loop.create_window(attributes, request);
  if (!window) return std::unexpected(RenderError{std::move(window).error()});
  Log::info(fmt::format("Created a window with an OpenGL {} context.", (*window)->gl_context_version()));
  auto server = std::make_shared<GlFrameServer>((*window)->gl_proc_address_loader(), **window);
  if (!full_server) return WindowAndServer{std::move(*window), std::move(server), nullptr};
  // The window presents through the frame server and set its swap interval when it was made,
  // with fallbacks of its own: the server's creation leaves that alone, and a later change (the
  // game's vertical-sync setting) reaches the window's context.
  GlContext gl;
  gl.kind = (*window)->gl_context_version().ends_with(" ES") ? GlKind::OpenGlEs : GlKind::OpenGl;
  gl.get_proc_address = [loader = (*window)->gl_proc_address_loader()](const char* name) { return loader(name); };
  // The callback outlives this function, so the flag is shared with it. While it is false,
  // interval requests made during GlGraphicsServer::create succeed without touching the window.
  auto created = std::make_shared<bool>(false);
  // The raw pointer stays right when the owning pointer is moved into the result, as the Window
  // itself does not move. The server must therefore be dropped before the window.
  gl.set_swap_interval = [target = window->get(), created](i32 interval) -> std::expected<void, std::string> {
    if (!*created) return {};
    return target->set_swap_interval(interval);
  };
  const glm::uvec2 size = (*window)->inner_size();
  auto graphics = GlGraphicsServer::create(
      {.context = std::move(gl), .vsync = VSync::Off, .named_objects = named_objects, .frame_size = {size.x, size.y}});
  if (!graphics) return std::unexpected(RenderError{graphics.error().to_string()});
  *created = true;
  return WindowAndServer{std::move(*window), std::move(server), std::move(*graphics)};
}

}  // namespace graphics_context_cpp

std::shared_ptr<GraphicsServerConstructor> default_graphics_server_constructor() {
  return std::make_shared<GraphicsServerConstructor>(
      [](const GraphicsContextParams& params, ActiveEventLoop& event_loop, WindowAttributes attributes,
         bool named_objects) {
        return graphics_context_cpp::make_window_and_server(params, event_loop, std::move(attributes), named_objects,
                                                            true);
      });
}

std::shared_ptr<GraphicsServerConstructor> frame_only_graphics_server_constructor() {
  return std::make_shared<GraphicsServerConstructor>(
      [](const GraphicsContextParams& params, ActiveEventLoop& event_loop, WindowAttributes attributes,
         bool named_objects) {
        return graphics_context_cpp::make_window_and_server(params, event_loop, std::move(attributes), named_objects,
                                                            false);
      });
}

ClearRenderer::ClearRenderer(std::shared_ptr<FrameServer> server_, glm::uvec2 size,
                             std::chrono::steady_clock::time_point now)
    : server(std::move(server_)), frame_size(size) {
  // Both times start at now, so the first frame-rate interval is measured from creation.
  statistics.frame_start_time = now;
  statistics.last_fps_commit_time = now;
}

ClearRenderer::~ClearRenderer() = default;

void ClearRenderer::set_frame_size(u32 width, u32 height) {
  // Only the stored size is raised to at least 1: for 0 by 0 it becomes 1 by 1, while the server
  // and the scene renderer receive the values as given.
  frame_size = glm::uvec2(std::max(width, 1u), std::max(height, 1u));
  server->set_frame_size(width, height);
  if (scene_renderer) scene_renderer->set_frame_size(width, height);
}

// The member is replaced only once creation has succeeded, so a failure leaves an existing
// scene_renderer as it was. The clear colour is carried over so that the new renderer starts with
// the same background.
std::expected<void, RenderError> ClearRenderer::create_scene_renderer(std::shared_ptr<GraphicsServer> graphics_server) {
  auto made = Renderer::create(std::move(graphics_server), glm::max(frame_size, glm::uvec2(1)));
  if (!made) return std::unexpected(RenderError{made.error().to_string()});
  made->back_buffer_clear_color = back_buffer_clear_color;
  scene_renderer = std::make_unique<Renderer>(std::move(*made));
  return {};
}

// The reference points into value_, so a later set invalidates it. Code that needs the parameters
// past that point has to copy them, as initialize_graphics_context does.
const GraphicsContextParams& GraphicsContext::params() const {
  return std::visit([](const auto& state) -> const GraphicsContextParams& { return state.params; }, value_);
}

// Empty without a window, in which case executor_run_step falls back to each UI's own size.
std::optional<glm::uvec2> GraphicsContext::window_inner_size() const {
  const auto* initialized = as_initialized();
  if (!initialized) return std::nullopt;
  return initialized->window->inner_size();
}

void GraphicsContext::release_initialized() {
  if (auto* initialized = as_initialized()) {
    // The renderer holds the server, whose GL objects need the window's context.
    initialized->renderer.reset();
    initialized->window.reset();
  }
}

void GraphicsContext::set(InitializedGraphicsContext context) {
  // Released by hand first, because assigning to the variant would leave the order of destruction
  // to the state's own members.
  release_initialized();
  value_ = std::move(context);
}

void GraphicsContext::set(UninitializedGraphicsContext context) {
  release_initialized();
  value_ = std::move(context);
}

std::string EngineError::debug() const {
  if (const auto* sound = std::get_if<Sound>(&value)) return "Sound(" + sound->text + ")";
  if (const auto* renderer = std::get_if<Renderer>(&value)) return "Renderer(" + renderer->error.debug() + ")";
  return fmt::format("Custom({:?})", std::get<Custom>(value).text);
}

}  // namespace torvu
