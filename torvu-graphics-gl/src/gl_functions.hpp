/*
 * One list of entry points is expanded with different macros into the Entry enumerators, the name
 * table, the pointer members, the wrapper methods and the code that loads and tests them, so all
 * agree in order and spelling. A caller first runs load with a loader for its context, then calls
 * the wrappers as it would the GL functions. A wrapper does its optional counting, then the null
 * check, then the driver call. Counters, Entry and entry_name share one index, which is how a
 * count is traced back to a name.
 */
#pragma once

// The engine's own table of OpenGL entry points, loaded through the context's get-proc-address.
// Each call goes through a wrapper that can count it (GlCallRecorder) and that stops the program
// with "called {} but it was not loaded." when the driver does not provide the entry point.
#include <GL/glcorearb.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "torvu-core/types.hpp"

// (return type, name, parameters, arguments)
#define TORVU_GL_ENTRY_POINTS(X)                                                                                     \
  X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
  X(const GLubyte*, glGetStringi, (GLenum name, GLuint index), (name, index))                                        \
  X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data))                                                 \
  X(void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data))                                                 \
  X(GLenum, glGetError, (), ())                                                                                      \
  X(void, glEnable, (GLenum cap), (cap))                                                                             \
  X(void, glDisable, (GLenum cap), (cap))                                                                            \
  X(void, glFlush, (), ())                                                                                           \
  X(void, glFinish, (), ())                                                                                          \
  X(void, glActiveTexture, (GLenum texture), (texture))                                                              \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
  X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                              \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                      \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
  X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params))             \
  X(void, glTexImage1D,                                                                                              \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLint border, GLenum format, GLenum type,      \
     const void* pixels),                                                                                            \
    (target, level, internalformat, width, border, format, type, pixels))                                           \
  X(void, glTexImage2D,                                                                                              \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
     GLenum type, const void* pixels),                                                                               \
    (target, level, internalformat, width, height, border, format, type, pixels))                                   \
  X(void, glTexImage3D,                                                                                              \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,   \
     GLenum format, GLenum type, const void* pixels),                                                                \
    (target, level, internalformat, width, height, depth, border, format, type, pixels))                            \
  X(void, glCompressedTexImage1D,                                                                                    \
    (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLint border, GLsizei imageSize,              \
     const void* data),                                                                                              \
    (target, level, internalformat, width, border, imageSize, data))                                                \
  X(void, glCompressedTexImage2D,                                                                                    \
    (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,                 \
     GLsizei imageSize, const void* data),                                                                           \
    (target, level, internalformat, width, height, border, imageSize, data))                                        \
  X(void, glCompressedTexImage3D,                                                                                    \
    (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,  \
     GLsizei imageSize, const void* data),                                                                           \
    (target, level, internalformat, width, height, depth, border, imageSize, data))                                 \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
  X(void, glGenerateMipmap, (GLenum target), (target))                                                               \
  X(void, glGenSamplers, (GLsizei count, GLuint * samplers), (count, samplers))                                      \
  X(void, glDeleteSamplers, (GLsizei count, const GLuint* samplers), (count, samplers))                              \
  X(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler))                                             \
  X(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param))                 \
  X(void, glSamplerParameterf, (GLuint sampler, GLenum pname, GLfloat param), (sampler, pname, param))               \
  X(void, glGenFramebuffers, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                                  \
  X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))                          \
  X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                             \
  X(void, glFramebufferTexture, (GLenum target, GLenum attachment, GLuint texture, GLint level),                     \
    (target, attachment, texture, level))                                                                            \
  X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
    (target, attachment, textarget, texture, level))                                                                 \
  X(void, glFramebufferTexture3D,                                                                                    \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLint zoffset),                \
    (target, attachment, textarget, texture, level, zoffset))                                                        \
  X(void, glFramebufferTextureLayer, (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer),   \
    (target, attachment, texture, level, layer))                                                                     \
  X(void, glDrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs))                                                 \
  X(GLenum, glCheckFramebufferStatus, (GLenum target), (target))                                                     \
  X(void, glBlitFramebuffer,                                                                                         \
    (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,         \
     GLbitfield mask, GLenum filter),                                                                                \
    (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))                                          \
  X(void, glReadBuffer, (GLenum src), (src))                                                                         \
  X(void, glReadPixels,                                                                                              \
    (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),                     \
    (x, y, width, height, format, type, pixels))                                                                     \
  X(void, glClear, (GLbitfield mask), (mask))                                                                        \
  X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                                  \
  X(void, glClearDepth, (GLdouble depth), (depth))                                                                   \
  X(void, glClearDepthf, (GLfloat depth), (depth))                                                                   \
  X(void, glClearStencil, (GLint s), (s))                                                                            \
  X(void, glClearBufferfi, (GLenum buffer, GLint drawbuffer, GLfloat depth, GLint stencil),                          \
    (buffer, drawbuffer, depth, stencil))                                                                            \
  X(void, glClearBufferfv, (GLenum buffer, GLint drawbuffer, const GLfloat* value), (buffer, drawbuffer, value))     \
  X(void, glClearBufferiv, (GLenum buffer, GLint drawbuffer, const GLint* value), (buffer, drawbuffer, value))       \
  X(void, glClearBufferuiv, (GLenum buffer, GLint drawbuffer, const GLuint* value), (buffer, drawbuffer, value))     \
  X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                      \
  X(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha),     \
    (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))                                                            \
  X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha))                         \
  X(void, glDepthFunc, (GLenum func), (func))                                                                        \
  X(void, glDepthMask, (GLboolean flag), (flag))                                                                     \
  X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                           \
  X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                                   \
  X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                              \
  X(void, glStencilMask, (GLuint mask), (mask))                                                                      \
  X(void, glCullFace, (GLenum mode), (mode))                                                                         \
  X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
  X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                                   \
  X(GLuint, glCreateShader, (GLenum type), (type))                                                                   \
  X(void, glDeleteShader, (GLuint shader), (shader))                                                                 \
  X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),          \
    (shader, count, string, length))                                                                                 \
  X(void, glCompileShader, (GLuint shader), (shader))                                                                \
  X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))                     \
  X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                  \
    (shader, bufSize, length, infoLog))                                                                              \
  X(GLuint, glCreateProgram, (), ())                                                                                 \
  X(void, glDeleteProgram, (GLuint program), (program))                                                              \
  X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                                        \
  X(void, glLinkProgram, (GLuint program), (program))                                                                \
  X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))                  \
  X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                \
    (program, bufSize, length, infoLog))                                                                             \
  X(void, glUseProgram, (GLuint program), (program))                                                                 \
  X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                              \
  X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                                                   \
  X(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar* name), (program, name))                           \
  X(void, glUniformBlockBinding, (GLuint program, GLuint index, GLuint binding), (program, index, binding))          \
  X(void, glGetActiveUniformBlockiv, (GLuint program, GLuint index, GLenum pname, GLint * params),                   \
    (program, index, pname, params))                                                                                 \
  X(void, glGetUniformIndices, (GLuint program, GLsizei count, const GLchar* const* names, GLuint* indices),         \
    (program, count, names, indices))                                                                                \
  X(void, glGetActiveUniformsiv,                                                                                     \
    (GLuint program, GLsizei count, const GLuint* indices, GLenum pname, GLint* params),                             \
    (program, count, indices, pname, params))                                                                        \
  X(void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                                 \
  X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                                         \
  X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                            \
  X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                            \
    (target, size, data, usage))                                                                                     \
  X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),                      \
    (target, offset, size, data))                                                                                    \
  X(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),                 \
    (target, offset, length, access))                                                                                \
  X(GLboolean, glUnmapBuffer, (GLenum target), (target))                                                             \
  X(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer))                   \
  X(void, glBindBufferRange, (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size),         \
    (target, index, buffer, offset, size))                                                                           \
  X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays), (n, arrays))                                              \
  X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))                                      \
  X(void, glBindVertexArray, (GLuint array), (array))                                                                \
  X(void, glVertexAttribPointer,                                                                                     \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),              \
    (index, size, type, normalized, stride, pointer))                                                                \
  X(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor))                                   \
  X(void, glEnableVertexAttribArray, (GLuint index), (index))                                                        \
  X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
  X(void, glMultiDrawElements,                                                                                       \
    (GLenum mode, const GLsizei* count, GLenum type, const void* const* indices, GLsizei drawcount),                 \
    (mode, count, type, indices, drawcount))                                                                         \
  X(void, glDrawElementsInstanced,                                                                                   \
    (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount),                           \
    (mode, count, type, indices, instancecount))                                                                     \
  X(void, glGenQueries, (GLsizei n, GLuint * ids), (n, ids))                                                         \
  X(void, glDeleteQueries, (GLsizei n, const GLuint* ids), (n, ids))                                                 \
  X(void, glBeginQuery, (GLenum target, GLuint id), (target, id))                                                    \
  X(void, glEndQuery, (GLenum target), (target))                                                                     \
  X(void, glGetQueryObjectuiv, (GLuint id, GLenum pname, GLuint * params), (id, pname, params))                      \
  X(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags))                                   \
  X(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout))             \
  X(void, glDeleteSync, (GLsync sync), (sync))                                                                       \
  X(void, glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label),                      \
    (identifier, name, length, label))                                                                               \
  X(void, glPushDebugGroup, (GLenum source, GLuint id, GLsizei length, const GLchar* message),                       \
    (source, id, length, message))                                                                                   \
  X(void, glPopDebugGroup, (), ())

namespace torvu::gl {

// Position in the list is the value: glGetString is 0, glGetStringi 1, glGetIntegerv 2. A row
// inserted in the middle shifts all later values, so the numbers should not be stored or compared
// between builds with different lists; use the names from entry_name for that. The enum is scoped,
// which keeps enumerators such as Entry::glEnable from clashing with global functions of the same
// name. Count has to stay last, because it doubles as the number of entries and is not itself an
// entry point. The u16 base leaves room for 65535 entries before Count no longer fits.
enum class Entry : u16 {
// The list hands four arguments to whichever macro it is given, so this one must accept all four
// although it uses only the name. In a row, the parentheses around the parameters and arguments
// keep their commas from splitting them into further macro arguments. The comma after the name
// lets the next enumerator, or Count, follow directly. Each helper macro is undefined right after
// its expansion, so that it does not leak into files that include this header.
#define TORVU_GL_ENTRY_INDEX(R, name, params, args) name,
  // Expands to "glGetString, glGetStringi, ... glPopDebugGroup," in front of Count. To add an
  // entry point, add one row with return type, name, parenthesised parameters and parenthesised
  // arguments; the enumerator, name, pointer, wrapper, loading and lookup follow from it. The
  // arguments must repeat the parameter names in the same order, since the wrapper passes them on
  // as written: two swapped GLuint arguments would still compile and reach the driver swapped.
  TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_INDEX)
#undef TORVU_GL_ENTRY_INDEX
      Count
};
// Valid indices run from 0 to kEntryCount - 1: with a list of three rows the entries would be 0, 1
// and 2, and Count would be 3. A counter array should be sized with this constant and not with a
// literal, because the wrappers index it by Entry without a bounds check and a longer list would
// then write past its end. As it is a compile-time constant, it can size a std::array, as the name
// table does.
inline constexpr usize kEntryCount = static_cast<usize>(Entry::Count);

// "glBindTexture", by table index.
std::string_view entry_name(usize index);

// Ends the program through panic with the name of the entry point, for instance "called
// glObjectLabel but it was not loaded." Being declared noreturn, it needs no return value in the
// wrappers, whatever their return type, and the compiler may assume that the pointer call after it
// is reached only with a non-null pointer. It must therefore never come back to its caller. Its
// body lives in the source file, which keeps the formatting and panic headers out of every file
// that includes this one.
[[noreturn]] void not_loaded(const char* name);

// Holds one pointer per entry point, a borrowed counter array and a forwarding flag. Until load
// has run, all pointers are null and a call stops the program, unless it is counted without being
// forwarded. The addresses belong to the context they were loaded for; on some platforms, Windows
// among them, another context may need its own, so load again or keep a second object. As with any
// GL call, the context must be current on the calling thread. A copy has its own pointers but
// shares the counter array, so both objects would count into it; pass by reference instead.
class Functions {
 public:
  // Looks every entry point up; missing ones stay empty and stop the program when called.
  // Labels and debug groups fall back to their KHR-suffixed names, queries to EXT.
  void load(const std::function<void*(const char*)>& get_proc_address);

  // Counting: `counters` has kEntryCount entries; null stops counting.
  void set_counters(u64* counters) { counters_ = counters; }
  // Returns the array now in use, or null when counting is off. Code that counts a limited stretch
  // can keep this value, install its own array and put the old one back afterwards, so that nested
  // counting does not switch off the outer one; calls made in between are missing from the outer
  // array. The array stays the caller's: it is not cleared, copied or freed here, counts add to
  // what it already holds, and it must live until it is replaced or set to null.
  u64* counters() const { return counters_; }
  // Read only while counters are set. Without counters, calls reach the driver even if this is
  // false; with counters and true they are counted and run; with counters and false they are
  // counted and dropped. A dropped call returns a zero value and writes nothing through its
  // pointers: glCreateShader gives 0, glMapBufferRange gives null, glCheckFramebufferStatus gives
  // 0 and not GL_FRAMEBUFFER_COMPLETE, and glGenTextures leaves the caller's array as it was. Code
  // run this way should initialise its output variables and cope with such results.
  void set_forwarding(bool forward) { forward_ = forward; }
  // Ask this before calling an entry point that some contexts lack, since the wrapper itself stops
  // the program. OpenGL ES, for example, has no glPolygonMode, and its depth clear is
  // glClearDepthf rather than glClearDepth. A function found under a suffixed fallback name counts
  // as loaded under its plain name, because both share one pointer. Entry::Count gives false. True
  // means only that the loader returned an address: some, such as GLX, can return one for a
  // function the context does not support, so check the version or extension as well.
  bool is_loaded(Entry entry) const;

// The order of the steps matters. Counting comes before the null check, so a counted call that is
// not forwarded works with nothing loaded and no context at all. A forwarded call to a missing
// function is counted and then stops the program. The return goes through std::type_identity_t
// because R may be a type such as "const GLubyte*", which cannot be written directly before "()";
// for void it yields "return void()", which is allowed. The increment is not atomic, so threads
// must not count into the same array at once.
#define TORVU_GL_ENTRY_WRAPPER(R, name, params, args)                              \
  R name params {                                                                  \
    if (counters_ != nullptr) [[unlikely]] {                                       \
      ++counters_[static_cast<usize>(Entry::name)];                                \
      if (!forward_) return std::type_identity_t<R>();                             \
    }                                                                              \
    if (name##_ptr_ == nullptr) [[unlikely]]                                       \
      not_loaded(#name);                                                           \
    return name##_ptr_ args;                                                       \
  }
  // For glEnable this produces "void glEnable(GLenum cap)", which bumps counters_[Entry::glEnable]
  // when counting and otherwise ends in "return glEnable_ptr_(cap)". Without counting, a call
  // costs two tests, both marked as unlikely to be taken, before the indirect call. Do not combine
  // this header with one that defines GL names as macros, as some loader libraries do: plain uses
  // of the name would be replaced, while the quoted name and the pointer name, built with # and
  // ##, would not.
  TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_WRAPPER)
#undef TORVU_GL_ENTRY_WRAPPER

 private:
// APIENTRYP stands for the platform's GL calling convention followed by the pointer star. It has
// to be part of the type: on 32-bit Windows, GL functions clean up their own arguments, and a call
// through a plain pointer would unbalance the stack. The _ptr_ suffix keeps the member apart from
// the wrapper of the same name. For glEnable the result is "void(APIENTRYP glEnable_ptr_)(GLenum
// cap) = nullptr;".
#define TORVU_GL_ENTRY_POINTER(R, name, params, args) R(APIENTRYP name##_ptr_) params = nullptr;
  // The null initialisers are what make a fresh object well defined: is_loaded answers false and a
  // forwarded call stops with a message instead of jumping to a random address. The wrappers above
  // can use these members although they are declared later, because bodies inside a class are
  // compiled once the whole class is known. The parameter types here come from the same row as the
  // wrapper's, so the two signatures cannot drift apart.
  TORVU_GL_ENTRY_POINTS(TORVU_GL_ENTRY_POINTER)
#undef TORVU_GL_ENTRY_POINTER
  u64* counters_ = nullptr;
  // Starts true, so installing counters alone leaves rendering unchanged. Clearing the counters
  // does not reset it: a false left behind has no effect until counters are installed again, and
  // then drops every call. Code that turns forwarding off should turn it on again when done.
  bool forward_ = true;
};

}  // namespace torvu::gl
