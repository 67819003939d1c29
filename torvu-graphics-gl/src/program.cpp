/*
 * Turns a caller's GLSL text and resource list into compiled stages and linked programs.
 * assemble_shader puts the version line, the shared library and generated declarations before the
 * text and works out how far the text moved; GlShader::create compiles the result and, on failure,
 * uses that offset to translate the compiler's line numbers back to the caller's.
 * GlProgram::from_shaders links two stages, and bind_resources then writes the binding points,
 * finding uniforms by the names the generated declarations used. Shaders and programs hold the
 * server weakly and delete their GL names when dropped, if the server still lives.
 */
#include "program.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu {

namespace program_cpp {

// The table is indexed by the enumerator's value, so its order must follow SamplerKind, and a new
// kind needs an entry here.
std::string_view sampler_type(SamplerKind kind) {
  constexpr std::array<std::string_view, 9> types{"sampler1D",  "sampler2D",  "sampler3D",  "samplerCube",
                                                  "usampler1D", "usampler2D", "usampler3D", "usamplerCube",
                                                  "sampler2DArray"};
  return types[static_cast<usize>(kind)];
}

// Indexed by the position of the alternative held in the variant, so the two orders must agree. An
// entry is the bare GLSL type; assemble_shader adds "[n]" after the property name when `max_len()`
// gives a length.
std::string_view property_type(const ShaderPropertyKind& kind) {
  constexpr std::array<std::string_view, 20> types{"float", "float", "int",  "int",  "uint", "uint", "bool",
                                                   "vec2",  "vec2",  "vec3", "vec3", "vec4", "vec4", "mat2",
                                                   "mat2",  "mat3",  "mat3", "mat4", "mat4", "vec4"};
  return types[kind.value.index()];
}

isize count_newlines(std::string_view text) { return static_cast<isize>(std::count(text.begin(), text.end(), '\n')); }

// `from` must not be empty, since an empty string is found at every position and the loop would
// not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  usize at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Skips the inserted text, so a `to` that contains `from` is not replaced again.
    at += to.size();
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives nothing for an empty run of digits, which the vendor patterns allow, and for a number too
// large for 64 bits; the callers then leave that number alone.
std::optional<i64> parse_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  i64 value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Half-open ranges into the log: `begin` to `end` is the text to replace, delimiters included, and
// `digits_begin` to `digits_end` the number in it, which may be empty.
struct Match {
  usize begin;
  usize end;
  usize digits_begin;
  usize digits_end;
};

// The first match at or after `at` of the vendor's line-reference pattern.
std::optional<Match> find_reference(std::string_view log, usize at, GlVendorClass vendor) {
  for (usize i = at; i < log.size(); ++i) {
    switch (vendor) {
      case GlVendorClass::Nvidia: {  // \([0-9]*\)
        if (log[i] != '(') continue;
        usize j = i + 1;
        while (j < log.size() && is_digit(log[j])) ++j;
        // In "0(12) : error" the match is "(12)": begin 1, end 5, digits 2 to 4. Without a closing
        // bracket the search goes on from the next character.
        if (j < log.size() && log[j] == ')') return Match{i, j + 1, i + 1, j};
        break;
      }
      case GlVendorClass::Amd:
      case GlVendorClass::Intel: {  // [0-9]*:
        usize j = i;
        while (j < log.size() && is_digit(log[j])) ++j;
        if (j < log.size() && log[j] == ':') return Match{i, j + 1, i, j};
        break;
      }
      case GlVendorClass::Other: {  // :[0-9]*
        if (log[i] != ':') continue;
        usize j = i + 1;
        while (j < log.size() && is_digit(log[j])) ++j;
        return Match{i, j, i + 1, j};
      }
    }
  }
  return std::nullopt;
}

std::string rewrite_by_vendor(std::string_view line, GlVendorClass vendor, isize line_offset) {
  std::string log(line);
  usize at = 0;
  while (at <= log.size()) {
    const auto match = find_reference(log, at, vendor);
    if (!match) break;
    const auto number = parse_number(std::string_view(log).substr(match->digits_begin,
                                                                  match->digits_end - match->digits_begin));
    if (!number) {
      // Nothing to shift, so the search resumes past this match; the step of at least one keeps
      // the loop moving.
      at = std::max(at + 1, match->end);
      continue;
    }
    // With an offset of -100, "0(112) : error" on NVIDIA becomes "0(12) : error".
    const i64 rewritten = *number + line_offset;
    std::string replacement;
    switch (vendor) {
      case GlVendorClass::Nvidia: replacement = fmt::format("({})", rewritten); break;
      case GlVendorClass::Amd:
      case GlVendorClass::Intel: replacement = fmt::format("{}:", rewritten); break;
      case GlVendorClass::Other: replacement = fmt::format(":{}", rewritten); break;
    }
    log.replace(match->begin, match->end - match->begin, replacement);
    // Continues after the new text, which still fits the pattern and would otherwise be shifted
    // again without end.
    at = match->begin + replacement.size();
  }
  return log;
}

// Mesa's compilers write "0:12(5): error: ..." whatever the vendor string says: source string,
// line, column. Only the line is rewritten.
std::optional<std::string> rewrite_mesa_line(std::string_view line, isize line_offset) {
  // Accepts a line only when the whole shape is there: digits, colon, digits, then digits in
  // brackets and a colon. Anything else returns nothing and falls to the vendor pattern. With an
  // offset of -100, "0:112(5): error" gives "0:12(5): error"; the source string 0 and the column 5
  // stay as they are.
  usize i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const usize source_begin = i;
  while (i < line.size() && is_digit(line[i])) ++i;
  if (i == source_begin || i >= line.size() || line[i] != ':') return std::nullopt;
  const usize line_begin = ++i;
  while (i < line.size() && is_digit(line[i])) ++i;
  const usize line_end = i;
  if (line_end == line_begin || i >= line.size() || line[i] != '(') return std::nullopt;
  ++i;
  const usize column_begin = i;
  while (i < line.size() && is_digit(line[i])) ++i;
  if (i == column_begin || i + 1 >= line.size() || line[i] != ')' || line[i + 1] != ':') return std::nullopt;
  const auto number = parse_number(line.substr(line_begin, line_end - line_begin));
  if (!number) return std::nullopt;
  return fmt::format("{}{}{}", line.substr(0, line_begin), *number + line_offset, line.substr(line_end));
}

}  // namespace program_cpp

GlVendorClass classify_vendor(std::string_view vendor) {
  std::string lower(vendor);
  // Folding the case makes the searches below independent of the driver's spelling; the lambda
  // takes unsigned char because tolower is undefined for most negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("nvidia") != std::string::npos) return GlVendorClass::Nvidia;
  if (lower.find("amd") != std::string::npos) return GlVendorClass::Amd;
  if (lower.find("intel") != std::string::npos) return GlVendorClass::Intel;
  return GlVendorClass::Other;
}

std::string rewrite_shader_log(std::string_view log, GlVendorClass vendor, isize line_offset) {
  std::string out;
  out.reserve(log.size() + 16);
  usize at = 0;
  // `at` may equal the size: after a final newline one more, empty, line is handled, so "a\n"
  // comes back with its newline. The shape is tested line by line, so a log may mix both forms.
  while (at <= log.size()) {
    const usize end = std::min(log.find('\n', at), log.size());
    const std::string_view line = log.substr(at, end - at);
    if (auto mesa = program_cpp::rewrite_mesa_line(line, line_offset)) {
      out += *mesa;
    } else {
      out += program_cpp::rewrite_by_vendor(line, vendor, line_offset);
    }
    if (end == log.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

std::expected<AssembledShader, FrameworkError> assemble_shader(std::string_view name, std::string_view source,
                                                               std::span<const ShaderResourceDefinition> resources,
                                                               isize line_offset, GlKind kind,
                                                               u64 max_block_bindings) {
  using namespace program_cpp;
  for (usize i = 0; i < resources.size(); ++i) {
    for (usize j = 0; j < resources.size(); ++j) {
      if (i == j) continue;
      // Texture units and block binding points are separate number spaces, so a texture and a
      // property group may both use binding 0, while two textures may not.
      const bool same_kind = resources[i].kind.value.index() == resources[j].kind.value.index();
      if (!same_kind) continue;
      if (resources[i].binding == resources[j].binding) {
        return std::unexpected(FrameworkError::custom(
            fmt::format("Resource {} and {} using the same binding point {} in the {} GPU program.",
                        resources[i].name.as_str(), resources[j].name.as_str(), resources[i].binding, name)));
      }
      if (resources[i].name == resources[j].name) {
        return std::unexpected(FrameworkError::custom(fmt::format(
            "There are two or more resources with same name {} in the {} GPU program.", resources[i].name.as_str(),
            name)));
      }
    }
  }
  // A binding the driver cannot offer would stop the program at the first draw, or leave a
  // block reading binding 0: refuse it while building instead.
  for (const ShaderResourceDefinition& resource : resources) {
    if (resource.kind.as_texture() && resource.binding >= gl::kTextureUnitCount) {
      return std::unexpected(FrameworkError::custom(
          fmt::format("Texture {} uses the texture unit {}, but there are only {} units in the {} GPU program.",
                      resource.name.as_str(), resource.binding, gl::kTextureUnitCount, name)));
    }
    if (resource.kind.as_property_group() && resource.binding >= max_block_bindings) {
      return std::unexpected(FrameworkError::custom(fmt::format(
          "Uniform block {} uses the binding point {}, but the driver offers only {} in the {} GPU program.",
          resource.name.as_str(), resource.binding, max_block_bindings, name)));
    }
  }

  std::string body(source);
  std::string textures;
  for (const ShaderResourceDefinition& resource : resources) {
    if (const auto* texture = resource.kind.as_texture()) {
      textures += fmt::format("uniform {} {};\n", sampler_type(texture->kind), resource.name.as_str());
      continue;
    }
    const auto& properties = resource.kind.as_property_group()->properties;
    // GLSL allows no empty struct, so no block is written; bind_resources later finds none by that
    // name and warns again.
    if (properties.empty()) {
      Log::warn(fmt::format("Uniform block {} is empty and will be ignored!", resource.name.as_str()));
      continue;
    }
    // A group `g` with one float `a` becomes the struct Tg and the block Ug holding a single
    // member `g`, so the shader reads `g.a`. These are four lines, and the offset falls by 4.
    std::string block = fmt::format("struct T{}{{\n", resource.name.as_str());
    for (const ShaderProperty& property : properties) {
      block += fmt::format("\t{} {}", property_type(property.kind), property.name.as_str());
      if (const auto max_len = property.kind.max_len()) block += fmt::format("[{}]", *max_len);
      block += ";\n";
    }
    block += "};\n";
    block += fmt::format("layout(std140) uniform U{0} {{ T{0} {0}; }};\n", resource.name.as_str());
    body.insert(0, block);
    line_offset -= count_newlines(block);
  }
  body.insert(0, textures);
  line_offset -= count_newlines(textures);

  // GLSL wants the version directive before anything but comments and blank space, so the prelude
  // opens the text.
  std::string text = "#version 330 core\n// include 'shared.glsl'\n";
  // ES gives float no default precision in fragment stages, and types such as sampler3D none in
  // either stage, so a shader that uses them needs these lines. The 1D samplers do not exist in
  // ES.
  if (kind == GlKind::OpenGlEs) {
    text += '\n';
    for (std::string_view type : {"float", "int", "usampler2D", "usampler3D", "usamplerCube", "sampler2D",
                                  "sampler3D", "samplerCube", "sampler2DArray"}) {
      text += fmt::format(" precision highp {};\n", type);
    }
    text += ' ';
  }
  text += shared_glsl_library();
  text += "\n// end of include\n";
  const isize prelude_newlines = count_newlines(text);
  text += body;
  line_offset -= prelude_newlines;
  // Neither string holds a newline, so the offset stays right.
  if (kind == GlKind::OpenGlEs) replace_all(text, "#version 330 core", "#version 300 es");
  return AssembledShader{std::move(text), line_offset};
}

namespace program_cpp {

std::string info_log(gl::Functions& gl, GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 0) return {};
  std::string log(static_cast<usize>(length), '\0');
  GLsizei written = 0;
  if (program) {
    gl.glGetProgramInfoLog(object, length, &written, log.data());
  } else {
    gl.glGetShaderInfoLog(object, length, &written, log.data());
  }
  // The reported length counts the terminating zero, `written` does not, so this trims it.
  log.resize(static_cast<usize>(std::clamp<GLsizei>(written, 0, length)));
  return log;
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace program_cpp

std::expected<std::shared_ptr<GlShader>, FrameworkError> GlShader::create(
    GlGraphicsServer& server, std::string_view name, ShaderKind kind, std::string_view source,
    std::span<const ShaderResourceDefinition> resources, isize line_offset) {
  auto& in = server.internals();
  GLint max_bindings = 0;
  in.gl.glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &max_bindings);
  // Without the driver's answer (a recorder that does not forward) nothing is refused here.
  const u64 block_limit = max_bindings > 0 ? static_cast<u64>(max_bindings) : ~u64(0);
  // Assembled before the shader object exists, so a refusal has nothing to release.
  auto assembled = assemble_shader(name, source, resources, line_offset, in.kind, block_limit);
  if (!assembled) return std::unexpected(std::move(assembled.error()));

  const GLuint id = in.gl.glCreateShader(kind == ShaderKind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Shader object"));
  const GLchar* text = assembled->text.c_str();
  const GLint length = static_cast<GLint>(assembled->text.size());
  in.gl.glShaderSource(id, 1, &text, &length);
  in.gl.glCompileShader(id);
  GLint status = 0;
  in.gl.glGetShaderiv(id, GL_COMPILE_STATUS, &status);
  std::string log = program_cpp::info_log(in.gl, id, false);
  if (status == GL_TRUE) {
    if (program_cpp::is_blank(log)) {
      Log::info(fmt::format("Shader {} compiled successfully!", name));
    } else {
      Log::info(fmt::format("Shader {} compiled successfully!\nAdditional info: {}", name, log));
    }
    // From here the GlShader owns the name; the failure path below has no owner and deletes it by
    // hand.
    return std::make_shared<GlShader>(in.self, id);
  }
  const auto* vendor = reinterpret_cast<const char*>(in.gl.glGetString(GL_VENDOR));
  const std::string rewritten =
      rewrite_shader_log(log, classify_vendor(vendor ? vendor : ""), assembled->line_offset);
  in.gl.glDeleteShader(id);
  Log::err(fmt::format("Failed to compile {} shader:\n{}", name, rewritten));
  return std::unexpected(FrameworkError::shader_compilation_failed(std::string(name), rewritten));
}

GlShader::~GlShader() {
  // With the server gone there is no call table left to delete through, so nothing is done.
  if (auto server = server_.lock()) server->internals().gl.glDeleteShader(id_);
}

std::expected<std::shared_ptr<GlProgram>, FrameworkError> GlProgram::from_shaders(GlGraphicsServer& server,
                                                                                  std::string_view name,
                                                                                  const GlShader& vertex,
                                                                                  const GlShader& fragment) {
  auto& in = server.internals();
  const GLuint id = in.gl.glCreateProgram();
  if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Program object"));
  in.gl.glAttachShader(id, vertex.id());
  in.gl.glAttachShader(id, fragment.id());
  in.gl.glLinkProgram(id);
  GLint status = 0;
  in.gl.glGetProgramiv(id, GL_LINK_STATUS, &status);
  const std::string log = program_cpp::info_log(in.gl, id, true);
  if (status != GL_TRUE) {
    in.gl.glDeleteProgram(id);
    Log::err(fmt::format("Failed to link {} shader: {}", name, log));
    return std::unexpected(FrameworkError::shader_linking_failed(std::string(name), log));
  }
  if (program_cpp::is_blank(log)) {
    Log::info(fmt::format("Shader {} linked successfully!", name));
  } else {
    Log::info(fmt::format("Shader {} linked successfully!\nAdditional info: {}", name, log));
  }
  return std::make_shared<GlProgram>(in.self, id);
}

GlProgram::~GlProgram() {
  auto server = server_.lock();
  if (!server) return;
  auto& in = server->internals();
  {
    // take panics when the state is already held, so an operation holding it must not drop the
    // last reference to a program.
    auto state = in.take();
    // GL may hand the same name to a later program. Were it still cached as current, use_program
    // would take the new one for bound and skip glUseProgram.
    if (state->program == id_) state->program = 0;
  }
  in.gl.glDeleteProgram(id_);
}

void bind_resources(GlGraphicsServer& server, GLuint program, std::span<const ShaderResourceDefinition> resources) {
  auto& in = server.internals();
  // glUniform1i writes to the program in use, so it is made current first; it stays current
  // afterwards.
  in.use_program(program);
  for (const ShaderResourceDefinition& resource : resources) {
    const std::string name(resource.name.as_str());
    if (resource.kind.as_texture()) {
      const GLint location = in.gl.glGetUniformLocation(program, name.c_str());
      // A location of -1 means the sampler is not active in the linked program, which is no error.
      if (location >= 0) in.gl.glUniform1i(location, static_cast<GLint>(resource.binding));
      continue;
    }
    const std::string block = "U" + name;
    const GLuint index = in.gl.glGetUniformBlockIndex(program, block.c_str());
    if (index == GL_INVALID_INDEX) {
      Log::warn(fmt::format("Couldn't find uniform block U{}", name));
      continue;
    }
    in.gl.glUniformBlockBinding(program, index, static_cast<GLuint>(resource.binding));
  }
}

const GlProgram& as_gl_program(const GpuProgramTrait& program) {
  const auto* gl = dynamic_cast<const GlProgram*>(&program);
  if (gl == nullptr) panic("the program was not made by the OpenGL graphics server");
  return *gl;
}

}  // namespace torvu
