/*
 * Tests particle systems from the random generator up: number sequences, how many particles an
 * emitter owes per tick, where shapes place them, and how a system ages and reuses its slots. It
 * goes on to the vertices drawn for an observer and to saving and loading. Exact results are
 * possible because systems built alike start from the same seed, so the order and number of random
 * draws is part of what is tested. The drawing cases put the system into a graph, update it and
 * then collect its render data into a batch that just records.
 */
#include "torvu-impl/scene/particle_system/particle_system.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"

namespace torvu::particle_system_test {

// Checked against an independent model of the generator (ChaCha12, key from eight PCG32 steps
// that advance before each word).
TEST(ParticleSystemRng, GoldenSequenceOfTheDefaultSeed) {
  ParticleSystemRng rng;
  EXPECT_EQ(rng.next_u32(), 0xd379d55fu);
  EXPECT_EQ(rng.next_u32(), 0x922ad30eu);
  // Two words are already drawn, so this skips 62 more. The next has index 64, and a ChaCha block
  // has 16 words, which makes it the first after four blocks.
  for (int i = 2; i < 64; ++i) rng.next_u32();
  EXPECT_EQ(rng.next_u32(), 0xc391bcb8u);  // first word of the next four blocks

  ParticleSystemRng floats;
  // Each float uses up one word and equals that word divided by 2^32: 0xd379d55f gives 0.8260777
  // and 0x922ad30e gives 0.570966.
  const f32 expected[] = {0.8260777f, 0.57096589f, 0.84235561f, 0.10563481f};
  for (const f32 e : expected) EXPECT_FLOAT_EQ(floats.next_f32(), e);

  // A clone continues the sequence; reseeding starts it again.
  ParticleSystemRng copy = floats;
  EXPECT_EQ(copy.next_u32(), floats.next_u32());
  floats.reseed();
  EXPECT_FLOAT_EQ(floats.next_f32(), 0.8260777f);
}

TEST(ParticleSystemRng, RangesStayInsideAndDegenerateSpansGiveTheirLowEnd) {
  ParticleSystemRng rng(7);
  for (int i = 0; i < 1000; ++i) {
    const f32 v = rng.gen_range(-2.0f, 3.0f);
    // The low end can be returned and the high end cannot.
    ASSERT_TRUE(v >= -2.0f && v < 3.0f) << v;
  }
  // An empty span returns its low end, although no value satisfies low <= v < high.
  EXPECT_EQ(rng.gen_range(1.0f, 1.0f), 1.0f);
  EXPECT_EQ(rng.gen_range(-3e38f, 3e38f), -3e38f);  // width not finite: no endless redraw
}

TEST(Emitter, SpawnAccounting) {
  BaseEmitter steady;
  steady.particle_spawn_rate = 100;
  // At 100 per second a tick of 1/60 s owes 1.67 particles. The fraction has to carry over: a tick
  // gives 1 or 2, and the sum after one second stays within one of 100. Dropping it would give
  // only 60.
  u64 total = 0;
  for (int i = 0; i < 60; ++i) {
    steady.tick(1.0f / 60.0f);
    EXPECT_TRUE(steady.particles_to_spawn == 1 || steady.particles_to_spawn == 2) << i;
    total += steady.particles_to_spawn;
  }
  EXPECT_NEAR(static_cast<f64>(total), 100.0, 1.0);

  BaseEmitter limited;
  limited.particle_spawn_rate = 1000;
  limited.max_particles = 10;
  limited.alive_particles = 7;
  // The rate alone asks for 1000, but 10 - 7 leaves room for 3.
  limited.tick(1.0f);
  EXPECT_EQ(limited.particles_to_spawn, 3u);

  BaseEmitter once;
  once.particle_spawn_rate = 1000;
  once.max_particles = 10;
  once.resurrect_particles = false;
  once.tick(1.0f);
  // Acts as if the first batch had died. Without resurrection the freed room is not filled again,
  // so the second tick owes nothing.
  once.alive_particles = 0;
  once.tick(1.0f);
  EXPECT_EQ(once.particles_to_spawn, 0u);
}

// A silent emitter must not keep a time that turns into NaN and silences it for good.
TEST(Emitter, SpawnsAgainWhenItsRateRisesFromZero) {
  BaseEmitter emitter;
  emitter.particle_spawn_rate = 0;
  for (int i = 0; i < 3; ++i) {
    emitter.tick(0.5f);
    EXPECT_EQ(emitter.particles_to_spawn, 0u);
  }
  emitter.particle_spawn_rate = 10;
  emitter.tick(0.5f);
  // 10 per second over 0.5 s. The 1.5 s spent at rate zero add no backlog.
  EXPECT_EQ(emitter.particles_to_spawn, 5u);
}

TEST(Emitter, ShapesPlaceParticlesAndDrawOnlyWhatTheyNeed) {
  CuboidEmitter flat;
  // With no extent on any axis the emitter has nothing to choose, so it places the particle at its
  // own position without drawing numbers for it.
  flat.half_width = flat.half_height = flat.half_depth = 0.0f;
  flat.emitter.position = {1, 2, 3};
  CuboidEmitter box;
  // Equal seeds let the two emitters be compared by how far each has moved its generator.
  ParticleSystemRng a(1), b(1);
  Particle p;
  Emitter::cuboid(flat).emit(p, a);
  EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
  Emitter::cuboid(box).emit(p, b);
  // The flat box drew three numbers fewer: the next three of `b` are ahead of `a`.
  a.next_u32();
  a.next_u32();
  a.next_u32();
  // Both generators agree again after three extra draws on a, so apart from the position the two
  // shapes draw equally many numbers.
  EXPECT_EQ(a.next_u32(), b.next_u32());

  CylinderEmitter disc;
  // Without height the cylinder is a disc in the xy plane, so z must be exactly 0 and the radius
  // applies to x and y.
  disc.height = 0.0f;
  disc.radius = 2.0f;
  ParticleSystemRng rng(3);
  for (int i = 0; i < 200; ++i) {
    Emitter::cylinder(disc).emit(p, rng);
    ASSERT_EQ(p.position.z, 0.0f);
    ASSERT_LE(glm::length(glm::vec2(p.position)), 2.0f + 1e-5f);
  }
  SphereEmitter sphere;
  sphere.radius = 1.5f;
  for (int i = 0; i < 200; ++i) {
    Emitter::sphere(sphere).emit(p, rng);
    ASSERT_LE(glm::length(p.position), 1.5f + 1e-5f);
    // The default lifetime range includes 5 and excludes 10.
    ASSERT_TRUE(p.initial_lifetime >= 5.0f && p.initial_lifetime < 10.0f);
  }
}

// The seed is left at its default, so two systems built from equal emitters behave the same.
ParticleSystem system_with(std::vector<Emitter> emitters) {
  return ParticleSystemBuilder(BaseBuilder()).with_emitters(std::move(emitters)).build_particle_system();
}

TEST(ParticleSystem, SpawningAgeingAndReuseOnAFixedSeed) {
  SphereEmitter sphere;
  sphere.emitter.particle_spawn_rate = 10;
  // Equal ends give every particle a lifetime of exactly 0.25 s.
  sphere.emitter.lifetime = {0.25f, 0.25f};
  ParticleSystem a = system_with({Emitter::sphere(sphere)});
  ParticleSystem b = system_with({Emitter::sphere(sphere)});
  a.simulate(0.2f);
  b.simulate(0.2f);
  // 0.2 s at 10 per second makes two particles. They are aged by the step that spawns them, so
  // they already stand at 0.2 s and reach 0.25 s in the next step of 0.05 s.
  ASSERT_EQ(a.particles.size(), 2u);
  EXPECT_EQ(a.particles, b.particles);  // equal seeds and steps, equal particles
  EXPECT_EQ(a.emitters.get()[0].base().alive_particles, 2u);
  for (const Particle& p : a.particles) EXPECT_EQ(p.color, (Color{255, 255, 255, 255}));

  // Lifetime reaches exactly 0.25 + ... : both die in the next step, the newest freed slot first.
  sphere.emitter.particle_spawn_rate = 0;
  a.emitters.get_mut()[0] = Emitter::sphere(sphere);
  // Replacing the emitter resets its count, while its two particles still live in the system. The
  // count is restored so that the deaths bring it down from 2 to 0.
  a.emitters.get_mut()[0].base().alive_particles = 2;
  a.simulate(0.05f);
  EXPECT_FALSE(a.particles[0].alive || a.particles[1].alive);
  EXPECT_EQ(a.free_particles, (std::vector<u32>{0, 1}));
  EXPECT_EQ(a.emitters.get()[0].base().alive_particles, 0u);

  sphere.emitter.particle_spawn_rate = 10;
  a.emitters.get_mut()[0] = Emitter::sphere(sphere);
  // 0.1 s at 10 per second spawns one particle. It takes the last entry of the free list {0, 1},
  // so slot 1 comes alive, slot 0 stays dead and the list of particles does not grow.
  a.simulate(0.1f);
  EXPECT_TRUE(a.particles[1].alive);
  EXPECT_FALSE(a.particles[0].alive);
  EXPECT_EQ(a.particles.size(), 2u);

  // Paused: nothing spawns, ages or moves.
  a.is_playing.replace_and_mark(false);
  const std::vector<Particle> before = a.particles;
  a.simulate(1.0f);
  EXPECT_EQ(a.particles, before);
}

TEST(ParticleSystem, SizeNeverGoesBelowZero) {
  ParticleSystem system = system_with({});
  Particle p;
  p.size = 0.1f;
  p.size_modifier = -1.0f;
  p.initial_lifetime = 10.0f;
  // Placed directly, since the system has no emitter. The lifetime of 10 s keeps the particle
  // alive through the step.
  system.particles = {p};
  system.simulate(0.5f);
  // 0.1 - 1.0 * 0.5 would be -0.4, which is held at 0.
  EXPECT_EQ(system.particles[0].size, 0.0f);
  EXPECT_EQ(system.particles[0].lifetime, 0.5f);
}

// Collects what a node pushes as one dynamic batch.
struct CapturedBatch : RenderDataBundleStorageTrait {
  // Created with the particle layout, since the bytes are later copied straight into
  // ParticleVertex values.
  VertexBuffer vertices = *VertexBuffer::new_with_layout(ParticleVertex::layout(), 0, {});
  TriangleBuffer triangles;
  int pushes = 0;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource&,
                      RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    ++pushes;
    // Runs the callback at once, so its vertices can be inspected as soon as collecting returns. A
    // second push would write into the same buffers, and the count shows whether one came.
    fill(vertices, triangles);
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}
};

std::vector<ParticleVertex> vertices_of(const VertexBuffer& buffer) {
  std::vector<ParticleVertex> out(buffer.vertex_count);
  // Valid only while the buffer holds exactly vertex_count vertices of sizeof(ParticleVertex)
  // bytes; a larger stride would write past the vector.
  std::memcpy(out.data(), buffer.data.data(), buffer.data.size());
  return out;
}

TEST(ParticleSystem, DrawsFarthestFirstAndFadesWithDistance) {
  Graph graph;
  ParticleSystem built = system_with({});
  Particle near_one, far_one;
  near_one.position = {0, 0, 1};
  far_one.position = {0, 0, -5};
  built.particles = {near_one, far_one};
  const Handle<Node> h = graph.add_node(Node(std::move(built)));
  // The update settles the global state that collecting relies on. A step of zero leaves the
  // particles as they were placed.
  graph.update({1, 1}, 0.0f, {});
  // Fetched from the graph, because the system was moved into it and the local one is no longer
  // the node.
  ParticleSystem& system = *graph.try_get_as_mut<ParticleSystem>(h);

  struct Case {
    f32 observer_z;
    int pushes;
    u8 alpha;
  };
  // Visible to 30 m, fading out over the next 1.5 m.
  const Case cases[] = {{10.0f, 1, 255}, {30.75f, 1, 127}, {31.5f, 1, 0}, {31.6f, 0, 0}};
  // At 30.75 m the fade is (31.5 - 30.75) / 1.5 = 0.5, and 127.5 is cut to 127. At exactly 31.5 m
  // the batch is still pushed, with alpha 0; beyond that nothing is.
  for (const Case& c : cases) {
    ObserverView view;
    view.translation = {0, 0, c.observer_z};
    CapturedBatch batch;
    DynamicSurfaceCache cache;
    RenderCollectContext context{std::nullopt, BitMask::all(), &batch, &view, &graph, "GBuffer", &cache, 0.0f};
    system.collect_render_data(context);
    ASSERT_EQ(batch.pushes, c.pushes) << c.observer_z;
    if (c.pushes == 0) continue;
    const std::vector<ParticleVertex> v = vertices_of(batch.vertices);
    // Each particle is a quad of four vertices and two triangles, so the second particle starts at
    // vertex 4.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].position, glm::vec3(0, 0, -5));  // farthest first
    EXPECT_EQ(v[4].position, glm::vec3(0, 0, 1));
    EXPECT_EQ(v[1].tex_coord, glm::vec2(1, 0));
    EXPECT_EQ(v[0].color[3], c.alpha) << c.observer_z;
    ASSERT_EQ(batch.triangles.triangles.size(), 4u);
    EXPECT_EQ(batch.triangles.triangles[3], (TriangleDefinition{{4, 6, 7}}));
  }
}

// World-space particles are sorted by where they are, not offset by the node's position.
TEST(ParticleSystem, WorldSpaceParticlesSortByTheirOwnPosition) {
  Graph graph;
  ParticleSystem built = system_with({});
  built.coordinate_system.replace_and_mark(CoordinateSystem::World);
  Particle at_origin, ahead;
  at_origin.position = {0, 0, 0};
  ahead.position = {0, 0, 8};
  built.particles = {at_origin, ahead};
  const Handle<Node> h = graph.add_node(Node(std::move(built)));
  // Places the node so that a wrong offset would change the order: moved to z = 20 and z = 28, the
  // particles would be 10 m and 18 m from the observer and the other one would come first.
  graph.node_mut(h).base_mut().local_transform_mut().set_position({0, 0, 20});
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  view.translation = {0, 0, 10};
  CapturedBatch batch;
  DynamicSurfaceCache cache;
  RenderCollectContext context{std::nullopt, BitMask::all(), &batch, &view, &graph, "GBuffer", &cache, 0.0f};
  graph.try_get_as_mut<ParticleSystem>(h)->collect_render_data(context);
  const std::vector<ParticleVertex> v = vertices_of(batch.vertices);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].position, glm::vec3(0, 0, 0));  // 10 m from the observer, the other 2 m
}

TEST(ParticleSystemVisit, TwoEmittersSaveAndLoadAndOneKeepsItsForm) {
  SphereEmitter sphere;
  sphere.radius = 2.0f;
  CylinderEmitter cylinder;
  cylinder.height = 3.0f;
  for (const bool binary : {false, true}) {
    for (const usize count : {usize{1}, usize{2}}) {
      std::vector<Emitter> list{Emitter::sphere(sphere), Emitter::cylinder(cylinder)};
      // A count of 1 leaves just the sphere, whose kind is the 2 looked for in the text.
      list.resize(count);
      ParticleSystem saved = system_with(list);
      saved.material.reset_modified_flag();  // an embedded material needs the resource registry to read back
      // Gives the system living particles to save and moves its generator on from the seed, so the
      // generator check below means something.
      saved.simulate(0.1f);
      Visitor writer;
      ASSERT_TRUE(saved.visit("System", writer).has_value());
      const std::string text = writer.save_ascii_to_string();
      if (count == 1) {
        // The kind beside the item, in the list's own region.
        EXPECT_NE(text.find("Value[Length<u32:1>KindId<i32:2>]"), std::string::npos) << text;
      }
      auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                           : Visitor::load_from_memory(text);
      ASSERT_TRUE(reader.has_value());
      ParticleSystem read;
      read.material.reset_modified_flag();
      ASSERT_TRUE(read.visit("System", *reader).has_value()) << count << binary;
      ASSERT_EQ(read.emitters.get().size(), count);
      Visitor again;
      ASSERT_TRUE(read.visit("System", again).has_value());
      // Saving the loaded system must give the same text again, so anything lost or changed in
      // reading shows up, even where no field is compared directly.
      EXPECT_EQ(again.save_ascii_to_string(), text);
      EXPECT_EQ(read.particles, saved.particles);
      // The generator starts again from its seed.
      ParticleSystemRng fresh;
      // Only the seed is saved, so the position reached in the sequence is lost.
      EXPECT_EQ(read.rng, fresh);
    }
  }
}

TEST(ParticleSystemVisit, BrokenParticleDataIsCheckedOnLoad) {
  SphereEmitter sphere;
  sphere.emitter.lifetime = {1.0f, 1.0f};
  ParticleSystem saved = system_with({Emitter::sphere(sphere)});
  saved.material.reset_modified_flag();
  Particle dead;
  dead.alive = false;
  saved.particles = {Particle{}, dead};
  // Slot 0 is alive, the second 1 is a repeat and 9 is past a list of two, so only the first 1
  // remains. Handing out any of the others could overwrite a living particle or reach outside the
  // list.
  saved.free_particles = {1, 0, 1, 9};  // a living slot, a repeat and a slot past the list
  // A count that does not match the particles; loading brings it back to the one that is alive.
  saved.emitters.get_mut()[0].base().alive_particles = 50;
  Visitor writer;
  ASSERT_TRUE(saved.visit("System", writer).has_value());
  auto reader = Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader.has_value());
  ParticleSystem read;
  ASSERT_TRUE(read.visit("System", *reader).has_value());
  EXPECT_EQ(read.free_particles, (std::vector<u32>{1}));
  EXPECT_EQ(read.emitters.get()[0].base().alive_particles, 1u);

  // Ranges that are not finite and unknown emitter kinds are refused: the emitters keep what they
  // held before the read.
  std::string text = writer.save_ascii_to_string();
  const usize at = text.find("LifeTime[Start<f32:1>");
  ASSERT_NE(at, std::string::npos) << text;
  // The 21 characters replaced are exactly the text searched for, so the rest of the file stays
  // intact.
  text.replace(at, 21, "LifeTime[Start<f32:inf>");
  auto broken = Visitor::load_from_memory(text);
  ASSERT_TRUE(broken.has_value());
  ParticleSystem infinite;
  (void)infinite.visit("System", *broken);
  // The text held one emitter, so an empty list shows that the bad range did not get through.
  EXPECT_TRUE(infinite.emitters.get().empty());

  std::string unknown = writer.save_ascii_to_string();
  const usize kind = unknown.find("KindId<i32:2>");
  ASSERT_NE(kind, std::string::npos);
  unknown.replace(kind, 13, "KindId<i32:7>");
  auto r = Visitor::load_from_memory(unknown);
  ASSERT_TRUE(r.has_value());
  ParticleSystem bad;
  (void)bad.visit("System", *r);
  EXPECT_TRUE(bad.emitters.get().empty());
  Emitter emitter;
  // The kind stands directly in the root region, next to where the item would be, because it is
  // read from the current region and not from inside "Item0".
  auto item = Visitor::load_from_memory(std::string("QXTN:0;\n__ROOT__[KindId<i32:7>]\n{\n}\n"));
  ASSERT_TRUE(item.has_value());
  const auto result = visit_emitter_with_kind("Item0", emitter, *item);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Invalid emitter id 7!"), std::string::npos);
}

TEST(ParticleSystemVisit, GoldenTextOfAnEmptySystem) {
  ParticleSystem system = system_with({});
  system.material.reset_modified_flag();  // its UUID is fresh on every run
  Visitor writer;
  ASSERT_TRUE(system.visit("System", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  // Compares from the emitters to the end of the text and leaves out what comes before. The order
  // of the regions is pinned as well, and so is which values carry flags: the particle lists and
  // the seed do not.
  EXPECT_EQ(text.substr(text.find("\t\tEmitters[")),
            "\t\tEmitters[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Length<u32:0>]{}\n\t\t}\n"
            "\t\tAcceleration[Value<vec3f32:0; -9.81; 0>Flags<u8:1>]{}\n"
            "\t\tColorGradient[Flags<u8:1>]\n\t\t{\n\t\t\tValue[]\n\t\t\t{\n\t\t\t\tPoints[Length<u32:0>]{}\n"
            "\t\t\t}\n\t\t}\n"
            "\t\tEnabled[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tParticles[Length<u32:0>]{}\n"
            "\t\tFreeParticles[Length<u32:0>]{}\n"
            "\t\tRng[Seed<u64:3735928559>]{}\n"
            "\t\tVisibleDistance[Value<f32:30>Flags<u8:1>]{}\n"
            "\t\tCoordinateSystem[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
            "\t\tFadeoutMargin[Value<f32:1.5>Flags<u8:1>]{}\n\t}\n}\n");
}

}  // namespace torvu::particle_system_test
