/*
 * Builds sprites in a small scene graph, collects their render data and checks the vertices,
 * triangles and materials that come out, then saves a sprite in both encodings and reads it back.
 * Drawn owns the graph and a SpriteBatch that receives the geometry; its collect method hands one
 * node a context pointing at both. The batch keeps growing from one collect to the next, so a test
 * can look at one sprite or at several merged in one buffer. The drawing tests update the graph
 * before they collect.
 */
#include "torvu-impl/scene/sprite.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"

namespace torvu::sprite_test {

// Runs the fill callback at once on its own buffers, so successive sprites land behind each other
// whatever their material. Surface instances pushed whole are dropped.
struct SpriteBatch : RenderDataBundleStorageTrait {
  VertexBuffer vertices = *VertexBuffer::new_with_layout(SpriteVertex::layout(), 0, {});
  TriangleBuffer triangles;
  std::vector<const void*> materials;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource& m,
                      RenderPath path, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    EXPECT_EQ(path, RenderPath::Forward);
    materials.push_back(m.identity());
    fill(vertices, triangles);
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}

  // The room comes from vertex_count and the copy length from the byte buffer, so the layout's
  // vertex size has to equal sizeof(SpriteVertex) or the copy would not fit.
  std::vector<SpriteVertex> quad() const {
    std::vector<SpriteVertex> out(vertices.vertex_count);
    std::memcpy(out.data(), vertices.data.data(), vertices.data.size());
    return out;
  }
};

struct Drawn {
  Graph graph;
  ObserverView view;
  DynamicSurfaceCache cache;
  SpriteBatch batch;
  void collect(Handle<Node> h, std::string_view pass = "Forward") {
    // The context borrows the members by address and is used for this one call only.
    RenderCollectContext context{std::nullopt, BitMask::all(), &batch, &view, &graph, pass, &cache, 0.0f};
    graph.node_mut(h)->collect_render_data(context);
  }
};

TEST(Sprite, CornersAndTextureCoordinates) {
  struct Case {
    const char* what;
    Rect<f32> uv;
    bool flip_x, flip_y;
    std::array<glm::vec2, 4> tex;
  };
  // Texture coordinates are listed in the order of the corners below: right top, left top, left
  // bottom, right bottom, with v growing downwards. The sheet cell starts at (0.25, 0.5) and is
  // 0.25 by 0.5, so its right edge is u = 0.5 and its bottom edge v = 1.
  const Case cases[] = {
      {"plain", {0, 0, 1, 1}, false, false, {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}}},
      {"flip x", {0, 0, 1, 1}, true, false, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
      {"both flips", {0, 0, 1, 1}, true, true, {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
      {"sheet cell", {0.25f, 0.5f, 0.25f, 0.5f}, false, false, {{{0.5f, 0.5f}, {0.25f, 0.5f}, {0.25f, 1}, {0.5f, 1}}}},
  };
  for (const Case& c : cases) {
    Drawn d;
    const Handle<Node> h =
        SpriteBuilder(BaseBuilder()).with_uv_rect(c.uv).with_flip_x(c.flip_x).with_flip_y(c.flip_y).build(d.graph);
    d.graph.update({1, 1}, 0.0f, {});
    d.collect(h);
    const std::vector<SpriteVertex> v = d.batch.quad();
    ASSERT_EQ(v.size(), 4u) << c.what;
    const glm::vec2 corners[4] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (usize i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].tex_coord, c.tex[i]) << c.what << " " << i;
      // The first two components are 0.2 and 0 for a sprite built without a size or rotation; the
      // last two carry the corner's offset from the centre.
      EXPECT_EQ(v[i].params, glm::vec4(0.2f, 0.0f, corners[i].x, corners[i].y)) << c.what;
      EXPECT_EQ(v[i].color, (std::array<u8, 4>{255, 255, 255, 255}));
    }
  }
}

TEST(Sprite, PassesAndSharedBatches) {
  Drawn d;
  const UntypedResource shared = SpriteBuilder(BaseBuilder()).build_sprite().material.get();
  const Handle<Node> a = SpriteBuilder(BaseBuilder()).with_material(shared).build(d.graph);
  const Handle<Node> b = SpriteBuilder(BaseBuilder()).with_material(shared).build(d.graph);
  d.graph.update({1, 1}, 0.0f, {});
  // The shadow pass has to add nothing, or the vertex indices expected further down would be
  // shifted.
  d.collect(a, "DirectionalShadow");
  EXPECT_EQ(d.batch.vertices.vertex_count, 0u);
  d.collect(a);
  d.collect(b);
  ASSERT_EQ(d.batch.triangles.triangles.size(), 4u);
  // The second sprite's triangles are {0, 1, 2} and {0, 2, 3} moved up by the 4 vertices of the
  // first.
  EXPECT_EQ(d.batch.triangles.triangles[2], (TriangleDefinition{{4, 5, 6}}));
  EXPECT_EQ(d.batch.triangles.triangles[3], (TriangleDefinition{{4, 6, 7}}));
  EXPECT_EQ(d.batch.materials[0], d.batch.materials[1]);
}

// The cast-shadows flag only matters in shadow passes, where sprites draw nothing anyway.
TEST(Sprite, IsDrawnWithShadowCastingOff) {
  Drawn d;
  const Handle<Node> h = SpriteBuilder(BaseBuilder().with_cast_shadows(false)).build(d.graph);
  d.graph.update({1, 1}, 0.0f, {});
  d.collect(h);
  EXPECT_EQ(d.batch.vertices.vertex_count, 4u);
}

TEST(Sprite, BoxesIgnoreTheSizeForCulling) {
  Graph graph;
  const Handle<Node> h =
      SpriteBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_scale(glm::vec3(4.0f)).build()))
          .with_size(2.0f)
          .build(graph);
  graph.update({1, 1}, 0.0f, {});
  // A half extent of 0.5 times the scale of 4 gives 2; the sprite size of 2 leaves no trace in
  // either box.
  EXPECT_EQ(graph.node(h)->local_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(-2.0f), glm::vec3(2.0f)}));
  EXPECT_EQ(graph.node(h)->world_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(-2.0f), glm::vec3(2.0f)}));
}

TEST(SpriteVisit, GoldenTextAndRoundTrips) {
  Sprite sprite = SpriteBuilder(BaseBuilder()).with_size(0.5f).with_rotation(1.0f).with_flip_y(true).build_sprite();
  sprite.material.reset_modified_flag();  // a fresh UUID on every run
  Visitor writer;
  ASSERT_TRUE(sprite.visit("Sprite", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  // Compares from UvRect to the very end of the text, closing braces included. If the region were
  // missing, substr would throw on npos.
  EXPECT_EQ(text.substr(text.find("\t\tUvRect[")),
            "\t\tUvRect[Flags<u8:1>]\n\t\t{\n\t\t\tValue[X<f32:0>Y<f32:0>W<f32:1>H<f32:1>]{}\n\t\t}\n"
            "\t\tColor[Flags<u8:1>]\n\t\t{\n\t\t\tValue[R<u8:255>G<u8:255>B<u8:255>A<u8:255>]{}\n\t\t}\n"
            "\t\tSize[Value<f32:0.5>Flags<u8:1>]{}\n"
            "\t\tRotation[Value<f32:1>Flags<u8:1>]{}\n"
            "\t\tFlipX[Value<bool:false>Flags<u8:1>]{}\n"
            "\t\tFlipY[Value<bool:true>Flags<u8:1>]{}\n\t}\n}\n");
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(text);
    ASSERT_TRUE(reader.has_value());
    Sprite read;
    ASSERT_TRUE(read.visit("Sprite", *reader).has_value());
    // 0.5 differs from the 0.2 of a sprite with no size set, so a field left unread would show.
    EXPECT_EQ(read.size.get(), 0.5f);
    EXPECT_EQ(read.rotation.get(), 1.0f);
    EXPECT_TRUE(read.flip_y.get());
  }
}

}  // namespace torvu::sprite_test
