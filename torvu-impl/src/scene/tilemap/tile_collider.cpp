/*
 * Turns tile colliders into triangle meshes and converts custom collider shapes to and from text.
 * Parsing checks the numbers and the group sizes, while the check that indices match vertices
 * waits until a shape is built. Building appends to vertex and triangle lists shared by many
 * tiles, so each tile's indices are shifted by the vertices already present. A custom shape lives
 * in a resource, which is locked and tested for its type before use.
 */
#include "torvu-impl/scene/tilemap/tile_collider.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

namespace tile_collider_cpp {

// A count, not an index: 4294967296 vertices have 4294967295 as their last index, which still fits
// u32. Its address also serves as the key of the warning in room_for.
constexpr u64 kIndexLimit = u64{std::numeric_limits<u32>::max()} + 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where a number starts: a digit, or a sign or point right before one.
bool number_starts_at(std::string_view text, usize i) {
  if (is_digit(text[i])) return true;
  if ((text[i] == '-' || text[i] == '+' || text[i] == '.') && i + 1 < text.size()) {
    if (is_digit(text[i + 1])) return true;
    // Accepts a sign, a point and a digit, as in "-.5".
    return text[i] != '.' && text[i + 1] == '.' && i + 2 < text.size() && is_digit(text[i + 2]);
  }
  return false;
}

// Expects i to stand on the start of a number. Points are not counted, so "1.2.3" is taken as one
// piece, which parse then refuses instead of splitting it.
usize number_end(std::string_view text, usize i) {
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
  // An exponent belongs to the number when a digit follows it, with or without a sign: "2e3" is
  // taken whole, while "2em" ends after the 2.
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E') &&
      (is_digit(text[i + 1]) ||
       ((text[i + 1] == '-' || text[i + 1] == '+') && i + 2 < text.size() && is_digit(text[i + 2])))) {
    i += 2;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  return i;
}

usize skip_blanks(std::string_view text, usize i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

// Divides by w for projective matrices; where w is 0, x and y are passed on undivided.
glm::vec2 apply(const glm::mat4& m, f32 x, f32 y, f32 z) {
  const glm::vec4 h = m * glm::vec4(x, y, z, 1.0f);
  return h.w != 0.0f ? glm::vec2(h.x / h.w, h.y / h.w) : glm::vec2(h.x, h.y);
}

// The corners (x, y), (x + 1, y), (x + 1, y + 1) and (x, y + 1) through `apply`, lane by lane
// with glm's sums in glm's order, each product formed once for the corners that share it.
void append_unit_square(const glm::mat4& m, f32 x, f32 y, f32 z, std::vector<glm::vec2>& out) {
#if defined(__SSE2__)
  // glm stores columns, so each load takes one whole column and a lane of the sums below is one
  // component of the result.
  const __m128 m0 = _mm_loadu_ps(&m[0][0]), m1 = _mm_loadu_ps(&m[1][0]);
  const __m128 m2 = _mm_loadu_ps(&m[2][0]), m3 = _mm_loadu_ps(&m[3][0]);
  const __m128 x0 = _mm_mul_ps(m0, _mm_set1_ps(x)), x1 = _mm_mul_ps(m0, _mm_set1_ps(x + 1.0f));
  const __m128 y0 = _mm_mul_ps(m1, _mm_set1_ps(y)), y1 = _mm_mul_ps(m1, _mm_set1_ps(y + 1.0f));
  // Shared by the four corners, and added last as a pair: (x + y) + (z + w) is glm's grouping, and
  // another one could round differently.
  const __m128 zw = _mm_add_ps(_mm_mul_ps(m2, _mm_set1_ps(z)), _mm_mul_ps(m3, _mm_set1_ps(1.0f)));
  // _mm_store_ps needs 16-byte aligned addresses. Each inner array is 16 bytes long, so aligning
  // the first aligns the rest.
  alignas(16) std::array<std::array<f32, 4>, 4> h;
  _mm_store_ps(h[0].data(), _mm_add_ps(_mm_add_ps(x0, y0), zw));
  _mm_store_ps(h[1].data(), _mm_add_ps(_mm_add_ps(x1, y0), zw));
  _mm_store_ps(h[2].data(), _mm_add_ps(_mm_add_ps(x1, y1), zw));
  _mm_store_ps(h[3].data(), _mm_add_ps(_mm_add_ps(x0, y1), zw));
  for (const std::array<f32, 4>& v : h) {
    // A division by exactly 1 changes nothing.
    const f32 w = v[3];
    // A w of 0 skips the division just as `apply` does, so both branches of the #if agree.
    out.push_back(w == 1.0f || w == 0.0f ? glm::vec2(v[0], v[1]) : glm::vec2(v[0] / w, v[1] / w));
  }
#else
  out.push_back(apply(m, x, y, z));
  out.push_back(apply(m, x + 1.0f, y, z));
  out.push_back(apply(m, x + 1.0f, y + 1.0f, z));
  out.push_back(apply(m, x, y + 1.0f, z));
#endif
}

// Whether `added` more vertices keep every index of the mesh within u32; warns when not.
bool room_for(usize existing, usize added) {
  // Added as u64 so the sum cannot wrap: 4294967292 present and 4 more just fit, 5 more do not.
  if (static_cast<u64>(existing) + static_cast<u64>(added) <= kIndexLimit) return true;
  Log::writeln_once(
      reinterpret_cast<usize>(&kIndexLimit), LogLevel::Warning,
      "Tile map collider shape reached 4294967296 vertices; the remaining tiles add no triangles");
  return false;
}

}  // namespace tile_collider_cpp

// Writes the form that parse reads, vertices before triangles, for example "(0, 0) (1, 0) (1, 1)
// [0, 1, 2]".
std::string CustomTileCollider::to_string() const {
  std::string out;
  for (usize i = 0; i < vertices.size(); ++i) {
    if (i > 0) out += ' ';
    out += fmt::format("({}, {})", vertices[i].x, vertices[i].y);
  }
  for (usize i = 0; i < triangles.size(); ++i) {
    if (i > 0 || !vertices.empty()) out += ' ';
    out += fmt::format("[{}, {}, {}]", triangles[i][0], triangles[i][1], triangles[i][2]);
  }
  return out;
}

// Commas join numbers into a group and anything else ends it; two numbers are a vertex, three a
// triangle. Brackets and other text are skipped, so "0,0 1,0 1,1 0,1,2" gives three vertices and
// one triangle. Empty text gives an empty collider.
std::expected<CustomTileCollider, std::string> CustomTileCollider::parse(std::string_view text) {
  using namespace tile_collider_cpp;
  CustomTileCollider collider;
  usize i = 0;
  while (i < text.size()) {
    if (!number_starts_at(text, i)) {
      ++i;
      continue;
    }
    const usize group_start = i;
    std::vector<std::string_view> numbers;
    while (true) {
      const usize end = number_end(text, i);
      numbers.push_back(text.substr(i, end - i));
      usize next = skip_blanks(text, end);
      if (next < text.size() && text[next] == ',') {
        // A comma joins only if a number follows it. In "1, 2, [" the group ends after the 2.
        next = skip_blanks(text, next + 1);
        if (next < text.size() && number_starts_at(text, next)) {
          i = next;
          continue;
        }
      }
      i = end;
      break;
    }
    if (numbers.size() == 2) {
      glm::vec2 v{};
      for (usize k = 0; k < 2; ++k) {
        std::string_view n = numbers[k];
        // std::from_chars takes a minus sign but no plus sign.
        if (!n.empty() && n.front() == '+') n.remove_prefix(1);
        const auto [ptr, ec] =
            std::from_chars(n.data(), n.data() + n.size(), v[static_cast<glm::length_t>(k)]);
        // The error code catches values out of range; the pointer catches text left over, as ".3"
        // is in "1.2.3".
        if (ec != std::errc() || ptr != n.data() + n.size()) {
          return std::unexpected(
              fmt::format("\"{}\" at position {} is not a number", numbers[k], group_start));
        }
      }
      collider.vertices.push_back(v);
    } else if (numbers.size() == 3) {
      TriangleDefinition t;
      for (usize k = 0; k < 3; ++k) {
        const std::string_view n = numbers[k];
        const auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), t[k]);
        // Indices must be plain digits within u32: "-1" fails to parse, "1.5" leaves ".5" unread
        // and 4294967296 is out of range.
        if (ec != std::errc() || ptr != n.data() + n.size()) {
          return std::unexpected(fmt::format(
              "The triangle at position {} has the index \"{}\", which is not a u32", group_start, n));
        }
      }
      collider.triangles.push_back(t);
    } else {
      return std::unexpected(fmt::format(
          "The group of {} numbers at position {} is neither a vertex (2 numbers) nor a triangle (3 numbers)",
          numbers.size(), group_start));
    }
  }
  // Triangles may come before the vertices they name, so indices are not compared with the vertex
  // count here; is_well_formed does that.
  return collider;
}

// Every index must be below the vertex count and every coordinate finite. A shape without vertices
// and triangles passes.
bool CustomTileCollider::is_well_formed() const {
  for (const glm::vec2& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  }
  for (const TriangleDefinition& t : triangles) {
    for (const u32 index : t.indices) {
      if (index >= vertices.size()) return false;
    }
  }
  return true;
}

std::expected<void, io::FileError> CustomTileCollider::save(const std::filesystem::path& path) {
  return save_object_tree(*this, "CustomTileCollider", path);
}

// Appends and never clears, so one pair of lists can collect a whole map. A second rectangle after
// a first starts at n = 4 and adds the triangles 4, 5, 6 and 4, 6, 7. Kinds other than Rectangle
// and Custom add nothing.
void TileCollider::build_collider_shape(const glm::mat4& transform, const glm::vec3& position,
                                        std::vector<glm::vec2>& vertices,
                                        std::vector<std::array<u32, 3>>& triangles) const {
  using namespace tile_collider_cpp;
  const f32 x = position.x, y = position.y, z = position.z;
  if (std::holds_alternative<Rectangle>(value)) {
    // Tested before anything is appended, so a refused tile leaves both lists as they were.
    if (!room_for(vertices.size(), 4)) return;
    const u32 n = static_cast<u32>(vertices.size());
    append_unit_square(transform, x, y, z, vertices);
    triangles.push_back({n, n + 1, n + 2});
    triangles.push_back({n, n + 2, n + 3});
    return;
  }
  const Custom* custom = std::get_if<Custom>(&value);
  if (custom == nullptr) return;
  auto guard = custom->value.untyped.lock();
  const ResourceState::Ok* ok = guard->state.as_ok();
  // The type id must match before the cast below, as the resource is held untyped. A shape that is
  // not loaded adds nothing and gives no warning.
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<CustomTileCollider>()) return;
  const auto& shape = static_cast<const CustomTileCollider&>(ok->data.get());
  if (!shape.is_well_formed()) {
    // One such tile would make the physics refuse the whole map's mesh.
    Log::writeln_once(
        reinterpret_cast<usize>(custom->value.untyped.identity()), LogLevel::Warning,
        fmt::format("Custom tile collider {} names a missing vertex or holds a non-finite vertex; "
                    "its tiles add no collision triangles",
                    guard->uuid.to_string()));
    return;
  }
  if (!room_for(vertices.size(), shape.vertices.size())) return;
  const u32 n = static_cast<u32>(vertices.size());
  // The sums cannot wrap: indices are below the shape's vertex count, and that count has been
  // found to fit on top of n.
  for (const TriangleDefinition& t : shape.triangles) triangles.push_back({t[0] + n, t[1] + n, t[2] + n});
  // Shape vertices are relative to their tile: (0.5, 1) in the tile at (3, -2) is (3.5, -1) before
  // the transform.
  for (const glm::vec2& v : shape.vertices) vertices.push_back(apply(transform, x + v.x, y + v.y, z));
}

std::string TileCollider::debug(bool) const {
  if (std::holds_alternative<None>(value)) return "None";
  if (std::holds_alternative<Rectangle>(value)) return "Rectangle";
  if (std::holds_alternative<Mesh>(value)) return "Mesh";
  const Custom& custom = std::get<Custom>(value);
  auto guard = custom.value.untyped.lock();
  const ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<CustomTileCollider>()) {
    return "Custom(unloaded)";
  }
  return "Custom(" + static_cast<const CustomTileCollider&>(ok->data.get()).to_string() + ")";
}

VisitResult TileCollider::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // When reading, this selects the alternative, so the test for Custom has to come after it.
  TORVU_VISIT_TRY(visit_variant_id(value, "TileCollider", visitor));
  Custom* custom = std::get_if<Custom>(&value);
  // The other kinds hold nothing beyond their id.
  if (custom == nullptr) return {};
  // What the stored reference then replaces.
  if (visitor.is_reading()) custom->value = CustomTileColliderResource::new_embedded(CustomTileCollider{});
  return custom->value.visit("0", visitor);
}

}  // namespace torvu::tilemap
