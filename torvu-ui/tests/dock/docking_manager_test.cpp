#include "torvu-ui/dock/mod.hpp"

#include <gtest/gtest.h>

#include "dock/dock_test_support.hpp"
#include "torvu-core/log.hpp"

namespace torvu {
namespace {

using dock_test::DockUi;

std::vector<std::string> warnings(LogReceiver& log) {
  std::vector<std::string> out;
  while (auto m = log.try_recv())
    if (m->level == LogLevel::Warning) out.push_back(m->text);
  return out;
}

TEST(DockingManager, FloatingWindowRequestsAndLinks) {
  DockUi d;
  const Handle<UiNode> a = d.window("A");
  const Handle<UiNode> b = d.window("B");
  d.manager(TileContent());
  struct Step {
    DockingManagerMessage message;
    const char* floating;
  };
  const Step steps[] = {
      {DockingManagerMessage::AddFloatingWindow{a}, "[A]"},
      {DockingManagerMessage::AddFloatingWindow{a}, "[A]"},
      {DockingManagerMessage::AddFloatingWindow{b}, "[A, B]"},
      {DockingManagerMessage::RemoveFloatingWindow{d.root()}, "[A, B]"},
      {DockingManagerMessage::RemoveFloatingWindow{a}, "[B]"},
  };
  for (const Step& s : steps) {
    d.ui.send(d.docking, s.message);
    d.settle();
    EXPECT_EQ(d.floating(), s.floating) << s.message.debug();
  }
  // A report changes nothing; a link under any widget takes the window off the list.
  d.ui.post(d.docking, DockingManagerMessage(DockingManagerMessage::AddFloatingWindow{a}));
  d.settle();
  EXPECT_EQ(d.floating(), "[B]");
  const Handle<UiNode> holder = controls_test::sized(d.ui, {10.0f, 10.0f});
  d.ui.send(b, WidgetMessage(WidgetMessage::LinkWith{holder}));
  d.settle();
  EXPECT_EQ(d.floating(), "[]");
}

TEST(DockingManager, LayoutsBuildTilesOverWindowsFoundByName) {
  using D = TileContentDescriptor;
  struct Case {
    const char* name;
    TileDescriptor root;
    const char* tree;
  };
  const Case cases[] = {
      {"split",
       TileDescriptor::split(0.3f, Orientation::Horizontal, TileDescriptor::window("A"),
                             TileDescriptor::window("B")),
       "HorizontalTiles(0.3)[Window(A) | Window(B)]"},
      {"tabs with one name missing",
       TileDescriptor{D::MultiWindow{2, {ImmutableString("A"), ImmutableString("X"), ImmutableString("B")}}},
       "MultiWindow[A, B]@2"},
      {"tabs with one found", TileDescriptor{D::MultiWindow{0, {ImmutableString("X"), ImmutableString("B")}}},
       "Window(B)"},
      {"a missing window", TileDescriptor::window("X"), "Empty"},
  };
  for (const Case& c : cases) {
    DockUi d;
    const Handle<UiNode> a = d.window("A");
    const Handle<UiNode> b = d.window("B");
    d.ui.send(a, WindowMessage(WindowMessage::Close{}));
    d.manager(TileContent());
    const Handle<UiNode> old_root = d.root();
    d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::Layout{{{}, c.root}}));
    d.settle();
    EXPECT_EQ(d.tree(d.root()), c.tree) << c.name;
    EXPECT_EQ(d.ui.try_get(old_root), nullptr) << c.name;
    EXPECT_EQ(d.ui.node(d.docking).widget().children.size(), 1u) << c.name;
    if (std::string_view(c.name) == "split") {
      EXPECT_TRUE(d.ui.node(a).widget().visibility.get());
      EXPECT_TRUE(d.ui.node(b).widget().visibility.get());
    }
  }
}

TEST(DockingManager, FloatingWindowDescriptorsOpenPlaceAndSize) {
  auto log = Log::add_listener();
  DockUi d;
  const Handle<UiNode> a = d.window("A");
  const Handle<UiNode> nameless = d.window("");
  d.manager(TileContent());
  warnings(*log);
  DockingManagerLayoutDescriptor layout;
  layout.floating_windows = {{ImmutableString("A"), {10.0f, 20.0f}, {0.0f, 300.0f}, true},
                             {ImmutableString(""), {5.0f, 5.0f}, {50.0f, 0.0f}, false}};
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::Layout{layout}));
  std::vector<std::string> sent;
  for (const std::string& line : d.settle())
    if (line.starts_with("To ")) sent.push_back(line);
  const std::vector<std::string> to_a = pointer_test::starting_with(sent, fmt::format("To {} ", a));
  EXPECT_EQ(std::vector<std::string>(to_a.begin(), to_a.begin() + 3),
            (std::vector<std::string>{"Open { alignment: None, modal: false, focus_content: false }",
                                      "DesiredPosition([10.0, 20.0])", "Height(300.0)"}));
  for (const std::string& line : to_a) EXPECT_FALSE(line.starts_with("Width(")) << line;
  const std::vector<std::string> to_nameless =
      pointer_test::starting_with(sent, fmt::format("To {} ", nameless));
  EXPECT_EQ(to_nameless.front(), "Close");
  EXPECT_EQ(d.floating(), fmt::format("[A, {}]", nameless));
  EXPECT_EQ(d.ui.node(a).widget().height.get(), 300.0f);
  EXPECT_EQ(d.ui.node(a).widget().width.get(), 200.0f);
  EXPECT_EQ(warnings(*log),
            (std::vector<std::string>{
                "Floating window name is empty, wrong widget will be used as a floating window. "
                "Assign a unique name to the floating window used in a docking manager!\n"}));
}

TEST(DockingManager, CapturedLayoutsRestoreTheSameArrangementAndSaveAsText) {
  DockUi d;
  std::vector<Handle<UiNode>> windows;
  for (const char* n : {"A", "B", "C", "D", "F"}) windows.push_back(d.window(n));
  const Handle<UiNode> left = d.tile(TileContent::MultiWindow{1, {windows[0], windows[1]}});
  const Handle<UiNode> top = d.tile(TileContent::Window{windows[2]});
  const Handle<UiNode> bottom = d.tile(TileContent());
  const Handle<UiNode> right = d.tile(TileContent::vertical(0.25f, top, bottom));
  d.manager(TileContent::horizontal(0.4f, left, right));
  d.ui.send(windows[3], WidgetMessage(WidgetMessage::DesiredPosition{{30.0f, 40.0f}}));
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::AddFloatingWindow{windows[3]}));
  d.settle();
  const std::string before = d.tree(d.root());
  EXPECT_EQ(before, "HorizontalTiles(0.4)[MultiWindow[A, B]@1 | VerticalTiles(0.25)[Window(C) | Empty]]");
  const DockingManagerLayoutDescriptor layout = d.dm().layout(d.ui);

  Visitor writer;
  DockingManagerLayoutDescriptor saved = layout;
  ASSERT_TRUE(saved.visit("Layout", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  EXPECT_EQ(
      text,
      "QXTN:0;\n__ROOT__[]\n{\n\tLayout[]\n\t{\n"
      "\t\tFloatingWindows[Length<u32:1>]\n\t\t{\n"
      "\t\t\tItem0[Name<str:\"D\">Position<vec2f32:30; 40>Size<vec2f32:200; 150>IsOpen<bool:true>]{}\n\t\t}\n"
      "\t\tRootTile[IsSome<u8:1>]\n\t\t{\n\t\t\tData[]\n\t\t\t{\n"
      "\t\t\t\tContent[Id<u32:3>Splitter<f32:0.4>]\n\t\t\t\t{\n"
      "\t\t\t\t\tOrientation[Id<u32:1>]{}\n"
      "\t\t\t\t\tTiles[Length<u32:2>]\n\t\t\t\t\t{\n"
      "\t\t\t\t\t\tItem0[]\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tItemData[]\n\t\t\t\t\t\t\t{\n"
      "\t\t\t\t\t\t\t\tContent[Id<u32:2>Index<u32:1>]\n\t\t\t\t\t\t\t\t{\n"
      "\t\t\t\t\t\t\t\t\tWindows[Length<u32:2>Item0<str:\"A\">Item1<str:\"B\">]{}\n"
      "\t\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\t}\n\t\t\t\t\t\t}\n"
      "\t\t\t\t\t\tItem1[]\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tItemData[]\n\t\t\t\t\t\t\t{\n"
      "\t\t\t\t\t\t\t\tContent[Id<u32:3>Splitter<f32:0.25>]\n\t\t\t\t\t\t\t\t{\n"
      "\t\t\t\t\t\t\t\t\tOrientation[Id<u32:0>]{}\n"
      "\t\t\t\t\t\t\t\t\tTiles[Length<u32:2>]\n\t\t\t\t\t\t\t\t\t{\n"
      "\t\t\t\t\t\t\t\t\t\tItem0[]\n\t\t\t\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\t\t\tItemData[]\n"
      "\t\t\t\t\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\t\t\t\tContent[Id<u32:1>Name<str:\"C\">]{}\n"
      "\t\t\t\t\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\t\t\t\t}\n"
      "\t\t\t\t\t\t\t\t\t\tItem1[]\n\t\t\t\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\t\t\tItemData[]\n"
      "\t\t\t\t\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\t\t\t\tContent[Id<u32:0>]{}\n"
      "\t\t\t\t\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\t\t\t\t}\n"
      "\t\t\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\t\t}\n\t\t\t\t\t\t\t}\n\t\t\t\t\t\t}\n"
      "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  Visitor reader = ui_test::reader_of(writer, true);
  DockingManagerLayoutDescriptor read;
  ASSERT_TRUE(read.visit("Layout", reader).has_value());
  EXPECT_EQ(read, layout);

  // Scramble the tiles, then restore.
  d.ui.send(d.docking,
            DockingManagerMessage(DockingManagerMessage::Layout{{{}, TileDescriptor::window("F")}}));
  d.settle();
  EXPECT_EQ(d.tree(d.root()), "Window(F)");
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::Layout{read}));
  d.settle();
  EXPECT_EQ(d.tree(d.root()), before);
  EXPECT_EQ(d.floating(), "[D]");
  EXPECT_EQ(d.dm().layout(d.ui), layout);
  // F is named by neither: it stays under the root, unlisted.
  EXPECT_EQ(d.ui.node(windows[4]).widget().parent, d.ui.root_canvas);
}

TEST(DockingManager, DeepDescriptorsAndTilesNamingAnAncestorEnd) {
  auto log = Log::add_listener();
  DockUi d;
  d.window("A");
  d.manager(TileContent());
  // 1 000 levels: the levels past 64 are left empty, with a warning.
  TileDescriptor deep = TileDescriptor::window("A");
  for (int i = 0; i < 1000; ++i)
    deep = TileDescriptor::split(0.5f, Orientation::Vertical, std::move(deep), TileDescriptor());
  warnings(*log);
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::Layout{{{}, deep}}));
  d.settle();
  usize depth = 0;
  for (Handle<UiNode> t = d.root(); d.get(t).content.is_split(); t = (*d.get(t).content.split_tiles())[0])
    ++depth;
  EXPECT_EQ(depth, TileDescriptor::kMaxTileDepth);
  EXPECT_EQ(warnings(*log),
            (std::vector<std::string>{
                "Docking layout is nested deeper than 64 tiles; the tiles below are left empty.\n"}));

  // A tile whose halves name itself and its parent, as a file may hold.
  DockUi e;
  const Handle<UiNode> w = e.window("W");
  const Handle<UiNode> inner = e.tile(TileContent());
  const Handle<UiNode> holder = e.tile(TileContent::Window{w});
  e.manager(TileContent::vertical(0.5f, inner, holder));
  e.ui.try_get_of_mut<Tile>(inner)->content = TileContent::horizontal(0.5f, e.root(), inner);
  e.ui.send(e.docking,
            DockingManagerMessage(DockingManagerMessage::Layout{{{}, TileDescriptor::window("W")}}));
  e.settle();
  EXPECT_EQ(e.tree(e.root()), "Window(W)");
}

}  // namespace
}  // namespace torvu
