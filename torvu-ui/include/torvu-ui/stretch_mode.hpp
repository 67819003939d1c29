#pragma once

// How a nine-patch fills its edges and centre. A header of its own: editors of the mode need not
// read the widget's (and the texture's) headers.
#include <string_view>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

enum class StretchMode : u8 { Stretch = 0, Tile = 1 };
TORVU_REFLECT_ENUM(StretchMode, "torvu_ui::nine_patch::StretchMode", "torvu-ui", "Stretch", "Tile")

template <>
struct Reflector<StretchMode> : RecordReflector<StretchMode> {
  static constexpr std::string_view doc_text = " Stretch mode for the middle sections of [`NinePatch`] widget.";
};

}  // namespace torvu
