/*
 * Compiles shader definitions into containers of GPU programs, draws with them and caches them per
 * shader resource. Creation checks resource and property group limits up front, and the draw path
 * relies on those checks when it fills its fixed-size arrays. A draw finds its pass by name, walks
 * the shader's resources, matches material bindings to them by name, writes property groups into
 * uniform buffers and hands the result to the framebuffer. The cache keeps a container until its
 * countdown, restarted by lookups, runs out or it is removed.
 */
#include "torvu-impl/renderer/cache/shader_cache.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics/uniform_property.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-material/shader_definition.hpp"

namespace torvu {

namespace shader_cache_cpp {

using Buffer = UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>>;

// Tells vector-valued property kinds from scalar ones at compile time and exposes the element
// type, so that push_matching can look for a span of that element in the material.
template <class T>
struct ArrayValue : std::false_type {};
template <class T>
struct ArrayValue<std::vector<T>> : std::true_type {
  using element = T;
};

// Writes the material value when its type is the kind's value type; false on a mismatch.
bool push_matching(Buffer& buffer, const ShaderPropertyKind& kind, const MaterialPropertyRef& ref) {
  // The outer visit picks the shader's kind and the inner one the material's value. The pairing is
  // decided with if constexpr, so a mismatched pair compiles to a plain false and pushes nothing,
  // which leaves the buffer ready for the default value.
  return std::visit(
      [&](const auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        return std::visit(
            [&](const auto& r) -> bool {
              using R = std::decay_t<decltype(r)>;
              if constexpr (std::is_same_v<C, ShaderPropertyKind::Color>) {
                if constexpr (std::is_same_v<R, const Color*>) {
                  buffer.push(*r);
                  return true;
                }
                return false;
              } else {
                using V = decltype(c.value);
                if constexpr (ArrayValue<V>::value) {
                  using E = typename ArrayValue<V>::element;
                  if constexpr (std::is_same_v<R, std::span<const E>>) {
                    // The bound is the length declared by the shader, not the length of the
                    // material's span.
                    buffer.push_slice_with_max_size(r, c.max_len);
                    return true;
                  }
                  return false;
                } else if constexpr (std::is_same_v<R, const V*>) {
                  buffer.push(*r);
                  return true;
                }
                return false;
              }
            },
            ref.value);
      },
      kind.value);
}

// Gives the name of the variant held, not the value itself, which is enough for the mismatch
// message.
std::string material_value_debug(const MaterialPropertyRef& ref) { return std::string(ref.variant_name()); }

}  // namespace shader_cache_cpp

// Pushes one value for the property whichever path is taken, so the properties after it keep their
// place. A null value means the material does not set the property, and the shader default is used
// silently; a value of the wrong type is logged first and then replaced by the same default. The
// result reports the state of the buffer, not whether the material's value was used.
bool write_property_value(UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>>& buffer,
                          const ShaderProperty& property, const MaterialPropertyRef* value) {
  if (value != nullptr) {
    if (shader_cache_cpp::push_matching(buffer, property.kind, *value)) return buffer.ok();
    Log::err(fmt::format(
        "Unable to use material property {} because of mismatching types.Expected {} got {}. Fallback to shader "
        "default value.",
        property.name.as_str(), property.kind.debug(), shader_cache_cpp::material_value_debug(*value)));
  }
  push_property(buffer, property.kind);
  return buffer.ok();
}

// Used when the material supplies no property group for a resource. It returns no status; run
// learns of a failed write from buffer.finish().
void write_shader_values(std::span<const ShaderProperty> properties,
                         UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>>& buffer) {
  for (const ShaderProperty& p : properties) push_property(buffer, p.kind);
}

std::expected<RenderPassContainer, FrameworkError> RenderPassContainer::create(GraphicsServer& server,
                                                                               const ShaderDefinition& definition) {
  // Draws bind at most 32 resources and write at most 16 KiB per group: refuse a shader that
  // could not be drawn instead of overrunning those at draw time.
  usize bound = 0;
  for (const ShaderResourceDefinition& r : definition.resources) {
    // Built-in resources are left out of this count because run skips them and they take no
    // binding slot.
    if (!r.is_built_in()) ++bound;
    if (const auto* group = r.kind.as_property_group();
        group && property_group_std140_size(group->properties) > kMaxPropertyGroupBytes) {
      return std::unexpected(FrameworkError::custom(
          fmt::format("Property group {} of shader {} exceeds {} bytes!", r.name.as_str(), definition.name,
                      kMaxPropertyGroupBytes)));
    }
  }
  // Two limits apply: one on the resources run has to bind, and a looser one on the whole list,
  // built-ins included. With a maximum of 32, 20 bound and 40 built-in resources pass (60 is
  // within 64), while 20 and 50 are refused.
  if (bound > kMaxResourceBindings || definition.resources.size() > 2 * kMaxResourceBindings) {
    return std::unexpected(FrameworkError::custom(
        fmt::format("Shader {} declares more than {} resources!", definition.name, kMaxResourceBindings)));
  }
  // A UI draw keeps at most this many blocks per command.
  usize groups = 0;
  // The group limit concerns shaders that declare the widget data group. That resource may come
  // anywhere in the list, so the limit is tested after the loop.
  bool widget = false;
  for (const ShaderResourceDefinition& r : definition.resources) {
    if (r.kind.as_property_group() != nullptr) ++groups;
    if (r.name.as_str() == kWidgetDataGroup) widget = true;
  }
  if (widget && groups > kMaxUiShaderPropertyGroups) {
    return std::unexpected(FrameworkError::custom(fmt::format(
        "UI shader {} declares more than {} property groups!", definition.name, kMaxUiShaderPropertyGroups)));
  }
  RenderPassContainer container;
  for (const RenderPassDefinition& pass : definition.passes) {
    const std::string program_name = fmt::format("{}_{}", definition.name, pass.name);
    auto program = server.create_program(program_name, pass.vertex_shader, pass.vertex_shader_line - 1,
                                         pass.fragment_shader, pass.fragment_shader_line - 1, definition.resources);
    // One failing pass fails the whole creation; the passes built so far are dropped with the
    // local container, and the caller never sees a partly filled one.
    if (!program) {
      return std::unexpected(FrameworkError::custom(fmt::format("Failed to create {} shader' GPU program. Reason: {}",
                                                                program_name, program.error().to_string())));
    }
    // If two passes share a name, the later one replaces the earlier.
    container.passes_.insert_or_assign(ImmutableString(pass.name), RenderPassData{*program, pass.draw_parameters});
  }
  container.resources_ = definition.resources;
  return container;
}

// Parses the text and passes on just the definition; a parse error is rewrapped as a framework
// error before any GPU work starts.
std::expected<RenderPassContainer, FrameworkError> RenderPassContainer::from_str(GraphicsServer& server,
                                                                                 std::string_view text) {
  auto shader = Shader::from_str(text);
  if (!shader) return std::unexpected(FrameworkError::custom(shader.error().to_string()));
  return create(server, shader->definition);
}

// The pointer refers into passes_ and is null for an unknown name, which run turns into an error.
const RenderPassData* RenderPassContainer::find_pass(const ImmutableString& name) const {
  auto it = passes_.find(name);
  return it == passes_.end() ? nullptr : &it->second;
}

std::expected<DrawCallStatistics, FrameworkError> RenderPassContainer::run_pass(
    const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer, const GpuGeometryBufferTrait& geometry,
    Rect<i32> viewport, std::span<const NamedValue<GpuResourceBinding>> material, GraphicsServer& server,
    UniformBufferCache& uniform_buffer_cache, ElementRange element_range,
    const DrawParameters* override_params) const {
  // An empty instance count selects the plain draw in run. A count of zero is still a count and
  // would go to draw_instances.
  return run(std::nullopt, render_pass_name, framebuffer, geometry, viewport, material, server, uniform_buffer_cache,
             element_range, override_params);
}

std::expected<DrawCallStatistics, FrameworkError> RenderPassContainer::run_pass_instanced(
    usize instance_count, const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
    const GpuGeometryBufferTrait& geometry, Rect<i32> viewport, std::span<const NamedValue<GpuResourceBinding>> material,
    GraphicsServer& server, UniformBufferCache& uniform_buffer_cache, ElementRange element_range) const {
  // Instanced draws take no override, so the pass's own draw parameters apply.
  return run(instance_count, render_pass_name, framebuffer, geometry, viewport, material, server, uniform_buffer_cache,
             element_range, nullptr);
}

std::expected<DrawCallStatistics, FrameworkError> RenderPassContainer::run(
    std::optional<usize> instance_count, const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
    const GpuGeometryBufferTrait& geometry, Rect<i32> viewport, std::span<const NamedValue<GpuResourceBinding>> material,
    GraphicsServer& server, UniformBufferCache& uniform_buffer_cache, ElementRange element_range,
    const DrawParameters* override_params) const {
  const RenderPassData* pass = find_pass(render_pass_name);
  if (pass == nullptr) {
    return std::unexpected(
        FrameworkError::custom(fmt::format("No render pass with name {}!", render_pass_name.as_str())));
  }
  std::vector<ResourceBinding> bindings;
  bindings.reserve(kMaxResourceBindings);
  // Slots are indexed by position in bindings, so textures leave gaps: for a texture followed by
  // two groups, slot 0 stays empty and slots 1 and 2 are filled. The index stays in range because
  // create refuses shaders with more than kMaxResourceBindings resources that are not built in.
  std::array<GpuBuffer, kMaxResourceBindings> buffers;  // keeps the uniform buffers alive for the draw
  for (const ShaderResourceDefinition& resource : resources_) {
    if (resource.is_built_in()) continue;
    const GpuResourceBinding* bound = find_named_value(material, resource.name);
    if (const auto* texture = resource.kind.as_texture(); texture != nullptr) {
      // A missing binding and one of another kind are treated alike. For a texture this ends the
      // draw with an error, whereas a property group falls back to the shader's defaults.
      const auto* t = bound ? std::get_if<GpuResourceBinding::Texture>(&bound->value) : nullptr;
      if (t == nullptr) {
        return std::unexpected(FrameworkError::custom(
            fmt::format("No texture bound to {} resource binding!", resource.name.as_str())));
      }
      bindings.push_back(ResourceBinding::texture(*t->texture, *t->sampler, static_cast<u32>(resource.binding)));
    } else if (const auto* group = resource.kind.as_property_group(); group != nullptr) {
      shader_cache_cpp::Buffer buffer;
      const auto* values = bound ? std::get_if<GpuResourceBinding::PropertyGroup>(&bound->value) : nullptr;
      if (values != nullptr) {
        // The loop follows the shader's property order and looks values up by name, so the order
        // in which the material lists them has no effect on the buffer layout.
        for (const ShaderProperty& property : group->properties)
          write_property_value(buffer, property, find_named_value(values->properties, property.name));
      } else {
        write_shader_values(group->properties, buffer);
      }
      auto bytes = buffer.finish();
      if (!bytes) return std::unexpected(bytes.error());
      // A group that wrote no bytes gets no binding and uses up no slot.
      if (bytes->empty()) continue;
      auto gpu = uniform_buffer_cache.write(server, *bytes);
      if (!gpu) return std::unexpected(gpu.error());
      // Stored before the push_back because both lines use bindings.size() as the index; once the
      // binding is added, the size points to the next slot.
      buffers[bindings.size()] = *gpu;
      bindings.push_back(ResourceBinding::buffer(*buffers[bindings.size()], static_cast<u32>(resource.binding)));
    }
  }
  const ResourceBindGroup group{std::span<const ResourceBinding>(bindings)};
  // An override replaces the pass's parameters as a whole; the two are not merged.
  const DrawParameters& params = override_params ? *override_params : pass->draw_parameters;
  if (instance_count) {
    return framebuffer.draw_instances(*instance_count, geometry, viewport, *pass->program, params,
                                      std::span<const ResourceBindGroup>(&group, 1), element_range);
  }
  return framebuffer.draw(geometry, viewport, *pass->program, params, std::span<const ResourceBindGroup>(&group, 1),
                          element_range);
}

// Returns null when the shader is not loaded, holds another type or fails to compile. A hit
// restarts the countdown and returns the container without comparing it with the shader's present
// definition; after remove, the next call builds a new one. The pointer refers into entries_ and
// must not be used after the entry is erased.
const RenderPassContainer* ShaderCache::get(GraphicsServer& server, const Resource<Shader>& shader) {
  auto guard = shader.untyped.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Shader>()) return nullptr;
  const void* key = shader.untyped.identity();
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.time_to_live = 60.0f;
    return &it->second.value;
  }
  auto container = RenderPassContainer::create(server, static_cast<const Shader&>(loaded->data.get()).definition);
  if (!container) {
    // No entry is stored for a failure, so the next call compiles and logs again.
    Log::err(container.error().to_string());
    return nullptr;
  }
  auto [it, inserted] = entries_.emplace(key, Entry{shader.untyped, std::move(*container), 60.0f});
  return &it->second.value;
}

// Erasing by key does nothing if the shader has no entry.
void ShaderCache::remove(const Resource<Shader>& shader) { entries_.erase(shader.untyped.identity()); }

// Counts entries down and drops those at or below zero. With dt 0.5, an entry set to 60 is erased
// by the 120th update unless get restarts it in between.
void ShaderCache::update(f32 dt) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it->second.time_to_live -= dt;
    // erase returns the following iterator; advancing the erased one would be invalid.
    it = it->second.time_to_live <= 0.0f ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace torvu
