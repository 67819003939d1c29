#pragma once

// Shaders compiled into the program: each is made once, on first use, from a definition text
// in the program's own image, and shared as a loaded External resource under a fixed UUID.
#include <string_view>

#include "torvu-material/shader.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu {

// The built-in resource of `text`, requested as `id`; the data source keeps the extension of
// `embedded_path` and the text. A text that does not compile is a fault of the program, which
// stops with the parse error.
BuiltInResource<Shader> make_built_in_shader(std::string_view id, std::string_view embedded_path,
                                             std::string_view text, Uuid uuid);

// "StandardShader", requested as "Default Shader": the default lit surface shader.
const BuiltInResource<Shader>& standard_shader();

}  // namespace torvu
