#pragma once

// A text box's selection, apart from the widget: editors of an optional selection need the
// record without the text box's own header.
#include <string_view>
#include <utility>

#include "torvu-ui/formatted_text.hpp"

namespace torvu {

// `begin` is the anchor and `end` the moving end, which may lie before it.
struct SelectionRange {
  Position begin;
  Position end;
  // The two positions in text order.
  std::pair<Position, Position> normalized() const { return begin <= end ? std::pair{begin, end} : std::pair{end, begin}; }
  friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
  // A region with the positions "Begin" and "End".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(SelectionRange, "torvu_ui::text_box::SelectionRange", "torvu-ui",
                reflect_doc(" Defines a set of two positions in the text, that forms a specific range."),
                TORVU_FIELD(begin).display_name("Begin").doc(" Position of the beginning."),
                TORVU_FIELD(end).display_name("End").doc(" Position of the end."))
};

}  // namespace torvu
