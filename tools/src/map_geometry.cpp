/*
 * Builds triangle geometry for a map shape, centred on the origin and without applying its
 * position or rotation. shape_geometry picks a builder by kind, and the builders append to one
 * ShapeGeometry whose positions, normals and texture coordinates run in parallel. Each polygon is
 * bracketed by begin_face and end_face, so that its vertex and index ranges are recorded as a
 * ShapeFace. Winding is worked out from the normals rather than from the corner order the builders
 * pass, except on cylinder caps, which set it by sign.
 */
#include "varlen-tools/det_math.hpp"
#include "varlen-tools/map_geometry.hpp"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace varlen::tools {

namespace map_geometry_detail {

// Records where the face starts, with both counts at zero until end_face fills them in. Faces
// can't nest, because end_face patches only the last one.
void begin_face(ShapeGeometry& out) {
  out.faces.push_back({static_cast<u32>(out.positions.size()), 0, static_cast<u32>(out.indices.size()), 0});
}

void end_face(ShapeGeometry& out) {
  ShapeFace& face = out.faces.back();
  face.vertex_count = static_cast<u32>(out.positions.size()) - face.first_vertex;
  face.index_count = static_cast<u32>(out.indices.size()) - face.first_index;
}

// A convex flat polygon, corners in any rotational order; the winding is chosen so the face
// looks along `normal`.
void add_flat_face(ShapeGeometry& out, std::initializer_list<glm::vec3> corners, glm::vec3 normal) {
  // Callers may pass any non-zero length; the ramp's slope normal, for example, is built straight
  // from its size.
  normal = glm::normalize(normal);
  glm::vec3 u, v;
  face_plane_axes(normal, u, v);
  begin_face(out);
  const u32 first = static_cast<u32>(out.positions.size());
  for (const glm::vec3& c : corners) {
    out.positions.push_back(c);
    out.normals.push_back(normal);
    // Coordinates are distances along the face's axes, so texture density stays the same whatever
    // the size of the face.
    out.tex_coords.emplace_back(glm::dot(c, u), glm::dot(c, v));
  }
  // Taken only after the loop, since push_back may reallocate and leave an earlier pointer
  // dangling.
  const glm::vec3* p = out.positions.data() + first;
  // The first three corners must not lie on one line, or the cross product is zero and tells
  // nothing. Corners (0,0,0), (1,0,0), (1,1,0) span +z; with a normal of -z the dot product is -1
  // and the triangles are reversed.
  const bool flip = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), normal) < 0.0f;
  const u32 count = static_cast<u32>(corners.size());
  // A fan around the first corner: four corners give triangles 0,1,2 and 0,2,3, or 0,2,1 and 0,3,2
  // when flipped.
  for (u32 k = 1; k + 1 < count; ++k) {
    out.indices.push_back(first);
    out.indices.push_back(first + (flip ? k + 1 : k));
    out.indices.push_back(first + (flip ? k : k + 1));
  }
  end_face(out);
}

// A quad or triangle of a curved surface with a normal per corner; `tex` are its texture
// coordinates. Wound so that it faces along the mean normal.
void add_curved_face(ShapeGeometry& out, std::initializer_list<glm::vec3> corners,
                     std::initializer_list<glm::vec3> normals, std::initializer_list<glm::vec2> tex) {
  begin_face(out);
  const u32 first = static_cast<u32>(out.positions.size());
  glm::vec3 mean(0.0f);
  for (const glm::vec3& n : normals) mean += n;
  out.positions.insert(out.positions.end(), corners.begin(), corners.end());
  out.normals.insert(out.normals.end(), normals.begin(), normals.end());
  out.tex_coords.insert(out.tex_coords.end(), tex.begin(), tex.end());
  const glm::vec3* p = out.positions.data() + first;
  const u32 count = static_cast<u32>(corners.size());
  // The first corner may coincide with the last at a pole; take the widest spanning triangle.
  glm::vec3 spanned = glm::cross(p[1] - p[0], p[count - 1] - p[0]);
  if (count == 4 && glm::dot(spanned, spanned) < 1e-12f) spanned = glm::cross(p[2] - p[1], p[3] - p[1]);
  // Inward normals therefore also turn the triangles around, which is how a dome comes to face its
  // inside.
  const bool flip = glm::dot(spanned, mean) < 0.0f;
  for (u32 k = 1; k + 1 < count; ++k) {
    out.indices.push_back(first);
    out.indices.push_back(first + (flip ? k + 1 : k));
    out.indices.push_back(first + (flip ? k : k + 1));
  }
  end_face(out);
}

void add_box(ShapeGeometry& out, glm::vec3 h) {
  for (int axis = 0; axis < 3; ++axis) {
    // The other two axes in cyclic order: axis 1 gives u = 2 and v = 0.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (f32 sign : {-1.0f, 1.0f}) {
      auto corner = [&](f32 a, f32 b) {
        glm::vec3 c;
        c[axis] = sign * h[axis];
        c[u] = a * h[u];
        c[v] = b * h[v];
        return c;
      };
      glm::vec3 normal(0.0f);
      normal[axis] = sign;
      // Faces share no vertices, so each keeps its own flat normal at the edges: 24 vertices and
      // 36 indices per box.
      add_flat_face(out, {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, normal);
    }
  }
}

void add_ramp(ShapeGeometry& out, glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 low_front{-h.x, -h.y, -h.z}, low_back{-h.x, -h.y, h.z};
  const glm::vec3 foot_front{h.x, -h.y, -h.z}, foot_back{h.x, -h.y, h.z};
  const glm::vec3 top_front{h.x, h.y, -h.z}, top_back{h.x, h.y, h.z};
  add_flat_face(out, {low_front, foot_front, foot_back, low_back}, {0.0f, -1.0f, 0.0f});
  add_flat_face(out, {foot_front, top_front, top_back, foot_back}, {1.0f, 0.0f, 0.0f});
  // The slope runs along (size.x, size.y, 0), and this normal is perpendicular to it: for size (4,
  // 2, 3), (4, 2, 0) dot (-2, 4, 0) is -8 + 8 = 0. The low end has no height and so needs no face.
  add_flat_face(out, {low_front, top_front, top_back, low_back}, {-size.y, size.x, 0.0f});
  add_flat_face(out, {low_front, foot_front, top_front}, {0.0f, 0.0f, -1.0f});
  add_flat_face(out, {low_back, foot_back, top_back}, {0.0f, 0.0f, 1.0f});
}

void add_cylinder(ShapeGeometry& out, glm::vec3 h) {
  constexpr u32 n = kRoundSegments;
  // Exact for a round cylinder, where it is 2 * pi * r; for an elliptic one it is the mean-radius
  // approximation.
  const f32 circumference = std::numbers::pi_v<f32> * (h.x + h.z);
  auto rim = [&](u32 k) {
    // Wrapping k makes the last column end on exactly the vertices the first one starts from,
    // leaving no crack at the seam.
    const f32 a = 2.0f * std::numbers::pi_v<f32> * static_cast<f32>(k % n) / static_cast<f32>(n);
    return glm::vec2(det::cosf(a), det::sinf(a));
  };
  for (u32 k = 0; k < n; ++k) {
    const glm::vec2 a = rim(k), b = rim(k + 1);
    // Dividing by the radii, not multiplying, gives the true normal of an ellipse when h.x and h.z
    // differ.
    const glm::vec3 na = glm::normalize(glm::vec3(a.x / h.x, 0.0f, a.y / h.z));
    const glm::vec3 nb = glm::normalize(glm::vec3(b.x / h.x, 0.0f, b.y / h.z));
    // Here k + 1 is not wrapped, so the last column runs on to the full circumference instead of
    // jumping back to zero.
    const f32 ua = circumference * static_cast<f32>(k) / n, ub = circumference * static_cast<f32>(k + 1) / n;
    add_curved_face(out,
                    {{a.x * h.x, -h.y, a.y * h.z}, {b.x * h.x, -h.y, b.y * h.z}, {b.x * h.x, h.y, b.y * h.z},
                     {a.x * h.x, h.y, a.y * h.z}},
                    {na, nb, nb, na}, {{ua, -h.y}, {ub, -h.y}, {ub, h.y}, {ua, h.y}});
  }
  for (f32 sign : {-1.0f, 1.0f}) {
    const glm::vec3 normal(0.0f, sign, 0.0f);
    begin_face(out);
    const u32 first = static_cast<u32>(out.positions.size());
    for (u32 k = 0; k < n; ++k) {
      const glm::vec2 a = rim(k);
      out.positions.emplace_back(a.x * h.x, sign * h.y, a.y * h.z);
      out.normals.push_back(normal);
      out.tex_coords.emplace_back(a.x * h.x, a.y * h.z);
    }
    // Seen from above the rim runs clockwise (x, then z): the top winds backwards.
    for (u32 k = 1; k + 1 < n; ++k) {
      out.indices.push_back(first);
      out.indices.push_back(first + (sign > 0.0f ? k + 1 : k));
      out.indices.push_back(first + (sign > 0.0f ? k : k + 1));
    }
    end_face(out);
  }
}

// A sphere (or its upper half, `inward` for domes) of radii `h`.
void add_sphere(ShapeGeometry& out, glm::vec3 h, bool upper_half_only, bool inward) {
  constexpr u32 sides = kRoundSegments, rings = kRoundSegments / 2;
  const u32 first_ring = upper_half_only ? rings / 2 : 0;
  auto point = [&](u32 side, u32 ring, glm::vec3& position, glm::vec3& normal, glm::vec2& tex) {
    // Ring 0 gives theta = pi, the bottom, and the last ring gives 0, the top.
    const f32 theta = std::numbers::pi_v<f32> * (1.0f - static_cast<f32>(ring) / rings);  // from the bottom pole
    const f32 phi = 2.0f * std::numbers::pi_v<f32> * static_cast<f32>(side % sides) / sides;
    const glm::vec3 unit{det::sinf(theta) * det::cosf(phi), det::cosf(theta), det::sinf(theta) * det::sinf(phi)};
    position = unit * h;
    normal = glm::normalize(unit / h) * (inward ? -1.0f : 1.0f);
    tex = {static_cast<f32>(side) / sides * 2.0f * std::numbers::pi_v<f32> * h.x,
           static_cast<f32>(ring) / rings * std::numbers::pi_v<f32> * h.y};
  };
  for (u32 ring = first_ring; ring < rings; ++ring) {
    for (u32 side = 0; side < sides; ++side) {
      glm::vec3 p[4], n[4];
      glm::vec2 t[4];
      point(side, ring, p[0], n[0], t[0]);
      point(side + 1, ring, p[1], n[1], t[1]);
      point(side + 1, ring + 1, p[2], n[2], t[2]);
      point(side, ring + 1, p[3], n[3], t[3]);
      // At a pole two corners of the quad fall together, so one is dropped: p[1] at the bottom,
      // p[3] at the top.
      if (ring == 0) {
        add_curved_face(out, {p[0], p[2], p[3]}, {n[0], n[2], n[3]}, {t[0], t[2], t[3]});
      } else if (ring + 1 == rings) {
        add_curved_face(out, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, {t[0], t[1], t[2]});
      } else {
        add_curved_face(out, {p[0], p[1], p[2], p[3]}, {n[0], n[1], n[2], n[3]}, {t[0], t[1], t[2], t[3]});
      }
    }
  }
}

}  // namespace map_geometry_detail

using namespace map_geometry_detail;

void face_plane_axes(glm::vec3 normal, glm::vec3& u, glm::vec3& v) {
  const glm::vec3 a = glm::abs(normal);
  // The helper axis must not be parallel to the normal, or the cross product vanishes and can't be
  // normalized. For a normal of (0, 1, 0) it is z, giving u = (-1, 0, 0) and v = (0, 0, 1).
  const glm::vec3 up = (a.y >= a.x && a.y >= a.z) ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  u = glm::normalize(glm::cross(up, normal));
  v = glm::cross(normal, u);
}

ShapeGeometry shape_geometry(const MapShape& shape) {
  ShapeGeometry out;
  const glm::vec3 h = shape.size * 0.5f;
  switch (shape.kind) {
    // These kinds have nothing to draw and return empty geometry.
    case ShapeKind::Marker:
    case ShapeKind::Light:
      break;
    case ShapeKind::Box:
      add_box(out, h);
      break;
    case ShapeKind::Volume:
      // Ignores shape.size: a volume is the cube from -1 to 1 on each axis.
      add_box(out, glm::vec3(1.0f));
      break;
    case ShapeKind::Ramp:
      add_ramp(out, shape.size);
      break;
    case ShapeKind::Cylinder:
      add_cylinder(out, h);
      break;
    case ShapeKind::Sphere:
      add_sphere(out, h, false, false);
      break;
    case ShapeKind::Dome:
      add_sphere(out, h, true, true);
      break;
  }
  return out;
}

}  // namespace varlen::tools
