/*
 * Checks a nine patch from layout to drawing, messages, reflection and saving. A fixture holds one
 * patch in its own interface; drawn() lays it out, draws it into a fresh context and turns the
 * vertices back into readable quads. Margins act twice, as insets for the children in layout and
 * as the texel cuts of the texture in drawing. The patch holds the texture twice, as the one drawn
 * and as the slice's source for editors. The builder and set_field("texture") set both, while a
 * TextureSource request changes the source alone.
 */
#include "torvu-ui/nine_patch.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "editors_test_support.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu {
namespace {

// Makes an opaque white texture of four bytes a pixel, so size 64 needs 16384 bytes. The product
// is taken in usize to keep large sizes from wrapping in u32. The result is dereferenced
// unchecked, so the byte count must match what the kind and pixel format need.
TextureResource square_texture(u32 size) {
  std::optional<Texture> data = Texture::from_bytes(TextureKind::rectangle(size, size), TexturePixelKind::RGBA8,
                                                    std::vector<u8>(usize(size) * size * 4, 255));
  return TextureResource::new_embedded(std::move(*data));
}

// Tests that go through ui.update link the patch to the root canvas themselves; the others measure
// or lay it out directly.
struct PatchFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> patch;

  explicit PatchFixture(NinePatchBuilder builder) { patch = std::move(builder).build(BuildContext(ui)); }
  // Fetches the patch anew on each call and assumes the cast succeeds.
  NinePatch& get() { return *ui.node_mut(patch).cast<NinePatch>(); }

  // Each command as its quads: "(x, y, w, h) u a..b v c..d", one command a line.
  std::vector<std::string> drawn(glm::vec2 size) {
    controls_test::lay_out(ui, patch, size, size);
    DrawingContext ctx;
    ui.node(patch)->draw(ctx);
    const RenderData& data = ctx.render_data;
    std::vector<std::string> out;
    // Runs on across commands, since they share one vertex buffer; starting again at 0 for each
    // command would read the first piece's corners every time.
    usize vertex = 0;
    for (const Command& command : data.command_buffer) {
      std::string line;
      // A quad is two triangles over four vertices, so a piece of three tiles covers 6 triangles
      // and 12 vertices. This holds only while the patch emits nothing but such quads, in command
      // order.
      for (u64 t = command.triangles.start; t < command.triangles.end; t += 2, vertex += 4) {
        const Vertex& a = data.vertex_buffer[vertex];
        // The third vertex is the corner diagonally opposite the first, so these two give
        // position, size and texture range.
        const Vertex& c = data.vertex_buffer[vertex + 2];
        if (!line.empty()) line += " ";
        line += fmt::format("({}, {}, {}, {}) u {}..{} v {}..{}", a.pos.x, a.pos.y, c.pos.x - a.pos.x,
                            c.pos.y - a.pos.y, a.tex_coord.x, c.tex_coord.x, a.tex_coord.y, c.tex_coord.y);
      }
      out.push_back(line);
    }
    return out;
  }
};

// A reader whose resource manager can rebuild embedded textures.
Visitor nine_patch_reader(const Visitor& writer, bool binary) {
  // Built once on the first call and shared by later readers. Without the Texture constructor the
  // manager could not recreate the embedded texture in the saved patch.
  static const std::shared_ptr<ResourceManager> manager = [] {
    std::shared_ptr<ResourceManager> made = ui_test::make_manager();
    made->add_constructor<Texture>();
    return made;
  }();
  auto reader = binary ? Visitor::load_from_memory(writer.save_binary_to_vec().value())
                       : Visitor::load_from_memory(writer.save_ascii_to_string());
  // These must be on the blackboard before anything is visited, because reading a widget and its
  // resources looks them up there.
  reader->blackboard().register_object(manager);
  reader->blackboard().register_object(std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container()));
  reader->blackboard().register_object(std::make_shared<DynTypeConstructorContainer>());
  return std::move(*reader);
}

NinePatchBuilder margins_of(u32 m, WidgetBuilder builder = WidgetBuilder()) {
  return NinePatchBuilder(std::move(builder)).with_left_margin(m).with_right_margin(m).with_top_margin(m).with_bottom_margin(m);
}

TEST(NinePatch, MeasuresAtLeastTheOfferAndPlacesChildrenInsideTheMargins) {
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  // With no children the patch asks for just what it is offered, and an infinite offer gives an
  // infinite wish.
  PatchFixture empty(margins_of(20));
  empty.ui.measure_node(empty.patch, glm::vec2(300.0f, 80.0f));
  EXPECT_EQ(empty.ui.node(empty.patch).widget().desired_size, glm::vec2(300.0f, 80.0f));
  empty.ui.measure_node(empty.patch, glm::vec2(kInf, 80.0f));
  EXPECT_EQ(empty.ui.node(empty.patch).widget().desired_size.x, kInf);

  PatchFixture f(margins_of(20));
  const Handle<UiNode> child = controls_test::sized(f.ui, glm::vec2(150.3f, 10.0f));
  ui_test::link(f.ui, child, f.patch);
  controls_test::no_rounding(f.ui, f.patch);
  controls_test::lay_out(f.ui, f.patch, glm::vec2(100.0f), glm::vec2(100.0f));
  // The child is offered what the margins leave, 100 - 20 - 20 = 60 each way. Its own 150.3 width
  // does not push the patch past 100.
  EXPECT_EQ(ui_test::probe(f.ui, child).last_measure_offer, glm::vec2(60.0f));
  EXPECT_EQ(f.ui.node(f.patch).widget().desired_size, glm::vec2(100.0f));
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(f.ui, child)), "(20, 20, 60, 60)");
}

TEST(NinePatch, DrawsNinePiecesStretchedOrTiled) {
  // The commands are listed row by row from the top left, so the centre is the fifth entry when it
  // is drawn.
  struct Case {
    const char* what;
    StretchMode mode;
    bool draw_center;
    Rect<u32> region;
    std::vector<std::string> commands;
  };
  // Margins of 16 on 64 texels cut the texture at 16 / 64 = 0.25 and 48 / 64 = 0.75. The 100 x 50
  // widget leaves a centre of 68 x 18. Tiled, the 32-texel centre needs three columns, at 16, 48
  // and 80, the last ending at 112, past the piece's edge at 84. With the corner at 8 the cuts
  // move to 8, 24, 56 and 72 texels, so the last coordinate is 72 / 64 = 1.125.
  const Case cases[] = {
      {"stretch", StretchMode::Stretch, true, Rect<u32>(0, 0, 0, 0),
       {"(0, 0, 16, 16) u 0..0.25 v 0..0.25", "(16, 0, 68, 16) u 0.25..0.75 v 0..0.25",
        "(84, 0, 16, 16) u 0.75..1 v 0..0.25", "(0, 16, 16, 18) u 0..0.25 v 0.25..0.75",
        "(16, 16, 68, 18) u 0.25..0.75 v 0.25..0.75", "(84, 16, 16, 18) u 0.75..1 v 0.25..0.75",
        "(0, 34, 16, 16) u 0..0.25 v 0.75..1", "(16, 34, 68, 16) u 0.25..0.75 v 0.75..1",
        "(84, 34, 16, 16) u 0.75..1 v 0.75..1"}},
      {"no centre", StretchMode::Stretch, false, Rect<u32>(0, 0, 0, 0),
       {"(0, 0, 16, 16) u 0..0.25 v 0..0.25", "(16, 0, 68, 16) u 0.25..0.75 v 0..0.25",
        "(84, 0, 16, 16) u 0.75..1 v 0..0.25", "(0, 16, 16, 18) u 0..0.25 v 0.25..0.75",
        "(84, 16, 16, 18) u 0.75..1 v 0.25..0.75", "(0, 34, 16, 16) u 0..0.25 v 0.75..1",
        "(16, 34, 68, 16) u 0.25..0.75 v 0.75..1", "(84, 34, 16, 16) u 0.75..1 v 0.75..1"}},
      // Tiles keep their texel size and overhang the piece.
      {"tile", StretchMode::Tile, true, Rect<u32>(0, 0, 0, 0),
       {"(0, 0, 16, 16) u 0..0.25 v 0..0.25",
        "(16, 0, 32, 16) u 0.25..0.75 v 0..0.25 (48, 0, 32, 16) u 0.25..0.75 v 0..0.25 (80, 0, 32, 16) u 0.25..0.75 v 0..0.25",
        "(84, 0, 16, 16) u 0.75..1 v 0..0.25", "(0, 16, 16, 32) u 0..0.25 v 0.25..0.75",
        "(16, 16, 32, 32) u 0.25..0.75 v 0.25..0.75 (48, 16, 32, 32) u 0.25..0.75 v 0.25..0.75 (80, 16, 32, 32) u 0.25..0.75 v 0.25..0.75",
        "(84, 16, 16, 32) u 0.75..1 v 0.25..0.75", "(0, 34, 16, 16) u 0..0.25 v 0.75..1",
        "(16, 34, 32, 16) u 0.25..0.75 v 0.75..1 (48, 34, 32, 16) u 0.25..0.75 v 0.75..1 (80, 34, 32, 16) u 0.25..0.75 v 0.75..1",
        "(84, 34, 16, 16) u 0.75..1 v 0.75..1"}},
      // An empty size keeps the region's corner: it slices (8, 8, 64, 64).
      {"region corner", StretchMode::Stretch, true, Rect<u32>(8, 8, 0, 0),
       {"(0, 0, 16, 16) u 0.125..0.375 v 0.125..0.375", "(16, 0, 68, 16) u 0.375..0.875 v 0.125..0.375",
        "(84, 0, 16, 16) u 0.875..1.125 v 0.125..0.375", "(0, 16, 16, 18) u 0.125..0.375 v 0.375..0.875",
        "(16, 16, 68, 18) u 0.375..0.875 v 0.375..0.875", "(84, 16, 16, 18) u 0.875..1.125 v 0.375..0.875",
        "(0, 34, 16, 16) u 0.125..0.375 v 0.875..1.125", "(16, 34, 68, 16) u 0.375..0.875 v 0.875..1.125",
        "(84, 34, 16, 16) u 0.875..1.125 v 0.875..1.125"}},
  };
  for (const Case& c : cases) {
    PatchFixture f(margins_of(16, WidgetBuilder().with_background(Brush::solid(Color(10, 20, 30, 255))))
                       .with_texture(square_texture(64))
                       .with_texture_region(c.region)
                       .with_stretch_mode(c.mode)
                       .with_draw_center(c.draw_center));
    // Drawn at 100 x 50, the size the expected quads are worked out for.
    EXPECT_EQ(f.drawn(glm::vec2(100.0f, 50.0f)), c.commands) << c.what;
  }
  // Same texture but no background given, which shows the brush a patch falls back to.
  PatchFixture f(margins_of(16).with_texture(square_texture(64)).with_texture_region(Rect<u32>(0, 0, 0, 0)));
  controls_test::lay_out(f.ui, f.patch, glm::vec2(100.0f, 50.0f), glm::vec2(100.0f, 50.0f));
  DrawingContext ctx;
  f.ui.node(f.patch)->draw(ctx);
  const Command& first = ctx.render_data.command_buffer.at(0);
  EXPECT_EQ(first.brush, Brush::solid(Color(255, 255, 255, 255)));  // untinted by default
  // Stops the test here if no texture is bound, as the next line dereferences it.
  ASSERT_NE(first.texture.as_texture(), nullptr);
  EXPECT_EQ(first.texture.as_texture()->texture, *f.get().texture.get());
}

TEST(NinePatch, DrawsNothingWithoutALoadedRectangleTexture) {
  // Six faces of 4 x 4 pixels at 4 bytes make 384 bytes. The assertion below makes sure the cube
  // is valid data, so that it is turned down for its kind alone.
  std::optional<Texture> cube = Texture::from_bytes(TextureKind::cube(4), TexturePixelKind::RGBA8,
                                                    std::vector<u8>(4 * 4 * 4 * 6, 0));
  ASSERT_TRUE(cube.has_value());
  // The three cases are no texture at all, one whose data has not arrived, since nothing here
  // loads it, and one that is loaded but not a rectangle.
  const std::optional<TextureResource> textures[] = {
      std::nullopt,
      TextureResource(UntypedResource::new_pending(uuid_literal("6d1b7c0a-3f7e-4d8e-9b1a-1f2e3d4c5b6a"), ResourceKind::Embedded)),
      TextureResource::new_embedded(std::move(*cube)),
  };
  for (const auto& texture : textures) {
    PatchFixture f(margins_of(16));
    // Set on the field directly, because the builder call takes a texture and could not express
    // the empty case in this loop.
    f.get().texture = InheritableVariable<std::optional<TextureResource>>(texture);
    EXPECT_EQ(f.drawn(glm::vec2(100.0f)), std::vector<std::string>{});
  }
}

// A tiled piece of no texel width would ask for countless tiles; a huge widget for very many.
TEST(NinePatch, TilingSkipsPiecesWithoutTexelsAndCapsTheTileCount) {
  {
    // Margins of 32 on a 64-texel texture leave the edges and the centre no texels.
    PatchFixture f(margins_of(32)
                       .with_texture(square_texture(64))
                       .with_texture_region(Rect<u32>(0, 0, 0, 0))
                       .with_stretch_mode(StretchMode::Tile));
    // 32 + 32 uses up all 64 texels, so five of the nine pieces have no source width or height and
    // only the corners remain. The right ones start at 200 - 32 = 168, the lower ones at 100 - 32
    // = 68.
    EXPECT_EQ(f.drawn(glm::vec2(200.0f, 100.0f)),
              (std::vector<std::string>{"(0, 0, 32, 32) u 0..0.5 v 0..0.5", "(168, 0, 32, 32) u 0.5..1 v 0..0.5",
                                        "(0, 68, 32, 32) u 0..0.5 v 0.5..1", "(168, 68, 32, 32) u 0.5..1 v 0.5..1"}));
  }
  // Margins 31 and 32 leave a centre of one texel; the widget is ten million units wide.
  PatchFixture f(NinePatchBuilder(WidgetBuilder())
                     .with_left_margin(31)
                     .with_right_margin(32)
                     .with_top_margin(31)
                     .with_bottom_margin(32)
                     .with_texture(square_texture(64))
                     .with_texture_region(Rect<u32>(0, 0, 0, 0))
                     .with_stretch_mode(StretchMode::Tile));
  // The centre is 10,000,000 - 63 = 9,999,937 units each way with tiles one unit wide, so an
  // uncapped centre would need about 10^14 quads.
  controls_test::lay_out(f.ui, f.patch, glm::vec2(1.0e7f), glm::vec2(1.0e7f));
  DrawingContext ctx;
  f.ui.node(f.patch)->draw(ctx);
  const auto& commands = ctx.render_data.command_buffer;
  // Capping shortens a piece but drops none: each of the nine still has its command, which the
  // fixed indices below rely on.
  ASSERT_EQ(commands.size(), 9u);
  const auto quads = [&](usize i) { return (commands[i].triangles.end - commands[i].triangles.start) / 2; };
  // An edge is a single row, so the per-axis limit is what stops it; the centre repeats both ways
  // and meets the limit for the whole piece.
  EXPECT_EQ(quads(1), NinePatch::kMaxTilesPerAxis);   // top: one row
  EXPECT_EQ(quads(4), NinePatch::kMaxTilesPerPiece);  // centre
}

TEST(NinePatch, RequestsChangeTheirFieldAnswerOnlyChangesAndRelayoutForMargins) {
  const TextureResource other = square_texture(8);
  // "answered" means a From message follows the request, and "relayout" that the measure is no
  // longer valid afterwards.
  struct Case {
    const char* what;
    NinePatchMessage request;
    bool answered;
    bool relayout;
  };
  // The unchanged cases repeat the builder's defaults: margin 20, a 200 x 200 region, centre drawn
  // and no texture source. A new region calls for a layout just as a margin does, while the centre
  // flag and the source only need a redraw.
  const Case cases[] = {
      {"left", NinePatchMessage::LeftMargin{5}, true, true},
      {"left unchanged", NinePatchMessage::LeftMargin{20}, false, false},
      {"right", NinePatchMessage::RightMargin{5}, true, true},
      {"top", NinePatchMessage::TopMargin{5}, true, true},
      {"bottom", NinePatchMessage::BottomMargin{5}, true, true},
      {"region", NinePatchMessage::TextureRegion{Rect<u32>(0, 0, 200, 201)}, true, true},
      {"region unchanged", NinePatchMessage::TextureRegion{Rect<u32>(0, 0, 200, 200)}, false, false},
      {"draw centre", NinePatchMessage::DrawCenter{false}, true, false},
      {"draw centre unchanged", NinePatchMessage::DrawCenter{true}, false, false},
      {"texture source", NinePatchMessage::TextureSource{other}, true, false},
      {"texture source unchanged", NinePatchMessage::TextureSource{std::nullopt}, false, false},
  };
  for (const Case& c : cases) {
    // The braces matter: with parentheses this line would declare a function instead of a fixture.
    PatchFixture f{NinePatchBuilder(WidgetBuilder())};
    ui_test::link(f.ui, f.patch, f.ui.root_canvas);
    // A full layout first makes the measure valid, so that an invalid one after the request can be
    // put down to the request.
    f.ui.update(f.ui.screen_size, 0.0f);
    ui_test::drain(f.ui);
    f.get().texture_slice.left_margin.reset_modified_flag();
    f.ui.send(f.patch, c.request);
    const std::vector<std::string> seen = controls_test::drain_of<NinePatchMessage>(f.ui);
    // A request that changes something is seen twice, first on its way to the patch and then as
    // the patch's answer. One that repeats the current value is seen once, which keeps two parties
    // that mirror each other from answering without end.
    const std::vector<std::string> expected =
        c.answered ? std::vector<std::string>{"To " + c.request.debug(), "From " + c.request.debug()}
                   : std::vector<std::string>{"To " + c.request.debug()};
    EXPECT_EQ(seen, expected) << c.what;
    const Widget& w = f.ui.node(f.patch).widget();
    // A redraw is asked for even when the value stays the same, so this check does not depend on
    // the case.
    EXPECT_FALSE(w.visual_valid) << c.what;
    EXPECT_EQ(!w.measure_valid, c.relayout) << c.what;
    EXPECT_FALSE(f.get().texture.get().has_value()) << c.what;  // the drawn texture never follows
  }
  PatchFixture f{NinePatchBuilder(WidgetBuilder())};
  // Cleared first, so that the flag found at the end can come only from the request.
  f.get().texture_slice.left_margin.reset_modified_flag();
  f.ui.send(f.patch, NinePatchMessage(NinePatchMessage::LeftMargin{20}));
  ui_test::drain(f.ui);
  EXPECT_TRUE(f.get().texture_slice.left_margin.is_modified());  // marked even when unchanged
}

TEST(NinePatch, ChangedMarginsMoveTheChildrenOnTheNextLayout) {
  PatchFixture f(margins_of(20, WidgetBuilder().with_width(100.0f).with_height(100.0f)));
  const Handle<UiNode> child = controls_test::sized(f.ui, glm::vec2(10.0f));
  ui_test::link(f.ui, child, f.patch);
  ui_test::link(f.ui, f.patch, f.ui.root_canvas);
  f.ui.update(f.ui.screen_size, 0.0f);
  // 100 less a margin of 20 on each side leaves 60 x 60.
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(f.ui, child)), "(20, 20, 60, 60)");
  f.ui.send(f.patch, NinePatchMessage(NinePatchMessage::LeftMargin{30}));
  f.ui.send(f.patch, NinePatchMessage(NinePatchMessage::BottomMargin{0}));
  // Draining applies both requests; the child moves only with the update after it.
  ui_test::drain(f.ui);
  f.ui.update(f.ui.screen_size, 0.0f);
  // The new left margin gives x = 30 and a width of 100 - 30 - 20 = 50, and with no bottom margin
  // the height is 100 - 20 = 80.
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(f.ui, child)), "(30, 20, 50, 80)");
}

TEST(NinePatch, SettingTheTextureByNameSetsWhatIsDrawnAndWhatEditorsSee) {
  PatchFixture f{NinePatchBuilder(WidgetBuilder())};
  const TextureResource texture = square_texture(4);
  // Starts false, so the test also fails if the callback is never run. The assertion inside the
  // lambda leaves only the lambda, which keeps this false as well.
  bool set = false;
  ReflectMut::of(f.get()).set_field("texture", ReflectBox::make<std::optional<TextureResource>>(texture),
                                    [&](SetFieldResult r) {
                                      ASSERT_TRUE(r.has_value());
                                      // On success the callback gets a boxed monostate for this
                                      // field, not the previous texture.
                                      set = r->type_id() == TypeId::of<std::monostate>();
                                    });
  EXPECT_TRUE(set);
  EXPECT_EQ(f.get().texture.get(), std::optional<TextureResource>(texture));
  // One write by name must reach both copies, or an editor would show a different texture from the
  // one on screen.
  EXPECT_EQ(f.get().texture_slice.texture_source, std::optional<TextureResource>(texture));

  bool refused = false;
  ReflectMut::of(f.get()).set_field("texture", ReflectBox::make<f32>(1.0f), [&](SetFieldResult r) {
    // A value of the wrong type must be told apart from an unknown name, which the next call
    // checks.
    refused = !r && !r.error().is_missing_field();
  });
  EXPECT_TRUE(refused);
  bool missing = false;
  ReflectMut::of(f.get()).set_field("no_such", ReflectBox::make<f32>(1.0f), [&](SetFieldResult r) {
    missing = !r && r.error().is_missing_field();
  });
  EXPECT_TRUE(missing);
  // A field other than the texture is set by name too, so the special handling of "texture" must
  // not swallow the rest.
  ReflectMut::of(f.get()).set_field("draw_center", ReflectBox::make<bool>(false), [](SetFieldResult) {});
  EXPECT_FALSE(f.get().draw_center.get());
}

TEST(NinePatch, BuilderDefaultsAndTheRegistryEntry) {
  UserInterface ui(glm::vec2(400.0f));
  WidgetConstructorContainer registry = new_widget_constructor_container();
  Handle<UiNode> made;
  {
    auto view = registry.map();
    const auto found = view->find(NinePatch::kTypeUuid);
    // Stops the test before the missing entry could be dereferenced.
    ASSERT_NE(found, view->end());
    EXPECT_EQ(found->second.group, "Visual");
    VariantResult<UiNode> result = found->second.variants.at(0).constructor(ui);
    ASSERT_TRUE(result.is_handle());
    // The handle is copied out because the result that holds it ends with this block.
    made = *result.as_handle();
  }
  const NinePatch& p = *ui.try_get_of<NinePatch>(made);
  EXPECT_EQ(p.widget.name.as_str(), "Nine Patch");
  EXPECT_EQ(std::pair(p.widget.width.get(), p.widget.height.get()), std::pair(200.0f, 200.0f));
  EXPECT_EQ(p.widget.background.get().property, Brush::solid(Color(255, 255, 255, 255)));
  EXPECT_EQ(p.widget.background.get().name.as_str(), "");
  const TextureSlice& s = p.texture_slice;
  // Listed as left, top, right, bottom, which differs from the order the builder helper sets them
  // in; with equal margins a mix-up would not show here.
  EXPECT_EQ((std::array{s.left_margin.get(), s.top_margin.get(), s.right_margin.get(), s.bottom_margin.get()}),
            (std::array<u32, 4>{20, 20, 20, 20}));
  EXPECT_EQ(s.texture_region.get(), Rect<u32>(0, 0, 200, 200));
  EXPECT_TRUE(p.draw_center.get());
  EXPECT_EQ(p.stretch_mode.get(), StretchMode::Stretch);
  EXPECT_FALSE(p.texture.get().has_value());
}

// A slice on its own starts empty (what editors start from); a nine patch, made plainly or by its
// builder, starts at margins of 20 in a 200 x 200 region, so files without a slice read back so.
TEST(NinePatch, ASliceStartsEmptyANinePatchAtTwenty) {
  // Gives the margins as left, top, right, bottom, then the region's width and height; the
  // region's corner is not compared.
  const auto numbers = [](const TextureSlice& s) {
    return std::array{s.left_margin.get(), s.top_margin.get(), s.right_margin.get(), s.bottom_margin.get(),
                      s.texture_region.get().w(), s.texture_region.get().h()};
  };
  EXPECT_EQ(numbers(TextureSlice{}), (std::array<u32, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(TextureSlice{}.texture_source.has_value());
  EXPECT_EQ(numbers(NinePatch{}.texture_slice), (std::array<u32, 6>{20, 20, 20, 20, 200, 200}));
  PatchFixture built{NinePatchBuilder(WidgetBuilder())};
  EXPECT_EQ(numbers(built.get().texture_slice), (std::array<u32, 6>{20, 20, 20, 20, 200, 200}));
}

TEST(NinePatch, SavedPatchesReadBackInTheirKeyOrderAndRefuseUnknownModes) {
  // Each number from 1 to 8 is used once, so two fields swapped in saving or reading would show
  // up.
  PatchFixture f(NinePatchBuilder(WidgetBuilder())
                     .with_left_margin(1)
                     .with_right_margin(2)
                     .with_top_margin(3)
                     .with_bottom_margin(4)
                     .with_texture_region(Rect<u32>(5, 6, 7, 8))
                     .with_draw_center(false)
                     .with_stretch_mode(StretchMode::Tile)
                     .with_texture(square_texture(2)));
  // A copy of the patch is saved, which lets the end of the test put a bad mode in it without
  // touching the live widget.
  NinePatch source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Patch");
  // The margins are saved as bottom, left, right, top, unlike the order used by the builder. The
  // slice with its source comes before the drawn texture.
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "TextureSlice", "TextureSource", "BottomMargin", "LeftMargin",
                                                  "RightMargin", "TopMargin", "TextureRegion", "DrawCenter", "Texture",
                                                  "StretchMode"}))
      << saved;
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(source.visit("Patch", writer).has_value());
    Visitor reader = nine_patch_reader(writer, binary);
    NinePatch read;
    const VisitResult loaded = read.visit("Patch", reader);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string() << " binary " << binary;
    const TextureSlice& s = read.texture_slice;
    EXPECT_EQ((std::array{s.left_margin.get(), s.right_margin.get(), s.top_margin.get(), s.bottom_margin.get()}),
              (std::array<u32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.texture_region.get(), Rect<u32>(5, 6, 7, 8));
    EXPECT_FALSE(read.draw_center.get());
    EXPECT_EQ(read.stretch_mode.get(), StretchMode::Tile);
    ASSERT_TRUE(read.texture.get().has_value());
    // The size can be read only if the texture's data was rebuilt from the file, so this checks
    // more than the reference.
    EXPECT_EQ(read.texture.get()->data_ref()->rectangle_size(), (std::pair<u32, u32>(2, 2)));
    ASSERT_TRUE(s.texture_source.has_value());
    // The source comes back under the same resource id it was saved with.
    EXPECT_EQ(s.texture_source->resource_uuid(), source.texture_slice.texture_source->resource_uuid());
  }
  // The value 2 names neither Stretch nor Tile. Writing does not check the mode and succeeds; the
  // refusal comes on reading.
  source.stretch_mode = InheritableVariable<StretchMode>(static_cast<StretchMode>(2));
  Visitor writer;
  ASSERT_TRUE(source.visit("Patch", writer).has_value());
  Visitor reader = nine_patch_reader(writer, false);
  NinePatch read;
  const VisitResult result = read.visit("Patch", reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `StretchMode`: `2`"), std::string::npos);
}

}  // namespace
}  // namespace torvu
