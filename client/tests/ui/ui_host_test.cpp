#include "client/ui/ui_host.hpp"

#include <gtest/gtest.h>

#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-resource/manager.hpp"
#include "ui/ui_host_support.hpp"

namespace varlen::client::test {
namespace {

constexpr glm::vec2 kHostSize{800.0f, 600.0f};

TEST(UserInterfaceHostRegistry, AHostBuildsTheToolkitsRegistryAtItsStartAndCanShareIt) {
  const UserInterfaceHost host(kHostSize);
  ASSERT_NE(host.widget_constructors(), nullptr);
  const std::set<std::string> held = registry_uuids(*host.widget_constructors());
  EXPECT_EQ(held, toolkit_registry_uuids());
  EXPECT_TRUE(held.contains("6b843a36-53da-467b-b85e-2380fe891ca1"));  // Canvas, the root of every interface

  const UserInterfaceHost sharing(kHostSize, host.widget_constructors());
  EXPECT_EQ(sharing.widget_constructors(), host.widget_constructors());
  const UserInterfaceHost other(kHostSize);
  EXPECT_NE(other.widget_constructors(), host.widget_constructors());
}

// A saved interface read into a fresh host, in both saved forms, is the one saved: same nodes,
// same summaries, same saved text; and the host runs its frames on it.
TEST(UserInterfaceHostRegistry, ASavedInterfaceReadsBackThroughTheHostsRegistry) {
  UserInterfaceHost source(kHostSize);
  build_sample_interface(source.user_interface());
  source.update(kHostSize, 0.016f);
  const std::string text = saved_text(source.user_interface());
  const std::string binary = saved_binary(source.user_interface());
  ASSERT_FALSE(binary.empty());
  source.update(kHostSize, 0.016f);
  const torvu::UiDrawList& drawn = *source.draw_list();
  ASSERT_FALSE(drawn.commands.empty());

  for (const std::string* saved : {&text, &binary}) {
    UserInterfaceHost host(kHostSize);
    const torvu::ResourceManager resources = ui_resource_manager(host.widget_constructors());
    const auto read = host.read_saved(*saved, resources, nullptr);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(summary_dump(host.user_interface()), summary_dump(source.user_interface()));
    // Laid out and drawn like the interface it was saved from, and saved alike.
    host.update(kHostSize, 0.016f);
    EXPECT_EQ(host.draw_list()->commands.size(), drawn.commands.size());
    EXPECT_EQ(host.draw_list()->vertices.size(), drawn.vertices.size());
    EXPECT_EQ(saved_text(host.user_interface()), saved_text(source.user_interface()));
  }
}

// The host reads through its own registry: a record whose type it does not hold fails, named,
// and the interface it had stays.
TEST(UserInterfaceHostRegistry, ATypeTheRegistryLacksFailsTheReadAndLeavesTheInterface) {
  UserInterfaceHost source(kHostSize);
  build_sample_interface(source.user_interface());
  std::string text = saved_text(source.user_interface());
  const std::string canvas = "6b843a36-53da-467b-b85e-2380fe891ca1";

  struct Case {
    std::string what;
    std::string saved;
    std::shared_ptr<WidgetConstructors> registry;
    std::string error;
  };
  std::string unknown = text;
  for (std::size_t at = unknown.find(canvas); at != std::string::npos; at = unknown.find(canvas, at))
    unknown.replace(at, canvas.size(), "9a5cc947-e3b4-0c46-2b2b-37d19f29e33e");
  const std::vector<Case> cases{
      {"a UUID no build gives", unknown, nullptr,
       "user defined error: Unknown widget type uuid 9a5cc947-e3b4-0c46-2b2b-37d19f29e33e!"},
      {"an empty registry", text, empty_registry(),
       "user defined error: Unknown widget type uuid " + canvas + "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = c.registry ? std::make_unique<UserInterfaceHost>(kHostSize, c.registry)
                           : std::make_unique<UserInterfaceHost>(kHostSize);
    UserInterfaceHost& host = *made;
    build_sample_interface(host.user_interface());
    const std::string before = saved_text(host.user_interface());
    const torvu::ResourceManager resources = ui_resource_manager(host.widget_constructors());
    const auto read = host.read_saved(c.saved, resources, nullptr);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
    EXPECT_EQ(saved_text(host.user_interface()), before);
    host.update(kHostSize, 0.016f);
  }
}

}  // namespace
}  // namespace varlen::client::test
