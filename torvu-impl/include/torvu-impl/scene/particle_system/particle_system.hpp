#pragma once

// A node that emits, simulates and draws camera-facing particles, all drawn from its own seeded
// generator so that equal seeds and steps give equal particles.
#include <array>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/particle_system/emitter.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class Graph;

// Where particle positions live: relative to the node (they follow it) or in the world.
enum class CoordinateSystem : u32 { Local = 0, World = 1 };
TORVU_REFLECT_ENUM(CoordinateSystem, "torvu_impl::scene::particle_system::CoordinateSystem", "torvu-impl", "Local",
                   "World")
template <>
struct VisitTraits<CoordinateSystem> {
  static VisitResult visit(std::string_view name, CoordinateSystem& value, Visitor& visitor);
};

struct Particle {
  glm::vec3 position{0.0f};
  // Displacement added each update.
  glm::vec3 velocity{0.0f};
  f32 size = 1.0f;
  f32 size_modifier = 0.0f;
  f32 initial_lifetime = 2.0f;
  f32 rotation_speed = 0.0f;
  f32 rotation = 0.0f;
  Color color{255, 255, 255, 255};
  u32 emitter_index = 0;
  f32 lifetime = 0.0f;
  // Written while collecting render data, for sorting only.
  f32 sqr_distance_to_observer = 0.0f;
  bool alive = true;

  friend bool operator==(const Particle&, const Particle&) = default;
  // "Pos", "Vel", "Size", "SizeModifier", "InitialLifetime", "RotationSpeed", "Rotation",
  // "Color", "Alive", "EmitterIndex", "LifeTime".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

// ChaCha with 12 rounds keyed from a 64-bit seed by eight PCG32 steps, each step advancing the
// state before its word is taken; four blocks are made at a time.
class ParticleSystemRng {
 public:
  static constexpr u64 kDefaultSeed = 0xDEADBEEF;

  u64 rng_seed = kDefaultSeed;

  explicit ParticleSystemRng(u64 seed = kDefaultSeed);

  // Restarts from `rng_seed`: fresh key, counter 0, empty buffer.
  void reseed();
  u32 next_u32();
  // [0, 1) from the top 23 bits of one word.
  f32 next_f32();
  // low + u (high - low), drawn again while the result is not below high.
  f32 gen_range(f32 low, f32 high);

  friend bool operator==(const ParticleSystemRng&, const ParticleSystemRng&) = default;
  // Region with "Seed"; reading reseeds.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ParticleSystemRng, "torvu_impl::scene::particle_system::ParticleSystemRng", "torvu-impl",
                TORVU_FIELD(rng_seed).display_name("Rng Seed"))

 private:
  void refill();
  std::array<u32, 8> key_{};
  u64 counter_ = 0;
  std::array<u32, 64> buffer_{};
  usize index_ = 64;
};

// 32 bytes: world position, quad corner, size, rotation, colour.
struct ParticleVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  f32 size = 0.0f;
  f32 rotation = 0.0f;
  std::array<u8, 4> color{};

  static std::span<const VertexAttributeDescriptor> layout();
};
static_assert(sizeof(ParticleVertex) == 32);

class ParticleSystem final : public NodeOf<ParticleSystem> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8b210eff-97a4-494f-ba7a-a581d3f4a442");

  Base base;
  // A particle names its emitter by index into this list.
  InheritableVariable<std::vector<Emitter>> emitters;
  InheritableVariable<UntypedResource> material;
  // Scaled by dt² each update, as velocities are displacements per update.
  InheritableVariable<glm::vec3> acceleration{glm::vec3(0.0f, -9.81f, 0.0f)};
  InheritableVariable<ColorGradient> color_over_lifetime;
  InheritableVariable<bool> is_playing{true};
  // Every slot, alive or dead; dead slots are reused through `free_particles` (a stack).
  std::vector<Particle> particles;
  std::vector<u32> free_particles;
  // Drawn at full opacity up to this distance, fading out over `fadeout_margin` beyond it.
  InheritableVariable<f32> visible_distance{30.0f};
  InheritableVariable<CoordinateSystem> coordinate_system{CoordinateSystem::Local};
  InheritableVariable<f32> fadeout_margin{1.5f};
  ParticleSystemRng rng;

  // The builder's defaults: no emitters, its own material of the particle shader.
  ParticleSystem();

  void update(NodeUpdateContext& context) override;
  // One step of `dt` seconds: spawn, age, move and retire.
  void simulate(f32 dt);
  // Living particles, farthest first, as one batch of quads.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;

  // No group, the variant "Particle System" with one sphere emitter.
  static GraphNodeConstructor<Node, Graph> constructor();
  // See the key list in the source; particle data read from a file is checked before use.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(ParticleSystem, "torvu_impl::scene::particle_system::ParticleSystem", "torvu-impl",
                reflect_doc(" See module docs."), reflect_derived<Node>(),
                TORVU_FIELD(base).display_name("Base"), TORVU_FIELD(emitters).display_name("Emitters"),
                TORVU_FIELD(material).display_name("Material").setter(),
                TORVU_FIELD(acceleration).display_name("Acceleration").setter(),
                TORVU_FIELD(color_over_lifetime).display_name("Color Over Lifetime").setter(),
                TORVU_FIELD(is_playing).display_name("Is Playing").setter(),
                TORVU_FIELD(visible_distance).display_name("Visible Distance"),
                TORVU_FIELD(coordinate_system).display_name("Coordinate System"),
                TORVU_FIELD(fadeout_margin).display_name("Fadeout Margin").min(0.0),
                TORVU_FIELD(rng).display_name("Rng"))
};

class ParticleSystemBuilder {
 public:
  explicit ParticleSystemBuilder(BaseBuilder base_builder);
  ParticleSystemBuilder&& with_emitters(std::vector<Emitter> e) && {
    emitters_ = std::move(e);
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_material(UntypedResource m) && {
    material_ = std::move(m);
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_acceleration(glm::vec3 a) && {
    acceleration_ = a;
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_color_over_lifetime_gradient(ColorGradient g) && {
    gradient_ = std::move(g);
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_playing(bool p) && {
    playing_ = p;
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_particles(std::vector<Particle> p) && {
    particles_ = std::move(p);
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_visible_distance(f32 d) && {
    visible_distance_ = d;
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_coordinate_system(CoordinateSystem c) && {
    coordinate_system_ = c;
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_fadeout_margin(f32 m) && {
    fadeout_margin_ = m;
    return std::move(*this);
  }
  ParticleSystemBuilder&& with_rng(ParticleSystemRng r) && {
    rng_ = std::move(r);
    return std::move(*this);
  }
  ParticleSystem build_particle_system() &&;
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  std::vector<Emitter> emitters_;
  UntypedResource material_;
  glm::vec3 acceleration_{0.0f, -9.81f, 0.0f};
  ColorGradient gradient_;
  bool playing_ = true;
  std::vector<Particle> particles_;
  f32 visible_distance_ = 30.0f;
  CoordinateSystem coordinate_system_ = CoordinateSystem::Local;
  f32 fadeout_margin_ = 1.5f;
  ParticleSystemRng rng_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(ParticleSystem)

}  // namespace torvu
