/*
 * Ray-traces square views of a baked map from marked points and encodes them as JPEG.
 * probe_captures finds the points from shape names; render_probe_face flattens the map into
 * world-space triangles, then sends several rays through each pixel. trace finds the nearest
 * visible triangle for a ray, and shade turns that hit into linear light from texture, lightmap
 * and metalness. Colours are linear between shade and the clamp, and are averaged and stored as
 * sRGB.
 */
#include "varlen-tools/probe_faces.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "varlen-tools/jpeg.hpp"
#include "varlen-tools/map_rules.hpp"
#include "varlen-tools/surface_textures.hpp"

namespace varlen::tools {

namespace probe_faces_detail {

// Rays per pixel along each side: the capture's frame is resized down to its face, which
// smooths edges as much.
constexpr u32 kSamples = 2;
// Added to the underside of a marker's box to get the capture point.
constexpr f32 kCaptureHeight = 1.7f;

struct Triangle {
  std::array<glm::vec3, 3> p;
  std::array<glm::vec2, 3> uv0, uv1;
};

// One mesh as the map shader draws it.
struct Drawn {
  // The box starts inverted, so the first vertex sets both corners.
  glm::vec3 low{std::numeric_limits<f32>::max()}, high{std::numeric_limits<f32>::lowest()};
  std::vector<Triangle> triangles;
  const SurfaceTexture* texture = nullptr;
  glm::vec3 color{1.0f};  // linear, times the texture
  f32 metallic = 0.0f;
  bool sky = false;  // drawn unlit, from both sides
};

// The two curves are inverses; their straight pieces near black meet at matching limits, 0.04045 /
// 12.92 being about 0.0031308.
f32 srgb_to_linear(f32 c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
f32 linear_to_srgb(f32 c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// Bilinear, texel centres at half-integers; repeating or clamped at the edges.
glm::vec3 sample(const u8* texels, u32 width, u32 height, u32 stride, glm::vec2 uv, bool repeat) {
  // With width 4 and uv.x = 0, x is -0.5: texels -1 and 0 are mixed half and half, and wrap turns
  // -1 into 3 when repeating or 0 when clamped.
  const f32 x = uv.x * static_cast<f32>(width) - 0.5f, y = uv.y * static_cast<f32>(height) - 0.5f;
  const f32 fx = std::floor(x), fy = std::floor(y);
  using torvu::i64;
  const auto wrap = [&](i64 v, u32 n) {
    // The remainder keeps the sign of v, so n is added before the second one: -1 % 4 is -1, then
    // 3.
    if (repeat) return static_cast<u32>(((v % n) + n) % n);
    return static_cast<u32>(std::clamp<i64>(v, 0, n - 1));
  };
  const i64 x0 = static_cast<i64>(fx), y0 = static_cast<i64>(fy);
  const f32 tx = x - fx, ty = y - fy;
  glm::vec3 out(0.0f);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const u8* t = texels + (usize(wrap(y0 + j, height)) * width + wrap(x0 + i, width)) * stride;
      const f32 w = (i ? tx : 1.0f - tx) * (j ? ty : 1.0f - ty);
      out += w * glm::vec3(t[0], t[1], t[2]);
    }
  return out / 255.0f;
}

// Decides what a ray can hit. Shapes rejected here, including see-through ones, leave no trace in
// the picture: rays pass on to whatever lies behind them.
bool drawn_as_surface(const MapShape& shape) {
  if (!has_mesh(shape.kind) || shape.kind == ShapeKind::Volume) return false;
  switch (mesh_role(shape.name)) {
    case MeshRole::KillZone:
    case MeshRole::Glass:
    case MeshRole::BombZoneRed:
    case MeshRole::BombZoneBlue:
    case MeshRole::InvisibleCollision:
    case MeshRole::Area:
    case MeshRole::NoCollisionMarker:
      return false;
    default:
      return std::min(shape.alpha, default_look(shape).alpha) >= 1.0f;
  }
}

// Shapes, geometry and lightmap coordinates are parallel arrays sharing the index s, so skipped
// shapes must not shift it.
std::vector<Drawn> drawn_meshes(const BakedMap& baked) {
  std::vector<Drawn> out;
  for (usize s = 0; s < baked.map.shapes.size(); ++s) {
    const MapShape& shape = baked.map.shapes[s];
    if (!drawn_as_surface(shape)) continue;
    const ShapeGeometry& g = baked.geometry[s];
    Drawn d;
    d.sky = mesh_role(shape.name) == MeshRole::SkyDome;
    const std::optional<SurfaceKind> kind = surface_kind(shape);
    d.texture = kind ? &surface_texture(*kind) : nullptr;
    // A textured shape uses white here, so its own colour has no effect.
    d.color = d.texture ? glm::vec3(1.0f) : shape.color.value_or(default_look(shape).color);
    // The client's material holds the metalness as a texel clamped to 0.5, times the factor.
    const f32 metallic = shape.metallic.value_or(d.texture ? d.texture->metallic : 0.0f);
    // 0.3 becomes 0.09, and 0.8 becomes 0.8 * 0.5 = 0.4.
    d.metallic = metallic * std::clamp(metallic, 0.0f, 0.5f);
    const std::vector<glm::vec2> uv0 = shape_tex_coords(shape, g);
    const glm::quat rotation = shape.rotation();
    for (usize k = 0; k + 2 < g.indices.size(); k += 3) {
      Triangle t;
      for (int c = 0; c < 3; ++c) {
        const u32 i = g.indices[k + c];
        t.p[c] = shape.position + rotation * g.positions[i];
        t.uv0[c] = uv0[i];
        t.uv1[c] = baked.lightmap ? baked.lightmap->tex1[s][i] : glm::vec2(0.0f);
        d.low = glm::min(d.low, t.p[c]);
        d.high = glm::max(d.high, t.p[c]);
      }
      d.triangles.push_back(t);
    }
    if (!d.triangles.empty()) out.push_back(std::move(d));
  }
  return out;
}

// Narrows the ray's interval by the box's planes, axis by axis, until it is empty or all three are
// done. trace passes the best distance so far as far, so meshes behind a known hit are skipped
// whole.
bool ray_meets_box(glm::vec3 origin, glm::vec3 inverse, f32 far, const Drawn& d) {
  f32 t0 = 0.0f, t1 = far;
  for (int a = 0; a < 3; ++a) {
    f32 n = (d.low[a] - origin[a]) * inverse[a], f = (d.high[a] - origin[a]) * inverse[a];
    if (n > f) std::swap(n, f);
    // A ray parallel to an axis has an infinite inverse, and an origin exactly on a plane then
    // gives 0 * infinity. Such an axis is ignored, which can only let a box through for the exact
    // triangle test.
    if (std::isnan(n) || std::isnan(f)) continue;
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return false;
  }
  return true;
}

// The pointers refer to the meshes given to trace, which must outlive the hit. u and v are the
// weights of the triangle's second and third corners; the first has the rest.
struct Hit {
  const Drawn* mesh = nullptr;
  const Triangle* triangle = nullptr;
  f32 t = std::numeric_limits<f32>::max();
  f32 u = 0.0f, v = 0.0f;
};

// The nearest face turned towards the ray (the map shader culls back faces; the dome is seen
// from inside).
Hit trace(const std::vector<Drawn>& meshes, glm::vec3 origin, glm::vec3 dir) {
  Hit best;
  const glm::vec3 inverse = 1.0f / dir;
  for (const Drawn& d : meshes) {
    if (!ray_meets_box(origin, inverse, best.t, d)) continue;
    for (const Triangle& tri : d.triangles) {
      const glm::vec3 e1 = tri.p[1] - tri.p[0], e2 = tri.p[2] - tri.p[0];
      const glm::vec3 q = glm::cross(dir, e2);
      const f32 det = glm::dot(e1, q);
      // det is positive when the triangle's normal points against the ray. Values near zero mean
      // an edge-on or degenerate triangle, which would make the division below blow up.
      if (d.sky ? std::abs(det) < 1e-12f : det < 1e-12f) continue;
      const f32 inv = 1.0f / det;
      const glm::vec3 s = origin - tri.p[0];
      const f32 u = glm::dot(s, q) * inv;
      if (u < 0.0f || u > 1.0f) continue;
      const glm::vec3 r = glm::cross(s, e1);
      const f32 v = glm::dot(dir, r) * inv;
      if (v < 0.0f || u + v > 1.0f) continue;
      const f32 t = glm::dot(e2, r) * inv;
      // The small lower limit drops faces at the ray's own origin.
      if (t > 1e-4f && t < best.t) best = {&d, &tri, t, u, v};
    }
  }
  return best;
}

// The linear light the frame holds where the ray meets the map.
glm::vec3 shade(const BakedMap& baked, const Hit& hit) {
  if (hit.mesh == nullptr) return glm::vec3(0.0f);
  const Triangle& t = *hit.triangle;
  const f32 w0 = 1.0f - hit.u - hit.v;
  const glm::vec2 uv0 = t.uv0[0] * w0 + t.uv0[1] * hit.u + t.uv0[2] * hit.v;
  glm::vec3 albedo = hit.mesh->color;
  if (const SurfaceTexture* tex = hit.mesh->texture) {
    // Filtering mixes the sRGB texels, and only the result is made linear. World-mapped textures
    // repeat; others clamp at their edges.
    const glm::vec3 srgb = sample(tex->rgb.data(), tex->width, tex->height, 3, uv0, tex->mapping == TextureMapping::World);
    albedo *= glm::vec3(srgb_to_linear(srgb.r), srgb_to_linear(srgb.g), srgb_to_linear(srgb.b));
  }
  if (hit.mesh->sky) return albedo;
  glm::vec3 light(0.6f);  // an unbaked map's surfaces, as the lightmap's neutral cell
  if (const auto& lm = baked.lightmap) {
    const glm::vec2 uv1 = t.uv1[0] * w0 + t.uv1[1] * hit.u + t.uv1[2] * hit.v;
    const glm::vec3 x = sample(lm->rgba.data(), lm->width, lm->height, 4, uv1, false);
    // Undoes the lightmap's encoding: a sample of 0.5 means light 0.5 and 1.0 means 2.0, so a byte
    // can hold light above one.
    light = 2.0f * x * x;
  }
  // Metal dims the diffuse light by up to half: metallic 0.4 leaves 0.8 of it.
  return albedo * (1.0f - 0.5f * hit.mesh->metallic) * light;
}

}  // namespace probe_faces_detail

using namespace probe_faces_detail;

// Yields one capture per shape with "hdri_" in its name, in map order; "hdri_hall" gives the stem
// "hall". A map without markers gives an empty list.
std::vector<ProbeCapture> probe_captures(const MapDescription& map) {
  std::vector<ProbeCapture> out;
  for (const MapShape& shape : map.shapes) {
    std::string lower = shape.name;
    // The cast to unsigned char is required, as tolower is undefined for negative values.
    std::ranges::transform(lower, lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (lower.find("hdri_") == std::string::npos) continue;
    // The marker's box in the world: a volume's node is its unit cube scaled to half its size.
    const glm::vec3 half = shape.kind == ShapeKind::Volume ? shape.size * 0.5f : glm::vec3(1.0f);
    const glm::mat3 r = glm::mat3_cast(shape.rotation());
    glm::vec3 extent(0.0f);
    // Sums the box's rotated half axes without their signs, giving the half size of the upright
    // box around it: half sizes (1, 2, 1) turned a quarter about z become (2, 1, 1). With its
    // centre at y = 5 and extent.y = 2, the capture sits at 5 - 2 + 1.7 = 4.7.
    for (int c = 0; c < 3; ++c) extent += glm::abs(r[c]) * half[c];
    const usize at = shape.name.find("hdri_");
    out.push_back({at == std::string::npos ? shape.name : shape.name.substr(at + 5),
                   {shape.position.x, shape.position.y - extent.y + kCaptureHeight, shape.position.z}});
  }
  return out;
}

std::string probe_face_path(std::string_view folder, std::string_view stem, std::string_view face) {
  return fmt::format("maps/{}/hdris/{}_{}.jpg", folder, stem, face);
}

// Returns RGB bytes, three per pixel, from the top row down. The triangle list is rebuilt on each
// call.
std::vector<u8> render_probe_face(const BakedMap& baked, glm::vec3 position, const ProbeFace& face) {
  const std::vector<Drawn> meshes = drawn_meshes(baked);
  // The camera looks along its local +Z, turned by the pitch about x and then the yaw about y;
  // the screen's right is forward × up, as the engine's view matrix has it.
  const glm::quat turn = glm::angleAxis(face.yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(face.pitch, glm::vec3(1, 0, 0));
  const glm::vec3 forward = glm::normalize(turn * glm::vec3(0, 0, 1));
  // At zero yaw and pitch, forward is +Z and up is +Y, so right is -X. Swapping the operands would
  // mirror the picture.
  const glm::vec3 right = glm::normalize(glm::cross(forward, turn * glm::vec3(0, 1, 0)));
  const glm::vec3 up = glm::cross(right, forward);
  std::vector<u8> rgb(usize(kProbeFaceSize) * kProbeFaceSize * 3);
  // The image plane spans -1 to 1 at distance 1, a 90 degree view, and step is the gap between
  // samples on it.
  const f32 step = 2.0f / static_cast<f32>(kProbeFaceSize * kSamples);
  for (u32 row = 0; row < kProbeFaceSize; ++row)
    for (u32 col = 0; col < kProbeFaceSize; ++col) {
      glm::vec3 sum(0.0f);
      for (u32 sy = 0; sy < kSamples; ++sy)
        for (u32 sx = 0; sx < kSamples; ++sx) {
          const f32 x = -1.0f + (static_cast<f32>(col * kSamples + sx) + 0.5f) * step;
          // y falls as the row grows, so row 0 is the top; the half step puts each ray in the
          // middle of its cell.
          const f32 y = 1.0f - (static_cast<f32>(row * kSamples + sy) + 0.5f) * step;
          const glm::vec3 dir = glm::normalize(forward + right * x + up * y);
          // Light above one is cut off before averaging, so one very bright sample cannot outweigh
          // its neighbours.
          const glm::vec3 c = glm::clamp(shade(baked, trace(meshes, position, dir)), 0.0f, 1.0f);
          // Averaged as the capture's resize averages: over the frame's sRGB values.
          sum += glm::vec3(linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b));
        }
      const glm::vec3 mean = sum / static_cast<f32>(kSamples * kSamples);
      u8* out = rgb.data() + (usize(row) * kProbeFaceSize + col) * 3;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<u8>(std::clamp(std::lround(mean[c] * 255.0f), 0L, 255L));
    }
  return rgb;
}

// Rendering returns plain pixels, so an error here comes from the JPEG encoder.
std::expected<std::vector<u8>, std::string> probe_face_jpeg(const BakedMap& baked, glm::vec3 position,
                                                            const ProbeFace& face) {
  return encode_jpeg(kProbeFaceSize, kProbeFaceSize, render_probe_face(baked, position, face), kProbeFaceJpegQuality);
}

}  // namespace varlen::tools
