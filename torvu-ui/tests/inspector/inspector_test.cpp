// The inspector widget: its requests, the translation of editor reports, the rows' context
// menu and clipboard commands, its saved and reflected forms, and `InspectorContext::sync`.
#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "inspector/inspector_test_support.hpp"
#include "ui_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::inspector_widget_test {
namespace {

using namespace inspector_test;

// Every queued message, routed, as "To <who> <payload>" lines for the widget messages only.
std::vector<std::string> widget_requests(Fixture& f, const std::unordered_map<Handle<UiNode>, std::string>& names) {
  std::vector<std::string> out;
  // Polling routes each message as it returns it, so once the loop ends the requests have also
  // taken effect on the tree. A pump() before this call would drain the queue and leave the list
  // empty.
  while (auto m = f.ui.poll_message()) {
    // Same filter as Fixture::pump, because this loop takes its place: posts drained here would
    // otherwise be missing from `posted`.
    if (m->destination() == f.inspector && m->direction() == MessageDirection::FromWidget) {
      if (const InspectorMessage* posted = m->data<InspectorMessage>()) f.posted.push_back(*posted);
    }
    // Null for a payload of another kind. Together with the direction test it leaves requests
    // only, so a widget's own reports are not counted.
    const WidgetMessage* w = m->data<WidgetMessage>();
    if (w == nullptr || m->direction() != MessageDirection::ToWidget) continue;
    const auto named = names.find(m->destination());
    if (named == names.end()) continue;
    out.push_back(named->second + " " + w->debug());
  }
  return out;
}

// ---- Requests to the inspector ---------------------------------------------------------------

TEST(InspectorRequests, ContextReplacesThePanelRemovingFirst) {
  Fixture f;
  f.build_inspector();
  const Handle<UiNode> old_panel = f.widget().context.stack_panel;
  Record other;
  other.title = "other";
  // Builds a second set of rows in the same user interface. Its panel gets the inspector as parent
  // only when the Context request is handled.
  const InspectorContext next = f.build_context(other);

  // To another widget, or as a report: nothing changes.
  f.ui.send(old_panel, InspectorMessage(InspectorMessage::Context{next}));
  f.ui.post(f.inspector, InspectorMessage(InspectorMessage::Context{next}));
  f.pump();
  EXPECT_EQ(f.widget().context.stack_panel, old_panel);

  f.ui.send(f.inspector, InspectorMessage(InspectorMessage::Context{next}));
  // Both panels are named in the map, so the order of the lines is the order in which the two
  // requests were routed.
  const auto requests = widget_requests(f, {{old_panel, "old"}, {next.stack_panel, "new"}});
  ASSERT_EQ(requests.size(), 2u);
  // Only the start of the text is compared; the failing text is printed, so a mismatch shows the
  // whole request.
  EXPECT_TRUE(requests[0].starts_with("old Remove")) << requests[0];
  EXPECT_TRUE(requests[1].starts_with("new LinkWith")) << requests[1];
  EXPECT_EQ(f.widget().context.stack_panel, next.stack_panel);
  EXPECT_EQ(f.ui.try_get(old_panel), nullptr);
  EXPECT_EQ(f.ui.node(next.stack_panel).parent(), f.inspector);
  // The rows' entries have to change together with the panel, since they hold the editor handles
  // that reports and synchronisation go by.
  EXPECT_EQ(f.widget().context.entries, next.entries);

  // A context without a panel removes the rows and links nothing.
  f.ui.send(f.inspector, InspectorMessage(InspectorMessage::Context{InspectorContext()}));
  // The single request is the removal of the panel shown until now. A link request to an empty
  // handle would not be listed, as the map does not name one, so the check on the children covers
  // that half.
  EXPECT_EQ(widget_requests(f, {{next.stack_panel, "new"}}).size(), 1u);
  EXPECT_TRUE(f.ui.node(f.inspector).children().empty());
  EXPECT_TRUE(f.widget().context.entries.empty());
}

TEST(InspectorRequests, TheShownContextSentAgainKeepsItsPanel) {
  Fixture f;
  f.build_inspector();
  // A copy, so the request carries the same panel handle that is on show. Removing the old panel
  // first, as a replacement does, would destroy the very panel to be linked, hence no request at
  // all is expected.
  const InspectorContext shown = f.widget().context;
  f.ui.send(f.inspector, InspectorMessage(InspectorMessage::Context{shown}));
  EXPECT_TRUE(widget_requests(f, {{shown.stack_panel, "panel"}}).empty());
  ASSERT_NE(f.ui.try_get(shown.stack_panel), nullptr);
  EXPECT_EQ(f.ui.node(f.inspector).children().size(), 1u);
  // Its rows still work: synchronisation reaches the editors.
  f.record.title = "changed";
  // An error is expected although the sync works: `broken` has a definition but no row, which
  // counts as out of sync. The updates for the other rows are queued all the same and arrive with
  // the pump below.
  ASSERT_FALSE(f.widget().context.sync(ReflectRef::of(f.record), f.ui, 0, false, nullptr, "").has_value());
  f.pump();
  EXPECT_EQ(f.ui.try_get_of<TextBox>(f.entry("title").editor)->text(), "changed");
}

TEST(InspectorRequests, MenuStatusEnablesTheTwoValueItems) {
  Fixture f;
  f.build_inspector();
  const PropertyContextMenu& menu = f.widget().context.menu;
  f.ui.send(f.inspector, InspectorMessage(InspectorMessage::PropertyContextMenuStatus{false, true}));
  const auto requests = widget_requests(
      f, {{menu.copy_value_as_string, "as string"}, {menu.copy_value, "copy"}, {menu.paste_value, "paste"}});
  // The flags map in order: false goes to copy, true to paste. The as-string item is in the map
  // too, so its absence from this list shows that it gets no request.
  EXPECT_EQ(requests, (std::vector<std::string>{"copy Enabled(false)", "paste Enabled(true)"}));
  EXPECT_FALSE(f.ui.node(menu.copy_value).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(menu.copy_value_as_string).widget().enabled.get());
}

// ---- Editor reports --------------------------------------------------------------------------

TEST(InspectorReports, EveryEntryOfTheEditorTranslatesFullCycleReportsOnly) {
  Fixture f;
  f.build_inspector();
  const Handle<UiNode> flag = f.entry("flag").editor;
  // The record's flag starts as true, so a report of false from the box stands for a user's edit.
  f.ui.send_message(UiMessage::from_widget(flag, CheckBoxMessage(CheckBoxMessage::Check{false})));
  f.pump();
  EXPECT_EQ(f.posted_texts(), (std::vector<std::string>{
                                  "PropertyChanged(PropertyChanged { name: \"flag\", action: ObjectAction(ObjectValue "
                                  "{ value: false }) })"}));
  f.posted.clear();

  // Sync-only and requests are not edits; nor is a report of a widget no entry lists.
  f.ui.send_message(UiMessage::from_widget(flag, CheckBoxMessage(CheckBoxMessage::Check{true}))
                        .with_delivery(MessageDelivery::SyncOnly));
  // A request to the box rather than a report from it, so both its direction and its delivery
  // differ from an edit.
  f.ui.send_sync(flag, CheckBoxMessage(CheckBoxMessage::Check{false}));
  f.ui.send_message(UiMessage::from_widget(f.widget().context.stack_panel,
                                           CheckBoxMessage(CheckBoxMessage::Check{true})));
  f.pump();
  EXPECT_TRUE(f.posted.empty());

  // Two entries naming one editor: one post each, in entry order.
  InspectorContext doubled = f.widget().context;
  // The first entry is the row of `flag`, the first field of the record, so the copy shares that
  // editor and differs in name alone.
  ContextEntry twin = doubled.entries[0];
  twin.name = "twin";
  doubled.entries.push_back(twin);
  // The changed context still holds the panel on show, so the panel stays and the `flag` handle
  // remains valid; only the list of entries is new.
  f.ui.send(f.inspector, InspectorMessage(InspectorMessage::Context{doubled}));
  f.pump();
  f.ui.send_message(UiMessage::from_widget(flag, CheckBoxMessage(CheckBoxMessage::Check{true})));
  f.pump();
  ASSERT_EQ(f.posted.size(), 2u);
  EXPECT_EQ(f.posted[0].as<InspectorMessage::PropertyChanged>()->changed.name, "flag");
  EXPECT_EQ(f.posted[1].as<InspectorMessage::PropertyChanged>()->changed.name, "twin");
}

// ---- The rows' menu --------------------------------------------------------------------------

class FailingClipboard final : public Clipboard {
 public:
  // Both calls fail with the same text, which the menu test expects to find again, word for word,
  // in the logged error.
  std::expected<std::string, std::string> get_text() override { return std::unexpected("no clipboard today"); }
  std::expected<void, std::string> set_text(std::string) override { return std::unexpected("no clipboard today"); }
};

// A click on `item`, relayed to `owner` the way the opened menu relays it.
void click_relayed(Fixture& f, Handle<UiNode> item, Handle<UiNode> owner) {
  // The two handles play different parts: the inner message's sender says which command was
  // clicked, the outer destination says which row it is meant for.
  f.ui.send(owner, PopupMessage(PopupMessage::RelayedMessage{
                       UiMessage::from_widget(item, MenuItemMessage(MenuItemMessage::Click{}))}));
  f.pump();
}

TEST(InspectorMenu, CommandsNameTheRowOfTheWidgetTheMenuWasOpenedOn) {
  Fixture f;
  f.build_inspector();
  const PropertyContextMenu menu = f.widget().context.menu;
  const ContextEntry title = f.entry("title");
  // The owner lies deep in the row: the title text of its grid.
  const Handle<UiNode> label = f.ui.node(title.container).children()[0];

  click_relayed(f, menu.copy_value_as_string, label);
  // The stored text is the quoted form of the string, so the clipboard gets seven characters: the
  // five of hello and two quotes.
  EXPECT_EQ(f.ui.clipboard->get_text().value(), "\"hello\"");
  click_relayed(f, menu.copy_value, title.editor);
  click_relayed(f, menu.paste_value, title.container);
  // Three clicks give two posts. Copying as a string writes to the clipboard directly, while copy
  // and paste only post the row's path and leave the work to the receiver. Label, editor and
  // container all lead to the same row.
  EXPECT_EQ(f.posted_texts(),
            (std::vector<std::string>{"CopyValue { path: \"title\" }", "PasteValue { dest: \"title\" }"}));
  f.posted.clear();

  // A widget in no row, or another item: nothing.
  click_relayed(f, menu.copy_value, f.widget().context.stack_panel);
  click_relayed(f, title.editor, title.editor);
  EXPECT_TRUE(f.posted.empty());

  // A failing clipboard is logged.
  f.ui.clipboard = std::make_unique<FailingClipboard>();
  // Has to be listening before the click, or the error would be logged with nobody to receive it.
  auto log = Log::add_listener();
  click_relayed(f, menu.copy_value_as_string, label);
  std::vector<std::string> errors;
  while (auto m = log->try_recv()) {
    if (m->level == LogLevel::Error) errors.push_back(m->text);
  }
  // The whole text is compared, trailing newline included, and exactly one error is allowed.
  EXPECT_EQ(errors, (std::vector<std::string>{"Operation failed! Reason: no clipboard today\n"}));

  // Without a clipboard none of the three does anything.
  f.ui.clipboard = nullptr;
  // Copy and paste only post and do not touch the clipboard's text, yet they too are expected to
  // do nothing when there is none.
  for (const Handle<UiNode> item : {menu.copy_value_as_string, menu.copy_value, menu.paste_value}) {
    click_relayed(f, item, title.editor);
  }
  EXPECT_TRUE(f.posted.empty());
}

TEST(InspectorMenu, ValueTextsAreEmptyWithoutStringValues) {
  Fixture f;
  // The false turns off the generation of string values. The inspector is built by hand here
  // because build_inspector leaves them on.
  InspectorContext context = f.build_context(f.record, false);
  f.inspector = InspectorBuilder(WidgetBuilder()).with_context(context).build(BuildContext(f.ui));
  ASSERT_TRUE(f.ui.link_nodes(f.inspector, f.ui.root_canvas).has_value());
  // A known text beforehand tells the two outcomes apart: the command writes an empty string, it
  // does not leave the clipboard as it was.
  f.ui.clipboard->set_text("before").value();
  click_relayed(f, context.menu.copy_value_as_string, f.entry("title").editor);
  EXPECT_EQ(f.ui.clipboard->get_text().value(), "");
}

TEST(InspectorMenu, OpeningIsReportedForRowsOnly) {
  Fixture f;
  f.build_inspector();
  // Layout and drawing must have run first: drawn_point takes the front of the box's triangle
  // buffer, which must not be empty.
  f.settle();
  // A right click on the flag row's box, through the user interface's input.
  f.ui.process_os_event(UiInputEvent::CursorMoved{drawn_point(f.ui, f.entry("flag").editor)});
  // Button events carry no position, so the cursor has to be moved over the box before them.
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::right(), ButtonState::Pressed});
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::right(), ButtonState::Released});
  f.settle();
  EXPECT_EQ(f.posted_texts(), (std::vector<std::string>{"PropertyContextMenuOpened { path: \"flag\" }"}));
  f.posted.clear();

  // Opened on the panel outside any row: nothing.
  const Handle<UiNode> menu = f.widget().context.menu.context_menu->handle();
  f.ui.send(menu, PopupMessage(PopupMessage::Close{}));
  // The owner must be set before the menu opens, since the row is looked up from it. The messages
  // are handled in the order sent: close, new owner, open.
  f.ui.send(menu, PopupMessage(PopupMessage::Owner{f.widget().context.stack_panel}));
  f.ui.send(menu, PopupMessage(PopupMessage::Open{}));
  f.settle();
  EXPECT_TRUE(f.posted.empty());
}

TEST(InspectorMenu, RowSearchEndsOnAParentCycle) {
  Fixture f;
  f.build_inspector();
  const Handle<UiNode> a = TextBuilder(WidgetBuilder()).build(BuildContext(f.ui));
  const Handle<UiNode> b = TextBuilder(WidgetBuilder()).build(BuildContext(f.ui));
  // What a damaged saved scene can hold: parents that lead round in a circle.
  f.ui.node_mut(a).widget_mut().parent = b;
  f.ui.node_mut(b).widget_mut().parent = a;
  EXPECT_EQ(f.widget().find_property_container(a, f.ui), nullptr);
  // Compares addresses: the search returns the entry inside the shown context, not a copy of it.
  EXPECT_EQ(f.widget().find_property_container(f.entry("title").editor, f.ui), &f.entry("title"));
}

// ---- Reflected and saved forms ---------------------------------------------------------------

TEST(InspectorWidget, ReflectsItsWidgetOnlyAndSavesNoContext) {
  Fixture f;
  f.build_inspector();
  const Inspector& shown = f.widget();
  const ReflectRef view = ReflectRef::of(shown);
  EXPECT_EQ(view.type_name(), "torvu_ui::inspector::Inspector");
  // Length and opening words stand for the whole text, so an edit of the type's documentation that
  // alters its length needs a new number here.
  EXPECT_EQ(view.doc().size(), 2791u);
  EXPECT_TRUE(view.doc().starts_with(
      " Inspector is a widget, that allows you to generate visual representation for internal fields"));
  std::vector<std::string> fields;
  view.fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& field : list) {
      fields.push_back(fmt::format("{}|{}|{}|{}", field.descriptor->name, field.descriptor->display_name,
                                   field.descriptor->doc, field.descriptor->read_only));
    }
  });
  // A single field: the context is left out of reflection. The gap between the bars is the empty
  // doc text.
  EXPECT_EQ(fields, (std::vector<std::string>{"widget|Widget||false"}));
  ASSERT_EQ(view.query_derived_types().size(), 1u);
  EXPECT_EQ(view.query_derived_types()[0], TypeId::of<UiNode>());
  EXPECT_TRUE(f.ui.node(f.inspector).widget().preview_messages);
  EXPECT_EQ(f.ui.node(f.inspector).query_component<Inspector>(), &shown);
  EXPECT_EQ(f.ui.node(f.inspector).query_component<Widget>(), nullptr);
  EXPECT_EQ(Inspector::kTypeUuid.to_string(), "c599c0f5-f749-4033-afed-1a9949c937a1");

  // visit is not const, so a copy of the shown inspector is written. The copy still has its
  // entries, which is what makes the empty list after reading meaningful.
  Inspector copy = shown;
  Visitor writer;
  ASSERT_TRUE(copy.visit("Inspector", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  Inspector read;
  ASSERT_TRUE(read.visit("Inspector", reader).has_value());
  EXPECT_TRUE(read.context.entries.empty());
  EXPECT_TRUE(read.context.stack_panel.is_none());
  // The widget part does survive: a loaded inspector still lists its panel as a child but has no
  // entries for the rows in it.
  EXPECT_EQ(read.widget.children, shown.widget.children);

  // The registry makes one named "Inspector" with the default context.
  WidgetConstructorContainer registry = new_widget_constructor_container();
  const auto& entry = registry.map()->at(Inspector::kTypeUuid);
  EXPECT_EQ(entry.assembly_name, "torvu-ui");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Inspector");
  // A separate user interface, so `made` must be looked up in `ui` and not in the fixture's.
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> made = *entry.variants[0].constructor(ui).as_handle();
  EXPECT_EQ(ui.node(made).name(), "Inspector");
  EXPECT_TRUE(ui.try_get_of<Inspector>(made)->context.entries.empty());
}

// ---- Synchronisation -------------------------------------------------------------------------

TEST(InspectorSync, OneRequestPerRowAndOutOfSyncForRowsMissing) {
  Fixture f;
  f.build_inspector();
  // Synced values travel as sync-only messages, which polling consumes without returning them, so
  // pump() cannot show them. The recorder previews them instead and must be in the tree before the
  // sync.
  const auto seen = add_recorder(f.ui);
  const InspectorContext& context = f.widget().context;
  f.record.title = "new title";
  f.record.flag = false;
  const SyncResult result = context.sync(ReflectRef::of(f.record), f.ui, 0, false, nullptr, "");
  // The broken field has a definition but no row; the opaque value has no definition and is
  // skipped.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (std::vector<InspectorError>{InspectorError::out_of_sync()}));
  f.pump();
  const std::vector<Handle<UiNode>> sent = take_synced(seen);
  // The order is that of the record's fields. The read-only `locked` is updated like the rest,
  // while `framed` is absent without causing an error because its definition returns no message.
  EXPECT_EQ(sent, (std::vector<Handle<UiNode>>{f.entry("flag").editor, f.entry("title").editor,
                                               f.entry("tint").editor, f.entry("curve").editor,
                                               f.entry("locked").editor}));
  EXPECT_EQ(f.ui.try_get_of<TextBox>(f.entry("title").editor)->text(), "new title");
  EXPECT_EQ(f.ui.try_get_of<CheckBox>(f.entry("flag").editor)->checked.get(), std::optional<bool>(false));
  // Updates sent by a sync must not come back as property changes, or every refresh would look
  // like an edit by the user.
  EXPECT_TRUE(f.posted.empty());

  // An object of another type: one OutOfSync, nothing sent.
  const Other other;
  // `Other` also has a bool named `flag`, so matching by field name would find a row. The type of
  // the object decides before any field is looked at.
  const SyncResult refused = context.sync(ReflectRef::of(other), f.ui, 0, false, nullptr, "");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (std::vector<InspectorError>{InspectorError::out_of_sync()}));
  f.pump();
  EXPECT_TRUE(take_synced(seen).empty());

  // A filter that rejects a field leaves its editor alone.
  const FieldFilter no_text =
      std::make_shared<const std::function<bool(ReflectRef)>>([](ReflectRef v) { return v.type_id() != TypeId::of<std::string>(); });
  (void)context.sync(ReflectRef::of(f.record), f.ui, 0, false, no_text, "");
  f.pump();
  // The filter drops the two strings, `title` and `locked`, so three of five requests remain. The
  // record has not changed since the first sync, which shows that unchanged values are sent again.
  EXPECT_EQ(take_synced(seen), (std::vector<Handle<UiNode>>{f.entry("flag").editor, f.entry("tint").editor,
                                                            f.entry("curve").editor}));
}

TEST(InspectorSync, RenumbersTheTabOrderAtLayerZeroOnly) {
  Fixture f;
  f.build_inspector();
  const InspectorContext& context = f.widget().context;
  const Handle<UiNode> flag = f.entry("flag").editor;
  for (const usize layer : {1u, 0u}) {
    // Cleared in each round, so a number given earlier, for example when the rows were built,
    // cannot pass for one given by this sync.
    f.ui.node_mut(flag).widget_mut().tab_index.replace_and_mark(std::nullopt);
    (void)context.sync(ReflectRef::of(f.record), f.ui, layer, false, nullptr, "");
    // Layer 1 must leave the index empty and layer 0 must fill it. No pump comes in between, so
    // the sync sets the number on the widget itself rather than through a queued request.
    EXPECT_EQ(f.ui.node(flag).widget().tab_index.get().has_value(), layer == 0) << layer;
  }
}

}  // namespace
}  // namespace torvu::inspector_widget_test
