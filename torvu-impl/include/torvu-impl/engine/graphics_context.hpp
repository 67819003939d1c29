#pragma once

// Window, GPU server and renderer while the application runs in the foreground; the parameters
// to make them again while it does not.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/color.hpp"
#include "torvu-impl/engine/frame_server.hpp"
#include "torvu-impl/window/window.hpp"

namespace torvu {

struct GraphicsContextParams;
class GraphicsServer;
class Renderer;

struct WindowAndServer {
  std::unique_ptr<Window> window;
  std::shared_ptr<FrameServer> server;
  // The full GPU server over the same context; with it the engine draws its scenes through the
  // scene renderer, without it frames are only cleared.
  std::shared_ptr<GraphicsServer> graphics_server = nullptr;
};

// Makes the window and its GPU server.
using GraphicsServerConstructor = std::function<std::expected<WindowAndServer, RenderError>(
    const GraphicsContextParams& params, ActiveEventLoop& event_loop, WindowAttributes attributes,
    bool named_objects)>;

// The default: a window with a GL context from the event loop and a GL server over it.
std::shared_ptr<GraphicsServerConstructor> default_graphics_server_constructor();
// The window and its frame server only: frames are cleared and presented, and no shader,
// texture or interface is ever made on the GPU (a process whose frames nobody watches).
std::shared_ptr<GraphicsServerConstructor> frame_only_graphics_server_constructor();

struct GraphicsContextParams {
  WindowAttributes window_attributes;
  std::shared_ptr<GraphicsServerConstructor> graphics_server_constructor = default_graphics_server_constructor();
  VSyncMode vsync = VSyncMode::On;
  std::optional<u8> msaa_sample_count;
  bool named_objects = false;
};

// The frame loop's own timing figures; the scene renderer keeps its drawing figures apart.
struct FrameStatistics {
  std::chrono::steady_clock::time_point frame_start_time;
  std::chrono::steady_clock::time_point last_fps_commit_time;
  FramePipelineStatistics pipeline;
  usize frames_per_second = 0;
  usize frame_counter = 0;
  f32 pure_frame_time = 0.0f;
  f32 capped_frame_time = 0.0f;
};

// Keeps the frame size and statistics and presents the back buffer; the scene renderer, when
// the context has a full GPU server, draws the scenes, otherwise the back buffer is cleared.
class ClearRenderer {
 public:
  ClearRenderer(std::shared_ptr<FrameServer> server, glm::uvec2 frame_size,
                std::chrono::steady_clock::time_point now);
  ~ClearRenderer();

  std::shared_ptr<FrameServer> server;
  std::unique_ptr<Renderer> scene_renderer;
  glm::uvec2 frame_size{0};
  Color back_buffer_clear_color = Color::opaque(0, 0, 0);
  FrameStatistics statistics;

  // Sets the frame size (each side at least 1) and tells the server the size as given.
  void set_frame_size(u32 width, u32 height);
  // Makes the scene renderer over `graphics_server` at the current frame size.
  std::expected<void, RenderError> create_scene_renderer(std::shared_ptr<GraphicsServer> graphics_server);
};

struct InitializedGraphicsContext {
  // Declared first so that it is released last: the renderer and the server it holds go while
  // the window and its GL context still exist.
  std::unique_ptr<Window> window;
  std::unique_ptr<ClearRenderer> renderer;
  GraphicsContextParams params;
};

struct UninitializedGraphicsContext {
  GraphicsContextParams params;
};

class GraphicsContext {
 public:
  explicit GraphicsContext(GraphicsContextParams params) : value_(UninitializedGraphicsContext{std::move(params)}) {}

  bool is_initialized() const { return std::holds_alternative<InitializedGraphicsContext>(value_); }
  InitializedGraphicsContext* as_initialized() { return std::get_if<InitializedGraphicsContext>(&value_); }
  const InitializedGraphicsContext* as_initialized() const {
    return std::get_if<InitializedGraphicsContext>(&value_);
  }
  const GraphicsContextParams& params() const;
  // The window's inner size while initialised.
  std::optional<glm::uvec2> window_inner_size() const;

  // Replaces the state; an initialised one is taken apart renderer first, then window.
  void set(InitializedGraphicsContext context);
  void set(UninitializedGraphicsContext context);

 private:
  void release_initialized();
  std::variant<UninitializedGraphicsContext, InitializedGraphicsContext> value_;
};

// The engine's error, with its diagnostic form.
class EngineError {
 public:
  struct Sound {
    std::string text;
  };
  struct Renderer {
    RenderError error;
  };
  struct Custom {
    std::string text;
  };
  std::variant<Sound, Renderer, Custom> value;

  static EngineError custom(std::string text) { return EngineError{Custom{std::move(text)}}; }
  // "Sound(...)", "Renderer(...)" or "Custom(\"...\")".
  std::string debug() const;
};

}  // namespace torvu
