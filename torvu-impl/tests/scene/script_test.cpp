/*
 * Takes ScriptRecord, the slot that holds one optional script, through saving and loading and
 * checks its count of live records. The round trips write a slot with a Visitor, turn it into
 * text, sometimes alter that text, and read it back through reader_of, which supplies the
 * constructors needed to turn a type UUID into a script.
 */
#include "torvu-impl/scene/script.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"

namespace torvu::script_test {
namespace {

using namespace scene_testing;

// The context has to be on the blackboard before the first visit of a slot. A failed load is
// passed on without one.
std::expected<Visitor, VisitError> reader_of(const std::string& text) {
  auto reader = Visitor::load_from_memory(text);
  if (reader) reader->blackboard().register_object(make_context());
  return reader;
}

TEST(ScriptSlot, AnEmptySlotIsANilTypeUuid) {
  ScriptRecord empty;
  Visitor writer;
  ASSERT_TRUE(empty.visit("Item0", writer));
  const std::string text = writer.save_ascii_to_string();
  EXPECT_EQ(text, "QXTN:0;\n__ROOT__[]\n{\n\tItem0[TypeUuid<uuid:00000000-0000-0000-0000-000000000000>]{}\n}\n");
  auto reader = reader_of(text);
  // Starts out filled, so the last check shows that reading an empty slot clears the old script. A
  // default record would pass even if the visit did nothing.
  ScriptRecord loaded(counter_script());
  ASSERT_TRUE(loaded.visit("Item0", *reader));
  EXPECT_FALSE(loaded.script);
}

// The script passes skip their walk over every node while no record lives: a count that missed
// a copy or a move would hide a node's scripts from them, one that missed a destruction would
// keep the walk for good.
TEST(ScriptSlot, TheRecordsAliveAreCountedThroughCopiesMovesAndGrowth) {
  // The count is shared by all records in the process, so the checks are relative to where it
  // stood.
  const usize before = ScriptRecord::live_count();
  {
    std::vector<ScriptRecord> slots;
    for (int i = 0; i < 9; ++i) slots.emplace_back(counter_script(i));  // the vector moves them as it grows
    EXPECT_EQ(ScriptRecord::live_count(), before + 9);
    std::vector<ScriptRecord> copies = slots;
    EXPECT_EQ(ScriptRecord::live_count(), before + 18);
    // A moved-from record still lives until it is destroyed, so a move adds one: 18 becomes 19.
    ScriptRecord moved(std::move(copies.front()));
    EXPECT_EQ(ScriptRecord::live_count(), before + 19);
    copies.clear();
    slots.erase(slots.begin(), slots.begin() + 4);
    // clear() destroys 9 and erase 4, so 19 becomes 6: five in `slots` plus `moved`.
    EXPECT_EQ(ScriptRecord::live_count(), before + 6);
    // Assignment creates no record and destroys none, so the count stays at 6.
    moved = slots.back();
    EXPECT_EQ(ScriptRecord::live_count(), before + 6);
  }
  EXPECT_EQ(ScriptRecord::live_count(), before);
}

TEST(ScriptSlot, ScriptsWithTheirProgressAndTheOlderLayout) {
  ScriptRecord record(counter_script(7));
  record.script->initialized = true;
  Visitor writer;
  ASSERT_TRUE(record.visit("Item0", writer));
  const std::string text = writer.save_ascii_to_string();
  auto reader = reader_of(text);
  ScriptRecord loaded;
  ASSERT_TRUE(loaded.visit("Item0", *reader));
  ASSERT_TRUE(loaded.script);
  EXPECT_EQ(loaded.script->debug(), "CounterScript(7)");
  EXPECT_TRUE(loaded.script->initialized);

  // The older layout keeps the script's data straight under "ScriptData".
  Visitor old_writer;
  {
    // The guard must stay alive while the fields are written, so that they land inside "Item0".
    // The block closes it before the text is saved.
    auto slot = old_writer.enter_region("Item0");
    Uuid type = CounterScript::kTypeUuid;
    ASSERT_TRUE(torvu::visit("TypeUuid", type, old_writer));
    CounterScript script;
    script.count = 3;
    ASSERT_TRUE(script.visit("ScriptData", old_writer));
  }
  auto old_reader = reader_of(old_writer.save_ascii_to_string());
  ScriptRecord compat;
  std::vector<Logged> logged;
  // ASSERT inside the lambda leaves only the lambda, so the script is checked again below before
  // it is used.
  logged = logged_during([&] { ASSERT_TRUE(compat.visit("Item0", *old_reader)); });
  ASSERT_TRUE(compat.script);
  EXPECT_EQ(compat.script->debug(), "CounterScript(3)");
  const auto warnings = texts_at(logged, LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1], "Script instance of id " + CounterScript::kTypeUuid.to_string() +
                             " loaded successfully using compatibility loader! Resave the script!");
}

TEST(ScriptSlot, AnUnknownScriptTypeFailsTheSlot) {
  ScriptRecord record(counter_script());
  Visitor writer;
  ASSERT_TRUE(record.visit("Item0", writer));
  std::string text = writer.save_ascii_to_string();
  const std::string uuid = CounterScript::kTypeUuid.to_string();
  // The replacement is a well-formed UUID, so the text still parses and the failure comes from the
  // constructor lookup.
  text.replace(text.find(uuid), uuid.size(), "00000000-0000-4000-8000-000000000077");
  auto reader = reader_of(text);
  ScriptRecord loaded;
  const VisitResult result = loaded.visit("Item0", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "user defined error: There is no corresponding script constructor for 00000000-0000-4000-8000-000000000077 "
            "type!");
}

}  // namespace
}  // namespace torvu::script_test
