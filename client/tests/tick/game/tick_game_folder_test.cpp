// A game record's engine writes beside what it is asked for (the resource registry beside a
// sound it looked for): in a folder of the record's own, never in the test binary's folder, where
// it would outlive the run and meet the next one.
#include <gtest/gtest.h>

#include <filesystem>

#include "tick/game/tick_support.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::client::tick_test {
namespace {

TEST(TickGameFolder, WhatTheEngineWritesStaysOutOfTheTestsFolder) {
  const torvu::test::ScratchWorkingFolder tests_folder("varlen-tick-outside");
  {
    TickGame t(false);
    t.e.load_registry();
    (void)t.e.engine.resource_manager.request<torvu::sound::SoundBuffer>("data/sounds/player/jump.ogg");
  }
  EXPECT_EQ(std::filesystem::current_path(), tests_folder.path());
  EXPECT_TRUE(std::filesystem::is_empty(tests_folder.path()));
}

}  // namespace
}  // namespace varlen::client::tick_test
