#pragma once

// The sources of particles inside a particle system: how many to spawn each update, their start
// values drawn from ranges, and their place in a box, a sphere or a cylinder.
#include <optional>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/visitor/range.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

struct Particle;
class ParticleSystemRng;

class BaseEmitter {
 public:
  // Offset from the particle system's centre.
  glm::vec3 position{0.0f};
  // Particles per second.
  u32 particle_spawn_rate = 100;
  // Limit on living particles and, without resurrection, on all particles ever spawned.
  std::optional<u32> max_particles;
  Range<f32> lifetime{5.0f, 10.0f};
  Range<f32> size{0.125f, 0.25f};
  Range<f32> size_modifier{0.0005f, 0.001f};
  // Displacement per update.
  Range<f32> x_velocity{-0.001f, 0.001f};
  Range<f32> y_velocity{-0.001f, 0.001f};
  Range<f32> z_velocity{-0.001f, 0.001f};
  Range<f32> rotation_speed{-0.02f, 0.02f};
  Range<f32> rotation{-3.1415927f, 3.1415927f};
  u32 alive_particles = 0;
  // Time not yet turned into particles.
  f32 time = 0.0f;
  u32 particles_to_spawn = 0;
  bool resurrect_particles = true;
  u64 spawned_particles = 0;

  BaseEmitter() = default;
  // A copy starts with nothing to spawn.
  BaseEmitter(const BaseEmitter& other);
  BaseEmitter& operator=(const BaseEmitter& other);
  BaseEmitter(BaseEmitter&&) = default;
  BaseEmitter& operator=(BaseEmitter&&) = default;
  friend bool operator==(const BaseEmitter&, const BaseEmitter&) = default;

  // Spawn accounting of one update: sets `particles_to_spawn`.
  void tick(f32 dt);
  // Start values of a fresh particle, drawn in a fixed order.
  void emit(Particle& particle, ParticleSystemRng& rng) const;

  // "Position", "SpawnRate", "MaxParticles", the ranges, "AliveParticles", "ResurrectParticles",
  // "SpawnedParticles".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BaseEmitter, "torvu_impl::scene::particle_system::emitter::base::BaseEmitter", "torvu-impl",
                TORVU_FIELD(position).display_name("Position"),
                TORVU_FIELD(particle_spawn_rate).display_name("Particle Spawn Rate"),
                TORVU_FIELD(max_particles).display_name("Max Particles"),
                TORVU_FIELD(lifetime).display_name("Lifetime"), TORVU_FIELD(size).display_name("Size"),
                TORVU_FIELD(size_modifier).display_name("Size Modifier"),
                TORVU_FIELD(x_velocity).display_name("X Velocity"), TORVU_FIELD(y_velocity).display_name("Y Velocity"),
                TORVU_FIELD(z_velocity).display_name("Z Velocity"),
                TORVU_FIELD(rotation_speed).display_name("Rotation Speed"),
                TORVU_FIELD(rotation).display_name("Rotation"),
                TORVU_FIELD(resurrect_particles).display_name("Resurrect Particles"))
};

struct CuboidEmitter {
  BaseEmitter emitter;
  f32 half_width = 0.5f;
  f32 half_height = 0.5f;
  f32 half_depth = 0.5f;
  friend bool operator==(const CuboidEmitter&, const CuboidEmitter&) = default;
  TORVU_REFLECT(CuboidEmitter, "torvu_impl::scene::particle_system::emitter::cuboid::CuboidEmitter", "torvu-impl",
                TORVU_FIELD(emitter).display_name("Emitter"),
                TORVU_FIELD(half_width).display_name("Half Width").min(0.0).step(0.1),
                TORVU_FIELD(half_height).display_name("Half Height").min(0.0).step(0.1),
                TORVU_FIELD(half_depth).display_name("Half Depth").min(0.0).step(0.1))
};

struct SphereEmitter {
  BaseEmitter emitter;
  f32 radius = 0.5f;
  friend bool operator==(const SphereEmitter&, const SphereEmitter&) = default;
  TORVU_REFLECT(SphereEmitter, "torvu_impl::scene::particle_system::emitter::sphere::SphereEmitter", "torvu-impl",
                TORVU_FIELD(emitter).display_name("Emitter"),
                TORVU_FIELD(radius).display_name("Radius").min(0.0).step(0.1))
};

// Stands on its position and reaches `height` along +z.
struct CylinderEmitter {
  BaseEmitter emitter;
  f32 height = 1.0f;
  f32 radius = 0.5f;
  friend bool operator==(const CylinderEmitter&, const CylinderEmitter&) = default;
  TORVU_REFLECT(CylinderEmitter, "torvu_impl::scene::particle_system::emitter::cylinder::CylinderEmitter",
                "torvu-impl", TORVU_FIELD(emitter).display_name("Emitter"),
                TORVU_FIELD(height).display_name("Height").min(0.0).step(0.1),
                TORVU_FIELD(radius).display_name("Radius").min(0.0).step(0.1))
};

namespace emitter_case {
struct Cuboid {
  CuboidEmitter value;
  friend bool operator==(const Cuboid&, const Cuboid&) = default;
  TORVU_REFLECT_CASE(Cuboid, "Cuboid", TORVU_FIELD_NAMED("0", value))
};
struct Sphere {
  SphereEmitter value;
  friend bool operator==(const Sphere&, const Sphere&) = default;
  TORVU_REFLECT_CASE(Sphere, "Sphere", TORVU_FIELD_NAMED("0", value))
};
struct Cylinder {
  CylinderEmitter value;
  friend bool operator==(const Cylinder&, const Cylinder&) = default;
  TORVU_REFLECT_CASE(Cylinder, "Cylinder", TORVU_FIELD_NAMED("0", value))
};
}  // namespace emitter_case

// Saved with its kind id: 1 cuboid, 2 sphere, 3 cylinder.
struct Emitter {
  std::variant<emitter_case::Cuboid, emitter_case::Sphere, emitter_case::Cylinder> value;

  static Emitter cuboid(CuboidEmitter e) { return {emitter_case::Cuboid{std::move(e)}}; }
  static Emitter sphere(SphereEmitter e) { return {emitter_case::Sphere{std::move(e)}}; }
  static Emitter cylinder(CylinderEmitter e) { return {emitter_case::Cylinder{std::move(e)}}; }

  BaseEmitter& base();
  const BaseEmitter& base() const;
  i32 kind_id() const { return static_cast<i32>(value.index()) + 1; }

  // Start values, then the position in the shape.
  void emit(Particle& particle, ParticleSystemRng& rng) const;

  friend bool operator==(const Emitter&, const Emitter&) = default;

  // The region `name` with "Emitter" and the shape's keys. The kind id is the caller's: it is
  // written beside the region (see `visit_emitter_with_kind`).
  VisitResult visit_body(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(Emitter, "torvu_impl::scene::particle_system::emitter::Emitter", "torvu-impl", value)
};

// "KindId" (i32) in the current region, then the emitter's region `name`. Reading replaces the
// emitter by a default one of the read kind first; an unknown kind fails with "Invalid emitter
// id {}!".
VisitResult visit_emitter_with_kind(std::string_view name, Emitter& emitter, Visitor& visitor);

// A list of emitters: "Length" and "Item0"...; one emitter is saved with its kind beside its
// item, as above; with two or more each item region holds its own "KindId" and a region "Body".
template <>
struct VisitTraits<std::vector<Emitter>> {
  static VisitResult visit(std::string_view name, std::vector<Emitter>& list, Visitor& visitor);
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Emitter)
TORVU_REFLECT_TABLE_ELSEWHERE(BaseEmitter)
TORVU_REFLECT_TABLE_ELSEWHERE(SphereEmitter)
TORVU_REFLECT_TABLE_ELSEWHERE(CuboidEmitter)
TORVU_REFLECT_TABLE_ELSEWHERE(CylinderEmitter)
TORVU_REFLECT_TABLE_ELSEWHERE(ParticleSystemRng)

}  // namespace torvu
