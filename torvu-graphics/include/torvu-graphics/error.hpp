#pragma once

// The GPU layer's one error type: every recoverable failure of object creation, uploads, reads
// and draws. Broken invariants (a foreign object, a missing entry point) stop the program instead.
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu {

class FrameworkError {
 public:
  enum class Kind : u8 {
    ShaderCompilationFailed,
    ShaderLinkingFailed,
    FaultyShaderSource,
    UnableToFindShaderUniform,
    UnableToFindShaderUniformBlock,
    InvalidTextureData,
    EmptyTextureData,
    InvalidElementRange,
    InvalidAttributeDescriptor,
    InvalidFrameBuffer,
    FailedToConstructFBO,
    Custom,
    GraphicsServerUnavailable,
  };

  static FrameworkError shader_compilation_failed(std::string shader_name, std::string error_message);
  static FrameworkError shader_linking_failed(std::string shader_name, std::string error_message);
  static FrameworkError faulty_shader_source() { return FrameworkError(Kind::FaultyShaderSource); }
  static FrameworkError unable_to_find_shader_uniform(std::string name);
  static FrameworkError unable_to_find_shader_uniform_block(std::string name);
  static FrameworkError invalid_texture_data(usize expected_data_size, usize actual_data_size);
  static FrameworkError empty_texture_data() { return FrameworkError(Kind::EmptyTextureData); }
  static FrameworkError invalid_element_range(usize start, usize end, usize total);
  static FrameworkError invalid_attribute_descriptor() { return FrameworkError(Kind::InvalidAttributeDescriptor); }
  static FrameworkError invalid_frame_buffer() { return FrameworkError(Kind::InvalidFrameBuffer); }
  static FrameworkError failed_to_construct_fbo() { return FrameworkError(Kind::FailedToConstructFBO); }
  static FrameworkError custom(std::string text);
  static FrameworkError graphics_server_unavailable() { return FrameworkError(Kind::GraphicsServerUnavailable); }

  Kind kind() const { return kind_; }
  // The shader name of the two shader variants; the text of the one-text variants.
  const std::string& name() const { return first_; }
  // The message of the two shader variants.
  const std::string& message() const { return second_; }
  // InvalidTextureData: expected, actual; InvalidElementRange: start, end, total.
  usize number(usize index) const { return numbers_[index]; }

  // What users and logs see, e.g. "Custom error: Unable to create Query object".
  std::string to_string() const;
  // The structural form: `Custom("...")`, `InvalidElementRange { start: 0, end: 12, total: 6 }`;
  // the alternate form puts each field on its own indented line.
  std::string debug(bool alternate = false) const;

  friend bool operator==(const FrameworkError&, const FrameworkError&) = default;

 private:
  explicit FrameworkError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string first_;
  std::string second_;
  usize numbers_[3] = {0, 0, 0};
};

}  // namespace torvu
