/*
 * Decides how many particles an emitter owes in a step, gives new particles their random starting
 * values, and saves and loads emitters. BaseEmitter::tick turns elapsed time into
 * particles_to_spawn, which the particle system then works off by calling Emitter::emit that many
 * times. Emitter::emit lets the common base fill everything but the position, then places the
 * particle inside the cuboid, sphere or cylinder. Randomness comes from the caller's generator, so
 * the same seed and the same calls repeat the same particles. Loading first reads a kind id,
 * because the body can be read only into an emitter of the right shape.
 */
#include "torvu-impl/scene/particle_system/emitter.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/constants.hpp>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"

namespace torvu {

namespace emitter_cpp {

// The start when both ends are equal, without a draw; otherwise a draw from the ordered span.
f32 draw_range(const Range<f32>& range, ParticleSystemRng& rng) {
  // Fixed values leave the generator where it is, so turning a fixed value into a range shifts the
  // draws that follow it.
  if (range.start == range.end) return range.start;
  // A range given as 5 to 2 draws from 2 up to, but not including, 5. Unsorted, gen_range would
  // take it as reversed and return 5 each time.
  return rng.gen_range(std::min(range.start, range.end), std::max(range.start, range.end));
}

// A negative end works too: -2 draws between -2 and 0.
f32 draw_from_zero(f32 end, ParticleSystemRng& rng) { return draw_range(Range<f32>{0.0f, end}, rng); }

}  // namespace emitter_cpp

// Copies all settings and running counts except particles_to_spawn, which belongs to a step in
// progress: a copy starts with nothing owed until its own tick.
BaseEmitter::BaseEmitter(const BaseEmitter& other)
    : position(other.position),
      particle_spawn_rate(other.particle_spawn_rate),
      max_particles(other.max_particles),
      lifetime(other.lifetime),
      size(other.size),
      size_modifier(other.size_modifier),
      x_velocity(other.x_velocity),
      y_velocity(other.y_velocity),
      z_velocity(other.z_velocity),
      rotation_speed(other.rotation_speed),
      rotation(other.rotation),
      alive_particles(other.alive_particles),
      time(other.time),
      particles_to_spawn(0),
      resurrect_particles(other.resurrect_particles),
      spawned_particles(other.spawned_particles) {}

// Goes through the copy constructor so that assignment resets particles_to_spawn in the same way.
// The last step needs the separate move assignment; a copy there would call this operator again
// without end.
BaseEmitter& BaseEmitter::operator=(const BaseEmitter& other) {
  if (this != &other) {
    BaseEmitter copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Adds dt to the time kept, takes out the whole intervals as due particles and keeps the remainder
// for the next step. At a rate of 25 the interval is 0.04, so a kept time of 0.1 gives 2.5 due:
// two particles spawn and about 0.02 stays.
void BaseEmitter::tick(f32 dt) {
  u32 n = 0;
  if (particle_spawn_rate == 0) {
    // The interval is infinite: nothing is due, and no time is kept that would turn into NaN
    // and silence the emitter after the rate rises again.
    time = 0.0f;
  } else {
    time += dt;
    const f32 interval = 1.0f / static_cast<f32>(particle_spawn_rate);
    const f32 due = time / interval;
    // Written as a negation so that NaN ends up here as well, since converting NaN to an integer
    // is undefined.
    if (!(due > 0.0f)) {
      n = 0;
    } else if (due >= 4294967040.0f) {
      // 4294967040 is the largest float below 2^32. A larger one does not fit a u32 and its
      // conversion would be undefined, so the count saturates instead.
      n = 4294967295u;
    } else {
      n = static_cast<u32>(due);
    }
    // Taken off before the cap below is applied, so spawns that the cap refuses are dropped and do
    // not burst out later when room appears.
    time -= static_cast<f32>(n) * interval;
  }
  if (max_particles) {
    const u32 max = *max_particles;
    // The sum is made in 64 bits because n can be near the u32 limit and would wrap. With a cap of
    // 100, 98 alive and 5 due, n becomes 2; a living count already at or above the cap gives 0
    // instead of an underflow.
    if (u64(alive_particles) + n > max) n = alive_particles >= max ? 0 : max - alive_particles;
    // Without resurrection the total ever spawned counts too, so deaths make no new room once that
    // total has reached the cap.
    if (!resurrect_particles && spawned_particles >= max) n = 0;
  }
  particles_to_spawn = n;
  spawned_particles += n;
}

// Leaves position untouched, because it depends on the shape and is set by Emitter::emit. The
// order of the draws is part of the result: swapping two lines changes the particles a given seed
// produces.
void BaseEmitter::emit(Particle& particle, ParticleSystemRng& rng) const {
  using emitter_cpp::draw_range;
  particle.lifetime = 0.0f;
  particle.initial_lifetime = draw_range(lifetime, rng);
  particle.color = Color{255, 255, 255, 255};
  particle.size = draw_range(size, rng);
  particle.size_modifier = draw_range(size_modifier, rng);
  particle.velocity.x = draw_range(x_velocity, rng);
  particle.velocity.y = draw_range(y_velocity, rng);
  particle.velocity.z = draw_range(z_velocity, rng);
  particle.rotation = draw_range(rotation, rng);
  particle.rotation_speed = draw_range(rotation_speed, rng);
}

VisitResult BaseEmitter::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  TORVU_VISIT_TRY(torvu::visit("SpawnRate", particle_spawn_rate, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxParticles", max_particles, visitor));
  TORVU_VISIT_TRY(lifetime.visit("LifeTime", visitor));
  TORVU_VISIT_TRY(size.visit("Size", visitor));
  TORVU_VISIT_TRY(size_modifier.visit("SizeModifier", visitor));
  TORVU_VISIT_TRY(x_velocity.visit("XVelocity", visitor));
  TORVU_VISIT_TRY(y_velocity.visit("YVelocity", visitor));
  TORVU_VISIT_TRY(z_velocity.visit("ZVelocity", visitor));
  TORVU_VISIT_TRY(rotation_speed.visit("RotationSpeed", visitor));
  TORVU_VISIT_TRY(rotation.visit("Rotation", visitor));
  TORVU_VISIT_TRY(torvu::visit("AliveParticles", alive_particles, visitor));
  TORVU_VISIT_TRY(torvu::visit("ResurrectParticles", resurrect_particles, visitor));
  TORVU_VISIT_TRY(torvu::visit("SpawnedParticles", spawned_particles, visitor));
  if (visitor.is_reading()) {
    // A range that is not finite has no uniform draw; refuse it here rather than in the middle
    // of a simulation step.
    for (const Range<f32>* r : {&lifetime, &size, &size_modifier, &x_velocity, &y_velocity, &z_velocity,
                                &rotation_speed, &rotation}) {
      // The difference is tested as well because two finite ends can lie too far apart: from -3e38
      // to 3e38 the span overflows to infinity.
      if (!std::isfinite(r->start) || !std::isfinite(r->end) || !std::isfinite(r->end - r->start)) {
        return std::unexpected(VisitError::user("Emitter range is not finite!"));
      }
    }
  }
  return {};
}

// Each shape holds its common part in a field named emitter, so one generic lambda serves all
// alternatives; a new shape has to keep that field.
BaseEmitter& Emitter::base() {
  return std::visit([](auto& c) -> BaseEmitter& { return c.value.emitter; }, value);
}
const BaseEmitter& Emitter::base() const {
  return std::visit([](const auto& c) -> const BaseEmitter& { return c.value.emitter; }, value);
}

void Emitter::emit(Particle& particle, ParticleSystemRng& rng) const {
  using emitter_cpp::draw_from_zero;
  using emitter_cpp::draw_range;
  const BaseEmitter& b = base();
  b.emit(particle, rng);
  if (const auto* c = std::get_if<emitter_case::Cuboid>(&value)) {
    const CuboidEmitter& e = c->value;
    // Offsets run from minus to plus the half size, so a half width of 2 covers x from -2 to 2
    // around the emitter position. A half size of zero flattens that axis without a draw.
    const glm::vec3 offset(draw_range({-e.half_width, e.half_width}, rng),
                           draw_range({-e.half_height, e.half_height}, rng),
                           draw_range({-e.half_depth, e.half_depth}, rng));
    particle.position = b.position + offset;
  } else if (const auto* s = std::get_if<emitter_case::Sphere>(&value)) {
    // Half a turn is enough for this angle, because the sine of the other one goes negative over
    // its second half and covers the opposite side.
    const f32 a = rng.gen_range(0.0f, glm::pi<f32>());
    const f32 bb = rng.gen_range(0.0f, glm::two_pi<f32>());
    const f32 r = draw_from_zero(s->value.radius, rng);
    particle.position =
        b.position + glm::vec3(r * std::sin(bb) * std::cos(a), r * std::sin(bb) * std::sin(a), r * std::cos(bb));
  } else {
    const CylinderEmitter& e = std::get<emitter_case::Cylinder>(value).value;
    const f32 u = rng.gen_range(0.0f, 1.0f);
    const f32 bb = rng.gen_range(0.0f, glm::two_pi<f32>());
    const f32 h = draw_from_zero(e.height, rng);
    // The root spreads points evenly over the disc: u = 0.25 gives half the radius, and the disc
    // inside that holds a quarter of the area. The height runs from the emitter position along z
    // and is not centred on it.
    const f32 r = std::sqrt(u) * e.radius;
    particle.position = b.position + glm::vec3(r * std::cos(bb), r * std::sin(bb), h);
  }
}

// Reads into or writes from whichever shape the variant holds now, so when reading, that shape
// must already match the data.
VisitResult Emitter::visit_body(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        auto& e = c.value;
        TORVU_VISIT_TRY(e.emitter.visit("Emitter", visitor));
        if constexpr (std::is_same_v<C, emitter_case::Cuboid>) {
          TORVU_VISIT_TRY(torvu::visit("HalfWidth", e.half_width, visitor));
          TORVU_VISIT_TRY(torvu::visit("HalfHeight", e.half_height, visitor));
          return torvu::visit("HalfDepth", e.half_depth, visitor);
        } else if constexpr (std::is_same_v<C, emitter_case::Sphere>) {
          return torvu::visit("Radius", e.radius, visitor);
        } else {
          TORVU_VISIT_TRY(torvu::visit("Height", e.height, visitor));
          return torvu::visit("Radius", e.radius, visitor);
        }
      },
      value);
}

namespace emitter_cpp {

// The ids are the stored form of the kind and must agree with what kind_id returns for the same
// shape, or a saved emitter would load as another one. An unknown id, 0 included, is an error.
std::expected<Emitter, VisitError> default_of_kind(i32 kind) {
  switch (kind) {
    case 1:
      return Emitter::cuboid({});
    case 2:
      return Emitter::sphere({});
    case 3:
      return Emitter::cylinder({});
    default:
      return std::unexpected(VisitError::user(fmt::format("Invalid emitter id {}!", kind)));
  }
}

}  // namespace emitter_cpp

// The kind goes into the region the caller has open, beside the region called name and not inside
// it. When reading, the emitter is replaced by a default of that kind before its body is visited.
VisitResult visit_emitter_with_kind(std::string_view name, Emitter& emitter, Visitor& visitor) {
  i32 kind = emitter.kind_id();
  TORVU_VISIT_TRY(torvu::visit("KindId", kind, visitor));
  if (visitor.is_reading()) {
    auto fresh = emitter_cpp::default_of_kind(kind);
    if (!fresh) return std::unexpected(std::move(fresh).error());
    emitter = std::move(*fresh);
  }
  return emitter.visit_body(name, visitor);
}

VisitResult VisitTraits<std::vector<Emitter>>::visit(std::string_view name, std::vector<Emitter>& list,
                                                     Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 length = static_cast<u32>(list.size());
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  if (!visitor.is_reading()) {
    // One emitter keeps the form with its kind beside its item; two or more would write that
    // kind twice into one region, so each then keeps its kind inside its own item.
    if (list.size() == 1) return visit_emitter_with_kind("Item0", list[0], visitor);
    for (usize i = 0; i < list.size(); ++i) {
      auto item = visitor.enter_region(fmt::format("Item{}", i));
      if (!item) return std::unexpected(std::move(item).error());
      TORVU_VISIT_TRY(visit_emitter_with_kind("Body", list[i], visitor));
    }
    return {};
  }
  std::vector<Emitter> read;
  if (length == 1) {
    // The one-emitter form: its kind beside its item.
    i32 outer = 0;
    // Tries for a kind at list level. If there is none, a single emitter was stored in the form
    // with its own item region, and the loop below reads it.
    if (torvu::visit("KindId", outer, visitor)) {
      Emitter emitter;
      TORVU_VISIT_TRY(visit_emitter_with_kind("Item0", emitter, visitor));
      list = {std::move(emitter)};
      return {};
    }
  }
  // Items are read one by one; a length larger than what the file holds fails at the first
  // missing item, so nothing is reserved from it.
  for (u32 i = 0; i < length; ++i) {
    auto item = visitor.enter_region(fmt::format("Item{}", i));
    if (!item) return std::unexpected(std::move(item).error());
    Emitter emitter;
    TORVU_VISIT_TRY(visit_emitter_with_kind("Body", emitter, visitor));
    read.push_back(std::move(emitter));
  }
  // The caller's list is replaced after all items have been read, so a failure part way leaves it
  // as it was.
  list = std::move(read);
  return {};
}

}  // namespace torvu
