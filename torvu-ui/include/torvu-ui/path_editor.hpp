/*
 * A builder gathers a base widget, a starting path and a file filter, and its build step makes the
 * editor from them. The editor then holds the path itself, and the text field is only its display.
 * Confirmation in the selector is noticed in the preview handler rather than the routed one, and
 * the editor reports the new path in a PathEditorMessage.
 */
#pragma once

// Shows a file-system path in a read-only field beside a "..." button that opens a modal file
// selector; a different path confirmed there becomes the editor's path.
#include <filesystem>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

struct PathEditorMessage {
  // Equality is that of std::filesystem::path: element by element, without touching the disk.
  // "data//maps" equals "data/maps", but "data/./maps" does not, though both lead to the same
  // directory.
  struct Path { std::filesystem::path path; friend bool operator==(const Path&, const Path&) = default; };
  // With a single case there is no variant, so a reader takes the path directly, without testing
  // the case first.
  Path value;
  // Implicit, so a Path can be passed wherever a PathEditorMessage is expected.
  PathEditorMessage(Path p) : value(std::move(p)) {}  // NOLINT: the one case
  friend bool operator==(const PathEditorMessage&, const PathEditorMessage&) = default;
  std::string debug() const;
};

class PathEditor final : public ControlOf<PathEditor> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::path::PathEditor");

  Widget widget;
  InheritableVariable<Handle<TextBox>> text_field;
  InheritableVariable<Handle<Button>> select;
  // The selector opened last; kept after it goes, until the next opening replaces it.
  InheritableVariable<Handle<FileSelector>> selector;
  InheritableVariable<std::filesystem::path> path;
  InheritableVariable<PathFilter> file_types;

  PathEditor() = default;
  // Sets the base widget alone; the handles, path and filter keep their defaults until assigned.
  explicit PathEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Watches the selector's confirmation.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(PathEditor, "torvu_ui::path::PathEditor", "torvu-ui",
                reflect_doc(" Path editor shows a file system path and lets the user pick another one in a file "
                            "selector opened by its `...` button:\n\n PathEditorBuilder(WidgetBuilder())\n     "
                            ".with_path(\"data/maps\")\n     .build(ctx);\n\n A `PathEditorMessage::Path` coming "
                            "from the editor reports a new path."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the editor."),
                TORVU_FIELD(text_field).display_name("Text Field").doc(
                    " A handle of the text field, that is used to show the current path."),
                TORVU_FIELD(select).display_name("Select").doc(" A button, that opens a file selection."),
                TORVU_FIELD(selector).display_name("Selector").doc(
                    " The current file selector instance, could be [`Handle::NONE`] if the selector is closed."),
                TORVU_FIELD(path).display_name("Path").doc(" Current path."),
                TORVU_FIELD(file_types).display_name("File Types").doc(
                    " Current filter that will be used in the file browser created by clicking on `...` button."))
};

class PathEditorBuilder {
 public:
  explicit PathEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // Stores the path as given, with no check that it exists; a relative one stays relative. The
  // setters need an rvalue, so chain them in one expression or std::move a named builder.
  PathEditorBuilder&& with_path(std::filesystem::path path) && { path_ = std::move(path); return std::move(*this); }
  PathEditorBuilder&& with_file_types(PathFilter filter) && { file_types_ = std::move(filter); return std::move(*this); }
  // Uses up the builder, and returns a handle to the general node type, not to PathEditor.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  // Empty unless with_path is called.
  std::filesystem::path path_;
  PathFilter file_types_;
};

TORVU_EXTERN_WIDGET(PathEditor)

}  // namespace torvu
