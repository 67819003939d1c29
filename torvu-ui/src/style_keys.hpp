#pragma once

// Style lookups by an entry name interned once: a builder that reads the same entries for every
// widget it makes keeps their names and skips interning the text on each lookup.
#include "torvu-ui/style.hpp"

namespace torvu {

// As style_brush and style_number by text.
StyledProperty<Brush> style_brush(const StyleResource& style, const ImmutableString& name);
StyledProperty<f32> style_number(const StyleResource& style, const ImmutableString& name);

}  // namespace torvu
