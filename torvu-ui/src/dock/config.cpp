/*
 * Describes a docking layout as plain data and turns that data into live tiles. Windows are
 * recorded by name, so building a tile first looks each name up in the UI and leaves out what it
 * cannot find. Tile descriptors nest through an owning box, and building recurses the same way,
 * making both sub-tiles before the tile that refers to them. The visit methods read and write the
 * saved form through one path, and the debug methods print the same structure as text.
 */
#include "torvu-ui/dock/config.hpp"

#include <fmt/format.h>

#include "../ui_text.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

// A new box holds a default descriptor, so it is empty only after being moved from.
TileDescriptorBox::TileDescriptorBox() : ptr_(std::make_unique<TileDescriptor>()) {}
TileDescriptorBox::TileDescriptorBox(TileDescriptor d)
    : ptr_(std::make_unique<TileDescriptor>(std::move(d))) {}
// Copies the whole subtree, because the descriptor inside holds boxes of its own. The source is
// dereferenced unchecked, so it must not be a moved-from box.
TileDescriptorBox::TileDescriptorBox(const TileDescriptorBox& other)
    : ptr_(std::make_unique<TileDescriptor>(*other.ptr_)) {}
TileDescriptorBox& TileDescriptorBox::operator=(const TileDescriptorBox& other) {
  // The copy is made before the old descriptor is released, so a throw while copying leaves this
  // box as it was. The test spares a deep copy on self-assignment.
  if (this != &other) ptr_ = std::make_unique<TileDescriptor>(*other.ptr_);
  return *this;
}
// Defined where TileDescriptor is a complete type, which unique_ptr needs in order to delete it.
TileDescriptorBox::~TileDescriptorBox() = default;

// Compares by content, walking down through nested boxes. Two empty boxes are equal, and an empty
// one differs from a full one.
bool operator==(const TileDescriptorBox& a, const TileDescriptorBox& b) {
  // A moved-from box holds nothing.
  if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
  return *a.ptr_ == *b.ptr_;
}

VisitResult TileDescriptorBox::visit(std::string_view name, Visitor& visitor) {
  // A moved-from box gets a default descriptor so there is an object to read into or write from.
  if (!ptr_) ptr_ = std::make_unique<TileDescriptor>();
  return ptr_->visit(name, visitor);
}

VisitResult TileContentDescriptor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The alternative's id must come before its fields: on reading, it decides which alternative the
  // std::visit below fills.
  TORVU_VISIT_TRY(visit_variant_id(value, "TileContentDescriptor", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Window>) {
          return c.name.visit("Name", visitor);
        } else if constexpr (std::is_same_v<C, MultiWindow>) {
          TORVU_VISIT_TRY(torvu::visit("Index", c.index, visitor));
          return torvu::visit("Windows", c.windows, visitor);
        } else if constexpr (std::is_same_v<C, SplitTiles>) {
          TORVU_VISIT_TRY(torvu::visit("Splitter", c.splitter, visitor));
          TORVU_VISIT_TRY(torvu::visit("Orientation", c.orientation, visitor));
          return torvu::visit("Tiles", c.tiles, visitor);
        } else {
          return VisitResult{};
        }
      },
      value);
}

// The order of the arguments is kept: first becomes tiles[0], which create_tile builds and passes
// on as the first half.
TileDescriptor TileDescriptor::split(f32 splitter, Orientation orientation, TileDescriptor first,
                                     TileDescriptor second) {
  return TileDescriptor{TileContentDescriptor::SplitTiles{
      splitter, orientation, {TileDescriptorBox(std::move(first)), TileDescriptorBox(std::move(second))}}};
}

VisitResult TileDescriptor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return content.visit("Content", visitor);
}

std::string TileDescriptor::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, TileContentDescriptor::Empty>) return "Empty";
        if constexpr (std::is_same_v<C, TileContentDescriptor::Window>) {
          return fmt::format("Window(\"{}\")", c.name.as_str());
        }
        if constexpr (std::is_same_v<C, TileContentDescriptor::MultiWindow>) {
          std::string names;
          // The separator depends on the text so far being empty. Even an empty name adds its two
          // quotes, so the test holds from the second name on: A and B give "A", "B".
          for (const ImmutableString& n : c.windows)
            names += (names.empty() ? "\"" : ", \"") + std::string(n.as_str()) + "\"";
          return fmt::format("MultiWindow {{ index: {}, windows: [{}] }}", c.index, names);
        }
        if constexpr (std::is_same_v<C, TileContentDescriptor::SplitTiles>) {
          return fmt::format("SplitTiles {{ splitter: {}, orientation: {}, tiles: [{}, {}] }}",
                             ui_text::float_text(c.splitter),
                             c.orientation == Orientation::Vertical ? "Vertical" : "Horizontal",
                             c.tiles[0]->debug(), c.tiles[1]->debug());
        }
        return "";
      },
      content.value);
}

// The parameter is not called name because that would hide the field visited below.
VisitResult FloatingWindowDescriptor::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(name.visit("Name", visitor));
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  TORVU_VISIT_TRY(torvu::visit("Size", size, visitor));
  return torvu::visit("IsOpen", is_open, visitor);
}

VisitResult DockingManagerLayoutDescriptor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("FloatingWindows", floating_windows, visitor));
  return torvu::visit("RootTile", root_tile, visitor);
}

std::string DockingManagerLayoutDescriptor::debug() const {
  std::string floating;
  for (const FloatingWindowDescriptor& f : floating_windows) {
    floating +=
        fmt::format("{}FloatingWindowDescriptor {{ name: \"{}\", position: {}, size: {}, is_open: {} }}",
                    floating.empty() ? "" : ", ", f.name.as_str(), ui_text::vec2_text(f.position),
                    ui_text::vec2_text(f.size), f.is_open);
  }
  return fmt::format("DockingManagerLayoutDescriptor {{ floating_windows: [{}], root_tile: {} }}", floating,
                     root_tile ? "Some(" + root_tile->debug() + ")" : std::string("None"));
}

// Searches depth first from the root canvas and returns the first window with this name, so with
// duplicate names the earlier one in tree order wins. An empty name matches a window whose name is
// empty. No match gives a none handle.
Handle<UiNode> find_window_in_ui(const ImmutableString& name, const UserInterface& ui) {
  std::vector<Handle<UiNode>> stack{ui.root_canvas};
  while (!stack.empty()) {
    const Handle<UiNode> h = stack.back();
    stack.pop_back();
    const UiNode* n = ui.try_get(h);
    // A child handle that no longer resolves is passed over together with whatever was below it.
    if (n == nullptr) continue;
    if (n->cast<torvu::ui::Window>() != nullptr && n->widget().name == name) return h;
    const std::vector<Handle<UiNode>>& children = n->widget().children;
    // Pushed in reverse so that the first child is popped first, which keeps the search in child
    // order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return Handle<UiNode>();
}

// An empty name is reported but still searched for. The live tree takes precedence; the list
// passed in is the fallback for windows the walk from the root canvas does not reach.
Handle<UiNode> find_window(const ImmutableString& name, const UserInterface& ui,
                           const std::vector<Handle<UiNode>>& windows) {
  if (name.as_str().empty()) {
    Log::warn(
        "Window name is empty, wrong widget will be used as a tile content. Assign a unique name to the "
        "window "
        "used in a docking manager!");
  }
  if (const Handle<UiNode> found = find_window_in_ui(name, ui); found.is_some()) return found;
  for (const Handle<UiNode> h : windows) {
    const UiNode* n = ui.try_get(h);
    if (n != nullptr && n->cast<torvu::ui::Window>() != nullptr && n->widget().name == name) return h;
  }
  return Handle<UiNode>();
}

namespace config_cpp {

// The root has depth 1 and each split adds 1. Tiles at kMaxTileDepth are still filled; the halves
// of a split at that depth are built as empty tiles, and since that branch does not recurse, the
// build ends there.
Handle<UiNode> create_tile(const TileDescriptor& t, UserInterface& ui,
                           const std::vector<Handle<UiNode>>& windows, usize depth) {
  using Desc = TileContentDescriptor;
  TileContent content;
  if (depth > TileDescriptor::kMaxTileDepth) {
    // An application's descriptor of any depth would otherwise nest the build that deep.
    if (t.content.as<Desc::Empty>() == nullptr)
      Log::warn(fmt::format("Docking layout is nested deeper than {} tiles; the tiles below are left empty.",
                            TileDescriptor::kMaxTileDepth));
  } else if (const auto* one = t.content.as<Desc::Window>()) {
    const Handle<UiNode> w = find_window(one->name, ui, windows);
    if (w.is_some()) {
      // The tile builder leaves a lone window's visibility alone, so a window that was hidden
      // behind another tab in the previous layout has to be shown here.
      ui.send(w, WidgetMessage(WidgetMessage::Visibility{true}));
      content = TileContent(TileContent::Window{w});
    }
  } else if (const auto* many = t.content.as<Desc::MultiWindow>()) {
    std::vector<Handle<UiNode>> found;
    for (const ImmutableString& name : many->windows) {
      const Handle<UiNode> w = find_window(name, ui, windows);
      if (w.is_some()) found.push_back(w);
    }
    // Tabs need at least two windows that were found. One becomes a plain window tile, and none
    // leaves the tile empty.
    if (found.size() == 1) {
      content = TileContent(TileContent::Window{found[0]});
    } else if (found.size() > 1) {
      content = TileContent(TileContent::MultiWindow{many->index, std::move(found)});
    }
  } else if (const auto* split = t.content.as<Desc::SplitTiles>()) {
    // Both halves must exist first, because the parent's content stores their handles. A half
    // whose window is missing is still a tile, so the split keeps its shape.
    const Handle<UiNode> a = create_tile(*split->tiles[0], ui, windows, depth + 1);
    const Handle<UiNode> b = create_tile(*split->tiles[1], ui, windows, depth + 1);
    content = split->orientation == Orientation::Vertical ? TileContent::vertical(split->splitter, a, b)
                                                          : TileContent::horizontal(split->splitter, a, b);
  }
  return TileBuilder(WidgetBuilder()).with_content(std::move(content)).build(BuildContext(ui));
}

}  // namespace config_cpp

Handle<UiNode> TileDescriptor::create_tile(UserInterface& ui,
                                           const std::vector<Handle<UiNode>>& windows) const {
  return config_cpp::create_tile(*this, ui, windows, 1);
}

}  // namespace torvu
