#include "torvu-ui/constructor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/navigation.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace {

// Every registered type matches its entry of the widget table: UUID, one variant of the table's
// name, the table's group, and the library's name. Types still to be written are not in yet.
TEST(WidgetConstructorRegistry, RegisteredTypesMatchTheWidgetTable) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  const auto view = registry.map();
  usize matched = 0;
  for (const WidgetEntryInfo& info : widget_constructor_entries()) {
    const auto found = view->find(info.type_uuid);
    if (found == view->end()) continue;
    ++matched;
    const WidgetConstructor& entry = found->second;
    ASSERT_EQ(entry.variants.size(), 1u) << info.type_name;
    EXPECT_EQ(entry.variants[0].name, info.variant) << info.type_name;
    EXPECT_EQ(entry.group, info.group) << info.type_name;
    EXPECT_EQ(entry.assembly_name, "torvu-ui") << info.type_name;
  }
  // The rest are the parts only their owners' builders make: read back, offered to nobody.
  std::set<std::string> parts;
  for (const auto& [uuid, entry] : *view) {
    const bool listed = std::ranges::any_of(widget_constructor_entries(),
                                            [&](const WidgetEntryInfo& info) { return info.type_uuid == uuid; });
    if (listed) continue;
    EXPECT_TRUE(entry.variants.empty()) << uuid.to_string();
    parts.insert(uuid.to_string());
  }
  EXPECT_EQ(parts, (std::set<std::string>{NavigationLayer::kTypeUuid.to_string(),
                                          ItemContextMenu::kTypeUuid.to_string(),
                                          ColorPointsCanvas::kTypeUuid.to_string()}));
  EXPECT_EQ(matched + parts.size(), view->size());
  EXPECT_GE(matched, 1u);
}

TEST(WidgetConstructorRegistry, VariantsAddToTheInterfaceDefaultsDoNot) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  UserInterface ui(glm::vec2(100.0f));
  const std::optional<UiNode> blank = registry.try_create(Canvas::kTypeUuid);
  ASSERT_TRUE(blank);
  EXPECT_EQ(ui.nodes().alive_count(), 1u);
  EXPECT_EQ(blank->widget().width.get(), 0.0f);  // the all-empty widget a file fills in

  Handle<UiNode> made;
  {
    auto view = registry.map();
    VariantResult<UiNode> result = (*view)[Canvas::kTypeUuid].variants[0].constructor(ui);
    ASSERT_TRUE(result.is_handle());
    made = *result.as_handle();
  }
  EXPECT_EQ(ui.node(made).name(), "Canvas");
  EXPECT_EQ(ui.nodes().alive_count(), 2u);
  EXPECT_FALSE(registry.try_create(uuid_literal("00000000-0000-4000-8000-000000000001")));
}

}  // namespace
}  // namespace torvu
