#pragma once

// When a text box reports its text. A header of its own: editors of the mode need not read the
// text box's headers.
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

enum class TextCommitMode : u32 { Immediate = 0, LostFocus = 1, LostFocusPlusEnter = 2, Changed = 3 };
TORVU_REFLECT_ENUM(TextCommitMode, "torvu_ui::text_box::TextCommitMode", "torvu-ui", "Immediate", "LostFocus",
                   "LostFocusPlusEnter", "Changed")

}  // namespace torvu
