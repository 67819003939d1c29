// The two RefCell members of the default set: a grid's rows or columns, and laid-out text.
#include <vector>

#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"

namespace torvu {

template class RefCellPropertyEditorDefinition<std::vector<GridDimension>>;
template class RefCellPropertyEditorDefinition<FormattedText>;

}  // namespace torvu
