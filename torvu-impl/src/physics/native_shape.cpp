// Shapes of the 3D adapter: checked descriptions and the Bullet shapes made from them.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bullet_world.hpp"

namespace torvu::physics {

namespace native_shape_cpp {

// Sizes: finite with the sign bit clear (a negative zero is refused as well).
bool valid_size(f32 value) { return std::isfinite(value) && !std::signbit(value); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Zero passes, so a box without thickness is accepted.
bool valid_size(const glm::vec3& v) { return valid_size(v.x) && valid_size(v.y) && valid_size(v.z); }

// Rounded edges of boxes and cylinders: the engine's usual margin, smaller for small shapes.
f32 inner_margin(f32 smallest_size) { return std::min(0.04f, 0.2f * smallest_size); }

// The turn that takes +Y to `direction` (unit length).
glm::quat rotation_from_y(const glm::vec3& direction) {
  const glm::vec3 y(0.0f, 1.0f, 0.0f);
  const f32 cosine = glm::dot(y, direction);
  // Near the two poles the cross product below is almost zero and cannot be normalised reliably,
  // so they are answered directly.
  if (cosine > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (cosine < -0.999999f) return glm::angleAxis(std::numbers::pi_v<f32>, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::vec3 axis = glm::normalize(glm::cross(y, direction));
  return glm::angleAxis(std::acos(std::clamp(cosine, -1.0f, 1.0f)), axis);
}

std::unique_ptr<btConvexHullShape> hull_of(const std::vector<glm::vec3>& points) {
  auto hull = std::make_unique<btConvexHullShape>();
  btConvexHullComputer computer;
  // The computer reduces the points to the corners of their hull. With fewer than four points, or
  // when it yields nothing, the points are used as they are.
  if (points.size() >= 4 &&
      computer.compute(&points[0].x, static_cast<int>(sizeof(glm::vec3)), static_cast<int>(points.size()), 0.0f,
                       0.0f) >= 0.0f &&
      computer.vertices.size() > 0) {
    for (int i = 0; i < computer.vertices.size(); ++i) hull->addPoint(computer.vertices[i], false);
  } else {
    for (const glm::vec3& p : points) hull->addPoint(to_bt(p), false);
  }
  // The points were added with false, which skips the bounding box update, so it has to be brought
  // up to date once here.
  hull->recalcLocalAabb();
  hull->setMargin(0.0f);
  return hull;
}

// The triangles of a height field as a mesh, leaving out the holes.
std::unique_ptr<btCollisionShape> mesh_of_height_field(const HeightFieldData& data, NativeShape::Engine& engine) {
  auto* mesh = new btTriangleIndexVertexArray();
  // The shape and the index array keep raw pointers, not copies, so the array, the vertices and
  // the indices must belong to the engine record and live as long as the shape.
  engine.mesh.reset(mesh);
  // Vertices and indices live in the engine record; both are filled once and never grow.
  static_assert(sizeof(glm::vec3) == 3 * sizeof(f32));
  std::vector<f32>& vertices = engine.heights_row_major;
  // heights_row_major serves as vertex storage on this path, with three floats per vertex instead
  // of one height per sample.
  vertices.resize(static_cast<usize>(data.rows) * data.cols * 3);
  // n samples span n - 1 cells: scale.x 10 with 11 columns gives a step of 1 and x from -5 to 5.
  const f32 dx = data.cols > 1 ? data.scale.x / static_cast<f32>(data.cols - 1) : 0.0f;
  const f32 dz = data.rows > 1 ? data.scale.z / static_cast<f32>(data.rows - 1) : 0.0f;
  for (u32 r = 0; r < data.rows; ++r)
    for (u32 c = 0; c < data.cols; ++c) {
      // Vertices are laid out row by row, the input heights column by column. With 3 rows and 2
      // columns, row 1 and column 1 is vertex 1 * 2 + 1 = 3 but height 1 * 3 + 1 = 4.
      f32* v = &vertices[(static_cast<usize>(r) * data.cols + c) * 3];
      v[0] = -0.5f * data.scale.x + dx * static_cast<f32>(c);
      v[1] = data.heights[static_cast<usize>(c) * data.rows + r] * data.scale.y;
      v[2] = -0.5f * data.scale.z + dz * static_cast<f32>(r);
    }
  std::vector<int>* indices = &engine.mesh_indices;
  const u32 cell_rows = data.rows - 1;
  for (u32 c = 0; c + 1 < data.cols; ++c)
    for (u32 r = 0; r + 1 < data.rows; ++r) {
      // Cell status is stored by column too, but with rows - 1 entries per column; an empty list
      // means no holes, and a nonzero status leaves the cell out.
      if (!data.cell_status.empty() && data.cell_status[static_cast<usize>(c) * cell_rows + r] != 0) continue;
      const int v00 = static_cast<int>(r * data.cols + c), v01 = static_cast<int>((r + 1) * data.cols + c);
      const int v10 = static_cast<int>(r * data.cols + c + 1), v11 = static_cast<int>((r + 1) * data.cols + c + 1);
      // Two triangles per cell share the diagonal from v01 to v10. Both wind the same way, so on
      // flat ground with positive scale their normals point to +Y.
      indices->insert(indices->end(), {v00, v01, v10, v10, v01, v11});
    }
  if (indices->empty()) return nullptr;
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(indices->size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices->data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = static_cast<int>(vertices.size() / 3);
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
  part.m_vertexStride = 3 * sizeof(f32);
  mesh->addIndexedMesh(part, PHY_INTEGER);
  std::vector<RayMesh::Triangle> triangles(indices->size() / 3);
  const auto corner = [&](usize i) {
    const f32* v = &vertices[static_cast<usize>((*indices)[i]) * 3];
    return glm::vec3(v[0], v[1], v[2]);
  };
  for (usize t = 0; t < triangles.size(); ++t)
    triangles[t] = RayMesh::Triangle{corner(3 * t), corner(3 * t + 1), corner(3 * t + 2), static_cast<u32>(t)};
  engine.ray_mesh = std::make_unique<RayMesh>(std::move(triangles));
  return std::make_unique<btBvhTriangleMeshShape>(mesh, true, true);
}

// Fills the engine record from one description. convex stays at its default for meshes and height
// fields, and offset is set where Bullet's own centre or axis can differ from that of the
// description.
struct Builder {
  NativeShape::Engine& engine;

  void operator()(const BallDesc& d) {
    engine.shape = std::make_unique<btSphereShape>(d.radius);
    engine.convex = true;
  }
  void operator()(const CylinderDesc& d) {
    auto shape = std::make_unique<btCylinderShape>(btVector3(d.radius, d.half_height, d.radius));
    // Radius 0.1 and half height 1 give a margin of min(0.04, 0.02) = 0.02, so the rounding cannot
    // swallow a thin shape.
    shape->setMargin(inner_margin(std::min(d.radius, d.half_height)));
    engine.shape = std::move(shape);
    engine.convex = true;
  }
  void operator()(const ConeDesc& d) {
    // Bullet takes the full height of a cone, but half extents for the cylinder and the box.
    auto shape = std::make_unique<btConeShape>(d.radius, 2.0f * d.half_height);
    shape->setMargin(0.0f);
    engine.shape = std::move(shape);
    engine.convex = true;
  }
  void operator()(const CuboidDesc& d) {
    auto shape = std::make_unique<btBoxShape>(to_bt(d.half_extents));
    shape->setMargin(inner_margin(std::min({d.half_extents.x, d.half_extents.y, d.half_extents.z})));
    engine.shape = std::move(shape);
    engine.convex = true;
  }
  void operator()(const CapsuleDesc& d) {
    const glm::vec3 axis = d.end - d.begin;
    const f32 length = glm::length(axis);
    // Bullet's capsule runs along Y around the origin, and its height is the distance between the
    // two sphere centres. The offset turns and moves it into place: ends (0, 0, 0) and (0, 4, 0)
    // give height 4, no turn and centre (0, 2, 0).
    engine.shape = std::make_unique<btCapsuleShape>(d.radius, length);
    const glm::quat turn = length > 0.0f ? rotation_from_y(axis / length) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    engine.offset = btTransform(to_bt(turn), to_bt(0.5f * (d.begin + d.end)));
    engine.convex = true;
  }
  void operator()(const SegmentDesc& d) {
    auto shape = std::make_unique<btConvexHullShape>();
    shape->addPoint(to_bt(d.begin), false);
    shape->addPoint(to_bt(d.end), true);
    shape->setMargin(0.0f);
    engine.shape = std::move(shape);
    engine.convex = true;
  }
  void operator()(const TriangleDesc& d) {
    auto shape = std::make_unique<btTriangleShape>(to_bt(d.a), to_bt(d.b), to_bt(d.c));
    shape->setMargin(0.0f);
    engine.shape = std::move(shape);
    engine.convex = true;
  }
  void operator()(const TriMeshData& d) {
    // The index triples are reinterpreted as int. valid_mesh keeps the vertex count within int, so
    // no index turns negative.
    static_assert(sizeof(std::array<u32, 3>) == 3 * sizeof(int));
    // Bullet reads the triangles and vertices in place, so the description must stay where it is
    // while the shape exists. make sees to this by storing it in the NativeShape before building.
    engine.mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(d.triangles.size()), const_cast<int*>(reinterpret_cast<const int*>(d.triangles.data())),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(d.vertices.size()),
        const_cast<btScalar*>(&d.vertices[0].x), static_cast<int>(sizeof(glm::vec3)));
    engine.shape = std::make_unique<btBvhTriangleMeshShape>(engine.mesh.get(), true, true);
    std::vector<RayMesh::Triangle> triangles(d.triangles.size());
    for (usize t = 0; t < triangles.size(); ++t) {
      const auto& [a, b, c] = d.triangles[t];
      triangles[t] = RayMesh::Triangle{d.vertices[a], d.vertices[b], d.vertices[c], static_cast<u32>(t)};
    }
    engine.ray_mesh = std::make_unique<RayMesh>(std::move(triangles));
  }
  void operator()(const HeightFieldData& d) {
    const bool any_hole =
        std::any_of(d.cell_status.begin(), d.cell_status.end(), [](u8 status) { return status != 0; });
    if (any_hole) {
      // The engine's height fields have no holes: the grid becomes a mesh without those cells.
      engine.shape = mesh_of_height_field(d, engine);
      if (!engine.shape) engine.shape = std::make_unique<btEmptyShape>();
      return;
    }
    engine.heights_row_major.resize(d.heights.size());
    // low and high go to the terrain shape and also into the offset. Samples from 1 to 3 with
    // scale.y 2 are centred on 2 by Bullet, and the lift of 0.5 * 4 * 2 = 4 puts them back at
    // heights 2 to 6.
    f32 low = d.heights.empty() ? 0.0f : d.heights[0];
    f32 high = low;
    for (u32 r = 0; r < d.rows; ++r)
      for (u32 c = 0; c < d.cols; ++c) {
        const f32 h = d.heights[static_cast<usize>(c) * d.rows + r];
        // Turns the column order of the input into the row order Bullet reads. The terrain shape
        // points at this buffer without copying it, hence its place in the engine record.
        engine.heights_row_major[static_cast<usize>(r) * d.cols + c] = h;
        low = std::min(low, h);
        high = std::max(high, h);
      }
    auto shape = std::make_unique<btHeightfieldTerrainShape>(static_cast<int>(d.cols), static_cast<int>(d.rows),
                                                             engine.heights_row_major.data(), low, high, 1, false);
    // Bullet spaces samples one unit apart, so the scale is divided by the number of cells.
    // height_field demands at least two rows and columns, which keeps the divisors above zero.
    shape->setLocalScaling(btVector3(d.scale.x / static_cast<f32>(d.cols - 1), d.scale.y,
                                     d.scale.z / static_cast<f32>(d.rows - 1)));
    // The engine centres the grid between its lowest and highest sample.
    engine.offset.setOrigin(btVector3(0.0f, 0.5f * (low + high) * d.scale.y, 0.0f));
    engine.shape = std::move(shape);
  }
  void operator()(const CompoundDesc& d) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(d.pieces.size()));
    for (const std::vector<glm::vec3>& points : d.pieces) {
      std::unique_ptr<btConvexHullShape> hull = hull_of(points);
      compound->addChildShape(btTransform::getIdentity(), hull.get());
      // The compound refers to its children without owning them; pieces keeps them alive. Moving
      // the unique_ptr does not change the address just registered.
      engine.pieces.push_back(std::move(hull));
    }
    engine.shape = std::move(compound);
    // Set by hand: Bullet does not count a compound as convex, though its pieces are.
    // Engine::build therefore computes no bounding sphere for it.
    engine.convex = true;
  }
};

bool valid_mesh(const TriMeshData& data) {
  if (data.triangles.empty() || data.vertices.empty()) return false;
  if (data.vertices.size() > static_cast<usize>(std::numeric_limits<int>::max())) return false;
  for (const glm::vec3& v : data.vertices)
    if (!finite(v)) return false;
  for (const auto& t : data.triangles)
    for (u32 i : t)
      if (i >= data.vertices.size()) return false;
  return true;
}

// ---- Mass of the primitive shapes -----------------------------------------------------------------

glm::mat3 diagonal(f32 x, f32 y, f32 z) {
  glm::mat3 m(0.0f);
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
  return m;
}

// Unit-density inertia of a box of half extents `h` (its mass is its volume).
glm::mat3 box_inertia(const glm::vec3& h, f32 mass) {
  // With half extents the usual divisor 12 becomes 3. A box of half extents 1 has mass 8 and an
  // inertia of 8 * 2 / 3, about 5.33, for each axis.
  return diagonal(mass * (h.y * h.y + h.z * h.z) / 3.0f, mass * (h.x * h.x + h.z * h.z) / 3.0f,
                  mass * (h.x * h.x + h.y * h.y) / 3.0f);
}

// Density is 1, so volume stands for mass, and the inertia is taken about the centre of mass.
struct MassOf {
  ShapeMass operator()(const BallDesc& d) const {
    const f32 v = 4.0f / 3.0f * std::numbers::pi_v<f32> * d.radius * d.radius * d.radius;
    const f32 i = 0.4f * v * d.radius * d.radius;
    return ShapeMass{v, glm::vec3(0.0f), diagonal(i, i, i)};
  }
  ShapeMass operator()(const CylinderDesc& d) const {
    const f32 h = 2.0f * d.half_height;
    const f32 v = std::numbers::pi_v<f32> * d.radius * d.radius * h;
    const f32 side = v * (3.0f * d.radius * d.radius + h * h) / 12.0f;
    return ShapeMass{v, glm::vec3(0.0f), diagonal(side, 0.5f * v * d.radius * d.radius, side)};
  }
  ShapeMass operator()(const ConeDesc& d) const {
    const f32 h = 2.0f * d.half_height;
    const f32 v = std::numbers::pi_v<f32> * d.radius * d.radius * h / 3.0f;
    const f32 side = v * (3.0f / 20.0f * d.radius * d.radius + 3.0f / 80.0f * h * h);
    // The centre of mass lies a quarter of the height above the base: -half_height + 0.25 * 2 *
    // half_height = -0.5 * half_height.
    return ShapeMass{v, glm::vec3(0.0f, -0.5f * d.half_height, 0.0f),
                     diagonal(side, 0.3f * v * d.radius * d.radius, side)};
  }
  ShapeMass operator()(const CuboidDesc& d) const {
    const f32 v = 8.0f * d.half_extents.x * d.half_extents.y * d.half_extents.z;
    return ShapeMass{v, glm::vec3(0.0f), box_inertia(d.half_extents, v)};
  }
  ShapeMass operator()(const CapsuleDesc& d) const {
    const glm::vec3 axis = d.end - d.begin;
    const f32 length = glm::length(axis);
    const f32 r = d.radius;
    const f32 cylinder = std::numbers::pi_v<f32> * r * r * length;
    const f32 ball = 4.0f / 3.0f * std::numbers::pi_v<f32> * r * r * r;
    // The two end caps together make one ball. Across the axis they sit away from the centre,
    // which adds the terms with length.
    const f32 along = cylinder * r * r * 0.5f + ball * 0.4f * r * r;
    const f32 across = cylinder * (3.0f * r * r + length * length) / 12.0f +
                       ball * (0.4f * r * r + 0.25f * length * length + 0.375f * length * r);
    // The same turn as in Builder, so the inertia lines up with the shape.
    const glm::mat3 turn = glm::mat3_cast(length > 0.0f ? rotation_from_y(axis / length) : glm::quat(1, 0, 0, 0));
    return ShapeMass{cylinder + ball, 0.5f * (d.begin + d.end),
                     turn * diagonal(across, along, across) * glm::transpose(turn)};
  }
  ShapeMass operator()(const CompoundDesc& d) const {
    // Each piece counts as its bounding box.
    ShapeMass total;
    std::vector<ShapeMass> parts;
    for (const auto& points : d.pieces) {
      if (points.empty()) continue;
      glm::vec3 low = points[0], high = points[0];
      for (const glm::vec3& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
      }
      const glm::vec3 h = 0.5f * (high - low);
      const f32 v = 8.0f * h.x * h.y * h.z;
      parts.push_back(ShapeMass{v, 0.5f * (low + high), box_inertia(h, v)});
      total.volume += v;
      // Sums volume-weighted centres; the division further down turns them into the average.
      // Volumes 1 and 3 at x 0 and 4 give 12 / 4 = 3.
      total.center += v * 0.5f * (low + high);
    }
    if (total.volume <= 0.0f) return ShapeMass{};
    total.center /= total.volume;
    for (const ShapeMass& p : parts) {
      const glm::vec3 d = p.center - total.center;
      // Parallel axis theorem: moves the inertia of a piece from its own centre to the common one.
      // For volumes 1 and 3 at x 0 and 4 the offsets -3 and 1 add 1 * 9 + 3 * 1 = 12 about Y and Z
      // and nothing about X.
      total.inertia += p.inertia + p.volume * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    }
    return total;
  }
  // Shapes without volume have no mass.
  template <class Other>
  ShapeMass operator()(const Other&) const {
    // Segments, triangles, meshes and height fields end up here, since an exact overload is
    // preferred to the template.
    return ShapeMass{};
  }
};

// To the bit, so that no zero of the other sign hides in it.
bool is_identity(const btTransform& t) {
  // -0.0 equals 0.0 in a plain comparison but has its sign bit set, so an offset holding one is
  // not taken as identity.
  const btMatrix3x3& b = t.getBasis();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      if (std::bit_cast<u32>(b[row][column]) != std::bit_cast<u32>(row == column ? 1.0f : 0.0f)) return false;
    if (std::bit_cast<u32>(t.getOrigin()[row]) != 0u) return false;
  }
  return true;
}

}  // namespace native_shape_cpp

using namespace native_shape_cpp;

std::unique_ptr<NativeShape::Engine> NativeShape::Engine::build(const ShapeDescription& description) {
  auto engine = std::make_unique<Engine>();
  std::visit(Builder{*engine}, description);
  if (engine->shape && engine->shape->isConvex())
    engine->shape->getBoundingSphere(engine->sphere_centre, engine->sphere_radius);
  engine->upright_cylinder = engine->shape && engine->shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE &&
                             static_cast<const btCylinderShape*>(engine->shape.get())->getUpAxis() == 1 &&
                             is_identity(engine->offset);
  if (engine->upright_cylinder) {
    const auto* cylinder = static_cast<const btCylinderShape*>(engine->shape.get());
    engine->upright_margin = cylinder->getMargin();
    const f32 margin = engine->upright_margin;
    // Bullet keeps the half extents less the margin; adding it back gives the outer size, 0.96 +
    // 0.04 = 1 for a radius of 1.
    engine->upright_extent = cylinder->getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
  }
  return engine;
}

ShapeMass shape_mass(const ShapeDescription& description) { return std::visit(MassOf{}, description); }

NativeShape::NativeShape(ShapeDescription description) : description_(std::move(description)) {}
NativeShape::~NativeShape() = default;

std::optional<SharedShape> NativeShape::make(ShapeDescription description) {
  // The description moves into the shape first and the engine is built from the stored one,
  // because a mesh engine points into it.
  SharedShape shape(new NativeShape(std::move(description)));
  shape->engine_ = Engine::build(shape->description_);
  return shape;
}

bool NativeShape::is_convex() const { return engine_->convex; }

std::optional<SharedShape> NativeShape::ball(f32 radius) {
  // Negative, infinite and NaN sizes are refused with an empty result, here and in the other sized
  // shapes.
  if (!valid_size(radius)) return std::nullopt;
  return make(BallDesc{radius});
}
std::optional<SharedShape> NativeShape::cylinder(f32 half_height, f32 radius) {
  if (!valid_size(half_height) || !valid_size(radius)) return std::nullopt;
  return make(CylinderDesc{half_height, radius});
}
std::optional<SharedShape> NativeShape::cone(f32 half_height, f32 radius) {
  if (!valid_size(half_height) || !valid_size(radius)) return std::nullopt;
  return make(ConeDesc{half_height, radius});
}
std::optional<SharedShape> NativeShape::cuboid(glm::vec3 half_extents) {
  if (!valid_size(half_extents)) return std::nullopt;
  return make(CuboidDesc{half_extents});
}
std::optional<SharedShape> NativeShape::capsule(glm::vec3 begin, glm::vec3 end, f32 radius) {
  if (!finite(begin) || !finite(end) || !valid_size(radius)) return std::nullopt;
  return make(CapsuleDesc{begin, end, radius});
}
std::optional<SharedShape> NativeShape::segment(glm::vec3 begin, glm::vec3 end) {
  if (!finite(begin) || !finite(end)) return std::nullopt;
  return make(SegmentDesc{begin, end});
}
std::optional<SharedShape> NativeShape::triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  if (!finite(a) || !finite(b) || !finite(c)) return std::nullopt;
  return make(TriangleDesc{a, b, c});
}
std::optional<SharedShape> NativeShape::trimesh(TriMeshData data) {
  if (!valid_mesh(data)) return std::nullopt;
  return make(std::move(data));
}
std::optional<SharedShape> NativeShape::height_field(HeightFieldData data) {
  if (data.rows < 2 || data.cols < 2) return std::nullopt;
  // Widening before the multiplication keeps the product from wrapping at 32 bits.
  if (data.heights.size() != static_cast<usize>(data.rows) * data.cols) return std::nullopt;
  if (!data.cell_status.empty() && data.cell_status.size() != static_cast<usize>(data.rows - 1) * (data.cols - 1))
    return std::nullopt;
  if (!finite(data.scale)) return std::nullopt;
  for (f32 h : data.heights)
    if (!std::isfinite(h)) return std::nullopt;
  return make(std::move(data));
}
std::optional<SharedShape> NativeShape::convex_decomposition(const TriMeshData& data) {
  if (!valid_mesh(data)) return std::nullopt;
  // One convex piece: the hull of every vertex the triangles use.
  std::vector<glm::vec3> points;
  // Marks vertices already taken: triangles (0, 1, 2) and (2, 1, 3) give four points instead of
  // six, and unused vertices stay out.
  std::vector<bool> used(data.vertices.size(), false);
  for (const auto& t : data.triangles)
    for (u32 i : t)
      if (!used[i]) {
        used[i] = true;
        points.push_back(data.vertices[i]);
      }
  return make(CompoundDesc{{std::move(points)}});
}

}  // namespace torvu::physics
