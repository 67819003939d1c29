/*
 * Implements the dialog window that picks a file to open or save, built around an embedded file
 * browser, a name box and a type list. Reports from these three controls update selected_folder,
 * file_name_value and selected_file_type; chosen_path joins them into the result, and
 * validate_selection then enables or disables the confirm button. Clicking that button sends the
 * selector a Commit with the path, and handling the Commit closes the window. When saving over an
 * existing path, a message box asks first, and preview_message picks up its answer and sends the
 * Commit.
 */
#include "torvu-ui/file_browser/selector.hpp"

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

namespace selector_cpp {

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing out of a message handler.
bool exists_on_disk(const std::filesystem::path& p) {
  std::error_code error;
  return std::filesystem::exists(p, error);
}

// Anything that exists and is not a directory counts, devices and sockets included. status follows
// symbolic links, so a link to a directory is not a file here and a dangling link does not exist.
bool is_existing_file(const std::filesystem::path& p) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(p, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}


// The label takes column 0 at a fixed 80 units, which lines up the fields of several rows. The
// caller must have placed field in row 0, column 1 itself, since nothing here moves it.
Handle<UiNode> labelled_row(const BuildContext& ctx, usize row, bool visible, std::string_view label,
                            Handle<UiNode> field) {
  const Handle<UiNode> text = TextBuilder(WidgetBuilder().with_row(0).with_column(0).with_vertical_alignment(
                                              VerticalAlignment::Center))
                                  .with_text(label)
                                  .build(ctx);
  return GridBuilder(WidgetBuilder()
                         .with_row(row)
                         .with_column(0)
                         .with_margin(Thickness::uniform(1.0f))
                         .with_visibility(visible)
                         .with_child(text)
                         .with_child(field))
      .add_row(GridDimension::automatic())
      .add_column(GridDimension::strict(80.0f))
      .add_column(GridDimension::stretch())
      .build(ctx);
}

// brushes is the middle part of the style key: "Ok" looks up "Global.Brush.Ok.Normal" and likewise
// for Hover and Pressed. A new value therefore needs these three entries in the style.
Handle<UiNode> dialog_button(const BuildContext& ctx, usize tab, std::string_view text, std::string_view brushes,
                             bool enabled) {
  const std::string base = fmt::format("Global.Brush.{}.", brushes);
  DecoratorBuilder decorator = make_decorator_builder(ctx.style);
  decorator.border_builder.widget_builder.foreground = style_brush(ctx.style, "Global.Brush.Darker");
  const Handle<UiNode> back = std::move(decorator)
                                  .with_normal_brush(style_brush(ctx.style, base + "Normal"))
                                  .with_hover_brush(style_brush(ctx.style, base + "Hover"))
                                  .with_pressed_brush(style_brush(ctx.style, base + "Pressed"))
                                  .build(ctx);
  return ButtonBuilder(WidgetBuilder()
                           .with_tab_index(tab)
                           .with_margin(Thickness::uniform(1.0f))
                           .with_width(100.0f)
                           .with_height(25.0f)
                           .with_enabled(enabled))
      .with_back(back)
      .with_text(text)
      .build(ctx);
}

}  // namespace selector_cpp

// ---- FileSelectorMode --------------------------------------------------------------------------

VisitResult FileSelectorMode::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The variant id has to be visited before the payload, because the get_if below goes by the
  // alternative that value holds at that moment.
  TORVU_VISIT_TRY(visit_variant_id(value, "FileSelectorMode", visitor));
  if (Save* save = std::get_if<Save>(&value)) return torvu::visit("DefaultFileName", save->default_file_name, visitor);
  return {};
}

bool operator==(const FileSelectorMessage&, const FileSelectorMessage&) = default;

std::string FileSelectorMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Root>) {
          return c.root ? "Root(Some(" + quoted_path_text(*c.root) + "))" : std::string("Root(None)");
        }
        if constexpr (std::is_same_v<C, Path>) return "Path(" + quoted_path_text(c.path) + ")";
        if constexpr (std::is_same_v<C, Commit>) return "Commit(" + quoted_path_text(c.path) + ")";
        if constexpr (std::is_same_v<C, FocusCurrentPath>) return "FocusCurrentPath";
        if constexpr (std::is_same_v<C, Cancel>) return "Cancel";
        if constexpr (std::is_same_v<C, FileTypes>) return "FileTypes(" + ReflectRef::of(c.filter).debug(false) + ")";
        return "";
      },
      value);
}

// ---- FileSelector ------------------------------------------------------------------------------

std::filesystem::path FileSelector::chosen_path() const {
  std::filesystem::path chosen = selected_folder / file_name_value;
  if (selected_file_type && *selected_file_type < filter.types.size()) {
    const std::filesystem::path name = chosen.filename();
    // An empty name leaves "/data/", and replacing its extension would invent a file called
    // ".png". The dot names stand for folders and are left alone for the same reason.
    if (!name.empty() && name != "." && name != "..") chosen.replace_extension(filter.types[*selected_file_type].extension);
  }
  return chosen;
}

// Has to run after any change to the folder, name or type, since the button's state is pushed here
// and not computed when it is clicked. Saving may name a new file, so existence is required only
// when opening.
void FileSelector::validate_selection(UserInterface& ui) const {
  const std::filesystem::path chosen = chosen_path();
  const bool valid = filter.supports_specific_type(chosen, selected_file_type) &&
                     (mode.is_save() || selector_cpp::exists_on_disk(chosen));
  ui.send(ok, WidgetMessage(WidgetMessage::Enabled{valid}));
}

void FileSelector::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // The embedded window sees the message first, which keeps ordinary window behaviour working
  // whatever is decided below.
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>()) return;
    if (message.destination() == ok) {
      const std::filesystem::path chosen = chosen_path();
      // The overwrite question applies to saving alone. The box is built closed, its handle and
      // the path are remembered, and then it is told to open, so preview_message already knows the
      // box when its Close arrives.
      if (mode.is_save() && selector_cpp::exists_on_disk(chosen)) {
        const Handle<UiNode> box =
            MessageBoxBuilder(WindowBuilder(WidgetBuilder().with_width(350.0f).with_height(100.0f))
                                  .with_title(WindowTitle::text("Confirm Action"))
                                  .open(false))
                .with_text(fmt::format("The file {} already exist. Do you want to overwrite it?", path_text(chosen)))
                .with_buttons(MessageBoxButtons::YesNo)
                .build(BuildContext(ui));
        overwrite_message_box.set(ui.typed<MessageBox>(box));
        // A copy is kept because the dialog's fields can still change while the question is on
        // screen.
        overwrite_path = chosen;
        ui.send(box, MessageBoxMessage(MessageBoxMessage::Open{}));
      } else {
        // Addressed to the selector itself: the message returns through the request branch below,
        // where Commit ends in closing the window. Whoever observes the dialog sees the same
        // Commit with the path.
        ui.send(self, FileSelectorMessage(FileSelectorMessage::Commit{chosen}));
      }
    } else if (message.destination() == cancel) {
      ui.send(self, FileSelectorMessage(FileSelectorMessage::Cancel{}));
    }
    // A click on some other button inside the window ends here too, without effect on the
    // selection.
    return;
  }
  // Requests made to the selector. Navigation is passed on to the browser and selected_folder is
  // not touched here; it changes further down, once the browser reports a Path of its own.
  if (const FileSelectorMessage* m = control_helpers::request_for<FileSelectorMessage>(message, self)) {
    if (const auto* root = m->as<FileSelectorMessage::Root>()) {
      ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{root->root}));
    } else if (const auto* path = m->as<FileSelectorMessage::Path>()) {
      ui.send(browser, FileBrowserMessage(FileBrowserMessage::Path{path->path}));
    } else if (m->as<FileSelectorMessage::FocusCurrentPath>()) {
      ui.send(browser, FileBrowserMessage(FileBrowserMessage::FocusCurrentPath{}));
    } else if (const auto* types = m->as<FileSelectorMessage::FileTypes>()) {
      ui.send(browser, FileBrowserMessage(FileBrowserMessage::Filter{types->filter}));
    } else {
      // Commit and Cancel are the two kinds left at this point, and both close the window.
      ui.send(self, WindowMessage(WindowMessage::Close{}));
    }
    return;
  }
  // From here on the handler deals with reports coming from the child controls. Messages
  // travelling towards a widget are dropped, so a request sent to the name box is not mistaken for
  // an edit made in it.
  if (message.direction() != MessageDirection::FromWidget) return;
  if (const FileBrowserMessage* m = message.data<FileBrowserMessage>()) {
    const auto* path = m->as<FileBrowserMessage::Path>();
    if (path == nullptr || message.destination() != browser) return;
    // For an existing "/data/a.txt" the name box is sent "a.txt" and the folder becomes "/data".
    // file_name_value is not written here but in the text branch, which validates again. Any other
    // path is taken as a folder and the typed name is kept, so moving between folders while saving
    // does not lose it.
    if (selector_cpp::is_existing_file(path->path)) {
      ui.send(file_name, TextMessage(TextMessage::Text{path_text(path->path.filename())}));
      selected_folder = path->path.parent_path();
    } else {
      selected_folder = path->path;
    }
    validate_selection(ui);
  } else if (const TextMessage* t = message.data<TextMessage>()) {
    const auto* text = t->as<TextMessage::Text>();
    if (text == nullptr || message.destination() != file_name) return;
    file_name_value = text->text;
    validate_selection(ui);
  } else if (const DropdownListMessage* d = message.data<DropdownListMessage>()) {
    const auto* selection = d->as<DropdownListMessage::Selection>();
    if (selection == nullptr || message.destination() != file_type_selector) return;
    // Entry 0 is "All Supported".
    selected_file_type = selection->index && *selection->index >= 1 ? std::optional(*selection->index - 1)
                                                                     : std::nullopt;
    validate_selection(ui);
  }
}

// Waits for the Close of the overwrite question, which is recognised by the stored handle. The
// builder turns preview messages on for the window so that this method gets to see it. With no
// question pending it returns at once.
void FileSelector::preview_message(const UserInterface& ui, UiMessage& message) {
  const Handle<MessageBox> question = overwrite_message_box.get();
  if (question.is_none() || message.destination() != Handle<UiNode>(question) ||
      message.direction() != MessageDirection::FromWidget) {
    return;
  }
  const MessageBoxMessage* box = message.data<MessageBoxMessage>();
  const auto* close = box != nullptr ? box->as<MessageBoxMessage::Close>() : nullptr;
  if (close == nullptr) return;
  // "Yes" answers the question about the path it named, whatever the name or type became since.
  if (close->result == MessageBoxResult::Yes && overwrite_path) {
    ui.send_message(UiMessage::to_widget(window.widget.handle,
                                         FileSelectorMessage(FileSelectorMessage::Commit{*overwrite_path})));
  }
  // Whatever the answer, the box is removed and both members are cleared. The next overwrite
  // builds a new box, and a further Close from the old one no longer matches.
  ui.send_message(UiMessage::to_widget(question, WidgetMessage(WidgetMessage::Remove{})));
  overwrite_message_box.set(Handle<MessageBox>::NONE);
  overwrite_path.reset();
}

// Reads or writes the selector's state, depending on the visitor. The names are the keys of the
// stored form, so renaming one means data stored before no longer matches it. The first failing
// field ends the visit with its error.
VisitResult FileSelector::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(torvu::visit("Browser", browser, visitor));
  TORVU_VISIT_TRY(torvu::visit("Ok", ok, visitor));
  TORVU_VISIT_TRY(torvu::visit("Cancel", cancel, visitor));
  TORVU_VISIT_TRY(torvu::visit("SelectedFolder", selected_folder, visitor));
  TORVU_VISIT_TRY(mode.visit("Mode", visitor));
  TORVU_VISIT_TRY(torvu::visit("FileName", file_name, visitor));
  TORVU_VISIT_TRY(torvu::visit("FileNameValue", file_name_value, visitor));
  TORVU_VISIT_TRY(filter.visit("Filter", visitor));
  TORVU_VISIT_TRY(torvu::visit("FileTypeSelector", file_type_selector, visitor));
  TORVU_VISIT_TRY(torvu::visit("SelectedFileType", selected_file_type, visitor));
  return overwrite_message_box.visit("OverwriteMessageBox", visitor);
}

// Lets code that looks for a Window find the embedded one, so the selector can be treated as a
// window without inheriting from it. The pointer refers into this object and lasts no longer than
// it does.
std::optional<AnyRef> FileSelector::query_component_ref(TypeId type) const {
  if (type == TypeId::of<FileSelector>()) return AnyRef{this, type};
  if (type == TypeId::of<torvu::ui::Window>()) return AnyRef{&window, type};
  return std::nullopt;
}

std::optional<AnyMut> FileSelector::query_component_mut(TypeId type) {
  if (type == TypeId::of<FileSelector>()) return AnyMut{this, type};
  if (type == TypeId::of<torvu::ui::Window>()) return AnyMut{&window, type};
  return std::nullopt;
}

// Describes the widget for creation from a list, under the group "File System". The lambda builds
// a selector with default options in the given interface.
WidgetConstructor FileSelector::constructor() {
  return WidgetConstructor::of<FileSelector>()
      .with_variant("File Selector",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_name("File Selector")))
                              .build(BuildContext(ui)));
                    })
      .with_group("File System");
}

// ---- FileSelectorBuilder -----------------------------------------------------------------------

Handle<UiNode> FileSelectorBuilder::build(const BuildContext& ctx) && {
  // A title set by the caller is kept.
  if (!window_builder_.title) window_builder_.title = WindowTitle::text("Select File");
  // When folders alone can be chosen, the name and type rows are hidden but still built, so
  // file_name and file_type_selector are valid handles in either case.
  const bool rows_visible = !filter_.folders_only;
  // Points into mode_, so it may be used only until mode_ is moved into the selector below.
  const auto* save = std::get_if<FileSelectorMode::Save>(&mode_.value);

  const Handle<UiNode> name_box = TextBoxBuilder(WidgetBuilder()
                                                     .with_row(0)
                                                     .with_column(1)
                                                     .with_height(25.0f)
                                                     .with_margin(Thickness::uniform(1.0f)))
                                      .with_vertical_text_alignment(VerticalAlignment::Center)
                                      .with_text_commit_mode(TextCommitMode::Immediate)
                                      .with_text(save != nullptr ? path_text(save->default_file_name) : std::string())
                                      .build(ctx);
  const Handle<UiNode> name_row = selector_cpp::labelled_row(ctx, 1, rows_visible, "File Name:", name_box);

  std::vector<Handle<UiNode>> options;
  // Must stay the first entry, because the handler reads position 0 as no specific type and
  // subtracts one from the rest.
  options.push_back(make_dropdown_list_option(ctx, "All Supported"));
  for (const FileType& type : filter_.types) {
    // A type described as "Image" with extension "png" is listed as "Image (*.png)".
    options.push_back(make_dropdown_list_option(ctx, fmt::format("{} (*.{})", type.description, type.extension)));
  }
  const Handle<UiNode> type_list = DropdownListBuilder(WidgetBuilder()
                                                           .with_row(0)
                                                           .with_column(1)
                                                           .with_height(25.0f)
                                                           .with_margin(Thickness::uniform(1.0f)))
                                       .with_items(std::move(options))
                                       .with_selected(0)
                                       .with_close_on_selection(true)
                                       .build(ctx);
  const Handle<UiNode> type_row = selector_cpp::labelled_row(ctx, 2, rows_visible, "File Type:", type_list);

  const Handle<UiNode> browser = FileBrowserBuilder(WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_tab_index(0))
                                     .with_filter(filter_)
                                     .with_path(path_)
                                     .with_root(root_)
                                     .build(ctx);
  const Handle<UiNode> holder = BorderBuilder(WidgetBuilder()
                                                  .with_row(0)
                                                  .with_column(0)
                                                  .with_background(style_brush(ctx.style, "Global.Brush.Light"))
                                                  .with_child(browser))
                                    .build(ctx);

  // Sets the state for the time before any control has reported. Saving starts enabled; opening
  // needs an initial path that exists and fits the filter. Later states come from
  // validate_selection.
  const bool ok_enabled = save != nullptr || (filter_.supports_specific_type(path_, selected_file_type_) &&
                                              selector_cpp::exists_on_disk(path_));
  const Handle<UiNode> ok =
      selector_cpp::dialog_button(ctx, 1, save != nullptr ? "Save" : "Open", "Ok", ok_enabled);
  const Handle<UiNode> cancel = selector_cpp::dialog_button(ctx, 2, "Cancel", "Cancel", true);
  const Handle<UiNode> buttons = StackPanelBuilder(WidgetBuilder()
                                                       .with_row(3)
                                                       .with_column(0)
                                                       .with_margin(Thickness::uniform(1.0f))
                                                       .with_horizontal_alignment(HorizontalAlignment::Right)
                                                       .with_child(ok)
                                                       .with_child(cancel))
                                     .with_orientation(Orientation::Horizontal)
                                     .build(ctx);

  // Changes the caller's window builder in place and must come before build_window. Without it
  // preview_message would not be called and the overwrite question would go unanswered.
  std::move(window_builder_.widget_builder).with_preview_messages(true);
  const Handle<UiNode> grid =
      GridBuilder(WidgetBuilder().with_child(holder).with_child(buttons).with_child(name_row).with_child(type_row))
          .add_row(GridDimension::stretch())
          .add_row(GridDimension::automatic())
          .add_row(GridDimension::automatic())
          .add_row(GridDimension::automatic())
          .add_column(GridDimension::stretch())
          .build(ctx);
  FileSelector selector(std::move(window_builder_).with_content(grid).build_window(ctx));
  selector.browser = browser;
  selector.ok = ok;
  selector.cancel = cancel;
  // A file contributes its parent and a directory itself. If the path is neither, selected_folder
  // stays empty and chosen_path yields the bare name until the browser reports a folder.
  if (selector_cpp::is_existing_file(path_)) {
    selector.selected_folder = path_.parent_path();
  } else if (is_existing_directory(path_)) {
    selector.selected_folder = path_;
  }
  selector.file_name = name_box;
  selector.file_name_value = save != nullptr ? save->default_file_name : std::filesystem::path();
  selector.selected_file_type = selected_file_type_;
  // Moved this late because the browser, the type list and the confirm button's initial state all
  // read filter_ above.
  selector.filter = std::move(filter_);
  selector.mode = std::move(mode_);
  selector.file_type_selector = type_list;
  return ctx.add(std::move(selector));
}

TORVU_INSTANTIATE_WIDGET(FileSelector)

}  // namespace torvu
