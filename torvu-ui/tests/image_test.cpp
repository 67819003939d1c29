/*
 * Checks the image widget through its whole life: measuring from a texture, following later
 * texture changes, drawing, handling messages, saving and loading, and its registry and reflection
 * data. It also covers decoding of image bytes and the built-in icons. Most tests walk a table of
 * cases and build a fresh interface for each, so no state carries over between them. Textures are
 * small in-memory resources that can be ready, pending or failed, since the widget has to cope
 * with each state. Drawing is checked by letting a node fill a drawing context and then reading
 * back its vertices and commands.
 */
#include "torvu-ui/image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "controls_test_support.hpp"
#include "editors_test_support.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu {
namespace {

// Textures made by the helpers share this id, and one test expects it inside the dumped draw
// command.
constexpr Uuid kTextureUuid = uuid_literal("5a1c3e1e-0b7a-4c55-9d39-6f0c4f7b2a10");

// Makes an opaque white texture with four bytes per pixel. The width is widened before multiplying
// so the product is computed in `usize`. The result is dereferenced unchecked, so the byte count
// must match the size.
Texture rectangle_texture(u32 width, u32 height) {
  return *Texture::from_bytes(TextureKind::rectangle(width, height), TexturePixelKind::RGBA8,
                              std::vector<u8>(usize(width) * height * 4, 255));
}

TextureResource loaded(u32 width, u32 height) {
  return TextureResource::new_ok(kTextureUuid, ResourceKind::Embedded, rectangle_texture(width, height));
}

// Sizes are compared as text so that a failed check prints readable numbers.
std::string size_text(glm::vec2 v) { return fmt::format("{} x {}", v.x, v.y); }

// The resource has an id but no data yet. A test can finish it later with `commit_ok`.
TextureResource pending() { return TextureResource(UntypedResource::new_pending(kTextureUuid, ResourceKind::External)); }

TEST(Image, MeasuresFromALoadedRectangleTexture) {
  // The table names a texture state and not a resource, and the loop creates a new resource for
  // each case.
  enum class Tex { Loaded128x64, Pending, Failed, Cube, None };
  struct Case {
    const char* what;
    Tex texture;
    bool keep_aspect;
    bool sync;
    glm::vec2 child;  // (0, 0): no child
    glm::vec2 available;
    glm::vec2 desired;
  };
  using enum Tex;
  // With the aspect kept, the height is the final width times 128 / 64 = 2. A width of 128 gives
  // 256, a width capped at 100 gives 200, and a child 300 wide gives 600. Without it, each axis
  // takes the larger of child and texture, so a 50 by 100 child gives (128, 100). When no usable
  // rectangle texture exists, just the children count.
  const Case cases[] = {
      {"keeps aspect: height is width times w/h", Loaded128x64, true, true, {}, {1000, 1000}, {128, 256}},
      {"stretches", Loaded128x64, false, true, {}, {1000, 1000}, {128, 64}},
      {"narrow room caps the width first", Loaded128x64, true, true, {}, {100, 1000}, {100, 200}},
      {"unbounded room", Loaded128x64, true, true, {}, {INFINITY, INFINITY}, {128, 256}},
      {"sync off: children only", Loaded128x64, true, false, {}, {1000, 1000}, {0, 0}},
      {"still loading", Pending, true, true, {}, {1000, 1000}, {0, 0}},
      {"failed load", Failed, true, true, {30, 20}, {1000, 1000}, {30, 20}},
      {"not a rectangle", Cube, true, true, {30, 20}, {1000, 1000}, {30, 20}},
      {"no texture", None, true, true, {30, 20}, {1000, 1000}, {30, 20}},
      {"wider child wins the width, height from it", Loaded128x64, true, true, {300, 20}, {1000, 1000}, {300, 600}},
      {"wider child, stretched", Loaded128x64, false, true, {300, 20}, {1000, 1000}, {300, 64}},
      {"taller child, stretched", Loaded128x64, false, true, {50, 100}, {1000, 1000}, {128, 100}},
      {"taller child plays no part with aspect", Loaded128x64, true, true, {50, 900}, {1000, 1000}, {128, 256}},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(1000.0f));
    std::optional<TextureResource> texture;
    switch (c.texture) {
      case Loaded128x64: texture = loaded(128, 64); break;
      case Pending: texture = pending(); break;
      case Failed:
        // A failed load leaves a resource that exists but holds no texture, which must be treated
        // like having none.
        texture = TextureResource(UntypedResource::new_load_error("gone.png", LoadError("missing")));
        break;
      case Cube: {
        // Six faces of 4 by 4 pixels with 4 bytes each make 384 bytes. The texture itself is
        // valid, and it is its kind that gives the image no size.
        Texture cube = *Texture::from_bytes(TextureKind::cube(4), TexturePixelKind::RGBA8, std::vector<u8>(4 * 4 * 4 * 6));
        texture = TextureResource::new_ok(kTextureUuid, ResourceKind::Embedded, std::move(cube));
        break;
      }
      case None: break;
    }
    const Handle<UiNode> h = ImageBuilder(WidgetBuilder())
                                 .with_opt_texture(texture)
                                 .with_keep_aspect_ratio(c.keep_aspect)
                                 .with_sync_with_texture_size(c.sync)
                                 .build(BuildContext(ui));
    if (c.child != glm::vec2(0.0f)) ui_test::link(ui, controls_test::sized(ui, c.child), h);
    // The node is measured directly without being linked to the root, so the room on offer is
    // exactly what the case states.
    ui.measure_node(h, c.available);
    EXPECT_EQ(size_text(ui.node(h).widget().desired_size), size_text(c.desired)) << c.what;
  }
}

// An auto-sized image laid out before its texture is ready, then after one frame of the change.
TEST(Image, MeasuresAgainWhenItsTextureLoadsOrChanges) {
  // Two of these changes happen inside the resource, where the widget receives no message, and two
  // arrive as widget messages. Both routes must lead to a new measure.
  enum class Change { FinishLoading, ReplacedByRequest, ReloadedAtAnotherSize, NoneByRequest };
  struct Case {
    const char* what;
    Change change;
    glm::vec2 before;
    glm::vec2 after;
  };
  // The new sizes follow the same aspect rule: 32 by 32 gives 32 * 1 = 32, and 64 by 32 gives 64 *
  // 2 = 128. Without a texture the size falls back to zero.
  const Case cases[] = {
      {"finishes loading", Change::FinishLoading, {0, 0}, {128, 256}},
      {"replaced by a request", Change::ReplacedByRequest, {128, 256}, {32, 32}},
      {"reloaded at another size", Change::ReloadedAtAnotherSize, {128, 256}, {64, 128}},
      {"removed by a request", Change::NoneByRequest, {128, 256}, {0, 0}},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(1000.0f));
    const TextureResource texture = c.change == Change::FinishLoading ? pending() : loaded(128, 64);
    // Left and top alignment let the image take its desired size instead of stretching, so the
    // actual size shows what measuring produced.
    const Handle<UiNode> h = ImageBuilder(WidgetBuilder()
                                              .with_horizontal_alignment(HorizontalAlignment::Left)
                                              .with_vertical_alignment(VerticalAlignment::Top))
                                 .with_texture(texture)
                                 .build(BuildContext(ui));
    ui_test::link(ui, h, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    // Messages left over from building and the first layout are handled here, and the update after
    // it settles the starting size before the change is made.
    ui_test::drain(ui);
    ui.update(ui.screen_size, 0.0f);
    EXPECT_EQ(size_text(ui.node(h).widget().actual_local_size), size_text(c.before)) << c.what;
    switch (c.change) {
      // The test's `texture` and the widget's copy refer to the same resource, so completing it
      // here also completes it for the image.
      case Change::FinishLoading: texture.untyped.commit_ok(std::make_unique<Texture>(rectangle_texture(128, 64))); break;
      case Change::ReplacedByRequest: ui.send(h, ImageMessage(ImageMessage::Texture{loaded(32, 32)})); break;
      case Change::ReloadedAtAnotherSize:
        // The resource goes back to pending before it is committed again, as in a reload. Its
        // identity stays the same while the size changes.
        texture.untyped.make_pending();
        texture.untyped.commit_ok(std::make_unique<Texture>(rectangle_texture(64, 32)));
        break;
      case Change::NoneByRequest: ui.send(h, ImageMessage(ImageMessage::Texture{std::nullopt})); break;
    }
    ui_test::drain(ui);
    // The update loop has to discover resource changes by itself, so the size is read after two
    // frames, once a change found on the way has also been laid out.
    for (int frame = 0; frame < 2; ++frame) ui.update(ui.screen_size, 0.0f);
    EXPECT_EQ(size_text(ui.node(h).widget().actual_local_size), size_text(c.after)) << c.what;
  }
}

// The texture coordinates of the image's quad, corner by corner, and its commands' textures.
std::string drawn(const Image& image) {
  DrawingContext ctx;
  image.draw(ctx);
  std::string out;
  // Triangle ranges are half open, so end minus start is the count.
  for (const Command& c : ctx.render_data.command_buffer) {
    out += fmt::format("[{} tris, texture {}]", c.triangles.end - c.triangles.start, c.texture.is_none() ? "none" : "set");
  }
  const auto& v = ctx.render_data.vertex_buffer;
  // The image's quad is drawn last, after any checkerboard, so its corners are the last four
  // vertices. When a checkerboard is drawn alone, they belong to its last cell. The size check
  // also keeps the unsigned subtraction from wrapping.
  if (v.size() >= 4) {
    for (usize i = v.size() - 4; i < v.size(); ++i) out += fmt::format(" ({}, {})", v[i].tex_coord.x, v[i].tex_coord.y);
  }
  return out;
}

TEST(Image, DrawsItsTextureRectangleFlippedOrOverACheckerboard) {
  struct Case {
    const char* what;
    bool texture;
    bool flip;
    Rect<f32> uv;
    bool checkerboard;
    std::string drawn;
  };
  const Rect<f32> whole(0.0f, 0.0f, 1.0f, 1.0f);
  // Flipping negates the vertical coordinate, so 0 to 1 becomes 0 to -1. An atlas part is given as
  // position and size: 0.25 + 0.5 and 0.5 + 0.25 both end at 0.75. A checkerboard of 3 by 2 cells
  // has two triangles per cell, 12 in total, and forms a command of its own without a texture.
  // With no texture it replaces the plain rectangle.
  const Case cases[] = {
      {"default", true, false, whole, false, "[2 tris, texture set] (0, 0) (1, 0) (1, 1) (0, 1)"},
      {"flipped", true, true, whole, false, "[2 tris, texture set] (0, 0) (1, 0) (1, -1) (0, -1)"},
      {"part of an atlas", true, false, Rect<f32>(0.25f, 0.5f, 0.5f, 0.25f), false,
       "[2 tris, texture set] (0.25, 0.5) (0.75, 0.5) (0.75, 0.75) (0.25, 0.75)"},
      {"no texture: a plain rectangle", false, false, whole, false, "[2 tris, texture none] (0, 0) (1, 0) (1, 1) (0, 1)"},
      // 20 x 10 in cells of 8: three columns, two rows.
      {"checkerboard under the texture", true, false, whole, true,
       "[12 tris, texture none][2 tris, texture set] (0, 0) (1, 0) (1, 1) (0, 1)"},
      {"checkerboard alone without texture", false, false, whole, true, "[12 tris, texture none] (0, 0) (1, 0) (1, 1) (0, 1)"},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(100.0f));
    const Handle<UiNode> h = ImageBuilder(WidgetBuilder())
                                 .with_opt_texture(c.texture ? std::optional(loaded(4, 4)) : std::nullopt)
                                 .with_flip(c.flip)
                                 .with_uv_rect(c.uv)
                                 .with_checkerboard_background(c.checkerboard)
                                 .build(BuildContext(ui));
    // No layout runs here, so the two values that drawing depends on are set by hand.
    ui.node(h).widget().actual_local_size = glm::vec2(20.0f, 10.0f);
    ui.node(h).widget().clip_bounds = Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(drawn(*ui.try_get_of<Image>(h)), c.drawn) << c.what;
  }
  // Cells alternate grey 127 and white along a row and down a column; the last ones overhang.
  DrawingContext ctx;
  draw_checker_board(Rect<f32>(0.0f, 0.0f, 20.0f, 10.0f), Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f), 8.0f,
                     MaterialResource(), ctx);
  const auto& v = ctx.render_data.vertex_buffer;
  // Six cells with four vertices each make 24. The exact count is required before the fixed
  // indices below are used.
  ASSERT_EQ(v.size(), 24u);
  // Every fourth vertex starts a new cell. Indices 0 and 4 are the first two cells of the top row,
  // and 12 and 16 are the first two of the second row, which starts with the opposite color.
  EXPECT_EQ(fmt::format("{} {} {} {}", v[0].color.r, v[4].color.r, v[12].color.r, v[16].color.r), "127 255 255 127");
  // This is the far corner of the last cell, which starts at (16, 8) and keeps its full size of 8.
  // It passes the 20 by 10 area because cells are not cut to fit.
  EXPECT_EQ(v[22].pos, glm::vec2(24.0f, 16.0f));
}

TEST(Image, TintsWithItsBackgroundWhiteByDefault) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> plain = ImageBuilder(WidgetBuilder()).with_texture(loaded(2, 2)).build(BuildContext(ui));
  const Image& image = *ui.try_get_of<Image>(plain);
  EXPECT_EQ(image.widget.background.get(), StyledProperty<Brush>(Brush::solid(Color(255, 255, 255, 255))));
  // The default white is a direct value with no style name, so it does not depend on a style
  // entry.
  EXPECT_TRUE(image.widget.background.get().name.as_str().empty());
  // Layout results can be written even through a const image, which lets the test place the quad
  // without a layout pass.
  image.widget.actual_local_size = glm::vec2(4.0f, 2.0f);
  image.widget.clip_bounds = Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f);
  DrawingContext ctx;
  image.draw(ctx);
  // The full dump fixes the corner order, which runs from the origin along the top edge and
  // around, and the two triangles that share the diagonal from vertex 0 to vertex 2.
  EXPECT_EQ(ctx.render_data.dump(),
            "v0: (0.0, 0.0) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v1: (4.0, 0.0) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v2: (4.0, 2.0) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
            "v3: (0.0, 2.0) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
            "t0: 0 1 2\n"
            "t1: 0 2 3\n"
            "c0: triangles 0..2 clip (0.0, 0.0, 100.0, 100.0) bounds (0.0, 0.0, 4.0, 2.0) opacity 1.0 brush "
            "Solid(Color { r: 255, g: 255, b: 255, a: 255 }) texture Texture(" +
                kTextureUuid.to_string() + ":Embed:Ok) translation (0.0, 0.0)\n");

  // This image has neither a texture nor a layout size, yet it must still issue a command that
  // carries the background brush. `at(0)` throws if it does not.
  const Handle<UiNode> tinted = ImageBuilder(WidgetBuilder().with_background(Brush::solid(Color(9, 8, 7, 255))))
                                    .build(BuildContext(ui));
  DrawingContext tint_ctx;
  ui.node(tinted)->draw(tint_ctx);
  EXPECT_EQ(tint_ctx.render_data.command_buffer.at(0).brush, Brush::solid(Color(9, 8, 7, 255)));
}

TEST(Image, RequestsApplyInEitherDirectionMarkedEvenWhenUnchangedAndAnswerNothing) {
  struct Case {
    const char* what;
    ImageMessage message;
    bool to_widget;
    bool other_destination;
    std::string changed;  // the field that ends up marked NEED_SYNC, "" for none
  };
  // Setting flip to the value it already has still marks the field, so assignment is not skipped
  // for equal values. The last case sends the same message to another node, and the image must
  // stay untouched.
  const Case cases[] = {
      {"flip", ImageMessage::Flip{true}, true, false, "flip"},
      {"flip to the current value", ImageMessage::Flip{false}, true, false, "flip"},
      {"flip reported from the widget", ImageMessage::Flip{true}, false, false, "flip"},
      {"uv rectangle", ImageMessage::UvRect{Rect<f32>(0.0f, 0.0f, 0.5f, 0.5f)}, true, false, "uv_rect"},
      {"checkerboard", ImageMessage::CheckerboardBackground{true}, true, false, "checkerboard_background"},
      {"texture", ImageMessage::Texture{loaded(2, 2)}, true, false, "texture"},
      {"another destination", ImageMessage::Flip{true}, true, true, ""},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(100.0f));
    const Handle<UiNode> h = ImageBuilder(WidgetBuilder()).build(BuildContext(ui));
    ui_test::link(ui, h, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    // The visual state must be valid beforehand, or the check further down could not tell whether
    // the message invalidated it.
    ASSERT_TRUE(ui.node(h).widget().visual_valid);
    const Handle<UiNode> to = c.other_destination ? ui.root_canvas : h;
    // `send` and `post` stand for the two directions, towards the widget and from it. The image
    // applies both alike.
    if (c.to_widget) {
      ui.send(to, c.message);
    } else {
      ui.post(to, c.message);
    }
    const std::vector<std::string> seen = controls_test::drain_of<ImageMessage>(ui);
    EXPECT_EQ(seen.size(), 1u) << c.what;  // never a report
    const Image& image = *ui.try_get_of<Image>(h);
    // The names of marked fields are joined together, so a second field marked by mistake would
    // make the text differ from the expected single name.
    std::string changed;
    const auto note = [&](const char* name, VariableFlags flags) {
      if (flags.contains(VariableFlags::NEED_SYNC)) changed += name;
    };
    note("texture", image.texture.flags());
    note("flip", image.flip.flags());
    note("uv_rect", image.uv_rect.flags());
    note("checkerboard_background", image.checkerboard_background.flags());
    EXPECT_EQ(changed, c.changed) << c.what;
    // The visual state is invalid exactly when some field was marked, including when the value did
    // not change.
    EXPECT_EQ(image.widget.visual_valid, c.changed.empty()) << c.what;
    // The comparison goes through `std::string` to compare characters, not pointers, and picks the
    // one case with exactly this label.
    if (c.what == std::string("flip")) {
      EXPECT_TRUE(image.flip.get());
    }
  }
}

TEST(Image, SavedFormKeepsItsKeyOrderAndToleratesMissingFields) {
  UserInterface ui(glm::vec2(100.0f));
  // The values are chosen to be noticeable after loading. For example, `keep_aspect_ratio` is
  // false here but true in a default image, so a field that was not read would show up.
  const Handle<UiNode> h = ImageBuilder(WidgetBuilder())
                               .with_flip(true)
                               .with_uv_rect(Rect<f32>(0.5f, 0.0f, 0.5f, 1.0f))
                               .with_checkerboard_background(true)
                               .with_keep_aspect_ratio(false)
                               .with_sync_with_texture_size(false)
                               .build(BuildContext(ui));
  // Saving needs a mutable object because `visit` serves for both reading and writing, so the test
  // works on a copy of the node.
  Image source = *ui.try_get_of<Image>(h);
  const std::string saved = editors_test::saved_ascii(source, "Image");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Texture", "Flip", "UvRect", "CheckerboardBackground",
                                                  "KeepAspectRatio", "SyncWithTextureSize"}))
      << saved;
  // The same content is passed through the text form and the binary form, and both must give equal
  // fields.
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(source.visit("Image", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, binary);
    Image read;
    ASSERT_TRUE(read.visit("Image", reader).has_value());
    EXPECT_EQ(read.texture.get(), std::nullopt);
    EXPECT_TRUE(read.flip.get());
    EXPECT_EQ(read.uv_rect.get(), Rect<f32>(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_TRUE(read.checkerboard_background.get());
    EXPECT_FALSE(read.keep_aspect_ratio.get());
    EXPECT_FALSE(read.sync_with_texture_size.get());
    EXPECT_TRUE(read.widget.need_update);  // watches its texture
  }

  // Only the widget's own region is required; everything inside it may be missing.
  Visitor writer;
  { auto region = writer.enter_region("Image"); }
  auto reader = Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader.has_value());
  Image defaults;
  // The fields are absent, so the visit succeeds and they keep the values they were constructed
  // with.
  EXPECT_TRUE(defaults.visit("Image", *reader).has_value());
  EXPECT_TRUE(defaults.keep_aspect_ratio.get());
  // Here the outer region itself is missing, which is the one absence that counts as a failure.
  EXPECT_FALSE(defaults.visit("Elsewhere", *reader).has_value());
}

TEST(Image, RegistryDefaultIsA32By32ImageWithoutTexture) {
  UserInterface ui(glm::vec2(100.0f));
  WidgetConstructor entry = Image::constructor();
  // The constructor builds the node straight into the given interface and returns a handle to it,
  // which the next check requires before the handle is used.
  VariantResult<UiNode> made = entry.variants.at(0).constructor(ui);
  ASSERT_TRUE(made.is_handle());
  const Image* image = ui.try_get_of<Image>(*made.as_handle());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->widget.name.as_str(), "Image");
  // The explicit size gives the new image a visible extent. With no texture and no children it
  // would otherwise measure as zero.
  EXPECT_EQ(std::pair(image->widget.width.get(), image->widget.height.get()), std::pair(32.0f, 32.0f));
  EXPECT_EQ(image->texture.get(), std::nullopt);
  EXPECT_EQ(entry.group, "Visual");
}

TEST(Image, ReflectsItsFieldsWithTheirLabelsAndDescriptions) {
  const Image image;
  std::vector<std::string> fields;
  // The field list is handed to a callback, so the parts are copied into strings there instead of
  // being kept as references.
  ReflectRef::of(image).fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& f : list) {
      fields.push_back(std::string(f.name()) + "|" + std::string(f.descriptor->display_name) + "|" +
                       std::string(f.descriptor->doc));
    }
  });
  // The order of the fields is checked along with their texts. Each description keeps its leading
  // space, so trimming it would break the comparison.
  EXPECT_EQ(fields, (std::vector<std::string>{
                        "widget|Widget| Base widget of the image.",
                        "texture|Texture| Current texture of the image.",
                        "flip|Flip| Defines whether to vertically flip the image or not.",
                        "uv_rect|Uv Rect| Specifies an arbitrary portion of the texture.",
                        "checkerboard_background|Checkerboard Background| Defines whether to use the checkerboard "
                        "background or not.",
                        "keep_aspect_ratio|Keep Aspect Ratio| Defines whether the image should keep its aspect ratio "
                        "or stretch to the available size.",
                        "sync_with_texture_size|Sync With Texture Size| Defines whether the image should keep its size "
                        "in sync with the size of an assigned texture.",
                    }));
  EXPECT_EQ(ReflectRef::of(image).type_name(), "torvu_ui::image::Image");
}

TEST(LoadImage, BytesThatAreNoImageGiveNone) {
  const std::vector<u8> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  // Bad data gives an empty result and not an exception. An empty span, checked next, is handled
  // in the same way.
  EXPECT_FALSE(load_image(garbage).has_value());
  EXPECT_FALSE(load_image({}).has_value());
}

TEST(BuiltInIcons, EachDecodesAtItsSizeAsNonBlankRgbaMadeOnce) {
  struct Case {
    const char* name;
    BuiltInIcon icon;
    u32 width;
    u32 height;
  };
  const Case cases[] = {
      {"FOLDER_ICON", FOLDER_ICON, 64, 64}, {"REVERT_ICON", REVERT_ICON, 66, 70}, {"ADD", ADD, 64, 64},
      {"CHECK", CHECK, 64, 64},             {"REMOVE", REMOVE, 32, 32},           {"SHUFFLE", SHUFFLE, 64, 64},
      {"BIND_ICON", BIND_ICON, 512, 512},   {"BITS_ICON", BITS_ICON, 256, 8},
  };
  for (const Case& c : cases) {
    // The file itself: 8 bits a channel, colour type RGBA, not interlaced (IHDR bytes 24..28).
    const std::span<const u8> png = c.icon.png();
    // A PNG begins with an 8-byte signature, and its header chunk takes 25 more bytes. More than
    // 33 bytes means the header is complete and something follows it, so the range below can be
    // read.
    ASSERT_GT(png.size(), 33u) << c.name;
    EXPECT_EQ(std::vector<u8>(png.begin() + 24, png.begin() + 29), (std::vector<u8>{8, 6, 0, 0, 0})) << c.name;

    // Binds to the icon's stored result instead of copying it. The value is optional because
    // decoding can fail.
    const std::optional<TextureResource>& icon = *c.icon;
    ASSERT_TRUE(icon.has_value()) << c.name;
    EXPECT_EQ(icon->kind(), ResourceKind::Embedded) << c.name;
    const ResourceDataRef<Texture> data = icon->data_ref();
    EXPECT_EQ(data->kind, TextureKind::rectangle(c.width, c.height)) << c.name;
    EXPECT_EQ(data->pixel_kind, TexturePixelKind::RGBA8) << c.name;
    // A negative bias makes sampling prefer more detailed mip levels, which keeps reduced icons
    // sharper.
    EXPECT_EQ(data->lod_bias, -1.0f) << c.name;
    // `pixels` is a view into the texture, so `data` has to stay alive while the loop reads it.
    // Level 0 is the full-size image.
    const std::span<const u8> pixels = *data->mip_level_data(0);
    usize opaque = 0, clear = 0;
    // Alpha is the fourth byte of each pixel, so the loop starts at 3 and steps by 4. Finding both
    // fully opaque and fully clear pixels rules out an empty picture and a solid block.
    for (usize i = 3; i < pixels.size(); i += 4) {
      opaque += pixels[i] == 255;
      clear += pixels[i] == 0;
    }
    EXPECT_GT(opaque, 0u) << c.name;
    EXPECT_GT(clear, 0u) << c.name;
  }
}

TEST(BuiltInIcons, ThreadsAskingAtOnceShareOneTexture) {
  // The vector gets its full size up front and each thread writes its own slot, so the threads
  // need no lock and no element moves.
  std::vector<const void*> seen(4);
  {
    // The threads join when this inner scope ends. Without that, the comparison below could read
    // slots that are still being written.
    std::vector<std::jthread> threads;
    for (usize i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&seen, i] { seen[i] = SHUFFLE.get()->untyped.identity(); });
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), 4);
  // A later request from the main thread must also return the same texture, not a new one.
  EXPECT_EQ(SHUFFLE.get()->untyped.identity(), seen[0]);
}

}  // namespace
}  // namespace torvu
