/*
 * Finds scene nodes hidden behind others, so that is_hidden can answer from earlier results.
 * try_run_visibility_test draws the candidates' bounding boxes against a copy of the scene depth;
 * a surviving pixel sets the bit of the box's slot in its tile, and the optimizer packs the bits
 * into one word for each tile. try_apply_read_back later turns the words into flags in the grid
 * cell where the observer stood. The words name slots, not nodes, so objects_, tiles_,
 * forced_visible_ and observer_position_ must stay as the test left them until then.
 */
#include "torvu-impl/renderer/occlusion/tester.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace tester_cpp {

// A tile takes 33 texels in a row of tileBuffer: the count, then up to 32 object indices. With
// 16-pixel tiles, a pixel at x = 40 lies in tile 2, so slot 9 is texel 66 + 1 + 9 = 76, and its
// bit 512 is written as green 2 / 255. Blending adds, which equals an or while a box covers a
// pixel once, as a convex box with culled back faces does. A second layer would turn bit 0 into 1
// + 1 = 2, the bit of slot 1. Depth is not written, so boxes do not hide one another.
constexpr std::string_view kVisibilityShader = R"((
    name: "Visibility",
    resources: [
        (name: "matrices", kind: Texture(kind: Sampler2D, fallback: White), binding: 0),
        (name: "tileBuffer", kind: Texture(kind: USampler2D, fallback: White), binding: 1),
        (name: "properties", kind: PropertyGroup([
            (name: "viewProjection", kind: Matrix4()),
            (name: "tileSize", kind: Int()),
            (name: "frameBufferHeight", kind: Float()),
        ]), binding: 0),
    ],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: Some(Back),
                color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
                depth_write: false,
                stencil_test: None,
                depth_test: Some(LessOrEqual),
                blend: Some(BlendParameters(func: BlendFunc(sfactor: One, dfactor: One, alpha_sfactor: One, alpha_dfactor: One), equation: BlendEquation(rgb: Add, alpha: Add))),
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                flat out uint objectIndex;
                void main()
                {
                    int width = textureSize(matrices, 0).x;
                    mat4 world;
                    for (int c = 0; c < 4; ++c)
                    {
                        int t = gl_InstanceID * 4 + c;
                        world[c] = texelFetch(matrices, ivec2(t % width, t / width), 0);
                    }
                    objectIndex = uint(gl_InstanceID);
                    gl_Position = properties.viewProjection * world * vec4(vertexPosition, 1.0);
                }
            "#,
            fragment_shader: r#"
                flat in uint objectIndex;
                out vec4 FragColor;
                void main()
                {
                    int tx = int(gl_FragCoord.x) / properties.tileSize;
                    int ty = int(properties.frameBufferHeight - gl_FragCoord.y) / properties.tileSize;
                    int first = 33 * tx;
                    uint count = min(texelFetch(tileBuffer, ivec2(first, ty), 0).r, 32u);
                    for (uint k = 0u; k < count; ++k)
                    {
                        if (texelFetch(tileBuffer, ivec2(first + 1 + int(k), ty), 0).r == objectIndex)
                        {
                            uint bit = 1u << k;
                            FragColor = vec4(float(bit & 255u), float((bit >> 8) & 255u), float((bit >> 16) & 255u),
                                             float((bit >> 24) & 255u)) / 255.0;
                            return;
                        }
                    }
                    FragColor = vec4(0.0);
                }
            "#,
        ),
    ],
))";

// The ends are handled before the cast, which is undefined out of range; the negated test also
// sends NaN to 0.
usize saturating_usize(f32 v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.8446743e19f) return std::numeric_limits<usize>::max();
  return static_cast<usize>(v);
}

// Gives the squared distance in thousandths: points 0.5 apart yield 0.25 * 1000 = 250. NaN becomes
// 0 and sorts first; as a float key it would break the strict ordering that sorting needs.
u64 distance_key(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  const f32 v = glm::dot(d, d) * 1000.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 1.8446743e19f) return std::numeric_limits<u64>::max();
  return static_cast<u64>(v);
}

// Without the margin, a box face flush with the node's own surface could lose the depth test to
// rounding, and a flat box would have no thickness.
AxisAlignedBoundingBox widened(AxisAlignedBoundingBox box) {
  box.inflate(0.005f);
  return box;
}

}  // namespace tester_cpp

std::string_view visibility_shader_text() { return tester_cpp::kVisibilityShader; }

TileBuffer::TileBuffer(usize x, usize y) : tiles_x(x), tiles(x * y) {}

// Projects the boxes to pixel rectangles and enters their indices in the tiles those rectangles
// touch. The result flags boxes that count as visible whatever the masks say. Slots go out in
// input order, so earlier boxes win when a tile fills up.
std::vector<bool> bin_object_boxes(TileBuffer& tiles, std::span<const std::optional<AxisAlignedBoundingBox>> boxes,
                                   const glm::mat4& view_projection, usize width, usize height) {
  using tester_cpp::saturating_usize;
  // Old indices may remain in a tile's objects; readers stop at count.
  for (OcclusionTile& tile : tiles.tiles) tile.count = 0;
  std::vector<bool> forced(boxes.size(), false);
  if (tiles.tiles_x == 0) return forced;
  const usize tiles_y = tiles.tiles.size() / tiles.tiles_x;
  const f32 w = static_cast<f32>(width), h = static_cast<f32>(height);
  for (usize i = 0; i < boxes.size(); ++i) {
    // An absent box takes no slot and is not forced, but its index is still used up, so i keeps
    // matching the caller's list.
    if (!boxes[i]) continue;
    f32 min_u = std::numeric_limits<f32>::max(), max_u = -min_u, min_v = min_u, max_v = -min_u;
    bool crosses_near_plane = false;
    for (const glm::vec3& corner : boxes[i]->corners()) {
      const glm::vec4 clip = view_projection * glm::vec4(corner, 1.0f);
      // In front of the near plane, z >= -w holds. The tests are negated so that a NaN corner
      // counts as crossing too.
      if (!(clip.z >= -clip.w) || !(clip.w > 0.0f)) crosses_near_plane = true;
      const f32 nx = clip.x / std::abs(clip.w), ny = clip.y / std::abs(clip.w);
      const f32 u = std::clamp((nx + 1.0f) * 0.5f, 0.0f, 1.0f) * w;
      // Flipped so that v counts from the top, as tile rows do. At 1920 by 1080, a corner at
      // (-0.5, 0.5) gives u = 480 and v = 270, which is tile (30, 16). Corners outside the frame
      // are clamped to its border.
      const f32 v = std::clamp((1.0f - ny) * 0.5f, 0.0f, 1.0f) * h;
      min_u = std::min(min_u, u), max_u = std::max(max_u, u);
      min_v = std::min(min_v, v), max_v = std::max(max_v, v);
    }
    // Part of the box lies behind the near plane: its rectangle on screen is not the box's.
    if (crosses_near_plane) {
      forced[i] = true;
      continue;
    }
    // Both ends are inclusive. u may equal the width: 1920 / 16 = 120 is still the last of 121
    // columns.
    const usize x0 = saturating_usize(min_u / 16.0f), x1 = std::min(saturating_usize(max_u / 16.0f), tiles.tiles_x - 1);
    const usize y0 = saturating_usize(min_v / 16.0f), y1 = std::min(saturating_usize(max_v / 16.0f), tiles_y - 1);
    for (usize y = y0; y <= y1; ++y) {
      for (usize x = x0; x <= x1; ++x) {
        OcclusionTile& tile = tiles.at(x, y);
        if (tile.count < kOcclusionTileCapacity) {
          // The slot taken here is the number of the bit that the shader sets and the read back
          // tests.
          tile.objects[tile.count++] = static_cast<u32>(i);
        } else {
          // Its pixels in this tile cannot be counted, so it is not known to be hidden.
          forced[i] = true;
        }
      }
    }
  }
  return forced;
}

// A matrix is four texels, one for each column, and a width divisible by 4 keeps it on one row.
// For n = 300 the width is 1024, the height (1200 + 1023) / 1024 = 2, and padded_count 256 * 2 =
// 512.
MatrixStorageLayout matrix_storage_layout(usize n) {
  const usize width = std::min<usize>(4 * n, 1024);
  const usize height = width == 0 ? 1 : std::max<usize>((4 * n + width - 1) / width, 1);
  return {width, height, width / 4 * height};
}

// A single identity matrix gives the texture valid content before the first upload.
std::expected<MatrixStorage, FrameworkError> MatrixStorage::create(GraphicsServer& server) {
  const glm::mat4 identity(1.0f);
  GpuTextureDescriptor d;
  d.name = "MatrixStorage";
  d.kind = GpuTextureKind::rectangle(4, 1);
  d.pixel_kind = PixelKind::RGBA32F;
  d.mip_count = 1;
  d.data = std::span<const u8>(reinterpret_cast<const u8*>(&identity), sizeof(identity));
  auto texture = server.create_texture(d);
  if (!texture) return std::unexpected(texture.error());
  return MatrixStorage{std::move(*texture), {}};
}

// With no matrices the texture keeps its previous content; the test then draws no instances.
std::expected<void, FrameworkError> MatrixStorage::upload() {
  if (matrices.empty()) return {};
  const MatrixStorageLayout layout = matrix_storage_layout(matrices.size());
  // The data has to fill the whole rectangle, so zero matrices pad the last row. From here on,
  // matrices.size() may exceed the instance count.
  matrices.resize(layout.padded_count, glm::mat4(0.0f));
  auto set = texture->set_data(GpuTextureKind::rectangle(layout.width, layout.height), PixelKind::RGBA32F, 1,
                               std::span<const u8>(reinterpret_cast<const u8*>(matrices.data()),
                                                   matrices.size() * sizeof(glm::mat4)));
  if (!set) return std::unexpected(set.error());
  return {};
}

std::expected<OcclusionShaders, FrameworkError> OcclusionShaders::create(GraphicsServer& server) {
  auto visibility = RenderPassContainer::from_str(server, tester_cpp::kVisibilityShader);
  if (!visibility) return std::unexpected(visibility.error());
  auto optimizer = RenderPassContainer::from_str(server, visibility_optimizer_shader_text());
  if (!optimizer) return std::unexpected(optimizer.error());
  return OcclusionShaders{std::move(*visibility), std::move(*optimizer)};
}

std::expected<OcclusionTester, FrameworkError> OcclusionTester::create(GraphicsServer& server, usize width,
                                                                       usize height) {
  OcclusionTester t;
  t.width_ = width;
  t.height_ = height;
  // The extra tile takes the remainder: with 16-pixel tiles, 1080 / 16 gives 67 full rows and
  // leaves 8 pixels for one more.
  t.tiles_x_ = width / kOcclusionTileSize + 1;
  t.tiles_y_ = height / kOcclusionTileSize + 1;
  auto depth = server.create_2d_render_target("OcclusionTesterDepthStencilTexture", PixelKind::D24S8, width, height);
  if (!depth) return std::unexpected(depth.error());
  auto mask = server.create_2d_render_target("OcclusionTesterVisibilityMask", PixelKind::RGBA8, width, height);
  if (!mask) return std::unexpected(mask.error());
  auto tiles = server.create_2d_render_target("OcclusionTesterTileBuffer", PixelKind::R32UI, 33 * t.tiles_x_, t.tiles_y_);
  if (!tiles) return std::unexpected(tiles.error());
  auto fb = server.create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*mask)});
  if (!fb) return std::unexpected(fb.error());
  auto optimizer = VisibilityBufferOptimizer::create(server, t.tiles_x_, t.tiles_y_);
  if (!optimizer) return std::unexpected(optimizer.error());
  auto matrices = MatrixStorage::create(server);
  if (!matrices) return std::unexpected(matrices.error());
  // The members are filled last, since the attachments above still needed the mask handle before
  // it is moved from.
  t.frame_buffer_ = std::move(*fb);
  t.visibility_mask_ = std::move(*mask);
  t.tile_texture_ = std::move(*tiles);
  t.optimizer_ = std::move(*optimizer);
  t.matrix_storage_ = std::move(*matrices);
  t.tiles_ = TileBuffer(t.tiles_x_, t.tiles_y_);
  return t;
}

// Changes nothing while the words have not arrived, so it can be polled.
std::expected<void, FrameworkError> OcclusionTester::try_apply_read_back(const Graph& graph) {
  auto read = optimizer_.try_read();
  if (!read) return std::unexpected(read.error());
  if (!*read) return {};
  const std::vector<u32>& masks = **read;
  std::vector<bool> visible(objects_.size(), false);
  // Forced boxes start as visible because their bits are missing or incomplete; the masks can add
  // to this but not take it back.
  for (usize i = 0; i < visible.size() && i < forced_visible_.size(); ++i) visible[i] = forced_visible_[i];
  for (usize y = 0; y < tiles_y_; ++y) {
    for (usize x = 0; x < tiles_x_; ++x) {
      // Mask rows count from the bottom and tiles_ from the top: with 68 rows, y = 0 reads mask
      // row 67.
      const u32 mask = masks[(tiles_y_ - 1 - y) * tiles_x_ + x];
      const OcclusionTile& tile = tiles_.tiles[y * tiles_x_ + x];
      for (u32 k = 0; k < std::min<u32>(tile.count, kOcclusionTileCapacity); ++k) {
        if ((mask >> k) & 1u && tile.objects[k] < visible.size()) visible[tile.objects[k]] = true;
      }
    }
  }
  // Uses the position stored by the test, as the camera may have moved since. A missing cell is
  // created here, even if no object was tested.
  NodeVisibilityMap& cell = grid_cache_.get_or_insert_cell(observer_position_);
  for (usize i = 0; i < objects_.size(); ++i) cell[objects_[i]] = visible[i];
  for (auto& [handle, seen] : cell) {
    auto node = graph.try_get_node(handle);
    // From inside a box just its back faces can be seen, and the pass culls those, so a node
    // around the observer would look hidden. The loop covers the whole cell, not merely the nodes
    // tested.
    if (node && tester_cpp::widened((*node)->object().world_bounding_box()).is_contains_point(observer_position_)) seen = true;
  }
  // Comes last, because evicting could destroy the map that cell refers to.
  grid_cache_.evict_far_cells(observer_position_);
  return {};
}

// An unknown cell or node counts as not hidden, so a missing result costs a draw and not a missing
// object.
bool OcclusionTester::is_hidden(glm::vec3 camera_position, Handle<Node> node) const {
  const NodeVisibilityMap* cell = grid_cache_.cell(camera_position);
  if (cell == nullptr) return false;
  const auto it = cell->find(node);
  return it != cell->end() && !it->second;
}

std::expected<RenderPassStatistics, FrameworkError> OcclusionTester::try_run_visibility_test(
    GraphicsServer& server, const Graph& graph, std::span<const Handle<Node>> objects,
    GpuFrameBufferTrait& gbuffer_frame_buffer, glm::vec3 observer_position, const glm::mat4& view_projection,
    UniformBufferCache& uniform_buffer_cache, const RendererResources& resources, const OcclusionShaders& shaders) {
  auto scope = server.begin_scope("VisibilityTest");
  // Going on would replace objects_ and tiles_, and the pending words would then be matched to the
  // wrong nodes.
  if (optimizer_.is_reading()) return RenderPassStatistics{};
  view_projection_ = view_projection;
  observer_position_ = observer_position;
  const i32 w = static_cast<i32>(width_), h = static_cast<i32>(height_);
  // Copies at equal size, pixel to pixel, so the G-buffer has to share this tester's width and
  // height.
  gbuffer_frame_buffer.blit_to(*frame_buffer_, 0, 0, w, h, 0, 0, w, h, false, true, false);

  // Objects seen from this cell are not tested again; nodes that are gone take no instance, so
  // that instance numbers stay equal to object indices.
  objects_.clear();
  std::vector<std::optional<AxisAlignedBoundingBox>> boxes;
  // A new cell has no map yet, so its first test collects no candidates; they are taken once a
  // read back has created the cell.
  if (const NodeVisibilityMap* cell = grid_cache_.cell(observer_position_)) {
    for (const Handle<Node> handle : objects) {
      if (const auto it = cell->find(handle); it != cell->end() && it->second) continue;
      if (graph.try_get_node(handle)) objects_.push_back(handle);
    }
  }
  std::vector<std::pair<u64, Handle<Node>>> keyed;
  keyed.reserve(objects_.size());
  // The dereference relies on the filter above, which kept just the handles that resolve.
  for (const Handle<Node> handle : objects_)
    keyed.emplace_back(tester_cpp::distance_key((*graph.try_get_node(handle))->base().global_position(),
                                                observer_position_),
                       handle);
  // Nearest first, so a crowded tile spends its slots on the closest objects; equal keys keep the
  // caller's order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (usize i = 0; i < keyed.size(); ++i) objects_[i] = keyed[i].second;
  boxes.reserve(objects_.size());
  for (const Handle<Node> handle : objects_) boxes.push_back((*graph.try_get_node(handle))->object().world_bounding_box());

  const Rect<i32> viewport(0, 0, w, h);
  // Depth is left out of this clear, or the scene depth just copied would be lost.
  frame_buffer_->clear(viewport, Color{0, 0, 0, 0}, std::nullopt, std::nullopt);
  // From here on, index i means the same object in objects_, boxes, the tile lists, the matrices
  // and gl_InstanceID.
  forced_visible_ = bin_object_boxes(tiles_, boxes, view_projection_, width_, height_);
  if (auto set = tile_texture_->set_data(GpuTextureKind::rectangle(33 * tiles_x_, tiles_y_), PixelKind::R32UI, 1,
                                         tiles_.bytes());
      !set)
    return std::unexpected(set.error());

  matrix_storage_.matrices.clear();
  for (const auto& box : boxes) {
    const AxisAlignedBoundingBox b = tester_cpp::widened(*box);
    // Scales first, then moves: a box from (1, 0, 0) to (3, 1, 1), margin aside, gets scale (2, 1,
    // 1) and centre (2, 0.5, 0.5), which fits a unit cube centred on the origin.
    matrix_storage_.matrices.push_back(glm::scale(glm::translate(glm::mat4(1.0f), b.center()), b.max - b.min));
  }
  if (auto uploaded = matrix_storage_.upload(); !uploaded) return std::unexpected(uploaded.error());

  usize triangles = 0;
  if (!objects_.empty()) {
    const i32 tile_size = static_cast<i32>(kOcclusionTileSize);
    const f32 frame_height = static_cast<f32>(height_);
    const PropertyGroup<3> group({NamedValue<MaterialPropertyRef>{ImmutableString("viewProjection"), {&view_projection_}},
                                  {ImmutableString("tileSize"), {&tile_size}},
                                  {ImmutableString("frameBufferHeight"), {&frame_height}}});
    const RenderMaterial<3> material(
        {NamedValue<GpuResourceBinding>{ImmutableString("matrices"),
                                        GpuResourceBinding::texture(matrix_storage_.texture, resources.nearest_clamp_sampler)},
         NamedValue<GpuResourceBinding>{ImmutableString("tileBuffer"),
                                        GpuResourceBinding::texture(tile_texture_, resources.nearest_clamp_sampler)},
         NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
    auto drawn = shaders.visibility.run_pass_instanced(objects_.size(), ImmutableString("Primary"), *frame_buffer_,
                                                       *resources.cube, viewport, material.entries(), server,
                                                       uniform_buffer_cache, ElementRange::full());
    if (!drawn) return std::unexpected(drawn.error());
    triangles = drawn->triangles;
  }
  // Runs even when nothing was drawn, because the read back of that empty mask is what creates the
  // cell.
  auto optimized = optimizer_.run(server, visibility_mask_, shaders.optimizer, uniform_buffer_cache, resources);
  if (!optimized) return std::unexpected(optimized.error());
  // The optimizer's quad is not part of these totals.
  return RenderPassStatistics{1, triangles};
}

}  // namespace torvu
