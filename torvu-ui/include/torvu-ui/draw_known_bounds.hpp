#pragma once

// Committing pushed triangles with bounds the caller already knows (cells of one shape moved,
// rectangles), which skips the pass over their indices that `DrawingContext::commit` makes.
#include <optional>

#include "torvu-ui/draw.hpp"

namespace torvu {

// `ctx.commit(clip_bounds, ...)` with `bounds` for the command's bounds: they must be what
// `commit` would compute from the pending triangles' vertices. Nothing pending emits nothing.
void commit_with_bounds(DrawingContext& ctx, const Rect<f32>& clip_bounds, const Rect<f32>& bounds, Brush brush,
                        CommandTexture texture, const MaterialResource& material,
                        std::optional<ClippingGeometry> clipping_geometry);

}  // namespace torvu
