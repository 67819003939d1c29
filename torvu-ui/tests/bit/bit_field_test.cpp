// The bit field: bytes per row and measuring, cell placement and the hit test, the draw commands,
// pointer input as the widget receives it and as the operating system gives it, the saved form,
// and the label texture.
#include "torvu-ui/bit/bit_field.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "pointer_test_support.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu::bit_field_test {
namespace {

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
constexpr usize kMaxUsize = std::numeric_limits<usize>::max();

// ---- Rows and measuring ----------------------------------------------------------------------------

TEST(BitFieldLayout, BytesPerRowSaturatesForEveryWidth) {
  struct Case {
    f32 width;
    usize expected;
  };
  // The count is floor((width - 144) / 168) + 1 and never below 1. At 311.9 the quotient is just
  // under 1, which gives one byte, and 312 reaches 1 and gives two. NaN and negative widths fall
  // back to one byte, and widths too large for the integer type saturate.
  const Case cases[] = {
      {0.0f, 1},         {-50.0f, 1},       {144.0f, 1},  {311.9f, 1}, {312.0f, 2},
      {500.0f, 3},       {1320.0f, 8},      {kNan, 1},    {-kInf, 1},  {kInf, kMaxUsize},
      {3.0e38f, kMaxUsize},
      // In f32, as the width comes.
      {1.0e19f, static_cast<usize>(std::floor((1.0e19f - 144.0f) / 168.0f)) + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(bit_layout::bytes_per_row(c.width), c.expected) << c.width;
}

template <class T>
glm::vec2 measured(f32 width) {
  UserInterface ui(glm::vec2(100.0f));
  // The height of 7 is smaller than a single cell, yet the expected sizes ignore it: the number of
  // rows follows from the width.
  return BitField<T>().measure_override(ui, glm::vec2(width, 7.0f));
}

TEST(BitFieldLayout, MeasuresColumnsAndRowsOfByteGroups) {
  struct Case {
    const char* type;
    // A function pointer per entry lets one table hold fields of different value types.
    glm::vec2 (*measure)(f32);
    f32 width;
    glm::vec2 expected;
  };
  // With n bytes a row and r rows the size is 184n - 24 by 22r - 4. An i64 at 500 has 3 bytes a
  // row and 3 rows, so 528 by 62. An infinite or NaN width measures with at most two bytes a row,
  // unlike bytes_per_row, which saturates for the one and gives 1 for the other.
  const Case cases[] = {
      {"u8", &measured<u8>, 0.0f, {160, 18}},      {"u8", &measured<u8>, 500.0f, {160, 18}},
      {"i8", &measured<i8>, kInf, {160, 18}},      {"i64", &measured<i64>, 500.0f, {528, 62}},
      {"i64", &measured<i64>, kInf, {344, 84}},    {"u64", &measured<u64>, kNan, {344, 84}},
      {"i64", &measured<i64>, 0.0f, {160, 172}},   {"i64", &measured<i64>, -20.0f, {160, 172}},
      {"u64", &measured<u64>, 648.0f, {712, 40}},  {"u64", &measured<u64>, 1000.0f, {1080, 40}},
      {"i64", &measured<i64>, 1320.0f, {1448, 18}}, {"i64", &measured<i64>, 3.0e38f, {1448, 18}},
      {"u32", &measured<u32>, kInf, {344, 40}},    {"i16", &measured<i16>, kInf, {344, 18}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.measure(c.width), c.expected) << c.type << " at " << c.width;
  }
}

TEST(BitFieldLayout, CellsByBytesLowBitsLeftGroupsByRows) {
  // Cells are 18 wide and 20 apart, bytes 168 apart and rows 22 apart. Bit 7 therefore starts at 7
  // * 20 = 140, and the gap after a byte is wider than the one between its bits.
  EXPECT_EQ(bit_layout::cell_rect(0, 1), Rect<f32>(0, 0, 18, 18));
  EXPECT_EQ(bit_layout::cell_rect(7, 1), Rect<f32>(140, 0, 18, 18));
  // i64 at 500: three bytes a row.
  EXPECT_EQ(bit_layout::cell_rect(3 * 8, 3), Rect<f32>(0, 22, 18, 18));
  // Bit 17 is bit 1 of byte 2, which is the third byte of the first row: 2 * 168 + 20 = 356.
  EXPECT_EQ(bit_layout::cell_rect(2 * 8 + 1, 3), Rect<f32>(2 * 168 + 20, 0, 18, 18));
  EXPECT_EQ(bit_layout::cell_rect(63, 3), Rect<f32>(168 + 140, 44, 18, 18));
  // Unbounded: every group in the one row.
  EXPECT_EQ(bit_layout::cell_rect(63, bit_layout::bytes_per_row(kInf)), Rect<f32>(7 * 168 + 140, 0, 18, 18));
  // The label is a square of 8 set 5 into its cell on both sides, here the cell of bit 1 in byte
  // 1.
  EXPECT_EQ(bit_layout::label_rect(9, 2), Rect<f32>(168 + 20 + 5, 5, 8, 8));
  // A field arranged at its measured width draws as many columns as it measured.
  for (f32 width : {0.0f, 312.0f, 500.0f, 700.0f, 2000.0f}) {
    // The measured width differs from the one offered: 500 measures as 528, and both give three
    // bytes a row. The cap at 8 is there because a 64-bit value has no more bytes, while a width
    // of 2000 would have room for 12.
    const glm::vec2 size = bit_layout::measure(64, width);
    EXPECT_EQ(std::min<usize>(bit_layout::bytes_per_row(size.x), 8),
              std::min<usize>(bit_layout::bytes_per_row(width), 8))
        << width;
  }
}

TEST(BitFieldLayout, HitsIncludeCellEdgesAndMissGapsAndNan) {
  struct Case {
    glm::vec2 point;
    f32 width;
    usize bits;
    std::optional<usize> expected;
  };
  // Both edges of a cell count as inside, so 18 hits and 18.5 misses. At width 344 there are two
  // bytes a row, so {168, 22} is the second byte of the second row, byte 3, whose first bit is 24.
  // The bit count matters too: a point where a further byte would be is a miss for a u8.
  const Case cases[] = {
      {{0, 0}, 160, 8, 0},        {{18, 18}, 160, 8, 0},       {{18.5f, 5}, 160, 8, std::nullopt},
      {{20, 0}, 160, 8, 1},       {{158, 18}, 160, 8, 7},      {{158.5f, 0}, 160, 8, std::nullopt},
      {{5, 18.5f}, 160, 8, std::nullopt}, {{-0.1f, 5}, 160, 8, std::nullopt},
      {{kNan, 5}, 160, 8, std::nullopt},  {{5, kNan}, 160, 8, std::nullopt},
      {{168, 0}, 160, 8, std::nullopt},   // a second byte a u8 does not have
      {{168, 22}, 344, 64, 24},   {{167, 0}, 344, 64, std::nullopt}, {{326, 84}, 344, 64, 63},
      {{0, 88}, 344, 64, std::nullopt},   {{1316, 0}, kInf, 64, 63}, {{0, 22}, kInf, 64, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bit_layout::hit_test(c.point, c.width, c.bits), c.expected)
        << c.point.x << ", " << c.point.y << " at " << c.width;
  }
}

TEST(BitFieldLayout, TheHitTestFindsTheFirstCellHoldingThePointAsAWalkOverAllCellsWould) {
  for (f32 width : {0.0f, 344.0f, 500.0f, 1000.0f, kInf, kNan}) {
    const usize per_row = bit_layout::bytes_per_row(width);
    // The ranges begin before the first cell and end beyond the last in both layouts: eight rows
    // reach down to 172, and eight bytes in a row reach across to 1334. Half steps land exactly on
    // the cell edges as well as between them.
    for (f32 y = -2.0f; y < 180.0f; y += 0.5f) {
      for (f32 x = -2.0f; x < 1470.0f; x += 0.5f) {
        std::optional<usize> walked;
        // The loop stops at the first cell that holds the point, the plain definition the faster
        // hit test is held against.
        for (usize i = 0; i < 64 && !walked; ++i) {
          const Rect<f32> cell = bit_layout::cell_rect(i, per_row);
          if (cell.x() <= x && x <= cell.x() + 18 && cell.y() <= y && y <= cell.y() + 18) walked = i;
        }
        // An assertion that ends the test, since one mistake in the arithmetic could otherwise be
        // reported for a great many of the points.
        ASSERT_EQ(bit_layout::hit_test({x, y}, width, 64), walked) << x << ", " << y << " at " << width;
      }
    }
  }
}

TEST(BitFieldLayout, ScreenToLocalInvertsTheTransformAndLeavesASingularOneAlone) {
  glm::mat3 moved(1.0f);
  // glm stores columns, so the third column holds the translation. Undoing it takes {125, 55} to
  // {25, 5}.
  moved[2] = glm::vec3(100.0f, 50.0f, 1.0f);
  EXPECT_EQ(bit_layout::screen_to_local(moved, {125.0f, 55.0f}), glm::vec2(25.0f, 5.0f));
  // mat3(2) puts 2 on the whole diagonal. The last entry goes back to 1 so that the matrix scales
  // x and y and leaves the homogeneous coordinate alone.
  glm::mat3 scaled(2.0f);
  scaled[2][2] = 1.0f;
  EXPECT_EQ(bit_layout::screen_to_local(scaled, {50.0f, 10.0f}), glm::vec2(25.0f, 5.0f));
  EXPECT_EQ(bit_layout::screen_to_local(glm::mat3(0.0f), {25.0f, 5.0f}), glm::vec2(25.0f, 5.0f));
  // The base widget's inverse maps through a zero matrix instead; the field keeps its own.
  BitField<u8> field;
  field.widget.visual_transform = glm::mat3(0.0f);
  EXPECT_EQ(field.screen_to_local({25.0f, 5.0f}), glm::vec2(25.0f, 5.0f));
  EXPECT_EQ(field.widget.screen_to_local({25.0f, 5.0f}), glm::vec2(0.0f, 0.0f));
}

TEST(BitFieldLayout, SetBitValueTouchesOnlyItsBitTheSignBitIncluded) {
  // The highest bit of a signed type is included: setting bit 7 of an i8 gives -128, clearing it
  // in -1 gives 127, and bit 63 of an i64 needs a mask as wide as the type. In the last case 0x78
  // without bit 4 is 0x68.
  EXPECT_EQ(set_bit_value<u8>(0, 5, true), 32);
  EXPECT_EQ(set_bit_value<u8>(0xFF, 0, false), 0xFE);
  EXPECT_EQ(set_bit_value<i8>(0, 7, true), -128);
  EXPECT_EQ(set_bit_value<i8>(-1, 7, false), 127);
  EXPECT_EQ(set_bit_value<i64>(0, 63, true), std::numeric_limits<i64>::min());
  EXPECT_EQ(set_bit_value<u32>(0x12345678u, 4, false), 0x12345668u);
}

// ---- Drawing ---------------------------------------------------------------------------------------

// One line a command: its colour, texture, triangle count and bounds.
std::vector<std::string> commands_of(const RenderData& data) {
  std::vector<std::string> out;
  for (const Command& c : data.command_buffer) {
    // A brush that is not solid prints as the default colour, so these lines identify solid
    // brushes only.
    const Color color = c.brush.as_solid() ? c.brush.as_solid()->color : Color();
    const Rect<f32>& b = c.bounds;
    out.push_back(fmt::format("{},{},{},{} {} tris {} bounds {} {} {} {}", color.r, color.g, color.b, color.a,
                              c.texture.is_none() ? "none" : "bits", c.triangles.end - c.triangles.start,
                              b.x(), b.y(), b.w(), b.h()));
  }
  return out;
}

// Draws a field without an interface by setting directly what layout and input would leave behind.
// The width decides how many bytes go in a row.
template <class T>
RenderData drawn(T value, f32 width, BitState state, usize current_bit) {
  BitField<T> field;
  field.value = value;
  field.widget.actual_local_size = glm::vec2(width, 100.0f);
  field.bit_state = state;
  field.current_bit = current_bit;
  DrawingContext ctx;
  field.draw(ctx);
  return std::move(ctx.render_data);
}

// The passes run in this order: fills of set cells, fills of clear cells, the current cell,
// outlines of set cells, labels of set cells, labels of clear cells. A pass with nothing in it
// adds no command. For 0xA5 hovered on bit 2 the first pass has three cells, 81 triangles, because
// the current one is left to its own pass, and the outlines cover all four set cells, 216.
TEST(BitFieldDrawing, CommandsByPassEmptyPassesAbsent) {
  // A rounded cell is 27 triangles, its outline 54, a label 2.
  EXPECT_EQ(commands_of(drawn<u8>(0, 160, BitState::Normal, 0)),
            (std::vector<std::string>{"0,0,0,0 none tris 216 bounds 0 0 158 18",
                                      "200,200,200,255 bits tris 16 bounds 5 5 148 8"}));
  // 0xA5: bits 0, 2, 5 and 7 set; hovered on bit 2.
  EXPECT_EQ(commands_of(drawn<u8>(0xA5, 160, BitState::Hovered, 2)),
            (std::vector<std::string>{
                "80,118,178,255 none tris 81 bounds 0 0 158 18", "0,0,0,0 none tris 108 bounds 20 0 118 18",
                "50,88,148,255 none tris 27 bounds 40 0 18 18", "20,20,20,255 none tris 216 bounds 0 0 158 18",
                "200,200,200,255 bits tris 8 bounds 5 5 148 8", "200,200,200,255 bits tris 8 bounds 25 5 108 8"}));
  // Hovering a clear cell colours it its own way; Normal has no current cell.
  EXPECT_EQ(commands_of(drawn<u8>(0, 160, BitState::Pressed, 1))[1], "72,61,139,255 none tris 27 bounds 20 0 18 18");
  // The same value without a hovered cell: the pass for the current cell drops out, leaving five
  // commands.
  EXPECT_EQ(commands_of(drawn<u8>(0xA5, 160, BitState::Normal, 2)).size(), 5u);
}

TEST(BitFieldDrawing, SixtyFourBitsInSixCommandsTheUpperHalfLabelledZeroToThirtyOne) {
  const u64 value = (u64(1) << 40) | 1u;
  // Two bits are set and one of them is current, so the passes hold 1, 62, 1 and 2 cells, followed
  // by 2 and 62 labels: 27, 1674, 27, 108, 4 and 124 triangles.
  const RenderData data = drawn<u64>(value, 344, BitState::Pressed, 40);
  EXPECT_EQ(commands_of(data),
            (std::vector<std::string>{"80,118,178,255 none tris 27 bounds 0 0 18 18",
                                      "0,0,0,0 none tris 1674 bounds 0 0 326 84",
                                      "50,88,148,255 none tris 27 bounds 168 44 18 18",
                                      "20,20,20,255 none tris 108 bounds 0 0 186 62",
                                      "200,200,200,255 bits tris 4 bounds 5 5 176 52",
                                      "200,200,200,255 bits tris 124 bounds 5 5 316 74"}));
  // Bit 40's label (group 5: row 2, column 1) samples glyph 8, corners in the order TL, TR, BR, BL.
  const auto& labels = data.command_buffer[4].triangles;
  // The label command holds the labels of bits 0 and 40 in that order, two triangles each, so the
  // third triangle begins bit 40's. The first index of that triangle is the top left corner, and
  // the other three corners follow it in the vertex buffer.
  const Vertex* first = &data.vertex_buffer[data.triangle_buffer[labels.start + 2].indices[0]];
  // Confirms that this is the label of bit 40 before its texture coordinates are read: x is 168 +
  // 5 and y is 2 * 22 + 5.
  ASSERT_EQ(first->pos, glm::vec2(173.0f, 49.0f));
  // The strip holds 32 glyphs, so glyph 8 spans 8/32 = 0.25 to 9/32 = 0.28125.
  EXPECT_EQ(first[0].tex_coord, glm::vec2(0.25f, 0.0f));
  EXPECT_EQ(first[1].tex_coord, glm::vec2(0.28125f, 0.0f));
  EXPECT_EQ(first[2].tex_coord, glm::vec2(0.28125f, 1.0f));
  EXPECT_EQ(first[3].tex_coord, glm::vec2(0.25f, 1.0f));
  // Every label takes the built-in texture.
  ASSERT_TRUE(BITS_ICON.get().has_value());
  EXPECT_EQ(data.command_buffer[5].texture, CommandTexture::texture(*BITS_ICON.get()));

  // Drawn at an unbounded width, every byte sits in the first row.
  const RenderData wide = drawn<u64>(0, kInf, BitState::Normal, 0);
  // All 64 cells are clear, so the first command holds 64 * 27 = 1728 triangles, and the row is 7
  // * 168 + 158 = 1334 wide.
  EXPECT_EQ(commands_of(wide)[0], "0,0,0,0 none tris 1728 bounds 0 0 1334 18");
}

TEST(BitFieldDrawing, CellsAreTheRoundedRectanglesOfTheDrawingPrimitives) {
  // Bit 9 of a u16 at two bytes a row, set and hovered: its fill, then its outline.
  const RenderData data = drawn<u16>(u16(1) << 9, 344, BitState::Hovered, 9);
  const Rect<f32> cell = bit_layout::cell_rect(9, 2);
  // Draws the same cell through the drawing context directly. The fill and the outline are
  // committed separately so that each becomes a command of its own, to be compared with one pass
  // of the field.
  DrawingContext reference;
  reference.push_rounded_rect_filled(cell, 3.0f, 4);
  reference.commit(cell, Brush::solid(Color()), CommandTexture::none(), MaterialResource(), std::nullopt);
  reference.push_rounded_rect(cell, 1.0f, 3.0f, 4);
  reference.commit(cell, Brush::solid(Color()), CommandTexture::none(), MaterialResource(), std::nullopt);
  // Passes: clear fills, the current cell, its outline.
  for (usize pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // The one set bit is also the current one, so the pass for set fills is empty. Command 0 is
    // the clear fills, 1 the current cell and 2 its outline.
    const TriangleRange drawn_range = data.command_buffer[1 + pass].triangles;
    const TriangleRange expected = reference.render_data.command_buffer[pass].triangles;
    ASSERT_EQ(drawn_range.end - drawn_range.start, expected.end - expected.start);
    for (u64 t = 0; t < expected.end - expected.start; ++t) {
      for (usize k = 0; k < 3; ++k) {
        // Positions are compared through the indices, since the cell's vertices lie at different
        // places in the two buffers.
        const glm::vec2 a = data.vertex_buffer[data.triangle_buffer[drawn_range.start + t].indices[k]].pos;
        const glm::vec2 b =
            reference.render_data.vertex_buffer[reference.render_data.triangle_buffer[expected.start + t].indices[k]].pos;
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
      }
    }
  }
}

// The draw hands its commits the bounds it knows; they are the bounds commit would take from the
// committed vertices, bit for bit, whatever the type, width, value and state.
TEST(BitFieldDrawing, KnownBoundsAreTheBoundsCommitComputes) {
  // Compares the bit patterns of the floats, which also tells 0 from -0 and lets a NaN equal
  // itself.
  const auto bits_of = [](const Rect<f32>& r) {
    return std::array<u32, 4>{std::bit_cast<u32>(r.x()), std::bit_cast<u32>(r.y()), std::bit_cast<u32>(r.w()),
                              std::bit_cast<u32>(r.h())};
  };
  struct Case {
    RenderData data;
    const char* what;
  };
  const Case cases[] = {
      {drawn<u8>(0, 160, BitState::Normal, 0), "u8 clear"},
      {drawn<u8>(0xA5, 160, BitState::Hovered, 2), "u8 hovered"},
      {drawn<u8>(0xFF, 0, BitState::Pressed, 7), "u8 full, pressed on the last cell"},
      {drawn<i16>(-2, 344, BitState::Hovered, 0), "i16 hovered on its one clear cell"},
      {drawn<u32>(0x8000'0001u, kInf, BitState::Normal, 0), "u32 unbounded"},
      {drawn<u64>(0xF0F0'1234'8000'00FFull, 500, BitState::Hovered, 40), "u64 at 500"},
      {drawn<u64>((u64(1) << 40) | 1u, 344, BitState::Pressed, 40), "u64 at 344"},
      {drawn<u64>(~u64(0), 0, BitState::Pressed, 99), "u64 one byte a row, current past the cells"},
      {drawn<i64>(0, kNan, BitState::Normal, 0), "i64 at a NaN width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a drawing that produced no commands would pass the loop below unchecked.
    ASSERT_FALSE(c.data.command_buffer.empty());
    for (const Command& command : c.data.command_buffer) {
      DrawingContext computed;
      // The whole vertex buffer is copied because the triangles index into it, but just this
      // command's triangles go along, so the bounds are taken from its own vertices.
      computed.render_data.vertex_buffer = c.data.vertex_buffer;
      computed.render_data.triangle_buffer.assign(c.data.triangle_buffer.begin() + command.triangles.start,
                                                  c.data.triangle_buffer.begin() + command.triangles.end);
      // Set by hand, as the triangles were copied in and not pushed. The commit takes this count
      // to know how many triangles are its own, and the empty last argument leaves the bounds for
      // it to compute.
      computed.triangles_to_commit = command.triangles.end - command.triangles.start;
      computed.commit(command.clip_bounds, command.brush, command.texture, command.material, std::nullopt);
      ASSERT_EQ(computed.render_data.command_buffer.size(), 1u);
      EXPECT_EQ(bits_of(command.bounds), bits_of(computed.render_data.command_buffer[0].bounds));
    }
  }
}

// ---- Pointer input ---------------------------------------------------------------------------------

// A bit field at the top left of a laid-out interface, where screen and local points agree.
template <class T>
struct FieldUi {
  UserInterface ui{glm::vec2(1600.0f, 400.0f)};
  Handle<UiNode> h;

  explicit FieldUi(T value) {
    BitField<T> field(WidgetBuilder().build(BuildContext(ui)));
    field.value = value;
    h = ui.add_node(UiNode(std::move(field)));
    // The field must be linked under the canvas and settled before a test touches it, so that
    // layout has given it the size the hit test works with.
    ui_test::link(ui, h, ui.root_canvas);
    settle();
  }
  BitField<T>& get() { return *ui.try_get_of_mut<BitField<T>>(h); }
  // The answers, as their payloads.
  std::vector<T> settle() {
    std::vector<T> out;
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto m = ui.poll_message()) {
        const auto* answer = m->data<BitFieldMessage<T>>();
        if (answer != nullptr && m->is_from(h)) out.push_back(answer->value.value);
      }
    }
    return out;
  }
  static glm::vec2 centre(usize bit) {
    // Two bytes a row matches the field here: a u64 measured without a bound is 344 wide, and that
    // width holds two. For the 8-bit fields the number makes no difference.
    const Rect<f32> cell = bit_layout::cell_rect(bit, 2);
    return cell.position + glm::vec2(9.0f);
  }
  std::vector<T> press(usize bit, MouseButton button = MouseButton::left()) {
    // post gives the message the direction from the widget, the one in which the field takes
    // pointer input. The same message through send is ignored.
    ui.post(h, WidgetMessage(WidgetMessage::MouseDown{centre(bit), button}));
    return settle();
  }
  // The held flag is the button state the move itself reports, so a test can move with the button
  // down without a press before it.
  std::vector<T> move(usize bit, bool held) {
    MouseState state;
    state.left = held ? ButtonState::Pressed : ButtonState::Released;
    ui.post(h, WidgetMessage(WidgetMessage::MouseMove{centre(bit), state}));
    return settle();
  }
  std::vector<T> release(MouseButton button = MouseButton::left()) {
    // The position is left at its default, since ending a drag does not depend on where the button
    // comes up.
    ui.post(h, WidgetMessage(WidgetMessage::MouseUp{{}, button}));
    return settle();
  }
};

using U8s = std::vector<u8>;
using I8s = std::vector<i8>;

TEST(BitFieldInput, ALeftPressInvertsABitAndTheDragPaintsThatState) {
  FieldUi<u8> f(0);
  // Bit 5 is 32, bit 6 brings it to 96 and bit 7 to 224. Going back over bit 5, which already has
  // the painted state, changes nothing and gives no answer, yet the current bit still follows the
  // pointer.
  EXPECT_EQ(f.press(5), U8s{32});
  EXPECT_EQ(f.get().bit_state, BitState::Pressed);
  EXPECT_EQ(f.move(6, true), U8s{96});
  EXPECT_EQ(f.move(7, true), U8s{224});
  EXPECT_EQ(f.move(5, true), U8s{});
  EXPECT_EQ(f.get().current_bit, 5u);

  // A press on a set bit clears it, and the drag clears what it passes.
  FieldUi<u8> g(0b0001'1100);
  // Bit 2 was set, so the press clears it and the drag paints clear. Bit 1 is clear already and
  // gives no answer, while bits 3 and 4 are cleared in turn.
  EXPECT_EQ(g.press(2), U8s{0b0001'1000});
  EXPECT_EQ(g.move(3, true), U8s{0b0001'0000});
  EXPECT_EQ(g.move(1, true), U8s{});
  EXPECT_EQ(g.move(4, true), U8s{0});

  FieldUi<i8> s(0);
  EXPECT_EQ(s.press(7), I8s{-128});
}

TEST(BitFieldInput, ARightPressLeavesTheBitAloneOrAloneClear) {
  struct Case {
    u8 value;
    usize bit;
    u8 expected;
  };
  // If the bit is clear, the result has that bit alone set, so 0xF0 at bit 3 becomes 8. If it is
  // set, the result has every other bit set, so 8 at bit 3 becomes 247.
  for (const Case c : {Case{0, 3, 8}, Case{0xF0, 3, 8}, Case{8, 3, 247}, Case{0xFF, 0, 0xFE}}) {
    FieldUi<u8> f(c.value);
    EXPECT_EQ(f.press(c.bit, MouseButton::right()), U8s{c.expected}) << int(c.value);
    // Hovered and not Pressed: the right button changes the value but begins no drag.
    EXPECT_EQ(f.get().bit_state, BitState::Hovered);
  }
  FieldUi<i8> s(8);
  // The complement of 8 in an i8 is -9, the same pattern as 247 in a u8.
  EXPECT_EQ(s.press(3, MouseButton::right()), I8s{-9});
  FieldUi<i8> sign(0);
  EXPECT_EQ(sign.press(7, MouseButton::right()), I8s{-128});
  FieldUi<u64> wide(u64(1) << 40);
  EXPECT_EQ(wide.press(40, MouseButton::right()), std::vector<u64>{~(u64(1) << 40)});
  // A middle press finds the cell and does nothing else.
  FieldUi<u8> middle(0);
  EXPECT_EQ(middle.press(2, MouseButton::middle()), U8s{});
  EXPECT_EQ(middle.get().bit_state, BitState::Normal);
  EXPECT_EQ(middle.get().current_bit, 2u);
}

TEST(BitFieldInput, HoverReleaseAndLeaveSetTheStateAMissLeavesItNormal) {
  FieldUi<u8> f(0);
  f.move(4, false);
  EXPECT_EQ(f.get().bit_state, BitState::Hovered);
  EXPECT_EQ(f.get().current_bit, 4u);
  f.press(4);
  // A drag belongs to the left button, so letting go of the right one leaves the field pressed.
  f.release(MouseButton::right());
  EXPECT_EQ(f.get().bit_state, BitState::Pressed);
  f.release();
  EXPECT_EQ(f.get().bit_state, BitState::Normal);
  f.press(4);
  f.ui.post(f.h, WidgetMessage(WidgetMessage::MouseLeave{}));
  f.settle();
  EXPECT_EQ(f.get().bit_state, BitState::Normal);
  // A move into a gap: Normal, the cell index kept.
  f.move(6, false);
  // x = 19 lies in the gap between the first cell, which ends at 18, and the second, which starts
  // at 20.
  f.ui.post(f.h, WidgetMessage(WidgetMessage::MouseMove{{19.0f, 5.0f}, MouseState{}}));
  f.settle();
  EXPECT_EQ(f.get().bit_state, BitState::Normal);
  EXPECT_EQ(f.get().current_bit, 6u);
}

TEST(BitFieldInput, OnlyADragBegunOnACellHerePaints) {
  // Held moves without a press here only hover, whatever the last press left behind.
  FieldUi<u8> f(0b10);
  // Bit 1 is set and the button is reported down, but no press began here, so the cell is hovered
  // and the value stays.
  EXPECT_EQ(f.move(1, true), U8s{});
  EXPECT_EQ(f.get().bit_state, BitState::Hovered);
  EXPECT_EQ(f.press(5), U8s{0b10'0010});
  f.ui.post(f.h, WidgetMessage(WidgetMessage::MouseLeave{}));
  f.settle();
  // Leaving ended the drag, so coming back with the button still held paints nothing until the
  // next press.
  EXPECT_EQ(f.move(6, true), U8s{});
  EXPECT_EQ(f.press(6), U8s{0b110'0010});
  f.release();
  EXPECT_EQ(f.move(7, true), U8s{});
  // A release outside the widget: the next move comes with the button up.
  EXPECT_EQ(f.press(0), U8s{0b110'0011});
  // The field never saw the release. A move that reports the button up must end the drag, or the
  // held move after it would paint bit 4.
  f.move(3, false);
  EXPECT_EQ(f.move(4, true), U8s{});
}

TEST(BitFieldInput, ASingularTransformLeavesPointerCoordinatesAsTheyAre) {
  FieldUi<u8> f(0);
  f.get().widget.visual_transform = glm::mat3(0.0f);
  f.ui.post(f.h, WidgetMessage(WidgetMessage::MouseDown{FieldUi<u8>::centre(3), MouseButton::left()}));
  // Polled directly and not through settle(), so that no update runs between the change of the
  // transform and the press.
  while (f.ui.poll_message()) {
  }
  EXPECT_EQ(f.get().value, 8);
}

TEST(BitFieldInput, ValueRequestsAreTakenAndAnsweredOnceOtherTypesAndDirectionsIgnored) {
  FieldUi<u8> f(5);
  f.ui.send(f.h, BitFieldMessage<u8>({5}));
  // Asking for the value the field already has gives no answer, which keeps two parties that echo
  // each other's changes from going round forever.
  EXPECT_EQ(f.settle(), U8s{});
  f.ui.send(f.h, BitFieldMessage<u8>({9}));
  EXPECT_EQ(f.settle(), U8s{9});
  f.ui.send(f.h, BitFieldMessage<i8>({1}));
  // The first message has the wrong value type and the second the wrong direction, from the widget
  // and not to it. Neither may change the value.
  f.ui.post(f.h, BitFieldMessage<u8>({1}));
  f.settle();
  EXPECT_EQ(f.get().value, 9);
  // Pointer messages travelling to the widget are no pointer input.
  f.ui.send(f.h, WidgetMessage(WidgetMessage::MouseDown{FieldUi<u8>::centre(0), MouseButton::left()}));
  f.settle();
  EXPECT_EQ(f.get().value, 9);
}

TEST(BitFieldInput, OperatingSystemPressAndMotionReachThePollerAsAnswers) {
  pointer_test::PointerUi p(glm::vec2(400.0f, 200.0f));
  BitField<u8> made(WidgetBuilder().with_desired_local_position({30.0f, 40.0f}).build(BuildContext(p.ui)));
  const Handle<UiNode> field = p.ui.add_node(UiNode(std::move(made)));
  ui_test::link(p.ui, field, p.ui.root_canvas);
  p.settle();
  // The field is away from the screen origin, so the hits below work only if the pointer position
  // is converted to the field's own coordinates.
  const glm::vec2 origin(30.0f, 40.0f);
  // The lines are gathered in the order of the events: a hover over bit 5, the press there, then
  // the drag over 6 and 7. The hover must add no answer.
  std::vector<std::string> lines = p.move_to(origin + FieldUi<u8>::centre(5));
  for (std::string& line : p.press()) lines.push_back(std::move(line));
  for (usize bit : {6u, 7u}) {
    for (std::string& line : p.move_to(origin + FieldUi<u8>::centre(bit))) lines.push_back(std::move(line));
  }
  const std::string prefix = fmt::format("From {} Value(", field);
  // The helper drops the matched prefix, so what remains of a line is the value and the closing
  // bracket.
  EXPECT_EQ(pointer_test::starting_with(lines, prefix),
            (std::vector<std::string>{"32)", "96)", "224)"}));
}

// ---- Saved form and label texture -------------------------------------------------------------------

TEST(BitFieldSaving, TheWidgetThenTheValueOfItsOwnKind) {
  BitField<u8> field;
  field.value = 165;
  field.current_bit = 3;
  field.bit_state = BitState::Hovered;
  Visitor writer;
  ASSERT_TRUE(field.visit("Field", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  // Only the beginning is compared, up to the base widget's region, whose content is not the
  // field's concern. The value stands in the brackets and so comes before the nested region.
  EXPECT_TRUE(text.starts_with("QXTN:0;\n__ROOT__[]\n{\n\tField[Value<u8:165>]\n\t{\n\t\tWidget[")) << text;

  Visitor reader = ui_test::reader_of(writer);
  BitField<u8> read;
  ASSERT_TRUE(read.visit("Field", reader).has_value());
  EXPECT_EQ(read.value, 165);
  // The hovered state and current cell set above are not saved, so the field read back has the
  // defaults.
  EXPECT_EQ(read.bit_state, BitState::Normal);
  EXPECT_EQ(read.current_bit, 0u);

  // Another T's "Value" is another field kind.
  Visitor other = ui_test::reader_of(writer);
  BitField<i8> refused;
  const VisitResult result = refused.visit("Field", other);
  ASSERT_FALSE(result.has_value());
  // A saved u8 is not converted to an i8, not even where the number would fit. Changing a field's
  // value type therefore makes older saved data unreadable.
  EXPECT_EQ(result.error().to_string(), "field type does not match. expected: FieldKind::I8, actual: U8(165)");
  EXPECT_EQ(BitFieldMessage<i64>({-3}).debug(), "Value(-3)");
  // The text before ", value:" belongs to the base widget and is cut off.
  EXPECT_EQ(field.debug().substr(field.debug().find(", value:")),
            ", value: 165, current_bit: 3, bit_state: Hovered, current_value: false }");
}

TEST(BitFieldLabels, ThirtyTwoDistinctWhiteGlyphsInOneStrip) {
  const std::optional<TextureResource>& icon = *BITS_ICON;
  ASSERT_TRUE(icon.has_value());
  const ResourceDataRef<Texture> data = icon->data_ref();
  // A strip of 256 by 8 pixels holds 32 glyphs of 8 by 8 side by side, the same division the label
  // texture coordinates use.
  ASSERT_EQ(data->kind, TextureKind::rectangle(256, 8));
  const std::span<const u8> pixels = *data->mip_level_data(0);
  std::set<std::string> glyphs;
  for (usize k = 0; k < 32; ++k) {
    std::string mask;
    for (usize y = 0; y < 8; ++y) {
      for (usize x = 0; x < 8; ++x) {
        // Four bytes a pixel with alpha last. A row is 256 pixels, so the top left pixel of glyph
        // 8 is at (8 * 8) * 4 = 256, and the one below it is 1024 bytes further on.
        const u8* p = &pixels[(y * 256 + k * 8 + x) * 4];
        // Colour is checked just where something is visible. White matters there because the
        // labels are drawn in the brush's colour, and the glyph should not add one of its own.
        if (p[3] != 0) {
          EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << k;
        }
        mask += p[3] != 0 ? '#' : '.';
      }
    }
    EXPECT_NE(mask.find('#'), std::string::npos) << k;
    glyphs.insert(mask);
  }
  // Equal masks collapse in the set, so 32 entries mean that no two glyphs look the same.
  EXPECT_EQ(glyphs.size(), 32u);
}

}  // namespace
}  // namespace torvu::bit_field_test
