/*
 * Creates the particle systems for flashbang, grenade and bomb detonations from a fixed table of
 * settings. A build looks up the row for the requested burst, copies its ranges into a sphere
 * emitter, turns its colour stops into a gradient over each particle's lifetime and adds the
 * finished node to the graph. The caller gets the node's handle back and may supply a material;
 * without one, the build makes its own.
 */
#include "client/fx/detonation_particles.hpp"

#include <initializer_list>
#include <numbers>

#include "client/fx/grenade_visuals.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/particle_system/emitter.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace varlen::client {

namespace detonation_particles_cpp {

using game::f32;
using game::u32;
using game::usize;
using Span = torvu::Range<f32>;
constexpr f32 kPi = std::numbers::pi_v<f32>;

// One point of the colour gradient: at is the fraction of the particle's lifetime, from 0 to 1.
struct Stop {
  f32 at;
  game::u8 r, g, b, a;
};
// The spans are ranges for the emitter, rise lifts the burst above its point and radius sizes the
// emitting sphere. The gradient list doesn't own its stops: their arrays live as long as the
// static table they initialise, so a row built from temporaries elsewhere could be left dangling.
struct BurstRow {
  std::string_view name;
  f32 rise, radius;
  u32 max_particles, spawn_rate;
  Span lifetime, size, size_change, vx, vy, vz, spin, rotation;
  std::optional<glm::vec3> acceleration;
  std::initializer_list<Stop> gradient;
};

// The enumerator's value is the index, so the rows must stand in the order of DetonationBurst. In
// each row the spawn rate is 80 times the particle limit, which fills the burst in 1/80 second:
// 600 particles at 48000 per second take 0.0125 seconds.
const BurstRow& row(DetonationBurst burst) {
  static const BurstRow rows[] = {
      {"FlashbangPop", 0.3f, 0.01f, 1, 80, {0.12f, 0.18f}, {0.25f, 0.35f}, {0.8f, 1.2f}, {-0.001f, 0.001f},
       {-0.001f, 0.001f}, {-0.001f, 0.001f}, {-0.02f, 0.02f}, {0.0f, 2.0f * kPi}, std::nullopt,
       {{0.0f, 255, 255, 255, 255}, {0.5f, 255, 250, 220, 220}, {1.0f, 255, 240, 180, 0}}},
      {"FlashbangSparks", 0.3f, 0.1f, 40, 3200, {0.35f, 0.7f}, {0.04f, 0.09f}, {-0.06f, 0.0f}, {-6.0f, 6.0f},
       {0.5f, 6.0f}, {-6.0f, 6.0f}, {-0.02f, 0.02f}, {-kPi, kPi}, glm::vec3(0.0f, -10.0f, 0.0f),
       {{0.0f, 255, 255, 240, 255}, {0.6f, 255, 230, 180, 220}, {1.0f, 230, 200, 140, 0}}},
      {"HEFireball", 0.5f, 2.25f, 45, 3600, {0.45f, 0.75f}, {0.7f, 1.4f}, {0.4f, 1.0f}, {-1.5f, 1.5f}, {0.5f, 2.5f},
       {-1.5f, 1.5f}, {-1.0f, 1.0f}, {0.0f, 2.0f * kPi}, glm::vec3(0.0f, -2.0f, 0.0f),
       {{0.0f, 255, 240, 180, 255}, {0.3f, 255, 140, 40, 240}, {0.7f, 120, 70, 60, 180}, {1.0f, 80, 80, 80, 0}}},
      {"HESparks", 0.5f, 0.1f, 80, 6400, {0.5f, 1.1f}, {0.05f, 0.12f}, {-0.08f, 0.0f}, {-7.0f, 7.0f}, {1.0f, 9.0f},
       {-7.0f, 7.0f}, {-0.02f, 0.02f}, {-kPi, kPi}, glm::vec3(0.0f, -12.0f, 0.0f),
       {{0.0f, 255, 230, 140, 255}, {0.5f, 255, 140, 40, 255}, {1.0f, 180, 60, 20, 0}}},
      {"BombFireball", 1.0f, 4.0f, 600, 48000, {0.8f, 1.6f}, {3.0f, 5.0f}, {2.5f, 4.0f}, {-18.0f, 18.0f},
       {3.0f, 14.0f}, {-18.0f, 18.0f}, {-0.5f, 0.5f}, {0.0f, 2.0f * kPi}, glm::vec3(0.0f, 1.5f, 0.0f),
       {{0.0f, 255, 255, 200, 255}, {0.1f, 255, 180, 50, 255}, {0.4f, 180, 50, 20, 220}, {0.7f, 40, 40, 40, 180},
        {1.0f, 20, 20, 20, 0}}},
      {"BombShockwave", 0.0f, 3.0f, 260, 20800, {0.7f, 1.2f}, {1.8f, 3.2f}, {0.0005f, 0.001f}, {-22.0f, 22.0f},
       {0.0f, 1.5f}, {-22.0f, 22.0f}, {-0.02f, 0.02f}, {-kPi, kPi}, std::nullopt,
       {{0.0f, 200, 200, 200, 150}, {1.0f, 100, 100, 100, 0}}},
  };
  return rows[static_cast<usize>(burst)];
}

}  // namespace detonation_particles_cpp

// Each call makes a new material, so code that spawns several bursts can build one and pass it to
// build_detonation_burst.
EffectMaterial detonation_particle_material() {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_particle_system_shader().resource);
  material.bind("diffuseTexture", torvu::MaterialTextureBinding{make_smoke_puff_texture()});
  material.set_property("softBoundarySharpnessFactor", torvu::MaterialProperty(1000.0f));
  return EffectMaterial::new_embedded(std::move(material));
}

torvu::Handle<torvu::Node> build_detonation_burst(torvu::Graph& graph, DetonationBurst burst, glm::vec3 point,
                                                  const EffectMaterial* material) {
  using namespace detonation_particles_cpp;
  const BurstRow& r = row(burst);
  torvu::SphereEmitter sphere;
  sphere.radius = r.radius;
  torvu::BaseEmitter& e = sphere.emitter;
  e.max_particles = r.max_particles;
  e.particle_spawn_rate = r.spawn_rate;
  e.lifetime = r.lifetime;
  e.size = r.size;
  e.size_modifier = r.size_change;
  e.x_velocity = r.vx;
  e.y_velocity = r.vy;
  e.z_velocity = r.vz;
  e.rotation_speed = r.spin;
  e.rotation = r.rotation;
  // Makes the burst a one-off: particles that die aren't brought back.
  e.resurrect_particles = false;
  torvu::ColorGradient gradient;
  for (const Stop& s : r.gradient) gradient.add_point({s.at, torvu::Color::from_rgba(s.r, s.g, s.b, s.a)});
  torvu::TransformBuilder at;
  at.with_local_position(point + glm::vec3(0.0f, r.rise, 0.0f));
  torvu::ParticleSystemBuilder builder(torvu::BaseBuilder().with_name(r.name).with_local_transform(at.build()));
  // The fallback material is built just when the caller passed none.
  auto built = std::move(builder)
                   .with_emitters({torvu::Emitter::sphere(std::move(sphere))})
                   .with_material(material != nullptr ? material->untyped : detonation_particle_material().untyped)
                   .with_color_over_lifetime_gradient(std::move(gradient));
  // Rows without an acceleration leave the builder's default in force instead of setting zero.
  if (r.acceleration) return std::move(built).with_acceleration(*r.acceleration).build(graph);
  return std::move(built).build(graph);
}

}  // namespace varlen::client
