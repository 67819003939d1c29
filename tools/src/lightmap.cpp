/*
 * Bakes the light falling on a map's meshes into one RGBA picture and gives the mesh vertices
 * their coordinates in it. The bake moves faces to world space, collects the opaque shapes as
 * shadow casters and converts the map's lights, then picks a texel density and packs one cell per
 * face. After that it walks the texels of each cell, finds the surface point behind each and sums
 * direct light and sky light there. The order matters: texture coordinates need the final picture
 * size, and shadow tests need the full list of occluders.
 */
#include "varlen-tools/det_math.hpp"
#include "varlen-tools/lightmap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "varlen-tools/map_rules.hpp"

namespace varlen::tools {

namespace lightmap_detail {

// The game's sun when a map has none: straight down, warm white (colour bytes), intensity 2.
constexpr glm::vec3 kDefaultSunBytes{252.0f, 211.0f, 192.0f};
constexpr f32 kDefaultSunIntensity = 2.0f;
constexpr f32 kLuxPerUnit = 683.0f;
constexpr f32 kFourPi = 12.566371f;
constexpr f32 kPi = 3.14159265f;
// The sky's light on an open upward face, about a quarter of what a high sun gives it, as the
// engine's ambient light is to its sun.
constexpr glm::vec3 kSkyColor{0.13f, 0.15f, 0.20f};
constexpr f32 kAoDistance = 2.5f;
// Lifts a sample point off its own face along the normal, so that rays leaving it do not hit the
// surface they start from.
constexpr f32 kSurfaceOffset = 0.02f;
constexpr f32 kNeutral = 0.6f;  // the irradiance of the shared cell of hidden meshes

// An empty box has its low corner above its high one, so the first point added sets both, and an
// empty box overlaps nothing.
struct Box {
  glm::vec3 low{std::numeric_limits<f32>::max()};
  glm::vec3 high{std::numeric_limits<f32>::lowest()};
  void add(const glm::vec3& p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  void add(const Box& b) {
    low = glm::min(low, b.low);
    high = glm::max(high, b.high);
  }
  Box grown(f32 by) const { return {low - glm::vec3(by), high + glm::vec3(by)}; }
  bool overlaps(const Box& b) const {
    return low.x <= b.high.x && b.low.x <= high.x && low.y <= b.high.y && b.low.y <= high.y && low.z <= b.high.z &&
           b.low.z <= high.z;
  }
};

struct Occluder {
  Box box;
  std::vector<glm::vec3> triangles;  // three corners each, world space
};

struct LightSource {
  LightType type = LightType::Point;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // of travel
  glm::vec3 color{1.0f};                   // times intensity in engine units
  f32 range = 15.0f;
  f32 cos_inner = 1.0f, cos_outer = 0.0f;
};

// Whether the segment from `origin` along `dir` (unit) for `length` hits the box.
bool ray_hits_box(const glm::vec3& origin, const glm::vec3& inverse, f32 length, const Box& box) {
  f32 t0 = 0.0f, t1 = length;
  // Each pass narrows the stretch t0 to t1 of the ray to the part between the box's two planes on
  // one axis. A zero direction component has an infinite inverse: an origin outside that slab then
  // yields two infinities of the same sign and a miss, while one inside leaves the stretch as it
  // was.
  for (int a = 0; a < 3; ++a) {
    f32 near = (box.low[a] - origin[a]) * inverse[a];
    f32 far = (box.high[a] - origin[a]) * inverse[a];
    if (near > far) std::swap(near, far);
    if (std::isnan(near) || std::isnan(far)) continue;  // parallel, inside the slab
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return false;
  }
  return true;
}

// Finds where the ray crosses the triangle's plane, with u and v as the weights of the second and
// third corner. Both sides of a triangle block light, since the determinant may have either sign.
bool ray_hits_triangle(const glm::vec3& origin, const glm::vec3& dir, f32 length, const glm::vec3* t) {
  const glm::vec3 e1 = t[1] - t[0], e2 = t[2] - t[0];
  const glm::vec3 p = glm::cross(dir, e2);
  const f32 det = glm::dot(e1, p);
  // The ray runs parallel to the triangle here, and dividing by such a determinant would give huge
  // or infinite weights.
  if (std::abs(det) < 1e-9f) return false;
  const f32 inv = 1.0f / det;
  const glm::vec3 s = origin - t[0];
  const f32 u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const glm::vec3 q = glm::cross(s, e1);
  const f32 v = glm::dot(dir, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const f32 d = glm::dot(e2, q) * inv;
  // Hits at the origin itself or at `length` and beyond are ignored, so geometry behind a lamp
  // does not shadow what is in front of it.
  return d > 1e-4f && d < length;
}

// Any hit is enough, so the search ends at the first one; the box test spares most distant shapes
// their triangle tests. `dir` has to be a unit vector, or `length` would not be a distance.
bool occluded(const glm::vec3& origin, const glm::vec3& dir, f32 length, std::span<const Occluder* const> candidates) {
  const glm::vec3 inverse = 1.0f / dir;
  for (const Occluder* o : candidates) {
    if (!ray_hits_box(origin, inverse, length, o->box)) continue;
    for (usize i = 0; i < o->triangles.size(); i += 3)
      if (ray_hits_triangle(origin, dir, length, &o->triangles[i])) return true;
  }
  return false;
}

// The colour a light of this colour (0 to 1) shines with in the engine: the importer's byte of
// each channel (truncated), decoded with gamma 2.2 as the renderer's lights decode it.
glm::vec3 decoded_light_bytes(const glm::vec3& bytes) {
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = det::powf(bytes[i] / 255.0f, 2.2f);
  return out;
}

// A channel of 0.5 becomes 127.5, is cut to byte 127 and decodes to about 0.216. Channels above 1
// count as 1, and negative ones as 0.
glm::vec3 engine_light_colour(const glm::vec3& c) {
  glm::vec3 bytes;
  for (int i = 0; i < 3; ++i) bytes[i] = c[i] > 0.0f ? std::floor(std::min(c[i], 1.0f) * 255.0f) : 0.0f;
  return decoded_light_bytes(bytes);
}

// Two unit axes perpendicular to `n`.
void tangent_axes(const glm::vec3& n, glm::vec3& u, glm::vec3& v) {
  // The helper axis must not be nearly parallel to `n`, because their cross product would then be
  // close to zero and could not be normalized.
  const glm::vec3 helper = std::abs(n.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  u = glm::normalize(glm::cross(helper, n));
  v = glm::cross(n, u);
}

// Ambient occlusion rays in the frame of the normal: one along it and a ring at 40° elevation.
constexpr int kAoRays = 7;

// The place of one face in the picture: x and y give the cell's lowest texel, and the uv box is
// the part of the face's own texture space that the cell covers.
struct FaceCell {
  usize shape = 0;
  usize face = 0;
  u32 width = 0, height = 0;  // in texels, borders included
  u32 x = 0, y = 0;
  glm::vec2 uv_low{0.0f}, uv_high{0.0f};
};

f32 smoothstep(f32 e0, f32 e1, f32 x) {
  // Edges that coincide would divide by zero, so the ramp becomes a hard step at e1.
  if (std::abs(e1 - e0) < 1e-6f) return x >= e1 ? 1.0f : 0.0f;
  const f32 t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

u32 next_power_of_two(u32 v) {
  u32 p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace lightmap_detail

using namespace lightmap_detail;

// Meshes that fail this test still get texture coordinates from the bake, but they all point at
// one shared neutral cell and cast no shadows.
bool is_lightmapped(const MapShape& shape) {
  if (!has_mesh(shape.kind) || shape.kind == ShapeKind::Volume || shape.kind == ShapeKind::Dome) return false;
  const MeshRole role = mesh_role(shape.name);
  return role == MeshRole::Collision || role == MeshRole::VisualOnly || role == MeshRole::CustomShaderVisual;
}

Lightmap bake_lightmap(const MapDescription& map, std::span<const ShapeGeometry> geometry,
                       const LightmapSettings& settings) {
  Lightmap out;
  // Entry s of `tex1` and of `geometry` belongs to shape s of the map, so `geometry` must have an
  // entry for each shape. Shapes without a mesh keep an empty list.
  out.tex1.resize(map.shapes.size());

  // World-space faces of the lit shapes; occluders are the opaque ones.
  struct WorldFace {
    usize shape, face;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uv;
    std::vector<u32> indices;  // into the face's own vertices
    Box box;
    f32 area = 0.0f;
  };
  std::vector<WorldFace> faces;
  std::vector<Occluder> occluders;
  for (usize s = 0; s < map.shapes.size(); ++s) {
    const MapShape& shape = map.shapes[s];
    const ShapeGeometry& g = geometry[s];
    if (!has_mesh(shape.kind)) continue;
    out.tex1[s].assign(g.positions.size(), glm::vec2(0.0f));
    if (!is_lightmapped(shape)) continue;
    const glm::quat rotation = shape.rotation();
    auto world = [&](const glm::vec3& p) { return shape.position + rotation * p; };
    // See-through shapes receive light but cast no shadow, so they are left out of the occluders.
    if (shape.alpha >= 1.0f) {
      Occluder o;
      for (u32 i : g.indices) {
        o.triangles.push_back(world(g.positions[i]));
        o.box.add(o.triangles.back());
      }
      occluders.push_back(std::move(o));
    }
    for (usize f = 0; f < g.faces.size(); ++f) {
      const ShapeFace& face = g.faces[f];
      WorldFace wf{s, f, {}, {}, {}, {}, {}, 0.0f};
      for (u32 v = 0; v < face.vertex_count; ++v) {
        const u32 i = face.first_vertex + v;
        wf.positions.push_back(world(g.positions[i]));
        wf.normals.push_back(glm::normalize(rotation * g.normals[i]));
        wf.uv.push_back(g.tex_coords[i]);
        wf.box.add(wf.positions.back());
      }
      // The geometry's indices count from the start of the whole shape; taking off the face's
      // first vertex makes them fit the face's own copies.
      for (u32 k = 0; k < face.index_count; ++k) wf.indices.push_back(g.indices[face.first_index + k] - face.first_vertex);
      for (usize k = 0; k < wf.indices.size(); k += 3) {
        const glm::vec3 a = wf.positions[wf.indices[k]], b = wf.positions[wf.indices[k + 1]],
                        c = wf.positions[wf.indices[k + 2]];
        wf.area += 0.5f * glm::length(glm::cross(b - a, c - a));
      }
      faces.push_back(std::move(wf));
    }
  }

  // Lights.
  std::vector<LightSource> lights;
  bool have_sun = false;
  Box scene;
  for (const Occluder& o : occluders) scene.add(o.box);
  for (const MapShape& shape : map.shapes) {
    if (!shape.light) continue;
    const MapLight& l = *shape.light;
    LightSource source;
    source.type = l.type;
    source.position = shape.position;
    // An unrotated light shines along negative z, and the shape's rotation turns that direction.
    source.direction = glm::normalize(shape.rotation() * glm::vec3(0.0f, 0.0f, -1.0f));
    // Lambert's law as the renderer lights a surface: the light's intensity times cos / pi.
    if (l.type == LightType::Directional) {
      if (have_sun) continue;  // the game keeps the first
      have_sun = true;
      source.color = engine_light_colour(l.color) * (l.intensity / kLuxPerUnit / kPi);
    } else {
      source.color = engine_light_colour(l.color) * (l.intensity * kFourPi / kLuxPerUnit / kPi);
      // A lamp without a range, or with one beyond 15, reaches 15; a shorter range is kept.
      source.range = std::min(l.range.value_or(100.0f), 15.0f);
      // Cosines fall as angles grow, so the inner cone has the larger value of the two; the
      // smoothstep for spots relies on that order.
      source.cos_inner = det::cosf(l.inner_cone);
      source.cos_outer = det::cosf(l.outer_cone);
    }
    lights.push_back(source);
  }
  if (!have_sun) {
    LightSource sun;
    sun.type = LightType::Directional;
    // These are bytes already, so they go straight to the decoding without the truncating step
    // used for map colours.
    sun.color = decoded_light_bytes(kDefaultSunBytes) * (kDefaultSunIntensity / kPi);
    lights.insert(lights.begin(), sun);
  }
  // The diagonal of all occluders and a little more, so a sun ray starting among them is long
  // enough to leave them again.
  const f32 scene_size = occluders.empty() ? 1.0f : glm::length(scene.high - scene.low) + 1.0f;

  // Density and packing: cell 0 is the shared neutral cell of hidden meshes.
  f32 total_area = 0.0f;
  for (const WorldFace& f : faces) total_area += f.area;
  f32 density = std::clamp(std::sqrt(static_cast<f32>(settings.target_texels) / std::max(total_area, 1.0f)),
                           settings.min_density, settings.max_density);
  // Rounding down to eighths keeps the density on coarse steps: 10000 texels over an area of 300
  // give 5.77, which becomes 5.75 if the limits allow it.
  density = std::floor(density * 8.0f) / 8.0f;
  std::vector<FaceCell> cells(faces.size());
  u32 width = 0, height = 0;
  // Packs all faces and, when the picture comes out taller than 4096 rows, retries with three
  // quarters of the density. At most ten packings are made, and the last one stands. These retries
  // may take the density below `min_density`.
  for (int attempt = 0;; ++attempt) {
    // Starts with the four texels of the shared 2x2 cell, which belongs to no face.
    u64 texels = 4;
    u32 widest = 2;
    for (usize i = 0; i < faces.size(); ++i) {
      FaceCell& c = cells[i];
      c.shape = faces[i].shape;
      c.face = faces[i].face;
      c.uv_low = glm::vec2(std::numeric_limits<f32>::max());
      c.uv_high = glm::vec2(std::numeric_limits<f32>::lowest());
      for (const glm::vec2& uv : faces[i].uv) {
        c.uv_low = glm::min(c.uv_low, uv);
        c.uv_high = glm::max(c.uv_high, uv);
      }
      const glm::vec2 extent = c.uv_high - c.uv_low;
      // A face gets at least one inner texel however small it is, and the added 2 is a border of
      // one texel on either side.
      c.width = std::clamp(static_cast<u32>(std::ceil(extent.x * density)), 1u, settings.max_cell) + 2;
      c.height = std::clamp(static_cast<u32>(std::ceil(extent.y * density)), 1u, settings.max_cell) + 2;
      texels += u64(c.width) * c.height;
      widest = std::max(widest, c.width);
    }
    // The extra fifth allows for gaps that the shelves leave. Taking the widest cell into account
    // ensures that each cell fits on a fresh shelf.
    width = next_power_of_two(std::max(widest, static_cast<u32>(std::ceil(std::sqrt(static_cast<f64>(texels) * 1.2)))));
    std::vector<usize> order(cells.size());
    std::iota(order.begin(), order.end(), usize(0));
    // Tall cells go first so that neighbours on a shelf have similar heights and little space is
    // lost. The stable sort keeps equal cells in face order, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(), [&](usize a, usize b) {
      return cells[a].height != cells[b].height ? cells[a].height > cells[b].height : cells[a].width > cells[b].width;
    });
    // The shared cell first, then shelves.
    u32 x = 2, y = 0, shelf = 2;
    for (usize i : order) {
      FaceCell& c = cells[i];
      // A cell that would cross the right edge opens a new shelf above the tallest cell of the
      // last one.
      if (x + c.width > width) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      c.x = x;
      c.y = y;
      x += c.width;
      shelf = std::max(shelf, c.height);
    }
    // Rows only as many as the shelves fill (a multiple of 4): the width is a power of two.
    height = (y + shelf + 3) / 4 * 4;
    if (height <= 4096 || attempt > 8) break;
    density *= 0.75f;
  }
  out.width = width;
  out.height = height;
  out.density = density;
  // Texels that no face writes keep this neutral value, and that includes the shared cell.
  std::vector<glm::vec3> irradiance(usize(width) * height, glm::vec3(kNeutral));

  // Hidden meshes sample the middle of the shared cell.
  const glm::vec2 shared_uv(1.0f / static_cast<f32>(width), 1.0f / static_cast<f32>(height));
  // The shared coordinate is the point where the four texels of the 2x2 cell meet, so bilinear
  // filtering there blends equal values.
  for (usize s = 0; s < map.shapes.size(); ++s)
    if (!is_lightmapped(map.shapes[s]))
      std::fill(out.tex1[s].begin(), out.tex1[s].end(), shared_uv);

  for (usize i = 0; i < faces.size(); ++i) {
    const WorldFace& face = faces[i];
    const FaceCell& cell = cells[i];
    const ShapeFace& source = geometry[face.shape].faces[face.face];
    // Keeps the divisions below finite for a face whose uv box has no width or height.
    const glm::vec2 extent = glm::max(cell.uv_high - cell.uv_low, glm::vec2(1e-6f));
    const glm::vec2 inner(static_cast<f32>(cell.width - 2), static_cast<f32>(cell.height - 2));
    // Texture coordinates: the face's uv box onto the cell's inner texels, edge to edge.
    for (u32 v = 0; v < source.vertex_count; ++v) {
      const glm::vec2 t = (face.uv[v] - cell.uv_low) / extent;
      // A cell at x = 10 with four inner texels maps the uv box from 11 to 15, which leaves texel
      // 10 and texel 15 as borders.
      out.tex1[face.shape][source.first_vertex + v] =
          glm::vec2((static_cast<f32>(cell.x) + 1.0f + t.x * inner.x) / static_cast<f32>(width),
                    (static_cast<f32>(cell.y) + 1.0f + t.y * inner.y) / static_cast<f32>(height));
    }

    // Occluders worth testing from this face.
    std::vector<const Occluder*> near, toward_sun;
    const Box near_box = face.box.grown(kAoDistance);
    std::vector<std::vector<const Occluder*>> toward_light(lights.size());
    for (const Occluder& o : occluders) {
      if (o.box.overlaps(near_box)) near.push_back(&o);
      for (usize l = 0; l < lights.size(); ++l) {
        // The box spans all shadow rays from this face to the light, so occluders outside it can
        // be skipped. Its margin has to stay larger than kSurfaceOffset, because the rays start
        // that far off the face.
        Box path = face.box.grown(0.05f);
        if (lights[l].type == LightType::Directional) {
          Box far = path;
          // The sun has no position, so the path reaches back against its direction by the length
          // of a sun ray.
          far.low -= lights[l].direction * scene_size;
          far.high -= lights[l].direction * scene_size;
          path.add(far);
        } else {
          path.add(lights[l].position);
        }
        if (o.box.overlaps(path)) toward_light[l].push_back(&o);
      }
    }

    for (u32 ty = 0; ty < cell.height; ++ty) {
      for (u32 tx = 0; tx < cell.width; ++tx) {
        // The texel's centre in the face's uv plane, clamped to the face's uv box.
        const glm::vec2 t((static_cast<f32>(tx) - 0.5f) / inner.x, (static_cast<f32>(ty) - 0.5f) / inner.y);
        // With four inner texels, tx = 1 lies at 0.125 and tx = 4 at 0.875, while the borders at
        // -0.125 and 1.125 are clamped to the edge. Borders thus repeat the edge light, and
        // filtering does not bleed in a neighbouring cell.
        const glm::vec2 uv = cell.uv_low + glm::clamp(t, 0.0f, 1.0f) * extent;
        // The triangle holding it (or nearest to it), barycentric weights clamped into it.
        glm::vec3 best_bary(1.0f, 0.0f, 0.0f);
        usize best_triangle = 0;
        f32 best_outside = std::numeric_limits<f32>::max();
        for (usize k = 0; k < face.indices.size(); k += 3) {
          const glm::vec2 a = face.uv[face.indices[k]], b = face.uv[face.indices[k + 1]],
                          c = face.uv[face.indices[k + 2]];
          const f32 det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
          // A triangle without area in uv space has no usable weights; if all are like this, the
          // first corner of the first triangle is sampled.
          if (std::abs(det) < 1e-12f) continue;
          const f32 l1 = ((uv.x - a.x) * (c.y - a.y) - (c.x - a.x) * (uv.y - a.y)) / det;
          const f32 l2 = ((b.x - a.x) * (uv.y - a.y) - (uv.x - a.x) * (b.y - a.y)) / det;
          glm::vec3 bary(1.0f - l1 - l2, l1, l2);
          const f32 outside = -std::min({bary.x, bary.y, bary.z, 0.0f});
          // A texel inside a triangle scores 0, so the first triangle that contains it wins and
          // later equal ones do not replace it.
          if (outside < best_outside) {
            best_outside = outside;
            bary = glm::max(bary, glm::vec3(0.0f));
            // The weights summed to 1 before negative ones were raised to 0, so the sum is at
            // least about 1 and the division is harmless.
            best_bary = bary / (bary.x + bary.y + bary.z);
            best_triangle = k;
          }
        }
        const u32 i0 = face.indices[best_triangle], i1 = face.indices[best_triangle + 1],
                  i2 = face.indices[best_triangle + 2];
        const glm::vec3 normal = glm::normalize(face.normals[i0] * best_bary.x + face.normals[i1] * best_bary.y +
                                                face.normals[i2] * best_bary.z);
        const glm::vec3 point = face.positions[i0] * best_bary.x + face.positions[i1] * best_bary.y +
                                face.positions[i2] * best_bary.z + normal * kSurfaceOffset;

        glm::vec3 light(0.0f);
        for (usize l = 0; l < lights.size(); ++l) {
          const LightSource& s = lights[l];
          if (s.type == LightType::Directional) {
            const f32 cosine = glm::dot(normal, -s.direction);
            // Faces turned away from the sun are dropped before the costly shadow ray is cast.
            if (cosine <= 0.0f || occluded(point, -s.direction, scene_size, toward_light[l])) continue;
            light += s.color * cosine;
          } else {
            glm::vec3 to = s.position - point;
            const f32 distance = glm::length(to);
            // Beyond the range the falloff would turn negative, and almost at the lamp the
            // direction cannot be normalized.
            if (distance < 1e-4f || distance >= s.range) continue;
            to /= distance;
            const f32 cosine = glm::dot(normal, to);
            if (cosine <= 0.0f) continue;
            f32 cone = 1.0f;
            if (s.type == LightType::Spot) cone = smoothstep(s.cos_outer, s.cos_inner, glm::dot(-to, s.direction));
            if (cone <= 0.0f || occluded(point, to, distance, toward_light[l])) continue;
            // The renderer's falloff: 1 - (d / r)^2.
            const f32 ratio = distance / s.range;
            // At half the range the falloff is 1 - 0.25 = 0.75, and it reaches 0 at the range
            // itself.
            light += s.color * (cosine * cone * (1.0f - ratio * ratio));
          }
        }
        glm::vec3 u, v;
        tangent_axes(normal, u, v);
        u32 open = 0;
        for (int r = 0; r < kAoRays; ++r) {
          glm::vec3 dir = normal;
          if (r > 0) {
            const f32 a = 2.0f * 3.14159265f * static_cast<f32>(r - 1) / static_cast<f32>(kAoRays - 1);
            // The factors are the sine and cosine of 40°, and six ring rays stand 60° apart around
            // the normal.
            dir = glm::normalize(normal * 0.64f + (u * det::cosf(a) + v * det::sinf(a)) * 0.77f);
          }
          if (!occluded(point, dir, kAoDistance, near)) ++open;
        }
        // An open face looking up gets the full sky colour; a fully enclosed one looking down
        // still gets 0.5 * 0.35 = 0.175 of it, so no surface turns black.
        const f32 sky = (0.75f + 0.25f * normal.y) * (0.35f + 0.65f * static_cast<f32>(open) / kAoRays);
        light += kSkyColor * sky;
        irradiance[usize(cell.y + ty) * width + cell.x + tx] = light;
      }
    }
  }

  out.rgba.resize(irradiance.size() * 4);
  for (usize i = 0; i < irradiance.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // Stores the square root of half the irradiance, which gives dark tones more steps and lets
      // values up to 2 fit. A reader must square and double it: neutral 0.6 becomes sqrt(0.3) =
      // 0.548, or byte 140.
      const f32 x = std::sqrt(std::clamp(irradiance[i][c] * 0.5f, 0.0f, 1.0f));
      out.rgba[i * 4 + c] = static_cast<u8>(std::lround(x * 255.0f));
    }
    out.rgba[i * 4 + 3] = kLightmapAlpha;
  }
  return out;
}

}  // namespace varlen::tools
