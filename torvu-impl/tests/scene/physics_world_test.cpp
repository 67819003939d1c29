/*
 * Checks a physics world's default settings, that a copy keeps both a value and its modified flag,
 * and that settings survive a save to text and a load. The second test saves changed parameters
 * and loads them into a fresh world, then edits the same text so that one parameter has another
 * type and loads it into another fresh world.
 */
#include "torvu-impl/scene/physics_world.hpp"

#include <gtest/gtest.h>

namespace torvu::physics_world_test {
namespace {

TEST(PhysicsWorld, DefaultsAndCopies) {
  PhysicsWorld world;
  EXPECT_TRUE(world.enabled.get() && world.enabled.is_modified());
  EXPECT_EQ(world.gravity.get(), glm::vec3(0, -9.81f, 0));
  const IntegrationParameters& p = world.integration_parameters.get();
  EXPECT_FALSE(p.dt);
  EXPECT_EQ(p.min_island_size, 128u);
  EXPECT_EQ(p.num_internal_stabilization_iterations, 4u);
  EXPECT_EQ(dim2::PhysicsWorld().gravity.get(), glm::vec2(0, -9.81f));

  // The value differs from the default and the flag is off, so the checks on the copy hold only if
  // both are carried over.
  world.gravity = InheritableVariable<glm::vec3>::new_non_modified({0, -1, 0});
  const PhysicsWorld copy = world;
  EXPECT_EQ(copy.gravity.get(), glm::vec3(0, -1, 0));
  EXPECT_FALSE(copy.gravity.is_modified());
  EXPECT_EQ(ReflectRef::of(world).type_name(), "torvu_impl::scene::graph::physics::PhysicsWorld");
  EXPECT_EQ(ReflectRef::of(dim2::PhysicsWorld()).type_name(), "torvu_impl::scene::dim2::physics::PhysicsWorld");
}

TEST(PhysicsWorld, SavedSettingsAndUnreadableParameters) {
  PhysicsWorld world;
  world.integration_parameters.get_mut().dt = 0.01f;
  world.integration_parameters.get_mut().num_solver_iterations = 9;
  Visitor writer;
  ASSERT_TRUE(world.visit("PhysicsWorld", writer));
  std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("NumSolverIterations<u64:9>"), std::string::npos) << text;

  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  PhysicsWorld loaded;
  ASSERT_TRUE(loaded.visit("PhysicsWorld", *reader));
  EXPECT_EQ(loaded.integration_parameters.get(), world.integration_parameters.get());

  // A parameter of another kind keeps its value; the others are still read.
  text.replace(text.find("NumSolverIterations<u64:9>"), 26, "NumSolverIterations<f32:9>");
  reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  PhysicsWorld partly;
  ASSERT_TRUE(partly.visit("PhysicsWorld", *reader));
  // The text holds 9, but as f32 instead of u64, so the fresh world's 4 stays and the visit as a
  // whole still succeeds.
  EXPECT_EQ(partly.integration_parameters.get().num_solver_iterations, 4u);
  EXPECT_EQ(partly.integration_parameters.get().dt, 0.01f);
}

}  // namespace
}  // namespace torvu::physics_world_test
