#pragma once

// OpenGL shaders and programs: stages assembled from a fixed prelude, the shared GLSL library,
// declarations generated from the resource list and the caller's text; binding points fixed
// once per program.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "gl_state.hpp"
#include "torvu-graphics/gpu_program.hpp"

namespace torvu {

class GlShader final : public GpuShaderTrait {
 public:
  static std::expected<std::shared_ptr<GlShader>, FrameworkError> create(
      GlGraphicsServer& server, std::string_view name, ShaderKind kind, std::string_view source,
      std::span<const ShaderResourceDefinition> resources, isize line_offset);
  GlShader(std::weak_ptr<GlGraphicsServer> server, GLuint id) : server_(std::move(server)), id_(id) {}
  GlShader(const GlShader&) = delete;
  GlShader& operator=(const GlShader&) = delete;
  ~GlShader() override;
  GLuint id() const { return id_; }

 private:
  std::weak_ptr<GlGraphicsServer> server_;
  GLuint id_;
};

class GlProgram final : public GpuProgramTrait {
 public:
  static std::expected<std::shared_ptr<GlProgram>, FrameworkError> from_shaders(GlGraphicsServer& server,
                                                                                std::string_view name,
                                                                                const GlShader& vertex,
                                                                                const GlShader& fragment);
  GlProgram(std::weak_ptr<GlGraphicsServer> server, GLuint id) : server_(std::move(server)), id_(id) {}
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram() override;
  GLuint id() const { return id_; }

 private:
  std::weak_ptr<GlGraphicsServer> server_;
  GLuint id_;
};

// Assigns the binding points of `resources` to `program`: texture units on the sampler
// uniforms, binding points on the uniform blocks.
void bind_resources(GlGraphicsServer& server, GLuint program, std::span<const ShaderResourceDefinition> resources);

// The text compiled for a stage, and the line offset after the generated text: line L of the
// compiled text is line L + offset of the caller's numbering.
struct AssembledShader {
  std::string text;
  isize line_offset = 0;
};
// Refuses resources that share a binding or a name within their kind, and texture units or
// block bindings outside what the driver offers (`max_block_bindings`).
std::expected<AssembledShader, FrameworkError> assemble_shader(std::string_view name, std::string_view source,
                                                               std::span<const ShaderResourceDefinition> resources,
                                                               isize line_offset, GlKind kind,
                                                               u64 max_block_bindings);

enum class GlVendorClass : u8 { Nvidia, Amd, Intel, Other };
GlVendorClass classify_vendor(std::string_view vendor);
// Rewrites the line references of a compiler log by the shape of its lines: "0(12) : error"
// (NVIDIA), "ERROR: 0:12:" (AMD and Mesa), "0:12(5): error" (Intel and Mesa). `vendor` picks
// the pattern for logs whose shape is not recognised.
std::string rewrite_shader_log(std::string_view log, GlVendorClass vendor, isize line_offset);

// The shared GLSL library placed before every stage.
std::string_view shared_glsl_library();

const GlProgram& as_gl_program(const GpuProgramTrait& program);

}  // namespace torvu
