/*
 * Creates an OpenGL or OpenGL ES context without a window and wraps it in a test fixture. Creation
 * goes from the shared EGL display through the API choice to a current context, then installs a
 * debug callback that collects the driver's messages in a block owned by the context object. The
 * fixture builds a server on that context before each test, and afterwards turns collected errors
 * into test failures. Teardown has to run backwards: server, context, then the display once its
 * last user is gone.
 */
#include "torvu-graphics-gl-test/egl_context.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/loaded_modules.hpp"
#include "torvu-core/log.hpp"

namespace torvu::test {

namespace egl_context_cpp {

// The user pointer is the Messages block given at registration. A negative length marks a
// null-terminated message. An API error lands in both lists, so it is copied into the first before
// the text is moved into the second.
void APIENTRY on_debug_message(GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                               const void* user) {
  auto* messages = static_cast<EglTestContext::Messages*>(const_cast<void*>(user));
  std::string text(message, length < 0 ? std::char_traits<char>::length(message) : static_cast<usize>(length));
  // Compiler messages are the shader tests' business; API errors are faults of the caller.
  if (type == GL_DEBUG_TYPE_ERROR && source == GL_DEBUG_SOURCE_API) messages->errors.push_back(text);
  messages->all.push_back(std::move(text));
}

// The display is one for the process, shared by the contexts alive; the last one terminates it,
// which ends llvmpipe's threads: left running at exit, they have crashed LeakSanitizer's check.
std::mutex g_display_mutex;
// Counts successful eglInitialize calls not yet matched by release_display; read and changed under
// the mutex alone.
int g_display_users = 0;

// Call it once for each counted initialisation. eglTerminate keeps no count by default and would
// end the display for the other contexts too: with two users the first call goes from 2 to 1 and
// returns, the second reaches 0 and terminates.
void release_display(EGLDisplay display) {
  const std::scoped_lock lock(g_display_mutex);
  if (--g_display_users > 0) return;
  eglTerminate(display);
  eglReleaseThread();
}

}  // namespace egl_context_cpp

GlKind requested_gl_kind() {
  const char* api = std::getenv("TORVU_TEST_GL");
  // The null test must come first, as a string_view cannot be made from a null pointer. The match
  // is exact, so "ES" selects desktop GL.
  return api != nullptr && std::string_view(api) == "es" ? GlKind::OpenGlEs : GlKind::OpenGl;
}

std::expected<std::unique_ptr<EglTestContext>, std::string> EglTestContext::create(GlKind kind) {
  // Software rendering with few threads: the tests share the machine.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  // The last argument 0 keeps a value already set in the environment, so a caller can override
  // both variables.
  setenv("LP_NUM_THREADS", "2", 0);
  // Mesa unloads the driver with the display: kept, each test's display skips its set-up, a part
  // of which Mesa leaks at each unload.
  const std::vector<std::string> modules_before = loaded_modules();
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) return std::unexpected("EGL has no eglGetPlatformDisplayEXT");
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return std::unexpected("no surfaceless EGL display");
  EGLint major = 0;
  EGLint minor = 0;
  {
    // Initialising and counting happen under one lock. Otherwise another thread could release the
    // last counted user in between and terminate the display just initialised here. A failed
    // initialisation is not counted, so it needs no release.
    const std::scoped_lock lock(egl_context_cpp::g_display_mutex);
    if (!eglInitialize(display, &major, &minor)) return std::unexpected("eglInitialize failed");
    ++egl_context_cpp::g_display_users;
  }
  keep_loaded_since(modules_before);
  // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
  // so it must be set before that call.
  if (!eglBindAPI(kind == GlKind::OpenGlEs ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    egl_context_cpp::release_display(display);
    return std::unexpected("eglBindAPI failed");
  }
  const EGLint gl_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_CONTEXT_OPENGL_DEBUG,
                                  EGL_TRUE,
                                  EGL_NONE};
  const EGLint es_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                  EGL_CONTEXT_OPENGL_DEBUG,  EGL_TRUE, EGL_NONE};
  // No config is needed as the context will never have a surface of its own.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                        kind == GlKind::OpenGlEs ? es_attributes : gl_attributes);
  if (context == EGL_NO_CONTEXT) {
    egl_context_cpp::release_display(display);
    return std::unexpected("eglCreateContext failed");
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    egl_context_cpp::release_display(display);
    return std::unexpected("eglMakeCurrent failed");
  }
  // The constructor is private, out of reach for make_unique. From here on the destructor undoes
  // the context and the display, where the failure paths above had to do it by hand.
  std::unique_ptr<EglTestContext> out(new EglTestContext());
  out->kind_ = kind;
  out->display_ = display;
  out->context_ = context;

  auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(
      eglGetProcAddress(kind == GlKind::OpenGlEs ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback"));
  auto enable = reinterpret_cast<PFNGLENABLEPROC>(eglGetProcAddress("glEnable"));
  // Without the debug functions the context is still returned, but its message lists stay empty.
  if (callback != nullptr && enable != nullptr) {
    enable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback on the calling thread, inside the GL call at fault. The
    // lists then need no lock and hold every error by the time a test takes them.
    enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    callback(&egl_context_cpp::on_debug_message, out->messages_.get());
  }
  return out;
}

EglTestContext::~EglTestContext() {
  auto display = static_cast<EGLDisplay>(display_);
  // Destroying a context that is still current would just mark it for later, so it is released
  // from the thread first. The message block is a member and outlives this body, so the callback's
  // pointer holds until the context is gone.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, static_cast<EGLContext>(context_));
  egl_context_cpp::release_display(display);
}

void* EglTestContext::proc(const char* name) const { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

GlContext EglTestContext::gl_context() const {
  GlContext context;
  context.kind = kind_;
  context.get_proc_address = [](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); };
  return context;
}

std::shared_ptr<GlGraphicsServer> EglTestContext::make_server(bool named_objects) {
  GlServerParams params;
  params.context = gl_context();
  params.named_objects = named_objects;
  auto server = GlGraphicsServer::create(std::move(params));
  if (!server) return nullptr;
  return std::move(*server);
}

// The two lists are separate: taking the errors leaves their copies in the list of all messages.
std::vector<std::string> EglTestContext::take_errors() { return std::exchange(messages_->errors, {}); }
std::vector<std::string> EglTestContext::take_messages() { return std::exchange(messages_->all, {}); }

void GlTest::SetUp() {
  // The server logs its extension list and every shader it compiles.
  Log::set_level_enabled(LogLevel::Info, false);
  auto made = EglTestContext::create(requested_gl_kind());
  // The skip returns from SetUp with context and server null. GoogleTest still calls TearDown
  // then, which is why that one tests the context.
  if (!made) GTEST_SKIP() << "no OpenGL context for the tests: " << made.error();
  context = std::move(*made);
  server = context->make_server();
  ASSERT_NE(server, nullptr);
}

void GlTest::TearDown() {
  // The information log is process-wide: suites after this one read it.
  Log::set_level_enabled(LogLevel::Info, true);
  if (!context) return;
  for (const std::string& error : context->take_errors()) ADD_FAILURE() << "GL error: " << error;
  // The server goes first, while the context its GL objects belong to is still current.
  server.reset();
  context.reset();
}

}  // namespace torvu::test
