/*
 * Lays out children in rows and columns whose sizes are fixed, taken from content, or shared out
 * from the space left over. Measuring sorts cells into four groups and visits them so that content
 * sizes are known before the leftover share is worked out from them. Each measured child writes
 * its result back into the dimension lists, which the share calculation, arranging and drawing
 * then read. Arranging must follow a measure, because it builds offsets from the content sizes
 * stored there. Messages replace the lists or border settings and invalidate layout or visuals.
 */
#include "torvu-ui/grid.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace grid_cpp {

// Offered to a child along an axis with no limit, so that it reports the size its content wants.
constexpr f32 kGridInf = std::numeric_limits<f32>::infinity();

const char* size_mode_name(SizeMode mode) {
  switch (mode) {
    case SizeMode::Strict: return "Strict";
    case SizeMode::Auto: return "Auto";
    case SizeMode::Stretch: return "Stretch";
  }
  // Reached only if the enum holds a value outside the three named modes.
  return "Strict";
}

std::string dimensions_text(const std::vector<GridDimension>& list) {
  std::string out = "[";
  for (usize i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i].debug();
  return out + "]";
}

f32 sum_desired(const std::vector<GridDimension>& list) {
  // Adding to -0.0 leaves any float unchanged, sign included, whereas starting at +0.0 would turn
  // a sum of negative zeros positive. An empty list yields -0.0, which compares equal to 0.
  f32 sum = -0.0f;
  for (const GridDimension& d : list) sum += d.desired_size;
  return sum;
}

f32 sum_actual(const std::vector<GridDimension>& list) {
  f32 sum = -0.0f;
  for (const GridDimension& d : list) sum += d.actual_size;
  return sum;
}

// Which group a cell is measured in: fixed cells first, then those that need one share, then both.
usize cell_group(SizeMode row, SizeMode column) {
  const bool row_stretch = row == SizeMode::Stretch;
  const bool column_stretch = column == SizeMode::Stretch;
  if (!row_stretch && !column_stretch) return 0;
  // These cells decide the width of an Auto column, so they come before the column share can be
  // found. They need only the row share themselves.
  if (row_stretch && column == SizeMode::Auto) return 1;
  if (!row_stretch && column_stretch) return 2;
  // Takes Stretch with Stretch, and also a Stretch row with a Strict column. The latter gives no
  // size to any Auto dimension, so nothing waits for it and it can go last.
  return 3;
}

// Prepares a list for a new measure. Auto sizes restart at zero because measuring only grows them,
// so a shrunken child would otherwise leave its old size behind. A Stretch dimension keeps its
// desired size, which is a base added to its share. Strict gets its actual size here because
// take_measured never writes it.
void reset_dimensions(std::vector<GridDimension>& list) {
  for (GridDimension& d : list) {
    d.unmeasured_node_count = 0;
    if (d.size_mode == SizeMode::Strict) d.actual_size = d.desired_size;
    if (d.size_mode == SizeMode::Auto) d.desired_size = 0.0f;
  }
}

// Shares out what the desired sizes leave and places the dimensions end to end. With a final
// length of 300 and a Strict 100, a Stretch 0 and a Stretch 20, the share is (300 - 120) / 2 = 90.
// The sizes become 100, 90 and 110, at locations 0, 100 and 190.
void arrange_dimensions(std::vector<GridDimension>& list, f32 final_length) {
  usize stretch_count = 0;
  for (const GridDimension& d : list) stretch_count += d.size_mode == SizeMode::Stretch;
  const f32 share = stretch_count > 0 ? (final_length - sum_desired(list)) / static_cast<f32>(stretch_count) : 0.0f;
  f32 offset = 0.0f;
  for (GridDimension& d : list) {
    d.location = offset;
    d.actual_size = d.desired_size + (d.size_mode == SizeMode::Stretch ? share : 0.0f);
    offset += d.actual_size;
  }
}

// The share matters only to Stretch, so callers may pass any value for an axis that is Strict or
// Auto.
f32 offered_length(const GridDimension& d, f32 share) {
  switch (d.size_mode) {
    case SizeMode::Strict: return d.desired_size;
    case SizeMode::Auto: return kGridInf;
    case SizeMode::Stretch: return d.desired_size + share;
  }
  return d.desired_size;
}

void take_measured(GridDimension& d, f32 share, f32 desired) {
  switch (d.size_mode) {
    case SizeMode::Strict: break;
    case SizeMode::Auto: {
      // A stored NaN is replaced by the new measurement instead of being compared with it.
      const f32 size = std::isnan(d.desired_size) ? desired : control_helpers::max_keep(d.desired_size, desired);
      d.desired_size = size;
      // Both sizes are set: the share calculation sums desired sizes, while the result of the
      // measure sums actual ones.
      d.actual_size = size;
      // One fewer child to wait for. At zero, calc_avg_size_for_stretch_dim can count this
      // dimension's size as final.
      if (d.unmeasured_node_count > 0) --d.unmeasured_node_count;
      break;
    }
    // An infinite share cannot be a size, so under unbounded space the dimension takes what the
    // child asked for.
    case SizeMode::Stretch: d.actual_size = std::isfinite(share) ? share + d.desired_size : desired; break;
  }
}

// The measure order should have settled the share by the time this is called, so an empty one is a
// broken order and panics rather than being laid out with a made-up number.
f32 known_share(std::optional<f32> share) {
  if (!share) panic("grid: a stretch share is still unknown where it is needed");
  return *share;
}

}  // namespace grid_cpp

using namespace grid_cpp;

std::string GridDimension::debug() const {
  return fmt::format(
      "GridDimension {{ size_mode: {}, desired_size: {}, actual_size: {}, location: {}, unmeasured_node_count: {} }}",
      size_mode_name(size_mode), ui_text::float_text(desired_size), ui_text::float_text(actual_size),
      ui_text::float_text(location), unmeasured_node_count);
}

VisitResult GridDimension::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  {
    auto mode_region = visitor.enter_region("SizeMode");
    if (!mode_region) return std::unexpected(std::move(mode_region).error());
    // Starts from the current mode, so one path serves both directions: writing stores this value,
    // reading overwrites it.
    u32 id = static_cast<u32>(size_mode);
    TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
    if (visitor.is_reading()) {
      // Checked before the cast, so that loaded data cannot put a value outside the enum into
      // size_mode.
      if (id > 2) return std::unexpected(unknown_variant_id("SizeMode", id));
      size_mode = static_cast<SizeMode>(id);
    }
  }
  TORVU_VISIT_TRY(torvu::visit("DesiredSize", desired_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("ActualSize", actual_size, visitor));
  // The count of unmeasured nodes is not stored, since each measure of a non-empty grid counts
  // afresh.
  return torvu::visit("Location", location, visitor);
}

std::string GridMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Rows>) return "Rows(" + dimensions_text(c.value) + ")";
        if constexpr (std::is_same_v<C, Columns>) return "Columns(" + dimensions_text(c.value) + ")";
        if constexpr (std::is_same_v<C, DrawBorder>) return fmt::format("DrawBorder({})", c.value);
        if constexpr (std::is_same_v<C, BorderThickness>) return "BorderThickness(" + ui_text::float_text(c.value) + ")";
        return "";
      },
      value);
}

// Finds the length each Stretch dimension gets on top of its desired size, or nothing while an
// Auto dimension still has children to measure. With 400 available, a Strict 100, an Auto measured
// at 60, and Stretch bases of 0 and 40, the share is (400 - 200) / 2 = 100, so the Stretch
// dimensions are offered 100 and 140.
std::optional<f32> calc_avg_size_for_stretch_dim(const std::vector<GridDimension>& dimensions, f32 available) {
  // Unbounded space gives an unbounded share at once, without waiting for Auto sizes.
  if (std::isinf(available)) return available;
  usize stretch_count = 0;
  for (const GridDimension& d : dimensions) {
    if (d.size_mode == SizeMode::Stretch) ++stretch_count;
  }
  // Comes before the unmeasured check: with nothing to share among, the answer is 0 even while
  // Auto sizes are pending. It also keeps the division below from dividing by zero.
  if (stretch_count == 0) return 0.0f;
  for (const GridDimension& d : dimensions) {
    if (d.unmeasured_node_count != 0) return std::nullopt;
  }
  return (available - sum_desired(dimensions)) / static_cast<f32>(stretch_count);
}

void Grid::measure_child(const UserInterface& ui, Handle<UiNode> child, glm::vec2 share, bool widths,
                         bool heights) const {
  const UiNode* node = ui.try_get(child);
  if (node == nullptr) return;
  auto& column_list = columns.get_value_mut_silent();
  auto& row_list = rows.get_value_mut_silent();
  const usize c = node->widget().column.get();
  const usize r = node->widget().row.get();
  if (c >= column_list.size() || r >= row_list.size()) return;
  GridDimension& column = column_list[c];
  GridDimension& row = row_list[r];
  // Must run before desired_size is read below, as that is where the child's answer is found.
  ui.measure_node(child, glm::vec2(offered_length(column, share.x), offered_length(row, share.y)));
  const glm::vec2 desired = node->widget().desired_size;
  if (widths) take_measured(column, share.x, desired.x);
  if (heights) take_measured(row, share.y, desired.y);
}

void Grid::measure_group(const UserInterface& ui, usize group, glm::vec2 share) const {
  for (const usize index : groups[group]) {
    for (const Handle<UiNode> child : cells[index].nodes) measure_child(ui, child, share, true, true);
  }
}

glm::vec2 Grid::measure_override(const UserInterface& ui, glm::vec2 available) const {
  auto& column_list = columns.get_value_mut_silent();
  auto& row_list = rows.get_value_mut_silent();
  // With no rows or no columns there are no cells, so the plain Control measure is used.
  if (column_list.empty() || row_list.empty()) return Control::measure_override(ui, available);

  reset_dimensions(column_list);
  reset_dimensions(row_list);
  for (const Handle<UiNode> child : widget.children) {
    const UiNode* node = ui.try_get(child);
    if (node == nullptr) continue;
    const usize r = node->widget().row.get();
    const usize c = node->widget().column.get();
    if (r >= row_list.size()) {
      Log::err(fmt::format("Node row out of bounds: {} row:{}, column:{}", node->object().reflect().type_name(), r, c));
    } else if (c >= column_list.size()) {
      Log::err(fmt::format("Node column out of bounds: {} row:{}, column:{}", node->object().reflect().type_name(), r, c));
    } else {
      // Counted before any measuring, because the share calculation relies on these counts to tell
      // whether Auto sizes are final.
      if (column_list[c].size_mode == SizeMode::Auto) ++column_list[c].unmeasured_node_count;
      if (row_list[r].size_mode == SizeMode::Auto) ++row_list[r].unmeasured_node_count;
    }
  }

  // Cleared together, since the groups hold indexes into cells.
  cells.clear();
  for (auto& g : groups) g.clear();
  for (usize c = 0; c < column_list.size(); ++c) {
    for (usize r = 0; r < row_list.size(); ++r) {
      // The size before the push is the index the new cell will get. With 3 rows, column 1 and row
      // 2 give index 1 * 3 + 2 = 5.
      groups[cell_group(row_list[r].size_mode, column_list[c].size_mode)].push_back(cells.size());
      GridCell cell{{}, r, c};
      for (const Handle<UiNode> child : widget.children) {
        const UiNode* node = ui.try_get(child);
        if (node != nullptr && node->widget().row.get() == r && node->widget().column.get() == c) {
          cell.nodes.push_back(child);
        }
      }
      cells.push_back(std::move(cell));
    }
  }

  // No cell in this group has a Stretch side, so the share passed here is never read.
  measure_group(ui, 0, available);
  std::optional<f32> row_share = calc_avg_size_for_stretch_dim(row_list, available.y);
  std::optional<f32> column_share;
  if (row_share) {
    measure_group(ui, 1, glm::vec2(available.x, *row_share));
    // Cells in Auto columns are all in groups 0 and 1, so their widths are in by now and the
    // column share can be found.
    column_share = calc_avg_size_for_stretch_dim(column_list, available.x);
    measure_group(ui, 2, glm::vec2(known_share(column_share), available.y));
  } else {
    // Here some Auto row still waits for children in Stretch columns. If the column share is
    // known, measuring group 2 supplies those heights and the row share follows.
    column_share = calc_avg_size_for_stretch_dim(column_list, available.x);
    if (column_share) {
      measure_group(ui, 2, glm::vec2(*column_share, available.y));
      row_share = calc_avg_size_for_stretch_dim(row_list, available.y);
    } else {
      // Stretch rows wait on Auto columns that wait on stretch rows: widths first, unbounded.
      for (const usize index : groups[1]) {
        for (const Handle<UiNode> child : cells[index].nodes) measure_child(ui, child, glm::vec2(kGridInf), true, false);
      }
      column_share = calc_avg_size_for_stretch_dim(column_list, available.x);
      measure_group(ui, 2, glm::vec2(known_share(column_share), available.y));
      row_share = calc_avg_size_for_stretch_dim(row_list, available.y);
      // Second pass over the same children, now with the real row share. Only heights are taken:
      // the Auto columns already have their widths from the first pass, and the column share was
      // computed from them.
      for (const usize index : groups[1]) {
        for (const Handle<UiNode> child : cells[index].nodes) {
          measure_child(ui, child, glm::vec2(available.x, known_share(row_share)), false, true);
        }
      }
    }
  }
  measure_group(ui, 3, glm::vec2(known_share(column_share), known_share(row_share)));
  return glm::vec2(sum_actual(column_list), sum_actual(row_list));
}

// Works out Stretch sizes again from the final size, which may differ from the space offered
// during measuring.
glm::vec2 Grid::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  auto& column_list = columns.get_value_mut_silent();
  auto& row_list = rows.get_value_mut_silent();
  if (column_list.empty() || row_list.empty()) {
    // Without cells, each child gets the whole area, so children overlap.
    for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
    return final_size;
  }
  arrange_dimensions(column_list, final_size.x);
  arrange_dimensions(row_list, final_size.y);
  for (const Handle<UiNode> child : widget.children) {
    const Widget& w = ui.node(child).widget();
    const usize c = w.column.get();
    const usize r = w.row.get();
    // Children outside the grid are left unplaced here; measuring has already logged them.
    if (c >= column_list.size() || r >= row_list.size()) continue;
    const GridDimension& column = column_list[c];
    const GridDimension& row = row_list[r];
    ui.arrange_node(child, Rect<f32>(column.location, row.location, column.actual_size, row.actual_size));
  }
  return final_size;
}

void Grid::draw(DrawingContext& ctx) const {
  if (!draw_border.get()) return;
  const f32 t = border_thickness.get();
  const f32 w = widget.actual_local_size.x;
  const f32 h = widget.actual_local_size.y;
  ctx.push_line(glm::vec2(0.0f, 0.0f), glm::vec2(w, 0.0f), t);
  ctx.push_line(glm::vec2(w, 0.0f), glm::vec2(w, h), t);
  ctx.push_line(glm::vec2(w, h), glm::vec2(0.0f, h), t);
  ctx.push_line(glm::vec2(0.0f, h), glm::vec2(0.0f, 0.0f), t);
  // Draws at the start of each column, using locations from the last arrange. The first line falls
  // on the left edge, and the last column's far side is covered by the outline above.
  for (const GridDimension& column : columns.get()) {
    ctx.push_line(glm::vec2(column.location, 0.0f), glm::vec2(column.location, h), t);
  }
  for (const GridDimension& row : rows.get()) ctx.push_line(glm::vec2(0.0f, row.location), glm::vec2(w, row.location), t);
  ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

void Grid::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const GridMessage* msg = control_helpers::request_for<GridMessage>(message, widget.handle);
  if (msg == nullptr) return;
  const auto replace_list = [this](InheritableVariable<std::vector<GridDimension>>& field,
                                   const std::vector<GridDimension>& value) {
    // Setting an equal list again does not trigger a new layout.
    if (field.get() == value) return;
    field.replace_and_mark(value);
    widget.invalidate_layout();
  };
  if (const auto* m = msg->as<GridMessage::Rows>()) {
    replace_list(rows, m->value);
  } else if (const auto* m = msg->as<GridMessage::Columns>()) {
    replace_list(columns, m->value);
  } else if (const auto* m = msg->as<GridMessage::DrawBorder>()) {
    draw_border.replace_and_mark(m->value);
    // The border takes no part in measuring or arranging, so a redraw is enough.
    widget.invalidate_visual();
  } else if (const auto* m = msg->as<GridMessage::BorderThickness>()) {
    border_thickness.replace_and_mark(m->value);
    widget.invalidate_visual();
  }
}

VisitResult Grid::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The cell and group tables are not saved, because measuring rebuilds them from the children and
  // the two lists.
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(rows.visit("Rows", visitor));
  TORVU_VISIT_TRY(columns.visit("Columns", visitor));
  TORVU_VISIT_TRY(draw_border.visit("DrawBorder", visitor));
  return border_thickness.visit("BorderThickness", visitor);
}

WidgetConstructor Grid::constructor() {
  return WidgetConstructor::of<Grid>()
      .with_variant("Grid",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(GridBuilder(WidgetBuilder().with_name("Grid")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

// Callable only on an expiring builder, since the widget builder and both dimension lists are
// moved out of it.
Handle<UiNode> GridBuilder::build(const BuildContext& ctx) && {
  // Made where the node keeps it: the widget is moved once.
  std::unique_ptr<Grid> made(new Grid(std::move(widget_builder_).build(ctx)));
  Grid& grid = *made;
  grid.rows = InheritableVariable<std::vector<GridDimension>>(std::move(rows_));
  grid.columns = InheritableVariable<std::vector<GridDimension>>(std::move(columns_));
  grid.draw_border = InheritableVariable<bool>(draw_border_);
  grid.border_thickness = InheritableVariable<f32>(border_thickness_);
  // Hands ownership of the grid to the node; the grid reference above is not used after this.
  return ctx.add_node(UiNode(std::move(made)));
}

TORVU_INSTANTIATE_WIDGET(Grid)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<GridDimension>();
template const ReflectVTable* inspector::value_table<SizeMode>();

}  // namespace torvu
