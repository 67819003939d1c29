/*
 * Fills the pointer table through the caller's loader and answers which entries were found.
 * Absence is recorded as null rather than reported, so an unused missing function does no harm.
 */
#include "gl_functions.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace torvu::gl {

namespace gl_functions_cpp {

// Built from the same list as Entry, so index 0 is "glGetString" in both.
constexpr std::array<std::string_view, kEntryCount> kNames{
#define TORVU_GL_ENTRY_NAME(R, name, params, args) #name,
    TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_NAME)
#undef TORVU_GL_ENTRY_NAME
};

}  // namespace gl_functions_cpp

// The index must be below kEntryCount; the view refers to a string literal and never expires.
std::string_view entry_name(usize index) { return gl_functions_cpp::kNames[index]; }

void not_loaded(const char* name) { panic(fmt::format("called {} but it was not loaded.", name)); }

void Functions::load(const std::function<void*(const char*)>& get_proc_address) {
  const auto find = [&](const char* name, std::initializer_list<const char*> fallbacks) -> void* {
    if (void* p = get_proc_address(name)) return p;
    for (const char* other : fallbacks) {
      if (void* p = get_proc_address(other)) return p;
    }
    return nullptr;
  };
// The decltype restores each pointer's exact signature from the untyped address. Loading again
// overwrites every pointer, including with null.
#define TORVU_GL_ENTRY_LOAD(R, name, params, args) \
  name##_ptr_ = reinterpret_cast<decltype(name##_ptr_)>(find(#name, {}));
  TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_LOAD)
#undef TORVU_GL_ENTRY_LOAD
  // Debug labels and groups come from KHR_debug on ES, queries from EXT on old ES drivers.
  if (!glObjectLabel_ptr_) glObjectLabel_ptr_ = reinterpret_cast<decltype(glObjectLabel_ptr_)>(find("glObjectLabelKHR", {}));
  // Runs after the main pass, so the unsuffixed function wins when both exist.
  if (!glPushDebugGroup_ptr_) {
    glPushDebugGroup_ptr_ = reinterpret_cast<decltype(glPushDebugGroup_ptr_)>(find("glPushDebugGroupKHR", {}));
  }
  if (!glPopDebugGroup_ptr_) {
    glPopDebugGroup_ptr_ = reinterpret_cast<decltype(glPopDebugGroup_ptr_)>(find("glPopDebugGroupKHR", {}));
  }
  if (!glGenQueries_ptr_) glGenQueries_ptr_ = reinterpret_cast<decltype(glGenQueries_ptr_)>(find("glGenQueriesEXT", {}));
}

bool Functions::is_loaded(Entry entry) const {
  switch (entry) {
// There is no default label, so compilers can warn about an unhandled entry.
#define TORVU_GL_ENTRY_LOADED(R, name, params, args) \
  case Entry::name:                                  \
    return name##_ptr_ != nullptr;
    TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_LOADED)
#undef TORVU_GL_ENTRY_LOADED
    case Entry::Count: break;
  }
  return false;
}

}  // namespace torvu::gl
