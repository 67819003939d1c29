#include "torvu-resource/registry.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace registry_test {

Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

const Uuid kStep = uuid("0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5");
const Uuid kWall = uuid("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4");

TEST(ResourceRegistry, FileText) {
  EXPECT_EQ(ResourceRegistry::render({}), "{}");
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

  const auto bad = ResourceRegistry::render({{kStep, "data/\xFF.png"}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(),
            "Unable to serialize resource registry! Reason: path contains invalid UTF-8 characters");
}

TEST(ResourceRegistry, FreshRegistry) {
  const ResourceRegistry registry;
  EXPECT_EQ(registry.path(), "data/resources.registry");
  EXPECT_FALSE(registry.is_loaded());
  EXPECT_EQ(registry.excluded_folders(), (std::set<std::filesystem::path>{"target", "build"}));
  EXPECT_TRUE(registry.is_empty());
}

TEST(ResourceRegistry, OnePathPerUuidAndOneUuidPerPath) {
  ResourceRegistry registry;
  EXPECT_EQ(registry.register_path(kWall, "data/wall.png"), std::nullopt);
  EXPECT_EQ(registry.uuid_to_path(kWall), "data/wall.png");
  EXPECT_EQ(registry.path_to_uuid("data/wall.png"), kWall);

  // Moving the UUID to another path frees the old path.
  EXPECT_EQ(registry.register_path(kWall, "data/wall2.png"), "data/wall.png");
  EXPECT_EQ(registry.path_to_uuid("data/wall.png"), std::nullopt);

  // Registering the path under another UUID drops the old entry.
  registry.register_path(kStep, "data/wall2.png");
  EXPECT_EQ(registry.uuid_to_path(kWall), std::nullopt);
  EXPECT_EQ(registry.paths(), (ResourceRegistryMap{{kStep, "data/wall2.png"}}));

  EXPECT_EQ(registry.unregister(kStep), "data/wall2.png");
  EXPECT_EQ(registry.unregister(kStep), std::nullopt);
  EXPECT_EQ(registry.path_to_uuid("data/wall2.png"), std::nullopt);

  registry.set_paths({{kWall, "a.png"}, {kStep, "b.ogg"}});
  EXPECT_EQ(registry.path_to_uuid("b.ogg"), kStep);
  EXPECT_EQ(registry.uuid_to_path(kWall), "a.png");
}

}  // namespace registry_test
}  // namespace torvu
