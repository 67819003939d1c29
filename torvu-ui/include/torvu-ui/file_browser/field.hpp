#pragma once

// A one-line path editor: a text box with the path and a "..." button that opens a file selector.
// A committed text or a pick in the selector sets the path; each change is reported once.
#include <filesystem>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct FileSelectorFieldMessage {
  struct Path {
    std::filesystem::path path;
  };
  using Cases = std::variant<Path>;
  Cases value;

  FileSelectorFieldMessage(Path p) : value(std::move(p)) {}  // NOLINT: the one case
  const std::filesystem::path& path() const { return std::get<Path>(value).path; }
  // Equal when the paths have equal components.
  friend bool operator==(const FileSelectorFieldMessage& a, const FileSelectorFieldMessage& b);
  std::string debug() const;
};

class FileSelectorField final : public ControlOf<FileSelectorField, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::field::FileSelectorField");

  Widget widget;
  std::filesystem::path path;
  Handle<UiNode> path_field;     // the text box
  Handle<UiNode> select;         // the "..." button
  Handle<UiNode> file_selector;  // the selector opened last; kept after it is removed

  FileSelectorField() = default;
  explicit FileSelectorField(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(FileSelectorField, "torvu_ui::file_browser::field::FileSelectorField", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(path).display_name("Path"),
                TORVU_FIELD(path_field).display_name("Path Field"), TORVU_FIELD(select).display_name("Select"),
                TORVU_FIELD(file_selector).display_name("File Selector"))
};

class FileSelectorFieldBuilder {
 public:
  explicit FileSelectorFieldBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  FileSelectorFieldBuilder&& with_path(std::filesystem::path path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::filesystem::path path_;
};

TORVU_EXTERN_WIDGET(FileSelectorField, OwnTypeOnly)

}  // namespace torvu
