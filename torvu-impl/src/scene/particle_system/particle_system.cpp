/*
 * Simulates a system of particles, turns the living ones into camera-sorted geometry, and saves
 * and loads their state. A step ticks the emitters, spawns what they owe, then ages and moves each
 * living particle. Dead particles stay in the list as slots named by free_particles, so indices
 * remain valid and later spawns reuse them. Collecting render data changes nothing in the
 * simulation except the stored distance used for sorting. Loading repairs the free list and the
 * living counts, on which the next step relies.
 */
#include "torvu-impl/scene/particle_system/particle_system.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include <fmt/format.h>

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

namespace particle_system_cpp {

// Must follow the order and types of the ParticleVertex fields, whose raw bytes are pushed into
// the vertex buffer: position, corner, size, rotation, color.
constexpr VertexAttributeDescriptor kParticleLayout[] = {
    {VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0, 0, false},
    {VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 0, 1, false},
    {VertexAttributeUsage::Custom0, VertexAttributeDataType::F32, 1, 0, 2, false},
    {VertexAttributeUsage::Custom1, VertexAttributeDataType::F32, 1, 0, 3, false},
    {VertexAttributeUsage::Color, VertexAttributeDataType::U8, 4, 0, 4, true},
};

// Each call makes a Material of its own, so particle systems do not start out sharing one.
UntypedResource new_particle_material() {
  return UntypedResource::new_embedded(
      std::make_unique<Material>(Material::from_shader(standard_particle_system_shader().resource)));
}

// Advances the state first and then derives the output from the new state; its top five bits give
// a rotation from 0 to 31. The multiplication is meant to wrap at 64 bits.
u32 pcg32_step(u64& state) {
  state = state * 6364136223846793005ull + 11634580027462260723ull;
  const u32 word = static_cast<u32>(((state >> 18) ^ state) >> 27);
  return std::rotr(word, static_cast<int>(state >> 59));
}

// One ChaCha quarter round on four words of the block. The sums wrap at 32 bits, and each line
// uses the result of the one before, so their order is fixed.
void quarter_round(std::array<u32, 16>& x, int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = std::rotl(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = std::rotl(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = std::rotl(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = std::rotl(x[b] ^ x[c], 7);
}

// Divides by w so that a projective matrix works as well. For an affine matrix w is 1, and a w of
// zero skips the division, which would give infinities.
glm::vec3 as_point(const glm::mat4& m, const glm::vec3& p) {
  const glm::vec4 h = m * glm::vec4(p, 1.0f);
  return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
}

}  // namespace particle_system_cpp

VisitResult VisitTraits<CoordinateSystem>::visit(std::string_view name, CoordinateSystem& value, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Checked before the cast, so value never holds an enumerator that does not exist and keeps
    // its old one on failure.
    if (id > 1) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `CoordinateSystem`: `{}`", id)));
    value = static_cast<CoordinateSystem>(id);
  }
  return {};
}

// The distance to the observer is not stored, since collect_render_data computes it anew for each
// living particle before sorting.
VisitResult Particle::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Pos", position, visitor));
  TORVU_VISIT_TRY(torvu::visit("Vel", velocity, visitor));
  TORVU_VISIT_TRY(torvu::visit("Size", size, visitor));
  TORVU_VISIT_TRY(torvu::visit("SizeModifier", size_modifier, visitor));
  TORVU_VISIT_TRY(torvu::visit("InitialLifetime", initial_lifetime, visitor));
  TORVU_VISIT_TRY(torvu::visit("RotationSpeed", rotation_speed, visitor));
  TORVU_VISIT_TRY(torvu::visit("Rotation", rotation, visitor));
  TORVU_VISIT_TRY(torvu::visit("Color", color, visitor));
  TORVU_VISIT_TRY(torvu::visit("Alive", alive, visitor));
  TORVU_VISIT_TRY(torvu::visit("EmitterIndex", emitter_index, visitor));
  return torvu::visit("LifeTime", lifetime, visitor);
}

// ---- Generator -----------------------------------------------------------------------------------

ParticleSystemRng::ParticleSystemRng(u64 seed) : rng_seed(seed) { reseed(); }

// Spreads the 64-bit seed over the key words and puts the index at the end of the buffer, so that
// the next draw refills it instead of handing out words made from the old key.
void ParticleSystemRng::reseed() {
  u64 state = rng_seed;
  for (u32& word : key_) word = particle_system_cpp::pcg32_step(state);
  counter_ = 0;
  index_ = buffer_.size();
}

// Produces four ChaCha blocks of 16 words, 64 in all, each with its own counter value. The counter
// is split into a low and a high word.
void ParticleSystemRng::refill() {
  for (usize block = 0; block < 4; ++block) {
    const u64 counter = counter_ + block;
    const std::array<u32, 16> input{0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u,
                                    key_[0],     key_[1],     key_[2],     key_[3],
                                    key_[4],     key_[5],     key_[6],     key_[7],
                                    static_cast<u32>(counter), static_cast<u32>(counter >> 32), 0u, 0u};
    std::array<u32, 16> x = input;
    // One pass is two rounds, the first four calls mixing the columns and the last four the
    // diagonals of the 4 by 4 block, so six passes make twelve rounds.
    for (int round = 0; round < 12; round += 2) {
      using particle_system_cpp::quarter_round;
      quarter_round(x, 0, 4, 8, 12);
      quarter_round(x, 1, 5, 9, 13);
      quarter_round(x, 2, 6, 10, 14);
      quarter_round(x, 3, 7, 11, 15);
      quarter_round(x, 0, 5, 10, 15);
      quarter_round(x, 1, 6, 11, 12);
      quarter_round(x, 2, 7, 8, 13);
      quarter_round(x, 3, 4, 9, 14);
    }
    // Adding the input back keeps the mixing from being simply run in reverse to recover the key.
    for (usize i = 0; i < 16; ++i) buffer_[block * 16 + i] = x[i] + input[i];
  }
  counter_ += 4;
  index_ = 0;
}

u32 ParticleSystemRng::next_u32() {
  if (index_ >= buffer_.size()) refill();
  return buffer_[index_++];
}

// Puts the top 23 bits into the mantissa of a float in [1, 2) and subtracts 1, giving [0, 1). The
// word 0x80000000 becomes 0x3FC00000, which is 1.5, and so yields 0.5.
f32 ParticleSystemRng::next_f32() { return std::bit_cast<f32>((next_u32() >> 9) | 0x3F800000u) - 1.0f; }

f32 ParticleSystemRng::gen_range(f32 low, f32 high) {
  // Spans without a uniform draw (empty, reversed, not finite) give their low end; ranges read
  // from files are checked before they get here.
  if (!(low < high) || !std::isfinite(high - low)) return low;
  for (;;) {
    const f32 value = low + next_f32() * (high - low);
    // Rounding can lift a value onto high, which is excluded, so it is drawn again. If high is the
    // next float after 1, draws above one half round up to it. The loop can end because a draw of
    // zero gives low.
    if (value < high) return value;
  }
}

VisitResult ParticleSystemRng::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Seed", rng_seed, visitor));
  // The seed is all that is stored, so a loaded generator starts its sequence from the beginning
  // and does not go on from where it was saved.
  if (visitor.is_reading()) reseed();
  return {};
}

std::span<const VertexAttributeDescriptor> ParticleVertex::layout() { return particle_system_cpp::kParticleLayout; }

// ---- Node ----------------------------------------------------------------------------------------

ParticleSystem::ParticleSystem() : material(particle_system_cpp::new_particle_material()) {}

void ParticleSystem::update(NodeUpdateContext& context) { simulate(context.dt); }

// Emitters are ticked before the spawn loop because tick sets the particles_to_spawn that the loop
// reads. New particles go through the ageing loop in the same step, so one whose drawn lifetime is
// not above dt dies at once. While paused nothing changes, the emitters' kept time included.
void ParticleSystem::simulate(f32 dt) {
  if (!is_playing.get()) return;
  // Read without marking: only a death marks the emitters below.
  std::vector<Emitter>& list = emitters.get_value_mut_silent();
  for (Emitter& e : list) e.base().tick(dt);
  const bool world = coordinate_system.get() == CoordinateSystem::World;
  for (usize i = 0; i < list.size(); ++i) {
    BaseEmitter& b = list[i].base();
    for (u32 k = 0; k < b.particles_to_spawn; ++k) {
      ++b.alive_particles;
      Particle particle;
      particle.emitter_index = static_cast<u32>(i);
      list[i].emit(particle, rng);
      // Emitters place particles in the node's space. A world-space particle is converted once, at
      // birth, and later moves of the node do not carry it along.
      if (world) particle.position = particle_system_cpp::as_point(base.global_transform(), particle.position);
      // The slot freed last is reused first, and the list grows just when no slot is free.
      if (!free_particles.empty()) {
        particles[free_particles.back()] = particle;
        free_particles.pop_back();
      } else {
        particles.push_back(particle);
      }
    }
  }
  const glm::vec3 a = acceleration.get();
  const ColorGradient& gradient = color_over_lifetime.get();
  for (usize j = 0; j < particles.size(); ++j) {
    Particle& p = particles[j];
    if (!p.alive) continue;
    p.lifetime += dt;
    // Also takes out particles with a zero lifetime, so with a dt that is not negative the
    // division for the gradient below has a divisor above zero and a result below 1.
    if (p.lifetime >= p.initial_lifetime) {
      free_particles.push_back(static_cast<u32>(j));
      emitters.mark_modified();
      // The index dates from the spawn, and the emitter list may have become shorter since. The
      // test for a count above zero keeps the unsigned value from wrapping.
      if (p.emitter_index < list.size()) {
        u32& alive = list[p.emitter_index].base().alive_particles;
        if (alive > 0) --alive;
      }
      p.alive = false;
      p.lifetime = p.initial_lifetime;
      continue;
    }
    p.velocity += a * dt * dt;
    p.position += p.velocity;
    p.size = std::max(0.0f, p.size + p.size_modifier * dt);
    p.rotation += p.rotation_speed * dt;
    p.color = gradient.get_color(p.lifetime / p.initial_lifetime);
  }
}

// Returns Continue on each path, whether or not anything was drawn. The cheap tests for
// visibility, distance and shadow casting come before the sort, which costs most.
RenderCollectFlow ParticleSystem::collect_render_data(RenderCollectContext& context) {
  if (context.storage == nullptr || context.dynamic_surface_cache == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  const glm::vec3 observer = context.observer != nullptr ? context.observer->translation : glm::vec3(0.0f);
  const glm::vec3 centre = base.global_position();
  const f32 d = glm::length(observer - centre);
  const f32 visible = visible_distance.get();
  if (d > visible + fadeout_margin.get()) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name) && !base.cast_shadows()) return RenderCollectFlow::Continue;
  // With a visible distance of 100 and a margin of 10, an observer at 104 gets 1 - 4 / 10 = 0.6.
  // Beyond 110 the test above has already returned.
  const f32 fade = d < visible ? 1.0f : 1.0f - (d - visible) / fadeout_margin.get();

  const bool world = coordinate_system.get() == CoordinateSystem::World;
  std::vector<u32> order;
  order.reserve(particles.size());
  for (usize j = 0; j < particles.size(); ++j) {
    Particle& p = particles[j];
    if (!p.alive) continue;
    // World-space particles stand where they are; local ones around the node.
    const glm::vec3 at = world ? p.position : centre + p.position;
    const glm::vec3 to = observer - at;
    p.sqr_distance_to_observer = glm::dot(to, to);
    order.push_back(static_cast<u32>(j));
  }
  // Farthest first, so that nearer particles blend over those behind them. The stable sort keeps
  // particles at equal distance in slot order, so they do not swap places between frames.
  std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) {
    return particles[a].sqr_distance_to_observer > particles[b].sqr_distance_to_observer;
  });

  const glm::mat4 view = context.observer != nullptr ? context.observer->view_matrix : glm::mat4(1.0f);
  const glm::mat4 global = base.global_transform();
  context.storage->push_triangles(
      *context.dynamic_surface_cache, ParticleVertex::layout(), material.get(), RenderPath::Forward,
      render_sort_key(view, centre), base.self_handle(), [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
        // New vertices are appended, so the indices below have to start from the count the buffer
        // already holds.
        const u32 first = vertices.vertex_count;
        const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const u32 j : order) {
          const Particle& p = particles[j];
          const glm::vec3 at = world ? p.position : particle_system_cpp::as_point(global, p.position);
          const f32 alpha = static_cast<f32>(p.color.a) * fade;
          // A margin of zero with the observer exactly at the visible distance makes fade 0 / 0,
          // which is NaN. Clamping would pass NaN on, and its cast to an integer is undefined, so
          // such particles become fully transparent.
          const u8 a = std::isnan(alpha) ? 0 : static_cast<u8>(std::clamp(alpha, 0.0f, 255.0f));
          for (const glm::vec2& c : corners) {
            // All four vertices carry the same position. The corner, size and rotation travel with
            // them as attributes, and no spreading into a quad happens here.
            const ParticleVertex v{at, c, p.size, p.rotation, {p.color.r, p.color.g, p.color.b, a}};
            auto pushed =
                vertices.push_vertex_bytes(std::span<const u8>(reinterpret_cast<const u8*>(&v), sizeof(v)));
            if (!pushed) panic(pushed.error().debug());
          }
        }
        ++vertices.modifications_counter;
        triangles.triangles.reserve(triangles.triangles.size() + order.size() * 2);
        for (usize k = 0; k < order.size(); ++k) {
          // Four vertices per particle: with first = 8 and k = 1, b is 12, and the quad becomes
          // the triangles 12, 13, 14 and 12, 14, 15, which share a diagonal.
          const u32 b = first + static_cast<u32>(4 * k);
          triangles.triangles.push_back(TriangleDefinition{{b, b + 1, b + 2}});
          triangles.triangles.push_back(TriangleDefinition{{b, b + 2, b + 3}});
        }
        ++triangles.modifications_counter;
      });
  return RenderCollectFlow::Continue;
}

GraphNodeConstructor<Node, Graph> ParticleSystem::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<ParticleSystem>().with_variant("Particle System", [](Graph&) {
    SphereEmitter sphere;
    // At a rate of 25 the cap of 100 starts to matter once particles live for 4 units of dt or
    // longer.
    sphere.emitter.max_particles = 100;
    sphere.emitter.particle_spawn_rate = 25;
    sphere.radius = 1.0f;
    return VariantResult<Node>::owned(ParticleSystemBuilder(BaseBuilder().with_name("ParticleSystem"))
                                          .with_emitters({Emitter::sphere(sphere)})
                                          .build_node());
  });
}

// Visits the fields in both directions through the same calls. The repairs at the end compare the
// particles, the free list and the emitters with one another, so they must come after all three
// have been read.
VisitResult ParticleSystem::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Emitters", emitters, visitor));
  TORVU_VISIT_TRY(torvu::visit("Acceleration", acceleration, visitor));
  TORVU_VISIT_TRY(torvu::visit("ColorGradient", color_over_lifetime, visitor));
  TORVU_VISIT_TRY(torvu::visit("Enabled", is_playing, visitor));
  {
    auto list = visitor.enter_region("Particles");
    if (!list) return std::unexpected(std::move(list).error());
    u32 length = static_cast<u32>(particles.size());
    TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
    if (visitor.is_reading()) {
      // Grown item by item: a length beyond what the file holds fails at the first missing item.
      std::vector<Particle> read;
      for (u32 i = 0; i < length; ++i) {
        Particle p;
        TORVU_VISIT_TRY(p.visit(fmt::format("Item{}", i), visitor));
        read.push_back(p);
      }
      particles = std::move(read);
    } else {
      for (usize i = 0; i < particles.size(); ++i) TORVU_VISIT_TRY(particles[i].visit(fmt::format("Item{}", i), visitor));
    }
  }
  TORVU_VISIT_TRY(torvu::visit("FreeParticles", free_particles, visitor));
  TORVU_VISIT_TRY(rng.visit("Rng", visitor));
  TORVU_VISIT_TRY(torvu::visit("VisibleDistance", visible_distance, visitor));
  TORVU_VISIT_TRY(torvu::visit("CoordinateSystem", coordinate_system, visitor));
  TORVU_VISIT_TRY(torvu::visit("FadeoutMargin", fadeout_margin, visitor));
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  if (visitor.is_reading()) {
    // The free list may only name dead slots, each once: a stray index would overwrite a living
    // particle or reach outside the list on the next spawn.
    std::vector<bool> taken(particles.size(), false);
    // With three particles of which slot 1 is alive, a stored list of 0, 1, 0, 5 shrinks to 0:
    // slot 1 is living, the second 0 is a repeat, and 5 is out of range.
    std::erase_if(free_particles, [&](u32 i) {
      if (i >= particles.size() || particles[i].alive || taken[i]) return true;
      taken[i] = true;
      return false;
    });
    // Living counts above the emitter's particles in the file would keep it from spawning.
    std::vector<Emitter>& list = emitters.get_value_mut_silent();
    std::vector<u32> alive(list.size(), 0);
    for (const Particle& p : particles)
      if (p.alive && p.emitter_index < list.size()) ++alive[p.emitter_index];
    // Lowers a count but never raises it: a stored 40 with 12 living particles found becomes 12.
    // Particles naming an emitter that does not exist count for none.
    for (usize i = 0; i < list.size(); ++i) list[i].base().alive_particles = std::min(list[i].base().alive_particles, alive[i]);
  }
  return {};
}

ParticleSystemBuilder::ParticleSystemBuilder(BaseBuilder base_builder)
    : base_builder_(std::move(base_builder)), material_(particle_system_cpp::new_particle_material()) {}

// Uses the builder up by moving its parts out, so it must not be built from twice. The material
// made by the default constructor is replaced by the builder's, and the free list keeps its
// default because the builder sets none.
ParticleSystem ParticleSystemBuilder::build_particle_system() && {
  ParticleSystem system;
  system.base = std::move(base_builder_).build_base();
  system.emitters = InheritableVariable<std::vector<Emitter>>(std::move(emitters_));
  system.material = InheritableVariable<UntypedResource>(std::move(material_));
  system.acceleration = InheritableVariable<glm::vec3>(acceleration_);
  system.color_over_lifetime = InheritableVariable<ColorGradient>(std::move(gradient_));
  system.is_playing = InheritableVariable<bool>(playing_);
  system.particles = std::move(particles_);
  system.visible_distance = InheritableVariable<f32>(visible_distance_);
  system.coordinate_system = InheritableVariable<CoordinateSystem>(coordinate_system_);
  system.fadeout_margin = InheritableVariable<f32>(fadeout_margin_);
  system.rng = std::move(rng_);
  return system;
}

Node ParticleSystemBuilder::build_node() && { return Node(std::move(*this).build_particle_system()); }

Handle<Node> ParticleSystemBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
