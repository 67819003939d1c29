/*
 * Checks the container of built-in resources and the way a manager answers from it. Entries are
 * looked up by path or uuid, copies share the resource and its borrowed bytes, and a request hands
 * out the built-in itself, not a loaded duplicate.
 */
#include "torvu-resource/built_in_resource.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"
#include "test_loaders.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {
namespace {

using resource_testing::TextData;

// The data sources only borrow these bytes, so they need static storage. The copy test compares
// this very address.
constexpr u8 kShaderBytes[] = {'s', 'h', 'a', 'd', 'e', 'r'};

BuiltInResource<TextData> make_built_in(const char* id, const char* text, Uuid uuid) {
  return BuiltInResource<TextData>{id, DataSource{std::string_view("shader"), std::span<const u8>(kShaderBytes)},
                                   Resource<TextData>::new_ok(uuid, ResourceKind::External, TextData(text))};
}

// The two ids differ in spelling but are the same path, as a doubled slash and an inner "." do not
// count. The second add therefore returns the first entry and takes its place, while the map key
// keeps the first spelling.
TEST(BuiltInResources, SamePathReplacesAndKeepsTheFirstKey) {
  BuiltInResourcesContainer container;
  const auto first = make_built_in("standard/shader", "one", Uuid::new_v4());
  const auto second = make_built_in("standard//./shader", "two", Uuid::new_v4());
  EXPECT_FALSE(container.add_untyped(first.to_untyped()));
  auto replaced = container.add_untyped(second.to_untyped());
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->resource, first.resource.untyped);
  EXPECT_EQ(container.len(), 1u);
  EXPECT_EQ(container.entries().begin()->first, "standard/shader");
  EXPECT_EQ(container.find("standard/shader")->resource, second.resource.untyped);
  // A leading "." does count as part of the path, so this spelling finds nothing.
  EXPECT_EQ(container.find("./standard/shader"), nullptr);
  EXPECT_EQ(container.find_by_uuid(second.resource.resource_uuid())->id, "standard//./shader");
}

TEST(BuiltInResources, CopiesShareBorrowedBytes) {
  const auto built_in = make_built_in("Default Shader", "x", Uuid::new_v4());
  const auto copy = built_in;
  EXPECT_EQ(copy.data_source->byte_view().data(), kShaderBytes);
  EXPECT_EQ(copy.data_source->extension_text(), "shader");
  EXPECT_EQ(copy.resource, built_in.resource);
}

TEST(BuiltInResources, RequestByPathGivesTheBuiltInWithoutTheFileSystem) {
  auto pool = std::make_shared<TaskPool>(1);
  const auto built_in = make_built_in("Default Shader", "compiled in", uuid_literal("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));
  const ResourceManager a(std::make_shared<FsResourceIo>(), pool);
  const ResourceManager b(std::make_shared<FsResourceIo>(), pool);
  a.add_built_in(built_in);
  b.add_built_in(built_in);
  // No loader takes the name, and no registry is loaded: the built-in still answers.
  EXPECT_EQ(a.request<TextData>("Default Shader"), built_in.resource);
  EXPECT_EQ(b.request_untyped("Default Shader"), built_in.resource.untyped);
  EXPECT_EQ(a.state()->uuid_to_resource_path(built_in.resource.resource_uuid()), std::filesystem::path("Default Shader"));
  EXPECT_EQ(a.state()->uuid_to_resource_path(Uuid::new_v4()), std::nullopt);

  // A handle that knows only its uuid, and so is a different cell from the built-in. The request
  // must redirect this variable to the built-in's cell, which the comparison then confirms.
  UntypedResource read_back = UntypedResource::new_unloaded(built_in.resource.resource_uuid(), ResourceKind::External);
  a.request_resource(read_back);
  EXPECT_EQ(read_back, built_in.resource.untyped);
  // Serving a built-in adds nothing to the manager's own list of resources.
  EXPECT_TRUE(a.state()->resources().empty());
}

}  // namespace
}  // namespace torvu
