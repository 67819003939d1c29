#pragma once

// The arrow image over a widget builder the caller has filled: a widget that builds several
// arrows takes their brushes from the style once.
#include "torvu-ui/scroll_bar.hpp"

namespace torvu {

// As make_arrow_non_uniform_size, keeping the builder's brushes; a missing foreground is the
// style's "Global.Brush.Bright".
Handle<UiNode> make_arrow_from(const BuildContext& ctx, WidgetBuilder widget_builder, ArrowHeading heading,
                               f32 width, f32 height);

}  // namespace torvu
