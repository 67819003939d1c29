/*
 * Checks the two-way map between UUIDs and resource paths, the text it is stored as, and the
 * saving of that text to disk. The in-memory tests call render() and the registration methods
 * directly and compare exact strings or lookups. The save tests run in a scratch working
 * directory, so the relative paths they use touch nothing else, and they read the outcome back
 * from both the file and the log. The log is part of the checked behaviour, because save_sync() is
 * called without using any result. A log listener therefore has to exist before the save whose
 * messages it should receive.
 */
#include "torvu-resource/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu {
namespace registry_test {

// The parse result is dereferenced without a check, so the text must be a well-formed UUID
// literal.
Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// kStep sorts before kWall because its text starts with 0a and the other with 5d. Tests that pass
// kWall first rely on this to show that the output order does not come from the input order.
const Uuid kStep = uuid("0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5");
const Uuid kWall = uuid("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4");

TEST(ResourceRegistry, FileText) {
  EXPECT_EQ(ResourceRegistry::render({}), "{}");
  // Each entry stands on its own line with four spaces of indent and a trailing comma, the last
  // entry included. An empty map gives "{}" with no line break inside.
  EXPECT_EQ(ResourceRegistry::render({{kWall, "data/textures/wall.png"}, {kStep, "data/sounds/step.ogg"}}),
            "{\n"
            "    \"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\": \"data/sounds/step.ogg\",\n"
            "    \"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\": \"data/textures/wall.png\",\n"
            "}");
  // Ascending UUID order is the order of the lower-case text: "a..." after "9...".
  EXPECT_EQ(ResourceRegistry::render({{uuid("a0000000-0000-4000-8000-000000000000"), "x"},
                                      {uuid("90000000-0000-4000-8000-000000000000"), "y"}}),
            "{\n"
            "    \"90000000-0000-4000-8000-000000000000\": \"y\",\n"
            "    \"a0000000-0000-4000-8000-000000000000\": \"x\",\n"
            "}");
  EXPECT_EQ(ResourceRegistry::render({{kStep, "data/a\"b\\c\td\xCC\x81.png"}}),
            "{\n    \"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\": \"data/a\\\"b\\\\c\\td\\u{301}.png\",\n}");

  // The byte FF cannot occur in UTF-8, so the path has no text form and render() gives an error
  // instead of a partial or altered file text.
  const auto bad = ResourceRegistry::render({{kStep, "data/\xFF.png"}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(),
            "Unable to serialize resource registry! Reason: path contains invalid UTF-8 characters");
}

TEST(ResourceRegistry, FreshRegistry) {
  const ResourceRegistry registry;
  EXPECT_EQ(registry.path(), "data/resources.registry");
  // A new registry already knows its path and its excluded folders, but it counts as not loaded,
  // which is a separate fact from being empty.
  EXPECT_FALSE(registry.is_loaded());
  EXPECT_EQ(registry.excluded_folders(), (std::set<std::filesystem::path>{"target", "build"}));
  EXPECT_TRUE(registry.is_empty());
}

TEST(ResourceRegistry, OnePathPerUuidAndOneUuidPerPath) {
  ResourceRegistry registry;
  // The return value is the path the UUID had before. It is empty here because the UUID is new,
  // and "data/wall.png" when the same UUID is registered again below.
  EXPECT_EQ(registry.register_path(kWall, "data/wall.png"), std::nullopt);
  EXPECT_EQ(registry.uuid_to_path(kWall), "data/wall.png");
  EXPECT_EQ(registry.path_to_uuid("data/wall.png"), kWall);

  // Moving the UUID to another path frees the old path.
  EXPECT_EQ(registry.register_path(kWall, "data/wall2.png"), "data/wall.png");
  // Without this clean-up the old path would still lead to a UUID that now lives elsewhere, and
  // the two directions would disagree.
  EXPECT_EQ(registry.path_to_uuid("data/wall.png"), std::nullopt);

  // Registering the path under another UUID drops the old entry.
  registry.register_path(kStep, "data/wall2.png");
  // The path can belong to one UUID at a time, so kWall loses its entry altogether and does not
  // fall back to its earlier path "data/wall.png".
  EXPECT_EQ(registry.uuid_to_path(kWall), std::nullopt);
  EXPECT_EQ(registry.paths(), (ResourceRegistryMap{{kStep, "data/wall2.png"}}));

  // Unregistering returns the removed path and clears both directions. Doing it again is harmless
  // and returns nothing.
  EXPECT_EQ(registry.unregister(kStep), "data/wall2.png");
  EXPECT_EQ(registry.unregister(kStep), std::nullopt);
  EXPECT_EQ(registry.path_to_uuid("data/wall2.png"), std::nullopt);

  // Setting the whole map at once must serve both lookups too, so one is checked in each
  // direction.
  registry.set_paths({{kWall, "a.png"}, {kStep, "b.ogg"}});
  EXPECT_EQ(registry.path_to_uuid("b.ogg"), kStep);
  EXPECT_EQ(registry.uuid_to_path(kWall), "a.png");
}

// An IO that refuses to write.
class ReadOnlyIo : public FsResourceIo {
 public:
  // The rest comes from FsResourceIo, so a save that writes nothing with this IO can be traced to
  // this answer alone.
  bool can_write() const override { return false; }
};

// Takes the messages that are waiting and leaves the queue empty, so a second call within a test
// returns just what was logged since the first.
std::vector<std::string> drain(LogReceiver& log) {
  std::vector<std::string> lines;
  while (auto message = log.try_recv()) lines.push_back(message->text);
  return lines;
}

class ResourceRegistrySave : public resource_testing::ScratchDirTest {};

TEST_F(ResourceRegistrySave, WritesTheWholeFileAndMakesItsFolder) {
  // The listener is added before the first save so that both success messages reach it.
  auto log = Log::add_listener();
  ResourceRegistry registry("data/new/resources.registry", std::make_shared<FsResourceIo>());
  registry.save_sync();
  EXPECT_EQ(read("data/new/resources.registry"), "{}");

  registry.register_path(kWall, "data/textures/wall.png");
  registry.register_path(kStep, "data/sounds/step.ogg");
  registry.save_sync();
  // The second save replaces the "{}" of the first one completely; the file equals a fresh render
  // of the current map.
  EXPECT_EQ(read("data/new/resources.registry"), *ResourceRegistry::render(registry.paths()));
  EXPECT_EQ(drain(*log), (std::vector<std::string>{
                             "The registry was successfully saved to data/new/resources.registry!\n",
                             "The registry was successfully saved to data/new/resources.registry!\n",
                         }));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data/new"), {}), 1);
}

TEST_F(ResourceRegistrySave, FailuresAreLoggedAndLeaveTheFile) {
  auto log = Log::add_listener();
  ResourceRegistry read_only("data/resources.registry", std::make_shared<ReadOnlyIo>());
  read_only.register_path(kWall, "data/wall.png");
  read_only.save_sync();
  // The missing folder shows that the save gives up before it creates directories, not merely
  // before it writes the file.
  EXPECT_FALSE(std::filesystem::exists("data"));
  EXPECT_TRUE(drain(*log).empty()) << "an IO that cannot write is not an error";

  // The earlier content acts as a marker: if the file were opened for writing before the text is
  // rendered, "old" would be lost when rendering fails on the FF byte.
  write("data/resources.registry", "old");
  ResourceRegistry bad("data/resources.registry", std::make_shared<FsResourceIo>());
  bad.register_path(kWall, "data/\xFF.png");
  bad.save_sync();
  EXPECT_EQ(read("data/resources.registry"), "old");
  EXPECT_EQ(drain(*log), (std::vector<std::string>{
                             "Unable to write the resource registry at the data/resources.registry path! Reason: "
                             "Custom(\"Unable to serialize resource registry! Reason: path contains invalid UTF-8 "
                             "characters\")\n"}));

  // A file where the folder should be: the folder cannot be made, and the write fails too.
  write("blocked", "");
  // "blocked" is a regular file, so "blocked/sub" cannot be created. The save still goes on to the
  // write after that failure, which is why two messages are expected, the folder's first.
  ResourceRegistry blocked("blocked/sub/resources.registry", std::make_shared<FsResourceIo>());
  blocked.save_sync();
  const auto lines = drain(*log);
  // This stops the test on a wrong count, since the next checks index both lines. They compare
  // prefixes because the rest of each message is the system's own error text.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Operation failed! Reason: Io error: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Unable to write the resource registry at the blocked/sub/resources.registry path! "
                                   "Reason: Io("))
      << lines[1];
}

}  // namespace registry_test
}  // namespace torvu
