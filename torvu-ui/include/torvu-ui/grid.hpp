/*
 * Lays out child widgets in a panel whose sizing state is two lists of one shared dimension type,
 * one for rows and one for columns. A builder collects those lists and the border settings, then
 * gives itself up in `build` for a node handle. Measuring and arranging are const overrides, so
 * the state they work on is mutable. Messages carry whole lists or a border setting, and can be
 * compared by value.
 */
#pragma once

// The panel of rows and columns: each child sits in the cell of its `row` and `column`; rows and
// columns are sized strictly, to their largest child, or by sharing the space left.
#include <array>
#include <variant>
#include <vector>

#include "torvu-ui/control.hpp"

namespace torvu {

// The numbers are spelled out because a mode is visited as an "Id": renumbering would change the
// meaning of data already written.
enum class SizeMode : u8 { Strict = 0, Auto = 1, Stretch = 2 };
TORVU_REFLECT_ENUM(SizeMode, "torvu_ui::grid::SizeMode", "torvu-ui", "Strict", "Auto", "Stretch")

// One row or column.
struct GridDimension {
  SizeMode size_mode = SizeMode::Strict;
  f32 desired_size = 0.0f;  // Strict: the size; Stretch: the base before the share
  f32 actual_size = 0.0f;
  f32 location = 0.0f;
  // Takes part in `==` but is not among the visited values, so two dimensions that differ only in
  // this count are unequal although they visit alike.
  usize unmeasured_node_count = 0;

  // Aggregate initialisation goes by declaration order, so `size_mode` and `desired_size` must
  // stay the first two members: strict(100) gives {Strict, 100, 0, 0, 0}.
  static GridDimension strict(f32 size) { return GridDimension{SizeMode::Strict, size}; }
  static GridDimension automatic() { return GridDimension{SizeMode::Auto}; }
  // The base stays 0, so the share is the whole length. With a `desired_size` of 20 set
  // afterwards, a share of 80 makes 100.
  static GridDimension stretch() { return GridDimension{SizeMode::Stretch}; }

  // All five fields, floats exactly (a NaN is unequal).
  friend bool operator==(const GridDimension&, const GridDimension&) = default;
  // Region with "SizeMode" ("Id"), "DesiredSize", "ActualSize", "Location".
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug() const;

  TORVU_REFLECT(GridDimension, "torvu_ui::grid::GridDimension", "torvu-ui",
                TORVU_FIELD(size_mode).display_name("Size Mode"),
                TORVU_FIELD(desired_size).display_name("Desired Size"),
                TORVU_FIELD(actual_size).display_name("Actual Size"), TORVU_FIELD(location).display_name("Location"))
};
using Row = GridDimension;
using Column = GridDimension;

struct GridCell {
  // A list, since several children may name the same row and column.
  std::vector<Handle<UiNode>> nodes;
  usize row_index = 0;
  usize column_index = 0;
};

struct GridMessage {
  struct Rows { std::vector<GridDimension> value; friend bool operator==(const Rows&, const Rows&) = default; };
  struct Columns { std::vector<GridDimension> value; friend bool operator==(const Columns&, const Columns&) = default; };
  struct DrawBorder { bool value = false; friend bool operator==(const DrawBorder&, const DrawBorder&) = default; };
  struct BorderThickness { f32 value = 0.0f; friend bool operator==(const BorderThickness&, const BorderThickness&) = default; };

  using Cases = std::variant<Rows, Columns, DrawBorder, BorderThickness>;
  Cases value;

  // The constraint leaves a GridMessage argument to the copy and move constructors. A type that
  // cannot make a `Cases` is still accepted by the signature and fails in the initialiser.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, GridMessage>)
  GridMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    // Null when another case is held: as<Rows>() on a DrawBorder message gives null. The pointer
    // leads into this message, so it must not outlive it or a change of case.
    return std::get_if<C>(&value);
  }
  friend bool operator==(const GridMessage&, const GridMessage&) = default;
  std::string debug() const;
};

class Grid final : public ControlOf<Grid> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::grid::Grid");

  Widget widget;
  // Written by the layout passes, which see the grid as const.
  mutable InheritableVariable<std::vector<GridDimension>> rows;
  mutable InheritableVariable<std::vector<GridDimension>> columns;
  InheritableVariable<bool> draw_border{false};
  InheritableVariable<f32> border_thickness{1.0f};
  // Neither this nor `groups` is a reflected field, unlike the two dimension lists.
  mutable std::vector<GridCell> cells;
  mutable std::array<std::vector<usize>, 4> groups;

  Grid() = default;
  explicit Grid(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Grid, "torvu_ui::grid::Grid", "torvu-ui",
                reflect_doc(" Grid is a panel that arranges its children in rows and columns: add rows and columns "
                            "with the builder, then place each child with its row and column."),
                TORVU_FIELD(widget), TORVU_FIELD(rows).display_name("Rows").doc(" Sets of rows of the grid."),
                TORVU_FIELD(columns).display_name("Columns").doc(" Sets of columns of the grid."),
                TORVU_FIELD(draw_border).display_name("Draw Border").doc(" Defines whether to draw grid's border or not. It could be useful for debugging purposes."),
                TORVU_FIELD(border_thickness).display_name("Border Thickness").doc(" Defines border thickness when `draw_border` is on."))

 private:
  void measure_child(const UserInterface& ui, Handle<UiNode> child, glm::vec2 share, bool widths, bool heights) const;
  void measure_group(const UserInterface& ui, usize group, glm::vec2 share) const;
};

// The length each Stretch dimension gets on top of its base; none while Auto dimensions still
// have children to measure.
std::optional<f32> calc_avg_size_for_stretch_dim(const std::vector<GridDimension>& dimensions, f32 available);

// Setters need an rvalue and return the same builder, so calls chain on a temporary, while a named
// builder needs std::move. Do not keep the returned reference past the expression that made the
// temporary.
class GridBuilder {
 public:
  explicit GridBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  GridBuilder&& add_row(GridDimension row) && { rows_.push_back(row); return std::move(*this); }
  GridBuilder&& add_column(GridDimension column) && { columns_.push_back(column); return std::move(*this); }
  // Appends after what is already there: add_row(a) then add_rows({b, c}) gives a, b, c as rows 0,
  // 1 and 2.
  GridBuilder&& add_rows(std::vector<GridDimension> rows) && { rows_.insert(rows_.end(), rows.begin(), rows.end()); return std::move(*this); }
  GridBuilder&& add_columns(std::vector<GridDimension> columns) && { columns_.insert(columns_.end(), columns.begin(), columns.end()); return std::move(*this); }
  GridBuilder&& draw_border(bool value) && { draw_border_ = value; return std::move(*this); }
  GridBuilder&& with_border_thickness(f32 value) && { border_thickness_ = value; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<GridDimension> rows_;
  std::vector<GridDimension> columns_;
  // Both border defaults repeat those of the Grid fields; keep the pairs in step.
  bool draw_border_ = false;
  f32 border_thickness_ = 1.0f;
};

TORVU_EXTERN_WIDGET(Grid)

}  // namespace torvu
