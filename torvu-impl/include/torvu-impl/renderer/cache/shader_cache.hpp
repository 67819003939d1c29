#pragma once

// Shaders as the renderer draws with them: one linked program per render pass with its render
// state (`RenderPassContainer`), the named values a caller hands to one pass, and the cache that
// compiles material shaders on first use and drops them after 60 s without use.
#include <algorithm>
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-graphics/uniform.hpp"
#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"

namespace torvu {

class UniformBufferCache;

// Fixed capacities of one draw: a shader that needs more is refused when it is compiled.
inline constexpr usize kMaxResourceBindings = 32;
// Property groups of a shader that draws user interfaces (one that declares "torvu_widgetData").
inline constexpr usize kMaxUiShaderPropertyGroups = 8;

template <class T>
struct NamedValue {
  ImmutableString name;
  T value;
};

// N named values sorted by the names' 64-bit hash, searched by binary search on it.
template <class T, usize N>
class NamedValuesContainer {
 public:
  explicit NamedValuesContainer(std::array<NamedValue<T>, N> values) : values_(std::move(values)) {
    // Insertion sort: equal hashes keep their order.
    for (usize i = 1; i < N; ++i)
      for (usize j = i; j > 0 && values_[j - 1].name.key() > values_[j].name.key(); --j)
        std::swap(values_[j - 1], values_[j]);
  }
  std::span<const NamedValue<T>> entries() const { return values_; }

 private:
  std::array<NamedValue<T>, N> values_;
};

template <class T>
const T* find_named_value(std::span<const NamedValue<T>> values, const ImmutableString& name) {
  auto it = std::lower_bound(values.begin(), values.end(), name.key(),
                             [](const NamedValue<T>& v, u64 key) { return v.name.key() < key; });
  return it != values.end() && it->name.key() == name.key() ? &it->value : nullptr;
}

template <usize N>
using PropertyGroup = NamedValuesContainer<MaterialPropertyRef, N>;

// A borrowed binding of one `run_pass`: a texture with its sampler, or a property group.
struct GpuResourceBinding {
  struct Texture {
    const GpuTextureTrait* texture = nullptr;
    const GpuSamplerTrait* sampler = nullptr;
  };
  struct PropertyGroup {
    std::span<const NamedValue<MaterialPropertyRef>> properties;
  };
  std::variant<Texture, PropertyGroup> value;

  static GpuResourceBinding texture(const GpuTexture& texture, const GpuSampler& sampler) {
    return {Texture{texture.get(), sampler.get()}};
  }
  template <usize N>
  static GpuResourceBinding property_group(const torvu::PropertyGroup<N>& group) {
    return {PropertyGroup{group.entries()}};
  }
};

template <usize N>
using RenderMaterial = NamedValuesContainer<GpuResourceBinding, N>;

// The std140 form of one property: the material's value when its type matches the shader's
// kind, else the shader's default (logged as a mismatch). False when it did not fit.
bool write_property_value(UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>>& buffer,
                          const ShaderProperty& property, const MaterialPropertyRef* value);
// Every property's default value.
void write_shader_values(std::span<const ShaderProperty> properties,
                         UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>>& buffer);

struct RenderPassData {
  GpuProgram program;
  DrawParameters draw_parameters;
};

class RenderPassContainer {
 public:
  static std::expected<RenderPassContainer, FrameworkError> create(GraphicsServer& server,
                                                                   const ShaderDefinition& definition);
  static std::expected<RenderPassContainer, FrameworkError> from_str(GraphicsServer& server, std::string_view text);

  const RenderPassData* find_pass(const ImmutableString& name) const;
  const std::vector<ShaderResourceDefinition>& resources() const { return resources_; }
  const std::unordered_map<ImmutableString, RenderPassData>& passes() const { return passes_; }

  // Draws `geometry` with the pass: every non-built-in texture resource must have a texture
  // binding of its name in `material`; property groups take the material's values by name, the
  // shader's defaults for the rest.
  std::expected<DrawCallStatistics, FrameworkError> run_pass(
      const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
      const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
      std::span<const NamedValue<GpuResourceBinding>> material, GraphicsServer& server,
      UniformBufferCache& uniform_buffer_cache, ElementRange element_range,
      const DrawParameters* override_params = nullptr) const;
  template <usize N>
  std::expected<DrawCallStatistics, FrameworkError> run_pass(
      const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
      const GpuGeometryBufferTrait& geometry, Rect<i32> viewport, const RenderMaterial<N>& material,
      GraphicsServer& server, UniformBufferCache& uniform_buffer_cache, ElementRange element_range,
      const DrawParameters* override_params = nullptr) const {
    return run_pass(render_pass_name, framebuffer, geometry, viewport, material.entries(), server,
                    uniform_buffer_cache, element_range, override_params);
  }

  // The same draw, `instance_count` instances of `geometry` with the pass's own state.
  std::expected<DrawCallStatistics, FrameworkError> run_pass_instanced(
      usize instance_count, const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
      const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
      std::span<const NamedValue<GpuResourceBinding>> material, GraphicsServer& server,
      UniformBufferCache& uniform_buffer_cache, ElementRange element_range) const;

 private:
  std::expected<DrawCallStatistics, FrameworkError> run(
      std::optional<usize> instance_count, const ImmutableString& render_pass_name, GpuFrameBufferTrait& framebuffer,
      const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
      std::span<const NamedValue<GpuResourceBinding>> material, GraphicsServer& server,
      UniformBufferCache& uniform_buffer_cache, ElementRange element_range,
      const DrawParameters* override_params) const;

  std::vector<ShaderResourceDefinition> resources_;
  std::unordered_map<ImmutableString, RenderPassData> passes_;
};

// Material shaders compiled on first use, keyed by the resource; an entry unused for 60 s of
// update time is dropped, and a shader that failed to compile is tried (and logged) again.
class ShaderCache {
 public:
  const RenderPassContainer* get(GraphicsServer& server, const Resource<Shader>& shader);
  void remove(const Resource<Shader>& shader);
  void update(f32 dt);
  usize alive_count() const { return entries_.size(); }

 private:
  struct Entry {
    UntypedResource resource;  // kept so that the key names this resource for the entry's life
    RenderPassContainer value;
    f32 time_to_live = 60.0f;
  };
  std::unordered_map<const void*, Entry> entries_;
};

}  // namespace torvu
