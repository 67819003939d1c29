#pragma once

// Docking layouts as plain records: the tile tree with windows named by their widget names, and
// the floating windows with their places, sizes and open states. Applications keep them in their
// settings files; a docking manager captures and restores them.
#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct TileDescriptor;

// A nested descriptor held by value: copies are deep.
class TileDescriptorBox {
 public:
  TileDescriptorBox();
  explicit TileDescriptorBox(TileDescriptor d);
  TileDescriptorBox(const TileDescriptorBox& other);
  TileDescriptorBox& operator=(const TileDescriptorBox& other);
  TileDescriptorBox(TileDescriptorBox&&) noexcept = default;
  TileDescriptorBox& operator=(TileDescriptorBox&&) noexcept = default;
  ~TileDescriptorBox();

  const TileDescriptor& operator*() const { return *ptr_; }
  TileDescriptor& operator*() { return *ptr_; }
  const TileDescriptor* operator->() const { return ptr_.get(); }
  TileDescriptor* operator->() { return ptr_.get(); }
  friend bool operator==(const TileDescriptorBox& a, const TileDescriptorBox& b);
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  std::unique_ptr<TileDescriptor> ptr_;  // never null
};

struct TileContentDescriptor {
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Window {
    ImmutableString name;
    friend bool operator==(const Window&, const Window&) = default;
  };
  struct MultiWindow {
    u32 index = 0;
    std::vector<ImmutableString> windows;
    friend bool operator==(const MultiWindow&, const MultiWindow&) = default;
  };
  struct SplitTiles {
    f32 splitter = 0.5f;
    Orientation orientation = Orientation::Vertical;
    std::array<TileDescriptorBox, 2> tiles;
    friend bool operator==(const SplitTiles&, const SplitTiles&) = default;
  };
  using Cases = std::variant<Empty, Window, MultiWindow, SplitTiles>;
  Cases value;

  TileContentDescriptor() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TileContentDescriptor>) TileContentDescriptor(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a content
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const TileContentDescriptor&, const TileContentDescriptor&) = default;
  // Region `name` with "Id" (0 Empty, 1 Window, 2 MultiWindow, 3 SplitTiles) and the case's
  // fields: "Name"; "Index", "Windows"; "Splitter", "Orientation", "Tiles".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

struct TileDescriptor {
  TileContentDescriptor content;

  static TileDescriptor empty() { return TileDescriptor{}; }
  static TileDescriptor window(std::string_view name) {
    return TileDescriptor{TileContentDescriptor::Window{ImmutableString(name)}};
  }
  static TileDescriptor split(f32 splitter, Orientation orientation, TileDescriptor first,
                              TileDescriptor second);

  friend bool operator==(const TileDescriptor&, const TileDescriptor&) = default;
  // Region `name` holding "Content".
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug() const;

  // Builds the tile the descriptor names over the windows found by name (in the interface, then
  // in `windows`); levels nested deeper than `kMaxTileDepth` are built empty, with a warning.
  Handle<UiNode> create_tile(UserInterface& ui, const std::vector<Handle<UiNode>>& windows) const;
  static constexpr usize kMaxTileDepth = 64;
};

struct FloatingWindowDescriptor {
  ImmutableString name;
  glm::vec2 position{0.0f};
  // 0 leaves that dimension as it is.
  glm::vec2 size{0.0f};
  bool is_open = false;

  friend bool operator==(const FloatingWindowDescriptor&, const FloatingWindowDescriptor&) = default;
  // Region `name` with "Name", "Position", "Size", "IsOpen".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

struct DockingManagerLayoutDescriptor {
  std::vector<FloatingWindowDescriptor> floating_windows;
  std::optional<TileDescriptor> root_tile;

  friend bool operator==(const DockingManagerLayoutDescriptor&,
                         const DockingManagerLayoutDescriptor&) = default;
  // Region `name` holding the lists "FloatingWindows" and the optional "RootTile".
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug() const;
};

// The window named `name`: the first `Window` with that widget name in the interface (a node
// before its children), else the first live one in `windows`, else the empty handle. An empty
// name is warned about.
Handle<UiNode> find_window(const ImmutableString& name, const UserInterface& ui,
                           const std::vector<Handle<UiNode>>& windows);
// The first `Window` named `name` below the root, a node before its children.
Handle<UiNode> find_window_in_ui(const ImmutableString& name, const UserInterface& ui);

}  // namespace torvu
