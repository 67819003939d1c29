/*
 * Builds the errors of the graphics layer and turns them into text. An error is a kind plus shared
 * slots, two strings and three numbers, and the kind decides which slots carry meaning. The
 * factory functions fill the slots, while to_string (a sentence for people) and debug (the kind's
 * name with its fields) switch on the kind and read the slots back by position. A change to what a
 * factory stores therefore has to be made in both switches too.
 */
#include "torvu-graphics/error.hpp"

#include <array>

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

// The strings are taken by value and moved in, so a caller passing a temporary pays for no copy of
// a long compiler log. The name goes into the first slot and the message into the second, as for
// linking errors, which lets debug treat both kinds in one case.
FrameworkError FrameworkError::shader_compilation_failed(std::string shader_name, std::string error_message) {
  FrameworkError e(Kind::ShaderCompilationFailed);
  e.first_ = std::move(shader_name);
  e.second_ = std::move(error_message);
  return e;
}

FrameworkError FrameworkError::shader_linking_failed(std::string shader_name, std::string error_message) {
  FrameworkError e(Kind::ShaderLinkingFailed);
  e.first_ = std::move(shader_name);
  e.second_ = std::move(error_message);
  return e;
}

FrameworkError FrameworkError::unable_to_find_shader_uniform(std::string name) {
  FrameworkError e(Kind::UnableToFindShaderUniform);
  e.first_ = std::move(name);
  return e;
}

FrameworkError FrameworkError::unable_to_find_shader_uniform_block(std::string name) {
  FrameworkError e(Kind::UnableToFindShaderUniformBlock);
  e.first_ = std::move(name);
  return e;
}

// Slot 0 is the expected size and slot 1 the actual one. Both are plain usize values, so swapping
// them would still compile and would only show as a misleading report.
FrameworkError FrameworkError::invalid_texture_data(usize expected_data_size, usize actual_data_size) {
  FrameworkError e(Kind::InvalidTextureData);
  e.numbers_[0] = expected_data_size;
  e.numbers_[1] = actual_data_size;
  return e;
}

// The range is recorded as given and not compared with the total here; deciding that it is invalid
// is up to the caller.
FrameworkError FrameworkError::invalid_element_range(usize start, usize end, usize total) {
  FrameworkError e(Kind::InvalidElementRange);
  e.numbers_[0] = start;
  e.numbers_[1] = end;
  e.numbers_[2] = total;
  return e;
}

FrameworkError FrameworkError::custom(std::string text) {
  FrameworkError e(Kind::Custom);
  e.first_ = std::move(text);
  return e;
}

// Kinds without a payload return fixed text, the others format their slots. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a new kind that was
// not added.
std::string FrameworkError::to_string() const {
  switch (kind_) {
    case Kind::ShaderCompilationFailed:
      return fmt::format("Compilation of \"{}\" shader has failed: {}", first_, second_);
    case Kind::ShaderLinkingFailed: return fmt::format("Linking shader \"{}\" failed: {}", first_, second_);
    case Kind::FaultyShaderSource: return "Shader source contains invalid characters";
    case Kind::UnableToFindShaderUniform: return fmt::format("There is no such shader uniform: {}", first_);
    case Kind::UnableToFindShaderUniformBlock:
      return fmt::format("There is no such shader uniform block: {}", first_);
    case Kind::InvalidTextureData:
      return fmt::format("Texture has invalid data (insufficent size): expected {}, actual: {}", numbers_[0],
                         numbers_[1]);
    case Kind::EmptyTextureData: return "None variant was passed as texture data, but engine does not support it.";
    // For invalid_element_range(0, 12, 10) the text ends in "start: 0, end: 12, total: 10".
    case Kind::InvalidElementRange:
      return fmt::format(
          "Tried to draw element from GeometryBuffer that does not have enough elements: start: {}, end: {}, "
          "total: {}",
          numbers_[0], numbers_[1], numbers_[2]);
    case Kind::InvalidAttributeDescriptor:
      return "An attribute descriptor tried to define an attribute that does not exist in vertex or doesn't match "
             "size.";
    case Kind::InvalidFrameBuffer: return "Framebuffer is invalid";
    case Kind::FailedToConstructFBO: return "OpenGL failed to construct framebuffer.";
    // The prefix is added here, so the text given to custom should not repeat it: a failed
    // UniformBuffer::finish reads "Custom error: uniform data does not fit into its storage".
    case Kind::Custom: return fmt::format("Custom error: {}", first_);
    case Kind::GraphicsServerUnavailable: return "Graphics server disconnected.";
  }
  // Reached only if kind_ holds a value outside the cases above; the result is then an empty
  // string.
  return {};
}

// The alternate flag is only handed on to the debug_text helpers, so it has no effect on kinds
// without a payload, which return their bare name.
std::string FrameworkError::debug(bool alternate) const {
  using debug_text::Field;
  switch (kind_) {
    case Kind::ShaderCompilationFailed:
    case Kind::ShaderLinkingFailed: {
      // Strings pass through debug_text::quoted, while the numeric fields further down are written
      // as bare digits.
      const std::array<Field, 2> fields{{{"shader_name", debug_text::quoted(first_)},
                                         {"error_message", debug_text::quoted(second_)}}};
      return debug_text::struct_text(
          kind_ == Kind::ShaderCompilationFailed ? "ShaderCompilationFailed" : "ShaderLinkingFailed", fields,
          alternate);
    }
    case Kind::FaultyShaderSource: return "FaultyShaderSource";
    // These three kinds carry one unnamed string in the first slot, so they share the tuple form
    // and differ only in the name chosen below.
    case Kind::UnableToFindShaderUniform:
    case Kind::UnableToFindShaderUniformBlock:
    case Kind::Custom: {
      const std::array<std::string, 1> items{debug_text::quoted(first_)};
      const char* name = kind_ == Kind::Custom                      ? "Custom"
                         : kind_ == Kind::UnableToFindShaderUniform ? "UnableToFindShaderUniform"
                                                                    : "UnableToFindShaderUniformBlock";
      return debug_text::tuple_text(name, items, alternate);
    }
    case Kind::InvalidTextureData: {
      const std::array<Field, 2> fields{{{"expected_data_size", std::to_string(numbers_[0])},
                                         {"actual_data_size", std::to_string(numbers_[1])}}};
      return debug_text::struct_text("InvalidTextureData", fields, alternate);
    }
    case Kind::EmptyTextureData: return "EmptyTextureData";
    case Kind::InvalidElementRange: {
      const std::array<Field, 3> fields{{{"start", std::to_string(numbers_[0])},
                                         {"end", std::to_string(numbers_[1])},
                                         {"total", std::to_string(numbers_[2])}}};
      return debug_text::struct_text("InvalidElementRange", fields, alternate);
    }
    case Kind::InvalidAttributeDescriptor: return "InvalidAttributeDescriptor";
    case Kind::InvalidFrameBuffer: return "InvalidFrameBuffer";
    case Kind::FailedToConstructFBO: return "FailedToConstructFBO";
    case Kind::GraphicsServerUnavailable: return "GraphicsServerUnavailable";
  }
  return {};
}

}  // namespace torvu
