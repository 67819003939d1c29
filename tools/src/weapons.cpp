/*
 * Generates low-poly weapon assets from data held in the code: guns as GLB and a knife as FBX.
 * Guns start as a table of boxes and cylinders in metres; build_weapon_glb finds one by file name,
 * lets Builder turn its parts into flat-shaded triangles in model units, and embeds a palette
 * image. Gun vertices carry palette coordinates instead of colours, so the enum order, the colour
 * table, cell_uv and the PNG layout must agree. The knife takes its own path: stacked prisms stay
 * polygons with a material number and are written as FBX records. The gun table and model list are
 * built once and then only read.
 */
#include "varlen-tools/weapons.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "varlen-tools/det_math.hpp"
#include "varlen-tools/fbx_writer.hpp"
#include "varlen-tools/gltf_builder.hpp"
#include "varlen-tools/png.hpp"

namespace varlen::tools {

namespace weapons_detail {

constexpr f32 kPi = std::numbers::pi_v<f32>;

// Each value is both an index into kPalette and a cell number in the palette image, so the order
// here must match the rows of that table. Add new colours at the end of both; inserting one in the
// middle recolours the parts that use later entries.
enum Colour : int {
  kPolymer,
  kDarkSteel,
  kSteel,
  kBrightSteel,
  kWood,
  kDarkWood,
  kOlive,
  kTan,
  kRubber,
  kBrass,
  kRed,
  kLens,
  kGreyPolymer,
  kBlade,
  kLeather,
  kWhite,
};

// RGB in the order of Colour. Components must stay within 0 to 1, because weapon_palette_png
// scales them by 255 and narrows the result to a byte.
constexpr std::array<glm::vec3, 16> kPalette = {{
    {0.06f, 0.06f, 0.07f},
    {0.18f, 0.19f, 0.21f},
    {0.38f, 0.39f, 0.42f},
    {0.62f, 0.63f, 0.66f},
    {0.46f, 0.28f, 0.13f},
    {0.30f, 0.17f, 0.08f},
    {0.30f, 0.33f, 0.20f},
    {0.60f, 0.50f, 0.34f},
    {0.04f, 0.04f, 0.04f},
    {0.72f, 0.56f, 0.22f},
    {0.75f, 0.08f, 0.06f},
    {0.15f, 0.25f, 0.40f},
    {0.28f, 0.28f, 0.29f},
    {0.72f, 0.74f, 0.78f},
    {0.35f, 0.22f, 0.12f},
    {0.90f, 0.90f, 0.90f},
}};

// Texture coordinate of the centre of a colour's cell, counting cells row by row. The added half
// keeps the sample away from cell borders, where filtering would blend in the neighbouring colour.
// With 4 cells per side, for example, colour 6 is column 2, row 1, which gives (0.625, 0.375).
glm::vec2 cell_uv(int colour) {
  const f32 cells = static_cast<f32>(kPaletteCells);
  return {(static_cast<f32>(colour % kPaletteCells) + 0.5f) / cells,
          (static_cast<f32>(colour / kPaletteCells) + 0.5f) / cells};
}

// A part in metres: a box, or a cylinder whose axis is Z (size x = y = diameter, z = length),
// turned by `pitch` degrees about X around its centre.
struct Part {
  // 'b' makes a box; Builder::part builds a cylinder for any other value, and the table uses 'c'
  // for those.
  char kind;
  glm::vec3 centre;
  glm::vec3 size;
  int colour;
  // A positive angle swings the top of the part toward +Z and its bottom toward -Z, the muzzle
  // side. The pistol_1 grip has -15: its lower end, 0.045 below the centre, moves about 0.012 m
  // toward +Z, so the grip slopes backward.
  f32 pitch = 0.0f;
};

struct Gun {
  // Lookup key for find_gun, extension included; the part before the first dot becomes the scene
  // and mesh name.
  std::string_view file;
  std::string_view look;
  glm::vec3 muzzle;  // metres
  std::vector<Part> parts;
};

// The table is built on the first call and never changes, so pointers and references into it stay
// valid for the rest of the run. Models point along -Z with +Y up. Parts may overlap, since
// nothing merges them. In pistol_1 the barrel is centred at z -0.098 and 0.01 long, so its front
// end is at -0.103, the muzzle position; the slide box ends at -0.095, which leaves 8 mm of barrel
// showing.
const std::vector<Gun>& guns() {
  static const std::vector<Gun> list = {
      {"pistol_1.glb",
       "polymer service pistol",
       {0, 0.035f, -0.103f},
       {{'b', {0, 0.035f, 0}, {0.028f, 0.03f, 0.19f}, kPolymer},
        {'b', {0, 0.012f, 0.005f}, {0.026f, 0.016f, 0.15f}, kGreyPolymer},
        {'b', {0, -0.035f, 0.06f}, {0.026f, 0.09f, 0.034f}, kPolymer, -15},
        {'b', {0, -0.006f, 0.0f}, {0.008f, 0.02f, 0.04f}, kPolymer},
        {'c', {0, 0.035f, -0.098f}, {0.012f, 0.012f, 0.01f}, kDarkSteel},
        {'b', {0, 0.053f, -0.085f}, {0.004f, 0.006f, 0.006f}, kDarkSteel},
        {'b', {0, 0.053f, 0.085f}, {0.018f, 0.006f, 0.006f}, kDarkSteel}}},
      {"pistol_2.glb",
       "steel-slide match pistol",
       {0, 0.036f, -0.108f},
       {{'b', {0, 0.036f, 0}, {0.029f, 0.032f, 0.2f}, kDarkSteel},
        {'b', {0, 0.012f, 0.0f}, {0.027f, 0.018f, 0.16f}, kPolymer},
        {'b', {0, -0.036f, 0.058f}, {0.027f, 0.095f, 0.036f}, kPolymer, -14},
        {'b', {0, -0.006f, -0.005f}, {0.008f, 0.02f, 0.045f}, kPolymer},
        {'c', {0, 0.036f, -0.103f}, {0.013f, 0.013f, 0.01f}, kSteel},
        {'b', {0, 0.056f, 0.098f}, {0.01f, 0.012f, 0.01f}, kSteel},
        {'b', {0, 0.055f, -0.09f}, {0.004f, 0.007f, 0.006f}, kWhite}}},
      {"pistol_4.glb",
       "heavy magnum pistol",
       {0, 0.04f, -0.14f},
       {{'b', {0, 0.04f, -0.005f}, {0.036f, 0.04f, 0.27f}, kBrightSteel},
        {'b', {0, 0.012f, 0.02f}, {0.032f, 0.022f, 0.17f}, kSteel},
        {'b', {0, -0.045f, 0.075f}, {0.032f, 0.11f, 0.045f}, kDarkWood, -12},
        {'b', {0, -0.008f, 0.01f}, {0.01f, 0.025f, 0.05f}, kSteel},
        {'c', {0, 0.04f, -0.137f}, {0.016f, 0.016f, 0.008f}, kDarkSteel},
        {'b', {0, 0.065f, 0.0f}, {0.006f, 0.01f, 0.22f}, kSteel}}},
      {"smg_1.glb",
       "compact submachine gun with a fixed stock",
       {0, 0.02f, -0.345f},
       {{'b', {0, 0.02f, 0}, {0.04f, 0.06f, 0.3f}, kDarkSteel},
        {'b', {0, 0.012f, -0.2f}, {0.046f, 0.046f, 0.12f}, kPolymer},
        {'c', {0, 0.02f, -0.3f}, {0.018f, 0.018f, 0.09f}, kDarkSteel},
        {'b', {0, -0.075f, -0.06f}, {0.025f, 0.12f, 0.035f}, kDarkSteel, 10},
        {'b', {0, -0.05f, 0.08f}, {0.03f, 0.09f, 0.035f}, kPolymer, -15},
        {'b', {0, 0.01f, 0.25f}, {0.03f, 0.05f, 0.2f}, kPolymer},
        {'b', {0, 0.058f, 0.05f}, {0.012f, 0.016f, 0.08f}, kPolymer}}},
      {"smg_5.glb",
       "bullpup-style submachine gun",
       {0, 0.03f, -0.29f},
       {{'b', {0, 0.02f, -0.02f}, {0.05f, 0.08f, 0.36f}, kGreyPolymer},
        {'c', {0, 0.03f, -0.24f}, {0.02f, 0.02f, 0.1f}, kDarkSteel},
        {'b', {0, -0.06f, -0.1f}, {0.045f, 0.08f, 0.05f}, kPolymer, 20},
        {'b', {0, -0.07f, 0.07f}, {0.026f, 0.13f, 0.03f}, kPolymer, 5},
        {'b', {0, 0.0f, 0.22f}, {0.035f, 0.06f, 0.12f}, kPolymer},
        {'b', {0, 0.075f, -0.02f}, {0.02f, 0.02f, 0.14f}, kDarkSteel},
        {'b', {0, 0.09f, -0.02f}, {0.012f, 0.01f, 0.03f}, kRed}}},
      {"shotgun_2.glb",
       "pump-action shotgun with a wooden stock",
       {0, 0.03f, -0.6f},
       {{'c', {0, 0.03f, -0.32f}, {0.022f, 0.022f, 0.56f}, kDarkSteel},
        {'c', {0, 0.004f, -0.27f}, {0.02f, 0.02f, 0.46f}, kDarkSteel},
        {'b', {0, 0.004f, -0.27f}, {0.04f, 0.04f, 0.16f}, kWood},
        {'b', {0, 0.02f, 0.05f}, {0.04f, 0.06f, 0.2f}, kDarkSteel},
        {'b', {0, -0.012f, 0.32f}, {0.035f, 0.07f, 0.35f}, kWood, -8},
        {'b', {0, -0.03f, 0.08f}, {0.008f, 0.025f, 0.05f}, kDarkSteel}}},
      {"rifle_1.glb",
       "assault rifle with wooden furniture",
       {0, 0.04f, -0.49f},
       {{'b', {0, 0.03f, 0.02f}, {0.045f, 0.07f, 0.3f}, kDarkSteel},
        {'c', {0, 0.04f, -0.3f}, {0.018f, 0.018f, 0.3f}, kDarkSteel},
        {'b', {0, 0.035f, -0.2f}, {0.05f, 0.045f, 0.18f}, kWood},
        {'c', {0, 0.066f, -0.22f}, {0.015f, 0.015f, 0.2f}, kDarkSteel},
        {'c', {0, 0.04f, -0.47f}, {0.022f, 0.022f, 0.04f}, kSteel},
        {'b', {0, -0.045f, -0.05f}, {0.025f, 0.1f, 0.05f}, kDarkSteel, 15},
        {'b', {0, -0.115f, -0.03f}, {0.025f, 0.07f, 0.05f}, kDarkSteel, 32},
        {'b', {0, -0.04f, 0.12f}, {0.03f, 0.09f, 0.035f}, kDarkWood, -20},
        {'b', {0, 0.0f, 0.3f}, {0.04f, 0.07f, 0.25f}, kWood, -5},
        {'b', {0, 0.08f, -0.42f}, {0.006f, 0.03f, 0.01f}, kDarkSteel}}},
      {"rifle_4.glb",
       "magazine-fed combat shotgun",
       {0, 0.035f, -0.56f},
       {{'b', {0, 0.03f, 0.0f}, {0.05f, 0.075f, 0.3f}, kGreyPolymer},
        {'c', {0, 0.035f, -0.35f}, {0.024f, 0.024f, 0.42f}, kDarkSteel},
        {'b', {0, 0.02f, -0.24f}, {0.05f, 0.05f, 0.2f}, kPolymer},
        {'b', {0, -0.075f, -0.02f}, {0.035f, 0.12f, 0.08f}, kPolymer, 5},
        {'b', {0, -0.045f, 0.12f}, {0.032f, 0.09f, 0.036f}, kPolymer, -18},
        {'b', {0, 0.01f, 0.3f}, {0.04f, 0.07f, 0.24f}, kPolymer, -4},
        {'b', {0, 0.075f, -0.05f}, {0.02f, 0.012f, 0.3f}, kDarkSteel}}},
      {"sniper_1.glb",
       "bolt-action sniper rifle with a scope",
       {0, 0.03f, -0.76f},
       {{'b', {0, 0.02f, -0.01f}, {0.045f, 0.06f, 0.32f}, kOlive},
        {'c', {0, 0.03f, -0.45f}, {0.02f, 0.02f, 0.6f}, kDarkSteel},
        {'c', {0, 0.09f, -0.02f}, {0.04f, 0.04f, 0.32f}, kPolymer},
        {'c', {0, 0.09f, -0.185f}, {0.034f, 0.034f, 0.008f}, kLens},
        {'b', {0, 0.062f, -0.09f}, {0.016f, 0.02f, 0.016f}, kDarkSteel},
        {'b', {0, 0.062f, 0.06f}, {0.016f, 0.02f, 0.016f}, kDarkSteel},
        {'b', {0, -0.01f, 0.32f}, {0.045f, 0.09f, 0.35f}, kOlive, -4},
        {'b', {0, -0.05f, 0.13f}, {0.03f, 0.09f, 0.035f}, kOlive, -20},
        {'b', {0, -0.04f, -0.02f}, {0.025f, 0.05f, 0.07f}, kDarkSteel},
        {'c', {0.03f, 0.03f, 0.1f}, {0.01f, 0.01f, 0.04f}, kSteel}}},
  };
  return list;
}

// Collects the triangles of one gun. The first three arrays run in parallel, one entry per vertex,
// and indices holds three entries per triangle. Faces never share vertices, because each needs its
// own normal for hard edges: a box adds 24 vertices and 36 indices.
struct Builder {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> tex;
  std::vector<u32> indices;

  // A flat convex polygon of one colour; wound to face along `normal`.
  void face(std::initializer_list<glm::vec3> corners, glm::vec3 normal, int colour) {
    // Index of this face's first vertex, taken before anything is appended; the triangle indices
    // below are offsets from it.
    const u32 first = static_cast<u32>(positions.size());
    // The normal must not be zero, as normalising it would give NaN.
    normal = glm::normalize(normal);
    for (const glm::vec3& c : corners) {
      positions.push_back(c);
      normals.push_back(normal);
      tex.push_back(cell_uv(colour));
    }
    // Taken only after the loop, because push_back can reallocate the array and leave an earlier
    // pointer dangling.
    const glm::vec3* p = positions.data() + first;
    // Compares the direction given by the first three corners with the wanted normal, so callers
    // may list corners in either rotation. This needs at least three corners, and the first three
    // must not lie on one line.
    const bool flip = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), normal) < 0.0f;
    const u32 n = static_cast<u32>(corners.size());
    // Triangle fan around the first corner, n - 2 triangles in all. Four corners give (0, 1, 2)
    // and (0, 2, 3), or (0, 2, 1) and (0, 3, 2) when flipped. A fan only covers the shape
    // correctly if it is convex.
    for (u32 k = 1; k + 1 < n; ++k)
      indices.insert(indices.end(), {first, first + (flip ? k + 1 : k), first + (flip ? k : k + 1)});
  }

  // Works around the part's own centre in metres, then rotates, moves and scales each corner
  // through place. Normals go through turn alone, since a direction must not be shifted by the
  // centre.
  void part(const Part& part) {
    const f32 a = part.pitch * kPi / 180.0f;
    const f32 c = det::cosf(a), s = det::sinf(a);
    auto turn = [&](glm::vec3 v) { return glm::vec3(v.x, v.y * c - v.z * s, v.y * s + v.z * c); };
    auto place = [&](glm::vec3 v) { return (part.centre + turn(v)) * kWeaponUnitsPerMetre; };
    const glm::vec3 h = part.size * 0.5f;
    if (part.kind == 'b') {
      for (int axis = 0; axis < 3; ++axis) {
        // Taking the other two axes in cyclic order makes u cross v point along +axis. The same
        // corner order therefore suits the +1 side, and face reverses it for the -1 side.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (f32 sign : {-1.0f, 1.0f}) {
          auto corner = [&](f32 x, f32 y) {
            // Left without an initial value; axis, u and v are always three different indices, so
            // the next three lines set all components.
            glm::vec3 k;
            k[axis] = sign * h[axis];
            k[u] = x * h[u];
            k[v] = y * h[v];
            return place(k);
          };
          glm::vec3 n(0.0f);
          n[axis] = sign;
          face({corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, turn(n), part.colour);
        }
      }
      return;
    }
    // The two caps at the end list eight corners by hand, so changing this number means rewriting
    // them too.
    constexpr int sides = 8;
    std::array<glm::vec3, sides> front, back;
    for (int k = 0; k < sides; ++k) {
      // The half step puts the corners at 22.5, 67.5 degrees and so on, which leaves flat sides
      // facing straight up, down, left and right. Corners lie on the stated diameter, so across
      // the flats the cylinder is slightly thinner, about 0.92 of it.
      const f32 angle = 2 * kPi * (static_cast<f32>(k) + 0.5f) / sides;
      const glm::vec3 rim{h.x * det::cosf(angle), h.y * det::sinf(angle), 0.0f};
      front[k] = rim - glm::vec3(0, 0, h.z);
      back[k] = rim + glm::vec3(0, 0, h.z);
    }
    for (int k = 0; k < sides; ++k) {
      const int j = (k + 1) % sides;
      // Halfway between corners k and k + 1, at 45 degrees for k = 0. This is the true normal of
      // the side only when size.x equals size.y.
      const f32 mid = 2 * kPi * (static_cast<f32>(k) + 1.0f) / sides;
      face({place(front[k]), place(front[j]), place(back[j]), place(back[k])},
           turn({det::cosf(mid), det::sinf(mid), 0.0f}), part.colour);
    }
    // The rim runs counter-clockwise seen from +Z, so face flips this cap, which looks toward -Z,
    // and leaves the back cap as listed.
    face({place(front[0]), place(front[1]), place(front[2]), place(front[3]), place(front[4]),
          place(front[5]), place(front[6]), place(front[7])},
         turn({0, 0, -1}), part.colour);
    face({place(back[0]), place(back[1]), place(back[2]), place(back[3]), place(back[4]), place(back[5]),
          place(back[6]), place(back[7])},
         turn({0, 0, 1}), part.colour);
  }
};

// Exact, case-sensitive match on the full file name. Returns null when there is none; otherwise
// the pointer refers to the static table and must not be freed.
const Gun* find_gun(std::string_view file) {
  for (const Gun& g : guns())
    if (g.file == file) return &g;
  return nullptr;
}

// ---- The knife -------------------------------------------------------------------------------------

struct KnifeMesh {
  // Corners are shared by the polygons of one prism but not between prisms, so stacked sections
  // repeat the ring where they meet.
  std::vector<glm::dvec3> vertices;
  std::vector<std::vector<int>> polygons;  // corner indices, counter-clockwise from outside
  std::vector<int> materials;              // per polygon: 0 blade, 1 guard, 2 handle
};

// A prism between two rings of the same corner count (the second may shrink to a point).
void add_prism(KnifeMesh& m, const std::vector<glm::dvec3>& low, const std::vector<glm::dvec3>& high,
               int material, bool cap_low, bool cap_high) {
  // The low ring occupies base to base + n - 1 and the high ring the n places after it. The high
  // ring is indexed with the low ring's count, so both must have the same size.
  const int base = static_cast<int>(m.vertices.size());
  const int n = static_cast<int>(low.size());
  m.vertices.insert(m.vertices.end(), low.begin(), low.end());
  m.vertices.insert(m.vertices.end(), high.begin(), high.end());
  for (int k = 0; k < n; ++k) {
    const int j = (k + 1) % n;
    // Faces outward only if both rings run counter-clockwise seen from +Y and the high ring lies
    // above the low one. The first pommel side is 0, 1, 9, 8.
    m.polygons.push_back({base + k, base + j, base + n + j, base + n + k});
    m.materials.push_back(material);
  }
  if (cap_low) {
    std::vector<int> p;
    // Reversed so that this cap faces down; the high cap keeps the ring order and faces up.
    for (int k = n - 1; k >= 0; --k) p.push_back(base + k);
    m.polygons.push_back(p);
    m.materials.push_back(material);
  }
  if (cap_high) {
    std::vector<int> p;
    for (int k = 0; k < n; ++k) p.push_back(base + n + k);
    m.polygons.push_back(p);
    m.materials.push_back(material);
  }
}

// Rings in the x-z plane at height y, corners counter-clockwise seen from +Y.
std::vector<glm::dvec3> ring(double y, double rx, double rz, int corners, double phase = 0.0) {
  std::vector<glm::dvec3> out;
  for (int k = 0; k < corners; ++k) {
    // The minus sign makes the ring counter-clockwise from +Y, since +Z points down the view when
    // +X points right. Without it the prisms would turn inside out.
    const double a = phase - 2.0 * det::kPi * k / corners;
    out.push_back({rx * det::cos(a), y, rz * det::sin(a)});
  }
  return out;
}

// Sections are stacked from the bottom up, with material numbers that index the three FBX
// materials in build_knife_fbx.
KnifeMesh knife_mesh() {
  KnifeMesh m;
  // Pommel, handle, guard and a blade tapering to its tip: 34.2 units along +Y.
  add_prism(m, ring(-13.0, 1.5, 1.2, 8), ring(-11.0, 1.6, 1.3, 8), 1, true, false);
  add_prism(m, ring(-11.0, 1.45, 1.15, 8), ring(-1.0, 1.3, 1.05, 8), 2, false, false);
  // With four corners, a phase of 45 degrees turns the diamond into a rectangle aligned with the
  // axes. Its half extents are the radii times 0.707, about 2.26 by 0.71.
  add_prism(m, ring(-1.0, 3.2, 1.0, 4, det::kPi / 4), ring(0.2, 3.2, 1.0, 4, det::kPi / 4), 1, true, true);
  // The blade: a flat hexagon (edge toward -X), narrowing to the tip.
  auto blade = [](double y, double width, double thickness) {
    // Corners run counter-clockwise seen from +Y, as add_prism needs. For width 1.6 and thickness
    // 0.3, the section is thickest at x 0.96, with z at ±0.3, and thins to ±0.09 at x -1.12.
    return std::vector<glm::dvec3>{
        {width, y, 0},  {width * 0.6, y, -thickness},       {-width * 0.7, y, -thickness * 0.3},
        {-width, y, 0}, {-width * 0.7, y, thickness * 0.3}, {width * 0.6, y, thickness}};
  };
  // No cap at the base, because it rests on the guard's top face and fits within it, and none at y
  // 15, where the next section starts with the same ring.
  add_prism(m, blade(0.2, 1.6, 0.3), blade(15.0, 1.5, 0.28), 0, false, false);
  add_prism(m, blade(15.0, 1.5, 0.28), blade(21.2, 0.02, 0.01), 0, false, true);
  return m;
}

// Lets the nested FBX tree below be written as expressions: name, then properties, then child
// records, with the last two optional.
FbxRecord record(std::string name, std::vector<FbxProperty> properties = {},
                 std::vector<FbxRecord> children = {}) {
  return {std::move(name), std::move(properties), std::move(children)};
}

FbxRecord property70(std::string name, std::string type, std::string label, std::string flags,
                     std::vector<FbxProperty> values) {
  return fbx_property70(std::move(name), std::move(type), std::move(label), std::move(flags),
                        std::move(values));
}

}  // namespace weapons_detail

using namespace weapons_detail;

// Public list in the order of the gun table, with muzzles converted from metres to model units. It
// is built once and the span views that static vector, so callers may keep it.
std::span<const WeaponModel> weapon_models() {
  static const std::vector<WeaponModel> models = [] {
    std::vector<WeaponModel> out;
    for (const Gun& g : guns()) out.push_back({g.file, g.look, g.muzzle * kWeaponUnitsPerMetre});
    return out;
  }();
  return models;
}

// Paints the colour grid that cell_uv points into; both count cells row by row from the first
// pixel row.
std::vector<u8> weapon_palette_png() {
  // Filling with 255 makes the image opaque; the loop below writes only red, green and blue.
  std::vector<u8> pixels(usize(kPalettePixels) * kPalettePixels * 4, 255);
  const unsigned cell = kPalettePixels / kPaletteCells;
  for (unsigned y = 0; y < kPalettePixels; ++y)
    for (unsigned x = 0; x < kPalettePixels; ++x) {
      const unsigned index = (y / cell) * kPaletteCells + x / cell;
      // The remainder keeps the lookup inside the table, so a grid with more cells than colours
      // repeats them from the start.
      const glm::vec3 c = kPalette[index % kPalette.size()];
      for (int k = 0; k < 3; ++k)
        pixels[(usize(y) * kPalettePixels + x) * 4 + k] = static_cast<u8>(std::lround(c[k] * 255.0f));
    }
  return encode_png(kPalettePixels, kPalettePixels, 4, pixels);
}

// Returns the GLB bytes, or an error message when the name is not in the table.
std::expected<std::vector<u8>, std::string> build_weapon_glb(std::string_view file) {
  const Gun* gun = find_gun(file);
  if (gun == nullptr) return std::unexpected(fmt::format("no weapon model named '{}'", file));
  Builder b;
  for (const Part& p : gun->parts) b.part(p);
  const std::string name(file.substr(0, file.find('.')));

  GltfDocument doc;
  doc.scene_name = name;
  doc.images.push_back({"weapon_palette", weapon_palette_png()});
  doc.textures.push_back({0, true, true});
  // White base colour, because glTF multiplies it with the texture; any other value would tint the
  // whole palette.
  doc.materials.push_back({.name = "weapon_palette",
                           .base_color = {1, 1, 1, 1},
                           .metallic = 0.2f,
                           .roughness = 0.6f,
                           .base_color_texture = 0});
  // The arrays are moved out, so the builder holds no mesh after this point.
  GltfPrimitive primitive;
  primitive.positions = std::move(b.positions);
  primitive.normals = std::move(b.normals);
  primitive.tex0 = std::move(b.tex);
  primitive.indices = std::move(b.indices);
  doc.meshes.push_back({name, {std::move(primitive)}});
  // Node 0 is the root and names node 1 as its child before that node exists, so the muzzle must
  // be the next node added. The muzzle's quaternion is a half turn about Y, which reverses Z and
  // keeps up as up.
  doc.nodes.push_back({.name = name, .mesh = 0, .children = {1}});
  // The muzzle looks out of the barrel: its +Z along the model's -Z.
  doc.nodes.push_back({.name = "muzzle",
                       .translation = gun->muzzle * kWeaponUnitsPerMetre,
                       .rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f)});
  doc.roots = {0};
  return to_glb(doc);
}

// Flattens the knife's polygons into the arrays FBX expects, then builds the record tree around
// them and serialises it.
std::vector<u8> build_knife_fbx() {
  const KnifeMesh mesh = knife_mesh();
  std::vector<f64> vertices;
  for (const glm::dvec3& v : mesh.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  std::vector<i32> polygon_index;
  std::vector<f64> normals, uvs;
  std::vector<i32> uv_index, materials;
  for (usize p = 0; p < mesh.polygons.size(); ++p) {
    const std::vector<int>& poly = mesh.polygons[p];
    const glm::dvec3 a = mesh.vertices[poly[0]], b = mesh.vertices[poly[1]], c = mesh.vertices[poly[2]];
    // One normal per polygon, from its first three corners, gives flat shading and relies on the
    // counter-clockwise order. A zero-area polygon would make normalising divide by zero, so it
    // gets +Y instead.
    glm::dvec3 n = glm::cross(b - a, c - a);
    n = glm::dot(n, n) > 0 ? glm::normalize(n) : glm::dvec3(0, 1, 0);
    // Normals and UV indices get one entry per corner to match the ByPolygonVertex mapping
    // declared below. The first side, 0, 1, 9, 8, is stored as 0, 1, 9, -9; the added 1 lets even
    // index 0 mark the end of a polygon.
    for (usize k = 0; k < poly.size(); ++k) {
      // The last corner of a polygon is stored as -(index + 1).
      polygon_index.push_back(k + 1 == poly.size() ? -(poly[k] + 1) : poly[k]);
      normals.insert(normals.end(), {n.x, n.y, n.z});
      uv_index.push_back(mesh.materials[p]);
    }
    // One entry per polygon, as the ByPolygon mapping requires.
    materials.push_back(mesh.materials[p]);
  }
  // Three UV pairs, one per material number, so all corners of a polygon share a single point of
  // the texture.
  uvs = {0.1, 0.5, 0.5, 0.5, 0.9, 0.5};

  // Object ids must differ from each other and from 0, which stands for the scene root in the
  // connections. The id, name and colour arrays are parallel, in the order blade, guard, handle
  // used by the mesh.
  constexpr i64 kGeometryId = 1000001, kModelId = 1000002, kMaterialIds[] = {1000003, 1000004, 1000005};
  const char* kMaterialNames[] = {"Knife_Blade", "Knife_Guard", "Knife_Handle"};
  const glm::dvec3 kMaterialColours[] = {{0.72, 0.74, 0.78}, {0.2, 0.2, 0.22}, {0.12, 0.1, 0.08}};

  std::vector<FbxRecord> top;
  top.push_back(record(
      "FBXHeaderExtension", {},
      {record("FBXHeaderVersion", {FbxProperty{i32(1003)}}), record("FBXVersion", {FbxProperty{kFbxVersion}}),
       record("Creator", {FbxProperty::text("varlen_datagen")})}));
  // Axis numbers are 0 for X, 1 for Y and 2 for Z, so this declares Y up. A unit scale of 1 means
  // centimetres in FBX.
  top.push_back(
      record("GlobalSettings", {},
             {record("Version", {FbxProperty{i32(1000)}}),
              record("Properties70", {},
                     {property70("UpAxis", "int", "Integer", "", {FbxProperty{i32(1)}}),
                      property70("UpAxisSign", "int", "Integer", "", {FbxProperty{i32(1)}}),
                      property70("FrontAxis", "int", "Integer", "", {FbxProperty{i32(2)}}),
                      property70("FrontAxisSign", "int", "Integer", "", {FbxProperty{i32(1)}}),
                      property70("CoordAxis", "int", "Integer", "", {FbxProperty{i32(0)}}),
                      property70("CoordAxisSign", "int", "Integer", "", {FbxProperty{i32(1)}}),
                      property70("UnitScaleFactor", "double", "Number", "", {FbxProperty{f64(1.0)}})})}));
  top.push_back(record("Documents", {}, {record("Count", {FbxProperty{i32(1)}})}));
  top.push_back(record("References"));
  // The total of 5 is one model, one geometry and three materials; keep these counts in step with
  // the objects added below.
  top.push_back(record(
      "Definitions", {},
      {record("Version", {FbxProperty{i32(100)}}), record("Count", {FbxProperty{i32(5)}}),
       record("ObjectType", {FbxProperty::text("Model")}, {record("Count", {FbxProperty{i32(1)}})}),
       record("ObjectType", {FbxProperty::text("Geometry")}, {record("Count", {FbxProperty{i32(1)}})}),
       record("ObjectType", {FbxProperty::text("Material")}, {record("Count", {FbxProperty{i32(3)}})})}));

  FbxRecord objects = record("Objects");
  // The layer elements state how the flat arrays are read: normals directly per corner, UVs
  // through uv_index, and materials per polygon. The Layer record at the end ties the three
  // together by type and index.
  objects.add(record(
      "Geometry",
      {FbxProperty{kGeometryId}, FbxProperty::text(fbx_object_name("Knife_Lowpoly", "Geometry")),
       FbxProperty::text("Mesh")},
      {record("Vertices", {FbxProperty{vertices}}),
       record("PolygonVertexIndex", {FbxProperty{polygon_index}}),
       record("GeometryVersion", {FbxProperty{i32(124)}}),
       record("LayerElementNormal", {FbxProperty{i32(0)}},
              {record("Version", {FbxProperty{i32(101)}}), record("Name", {FbxProperty::text("")}),
               record("MappingInformationType", {FbxProperty::text("ByPolygonVertex")}),
               record("ReferenceInformationType", {FbxProperty::text("Direct")}),
               record("Normals", {FbxProperty{normals}})}),
       record("LayerElementUV", {FbxProperty{i32(0)}},
              {record("Version", {FbxProperty{i32(101)}}), record("Name", {FbxProperty::text("UVMap")}),
               record("MappingInformationType", {FbxProperty::text("ByPolygonVertex")}),
               record("ReferenceInformationType", {FbxProperty::text("IndexToDirect")}),
               record("UV", {FbxProperty{uvs}}), record("UVIndex", {FbxProperty{uv_index}})}),
       record("LayerElementMaterial", {FbxProperty{i32(0)}},
              {record("Version", {FbxProperty{i32(101)}}), record("Name", {FbxProperty::text("")}),
               record("MappingInformationType", {FbxProperty::text("ByPolygon")}),
               record("ReferenceInformationType", {FbxProperty::text("IndexToDirect")}),
               record("Materials", {FbxProperty{materials}})}),
       record("Layer", {FbxProperty{i32(0)}},
              {record("Version", {FbxProperty{i32(100)}}),
               record("LayerElement", {},
                      {record("Type", {FbxProperty::text("LayerElementNormal")}),
                       record("TypedIndex", {FbxProperty{i32(0)}})}),
               record("LayerElement", {},
                      {record("Type", {FbxProperty::text("LayerElementUV")}),
                       record("TypedIndex", {FbxProperty{i32(0)}})}),
               record("LayerElement", {},
                      {record("Type", {FbxProperty::text("LayerElementMaterial")}),
                       record("TypedIndex", {FbxProperty{i32(0)}})})})}));
  // Identity transform, so the vertices are used exactly as knife_mesh placed them.
  objects.add(
      record("Model",
             {FbxProperty{kModelId}, FbxProperty::text(fbx_object_name("Knife_Lowpoly", "Model")),
              FbxProperty::text("Mesh")},
             {record("Version", {FbxProperty{i32(232)}}),
              record("Properties70", {},
                     {property70("Lcl Translation", "Lcl Translation", "", "A",
                                 {FbxProperty{f64(0)}, FbxProperty{f64(0)}, FbxProperty{f64(0)}}),
                      property70("Lcl Rotation", "Lcl Rotation", "", "A",
                                 {FbxProperty{f64(0)}, FbxProperty{f64(0)}, FbxProperty{f64(0)}}),
                      property70("Lcl Scaling", "Lcl Scaling", "", "A",
                                 {FbxProperty{f64(1)}, FbxProperty{f64(1)}, FbxProperty{f64(1)}})}),
              record("Shading", {FbxProperty{true}}), record("Culling", {FbxProperty::text("CullingOff")})}));
  // Only the blade, index 0, gets the strong highlight.
  for (int i = 0; i < 3; ++i) {
    const glm::dvec3 c = kMaterialColours[i];
    objects.add(record(
        "Material",
        {FbxProperty{kMaterialIds[i]}, FbxProperty::text(fbx_object_name(kMaterialNames[i], "Material")),
         FbxProperty::text("")},
        {record("Version", {FbxProperty{i32(102)}}), record("ShadingModel", {FbxProperty::text("phong")}),
         record("MultiLayer", {FbxProperty{i32(0)}}),
         record("Properties70", {},
                {property70("DiffuseColor", "Color", "", "A",
                            {FbxProperty{c.x}, FbxProperty{c.y}, FbxProperty{c.z}}),
                 property70("SpecularFactor", "Number", "", "A", {FbxProperty{f64(i == 0 ? 0.8 : 0.2)}})})}));
  }
  top.push_back(std::move(objects));

  FbxRecord connections = record("Connections");
  // Links one object to another by id, child first. Objects are listed flat above, so these links
  // alone form the hierarchy.
  auto connect = [&](i64 child, i64 parent) {
    connections.add(record("C", {FbxProperty::text("OO"), FbxProperty{child}, FbxProperty{parent}}));
  };
  connect(kModelId, 0);
  connect(kGeometryId, kModelId);
  // The order matters: the per-polygon material numbers refer to materials in the order they are
  // connected to the model.
  for (i64 id : kMaterialIds) connect(id, kModelId);
  top.push_back(std::move(connections));
  top.push_back(record("Takes", {}, {record("Current", {FbxProperty::text("")})}));
  return write_fbx(top);
}

}  // namespace varlen::tools
