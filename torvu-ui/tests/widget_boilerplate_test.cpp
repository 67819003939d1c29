// The identity table behind the widget type UUIDs, the widget registry built from it, and saved
// user interfaces read back through it. What every widget type answers alike (downcasts, copies,
// type name, size, summary) is in widget_copies_test.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_identity.hpp"
#include "ui_scratch_folder.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

// ---- Identities ------------------------------------------------------------------------------

TEST(WidgetIdentity, TheTableHoldsOneUuidPerTypeButTheMatrixEditorSizes) {
  std::set<std::string_view> uuids;
  std::set<std::string_view> names;
  usize registered = 0;
  for (const WidgetIdentity& row : kWidgetIdentities) {
    EXPECT_TRUE(Uuid::parse(row.uuid).has_value()) << row.type;
    EXPECT_TRUE(row.type_name.starts_with("torvu_ui::")) << row.type;
    uuids.insert(row.uuid);
    names.insert(row.type_name);
    registered += row.registered;
  }
  EXPECT_EQ(uuids.size(), 220u);
  EXPECT_EQ(names.size(), 244u);
  EXPECT_EQ(registered, 127u);

  // The three matrix editor sizes of one element type share their UUID.
  EXPECT_EQ(find_widget_identity("torvu_ui::matrix::MatrixEditor<2, 2, f32>")->uuid,
            find_widget_identity("torvu_ui::matrix::MatrixEditor<4, 4, f32>")->uuid);
  // Two UUIDs differing only in their last two bytes are different types, hashed apart.
  constexpr Uuid strings =
      generic_widget_type_uuid<"torvu_ui::inspector::editors::collection::CollectionEditor", std::string>;
  constexpr Uuid paths =
      generic_widget_type_uuid<"torvu_ui::inspector::editors::collection::CollectionEditor",
                               std::filesystem::path>;
  EXPECT_EQ(strings.to_string(), "0a7b436d-65d7-0148-27ad-e5d569227b25");
  EXPECT_EQ(paths.to_string(), "0a7b436d-65d7-0148-27ad-e5d5692274da");
  EXPECT_NE(strings, paths);
  EXPECT_NE(std::hash<Uuid>()(strings), std::hash<Uuid>()(paths));
  // Argument texts are the reflection's.
  EXPECT_EQ((generic_widget_type_uuid<"torvu_ui::numeric::NumericUpDown", usize>).to_string(),
            "9a5cc947-e3b4-0c46-2b2b-37d19f29e33e");
  EXPECT_EQ((generic_widget_type_uuid<"torvu_ui::vec::VecEditor", f32, std::integral_constant<usize, 3>>)
                .to_string(),
            "00219605-f615-495c-953e-682bed0d71e6");
  // Printed first byte first.
  EXPECT_EQ(Canvas::kTypeUuid.to_string(), "6b843a36-53da-467b-b85e-2380fe891ca1");
  EXPECT_EQ(Canvas::kTypeUuid.as_bytes()[0], 0x6b);
}

TEST(WidgetIdentity, TheRegistryHoldsTheRegisteredBuiltTypesAndAgreesWithTheEntryTable) {
  std::set<std::string> built;
  for (const BuiltWidgetType& type : built_widget_types()) built.insert(type.type_uuid.to_string());
  std::set<std::string> expected;
  std::set<std::string> registered_rows;
  for (const WidgetIdentity& row : kWidgetIdentities) {
    if (!row.registered) continue;
    registered_rows.insert(std::string(row.uuid));
    if (built.contains(std::string(row.uuid))) expected.insert(std::string(row.uuid));
  }
  WidgetConstructorContainer registry = new_widget_constructor_container();
  std::set<std::string> held;
  for (const auto& [uuid, entry] : *registry.map()) held.insert(uuid.to_string());
  EXPECT_EQ(held, expected);
  EXPECT_FALSE(held.contains(Thumb::kTypeUuid.to_string()));

  // The graph library's table of registry entries names the registered rows but three parts that
  // only their owners' builders make: registered so that their owners read back, offered to
  // nobody on their own.
  for (const std::string_view part : {"torvu_ui::navigation::NavigationLayer",
                                      "torvu_ui::file_browser::menu::ItemContextMenu",
                                      "torvu_ui::color::gradient::ColorPointsCanvas"}) {
    EXPECT_EQ(registered_rows.erase(std::string(find_widget_identity(part)->uuid)), 1u) << part;
  }
  std::set<std::string> entries;
  for (const WidgetEntryInfo& info : widget_constructor_entries()) entries.insert(info.type_uuid.to_string());
  EXPECT_EQ(entries, registered_rows);
}

// ---- Saved user interfaces -------------------------------------------------------------------

std::string dump(const UserInterface& ui) {
  std::string text;
  ui.recursive_summary(0, ui.root_canvas, text);
  return text;
}

Visitor reader_over(std::string_view text, bool with_registry) {
  auto reader = Visitor::load_from_memory(text);
  EXPECT_TRUE(reader.has_value());
  reader->blackboard().register_object(ui_test::make_manager());
  if (with_registry) {
    reader->blackboard().register_object(
        std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container()));
  }
  return std::move(*reader);
}

TEST(SavedWidgets, ReadingWithoutTheRegistryFailsAndLeavesTheInterfaceAlone) {
  UserInterface saved(glm::vec2(100.0f));
  saved.add_node(UiNode(Button()));
  const std::string text = saved.save_to_string();

  UserInterface read(glm::vec2(50.0f));
  read.add_node(UiNode(Text()));
  const std::string before = dump(read);
  Visitor reader = reader_over(text, false);
  const auto result = read.visit("Ui", reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "user defined error: Visitor environment must contain serialization context!");
  EXPECT_EQ(dump(read), before);

  // A pool read on its own fails the same way.
  Visitor bare = std::move(*Visitor::load_from_memory(text));
  EXPECT_EQ(UiNodeKind::make(Button::kTypeUuid, bare).error().to_string(),
            "user defined error: Visitor environment must contain serialization context!");
}

TEST(SavedWidgets, AnUnregisteredUuidIsNamedInTheError) {
  UserInterface ui(glm::vec2(100.0f));
  ui.add_node(UiNode(Button()));
  std::string text = ui.save_to_string();
  const std::string button = Button::kTypeUuid.to_string();
  ASSERT_NE(text.find(button), std::string::npos);
  text.replace(text.find(button), button.size(), "9a5cc947-e3b4-0c46-2b2b-37d19f29e33e");

  UserInterface read(glm::vec2(10.0f));
  Visitor reader = reader_over(text, true);
  const auto result = read.visit("Ui", reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "user defined error: Unknown widget type uuid 9a5cc947-e3b4-0c46-2b2b-37d19f29e33e!");
}

class SavedWidgetFiles : public ui_test::UiScratchFolder {};

TEST_F(SavedWidgetFiles, EveryRegisteredBuiltTypeReadsBackFromAFile) {
  UserInterface ui(glm::vec2(640.0f, 480.0f));
  usize added = 0;
  for (const BuiltWidgetType& type : built_widget_types()) {
    if (!find_widget_identity(type.type_name)->registered) continue;
    // Made by the library, which builds every type's constructors anyway.
    std::unique_ptr<Control> widget = new_built_widget(type.type_name);
    ASSERT_NE(widget, nullptr) << type.type_name;
    widget->widget_mut().name = ImmutableString(type.type_name.substr(10));
    // Every image the builder makes (and every image read) updates each frame.
    if (type.type_id == TypeId::of<Image>()) widget->widget_mut().need_update = true;
    ui.add_node(UiNode(std::move(widget)));
    ++added;
  }
  EXPECT_EQ(added, 127u);
  const std::filesystem::path path = "data/every_widget.ui";
  ASSERT_TRUE(ui.save_to_file(path));
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();

  UserInterface read(glm::vec2(10.0f));
  Visitor reader = reader_over(bytes.str(), true);
  // Shared widget handles (the gradient editor's and the curve editor's menus) take the interface's
  // sender, as the loader gives it.
  reader.blackboard().register_object(std::make_shared<UiMessageSender>(read.sender()));
  const auto result = read.visit("Ui", reader);
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(dump(read), dump(ui));
  EXPECT_EQ(read.save_to_string(), ui.save_to_string());
}

}  // namespace
}  // namespace torvu
