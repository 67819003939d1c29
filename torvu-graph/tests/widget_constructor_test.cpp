/*
 * Checks the table of widget constructor entries (size, split by family, order, names and UUIDs)
 * and then that a row can become a working constructor in a registry. The table tests read
 * widget_constructor_entries directly or pick one row through entry_named. The last test uses
 * small local widget, node and interface types to follow one row from the table into the registry,
 * and from there to a node spawned in the interface's pool.
 */
#include "torvu-graph/widget_constructor.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace widget_constructor_test {

using namespace torvu;

// A missing name records a test failure but still returns the first row, so the caller has a valid
// reference to go on with. This needs a table that is not empty.
const WidgetEntryInfo& entry_named(std::string_view type_name) {
  for (const WidgetEntryInfo& entry : widget_constructor_entries())
    if (entry.type_name == type_name) return entry;
  ADD_FAILURE() << "no entry " << type_name;
  return widget_constructor_entries().front();
}

TEST(WidgetConstructorEntries, CountsAndDistinctUuids) {
  const auto entries = widget_constructor_entries();
  // The family counts checked below add up to this size: 56 + 8 + 10 + 10 + 10 + 30 = 124.
  ASSERT_EQ(entries.size(), 124u);
  std::map<std::optional<WidgetEditorFamily>, usize> per_family;
  std::set<Uuid> uuids;
  for (const WidgetEntryInfo& entry : entries) {
    // Rows without a family are counted under the nullopt key; a key seen for the first time
    // starts at zero.
    ++per_family[entry.family];
    EXPECT_TRUE(uuids.insert(entry.type_uuid).second) << entry.type_name;
    EXPECT_FALSE(entry.type_uuid.is_nil());
  }
  EXPECT_EQ(per_family[std::nullopt], 56u);
  EXPECT_EQ(per_family[WidgetEditorFamily::BitField], 8u);
  EXPECT_EQ(per_family[WidgetEditorFamily::NumericUpDown], 10u);
  EXPECT_EQ(per_family[WidgetEditorFamily::RangeEditor], 10u);
  EXPECT_EQ(per_family[WidgetEditorFamily::RectEditor], 10u);
  EXPECT_EQ(per_family[WidgetEditorFamily::VecEditor], 30u);
}

TEST(WidgetConstructorEntries, RegistrationOrderAndNames) {
  const auto entries = widget_constructor_entries();
  struct Case {
    usize position;  // from 1, as registered
    std::string_view type_name, group, variant, uuid;
  };
  const Case cases[] = {
      {1, "BitField<u8>", "Bit", "Bit Field<u8>", "1695811a-1aa7-00b9-2d66-709a931a3b5a"},
      {9, "Border", "Visual", "Border", "6aba3dc5-831d-481a-bc83-ec10b2b2bf12"},
      {11, "ToggleButton", "Input", "ToggleButton", "8d8f114d-7fc6-4d7e-8f57-cd4e39958c36"},
      {13, "CheckBox", "Input", "CheckBox", "3a866ba8-7682-4ce7-954a-46360f5837dc"},
      {28, "NumericUpDown<u8>", "Numeric", "Numeric Up Down<u8>", "82deded8-1afc-02eb-111b-2741c1b5eec1"},
      {47, "RangeEditor<f64>", "Range", "Range Editor<f64>", "d47209da-54ec-0efa-2d17-b2a0eca3c927"},
      {86, "Inspector", "", "Inspector", "c599c0f5-f749-4033-afed-1a9949c937a1"},
      {95, "VecEditor<i64, 2>", "Vector", "Vec Editor<i64, 2>", "51b2926d-d132-4b2f-8907-f29b5a0bab32"},
      {106, "VecEditor<f32, 3>", "Vector", "Vec Editor<f32, 3>", "00219605-f615-495c-953e-682bed0d71e6"},
      {117, "VecEditor<f64, 4>", "Vector", "Vec Editor<f64, 4>", "bed6e06c-9f65-4cec-8aba-3df7aefa1505"},
      {124, "Selector", "Input", "Selector", "25118853-5c3c-4197-9e4b-2e3b9d92f4d2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_name);
    // Positions count from 1 and the table from 0, so position 28 reads entries[27].
    const WidgetEntryInfo& entry = entries[c.position - 1];
    EXPECT_EQ(entry.type_name, c.type_name);
    EXPECT_EQ(entry.group, c.group);
    EXPECT_EQ(entry.variant, c.variant);
    EXPECT_EQ(entry.type_uuid.to_string(), c.uuid);
  }
  // Element types follow the family order within each range.
  const auto names = widget_element_type_names();
  for (usize i = 0; i < 10; ++i) {
    // Index 27 is position 28, where the NumericUpDown rows start with u8. Indices 107 to 116 are
    // positions 108 to 117, the last being VecEditor<f64, 4>.
    EXPECT_EQ(entries[27 + i].element, names[i]);
    EXPECT_EQ(entries[107 + i].components, 4u);
  }
}

TEST(WidgetConstructorEntries, AnimationWidgetsShareTheSceneNodeUuids) {
  EXPECT_EQ(entry_named("ui::AnimationPlayer").type_uuid.to_string(), "44d1c94e-354f-4f9a-b918-9d31c28aa16a");
  EXPECT_EQ(entry_named("ui::AnimationBlendingStateMachine").type_uuid.to_string(),
            "4b08c753-2a10-41e3-8fb2-4fd0517e86bc");
}

// A stand-in widget of a generic family, registered the way the user-interface library does.
struct Widget {
  // UiNode deletes its widget through this base, so the destructor has to be virtual.
  virtual ~Widget() = default;
};
struct UiNode {
  explicit UiNode(std::unique_ptr<Widget> widget) : widget(std::move(widget)) {}
  std::unique_ptr<Widget> widget;
};
struct UserInterface {
  Pool<UiNode> nodes;
};
template <class T>
struct NumericEditor final : Widget {
  T value{};
  // Reflected under the family's name, not the struct's own.
  TORVU_REFLECT(NumericEditor, "torvu_ui::numeric::NumericUpDown", "torvu-ui", TORVU_FIELD(value))
};

TEST(WidgetConstructorEntries, GenericInstancesAreBuiltInPlace) {
  GraphNodeConstructorContainer<UiNode, UserInterface> registry;
  const WidgetEntryInfo& info = entry_named("NumericUpDown<u8>");
  registry.add_entry(info.type_uuid, [&] {
    // The row supplies the group and the variant name, and its UUID is the registry key. The inner
    // function runs when a variant's constructor is called, and spawns into the interface passed
    // to that call.
    return generic_widget_entry<NumericEditor<u8>, UiNode, UserInterface>(info, [](UserInterface& ui) {
      return VariantResult<UiNode>::handle(ui.nodes.spawn(UiNode(std::make_unique<NumericEditor<u8>>())));
    });
  });
  const auto view = registry.map();
  // This refers into the map reached through view, so view has to stay in scope while entry is
  // used.
  const auto& entry = view->at(info.type_uuid);
  EXPECT_EQ(entry.group, "Numeric");
  EXPECT_EQ(entry.assembly_name, kWidgetAssemblyName);
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Numeric Up Down<u8>");
  UserInterface ui;
  const auto made = entry.variants[0].constructor(ui);
  // Ends the test if no handle came back, because the next check dereferences it.
  ASSERT_TRUE(made.is_handle());
  EXPECT_TRUE(ui.nodes.is_valid_handle(*made.as_handle()));
}

}  // namespace widget_constructor_test
