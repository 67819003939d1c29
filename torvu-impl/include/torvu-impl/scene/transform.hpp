#pragma once

// The local transform of a scene node: position, rotation and scale plus the extra terms of
// the FBX transform model (pre/post rotation, rotation offset and pivot, scaling offset and
// pivot), with the local matrix they produce cached until one of them changes.
#include <optional>
#include <string>
#include <string_view>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The rotation matrix of (i, j, k, w) in the form that does not assume unit length: for other
// lengths it also scales by the squared length.
glm::mat3 quaternion_rotation_matrix(const glm::quat& q);

// The general inverse (adjugate over determinant) of the rotation matrix of `q`. A determinant
// of exactly zero logs a WARNING and gives the identity.
glm::mat3 build_post_rotation_matrix(const glm::quat& q);

class TransformBuilder;

class Transform {
 public:
  // The transform of TransformBuilder with its defaults: identity, every property MODIFIED.
  Transform();

  const InheritableVariable<glm::vec3>& scale() const { return local_scale_; }
  const InheritableVariable<glm::vec3>& position() const { return local_position_; }
  const InheritableVariable<glm::quat>& rotation() const { return local_rotation_; }
  const InheritableVariable<glm::quat>& pre_rotation() const { return pre_rotation_; }
  const InheritableVariable<glm::quat>& post_rotation() const { return post_rotation_; }
  const InheritableVariable<glm::vec3>& rotation_offset() const { return rotation_offset_; }
  const InheritableVariable<glm::vec3>& rotation_pivot() const { return rotation_pivot_; }
  const InheritableVariable<glm::vec3>& scaling_offset() const { return scaling_offset_; }
  const InheritableVariable<glm::vec3>& scaling_pivot() const { return scaling_pivot_; }

  // Each setter stores the value, marks the property MODIFIED and NEED_SYNC, invalidates the
  // cached matrix and returns the previous value.
  glm::vec3 set_scale(const glm::vec3& value);
  glm::vec3 set_position(const glm::vec3& value);
  glm::quat set_rotation(const glm::quat& value);
  glm::quat set_pre_rotation(const glm::quat& value);
  glm::quat set_post_rotation(const glm::quat& value);
  glm::vec3 set_rotation_offset(const glm::vec3& value);
  glm::vec3 set_rotation_pivot(const glm::vec3& value);
  glm::vec3 set_scaling_offset(const glm::vec3& value);
  glm::vec3 set_scaling_pivot(const glm::vec3& value);

  // The local matrix, recomputed first when a property changed since the last query.
  glm::mat4 matrix() const {
    // Inline: the graph's propagation asks every node, and most answers come from the cache.
    if (dirty_) {
      compute_matrix();
      dirty_ = false;
    }
    return matrix_;
  }
  bool is_dirty() const { return dirty_; }
  // The cached inverse of the post rotation's matrix.
  const glm::mat3& post_rotation_matrix() const { return post_rotation_matrix_; }

  // The nine properties in their inheritable form: "LocalScale", "LocalPosition",
  // "LocalRotation", "PreRotation", "PostRotation", "RotationOffset", "RotationPivot",
  // "ScalingOffset", "ScalingPivot". The cache and the post-rotation inverse are not saved.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // Transform { dirty: Cell { value: true }, local_scale: ..., matrix: Cell { value: ... },
  // post_rotation_matrix: ... }: all twelve fields in declared order.
  std::string debug(bool alternate) const;

  TORVU_REFLECT(Transform, "torvu_impl::scene::transform::Transform", "torvu-impl",
                TORVU_FIELD_NAMED("local_scale", local_scale_)
                    .step(0.1)
                    .doc(" Local scale of the transform")
                    .setter<&Transform::set_scale>(),
                TORVU_FIELD_NAMED("local_position", local_position_)
                    .step(0.1)
                    .doc(" Local position of the transform")
                    .setter<&Transform::set_position>(),
                TORVU_FIELD_NAMED("local_rotation", local_rotation_)
                    .step(1.0)
                    .doc(" Local rotation of the transform")
                    .setter<&Transform::set_rotation>(),
                TORVU_FIELD_NAMED("pre_rotation", pre_rotation_)
                    .step(1.0)
                    .doc(" Pre rotation of the transform. Applied before local rotation.")
                    .setter<&Transform::set_pre_rotation>(),
                TORVU_FIELD_NAMED("post_rotation", post_rotation_)
                    .step(1.0)
                    .doc(" Post rotation of the transform. Applied after local rotation.")
                    .setter<&Transform::set_post_rotation>(),
                TORVU_FIELD_NAMED("rotation_offset", rotation_offset_)
                    .step(0.1)
                    .doc(" Rotation offset of the transform.")
                    .setter<&Transform::set_rotation_offset>(),
                TORVU_FIELD_NAMED("rotation_pivot", rotation_pivot_)
                    .step(0.1)
                    .doc(" Rotation pivot of the transform.")
                    .setter<&Transform::set_rotation_pivot>(),
                TORVU_FIELD_NAMED("scaling_offset", scaling_offset_)
                    .step(0.1)
                    .doc(" Scale offset of the transform.")
                    .setter<&Transform::set_scaling_offset>(),
                TORVU_FIELD_NAMED("scaling_pivot", scaling_pivot_)
                    .step(0.1)
                    .doc(" Scale pivot of the transform.")
                    .setter<&Transform::set_scaling_pivot>())

 private:
  friend class TransformBuilder;
  friend struct Reflector<Transform>;

  // Every property MODIFIED (a value-made inheritable variable is), the cache dirty.
  explicit Transform(const TransformBuilder& builder);

  // After a write through reflection that bypassed the setters: nothing cached may survive it.
  void refresh_after_reflected_write(const glm::quat& post_rotation_before);
  void compute_matrix() const;

  mutable bool dirty_ = true;
  InheritableVariable<glm::vec3> local_scale_;
  InheritableVariable<glm::vec3> local_position_;
  InheritableVariable<glm::quat> local_rotation_;
  InheritableVariable<glm::quat> pre_rotation_;
  InheritableVariable<glm::quat> post_rotation_;
  InheritableVariable<glm::vec3> rotation_offset_;
  InheritableVariable<glm::vec3> rotation_pivot_;
  InheritableVariable<glm::vec3> scaling_offset_;
  InheritableVariable<glm::vec3> scaling_pivot_;
  mutable glm::mat4 matrix_{1.0f};
  glm::mat3 post_rotation_matrix_{1.0f};
};

// The nine property values of a transform to build, as plain values.
class TransformBuilder {
 public:
  TransformBuilder() = default;

  TransformBuilder& with_local_scale(const glm::vec3& value);
  TransformBuilder& with_local_position(const glm::vec3& value);
  TransformBuilder& with_local_rotation(const glm::quat& value);
  TransformBuilder& with_pre_rotation(const glm::quat& value);
  TransformBuilder& with_post_rotation(const glm::quat& value);
  TransformBuilder& with_rotation_offset(const glm::vec3& value);
  TransformBuilder& with_rotation_pivot(const glm::vec3& value);
  TransformBuilder& with_scaling_offset(const glm::vec3& value);
  TransformBuilder& with_scaling_pivot(const glm::vec3& value);

  // Every property MODIFIED, the cache identity and dirty, the post-rotation inverse computed.
  Transform build() const;

 private:
  friend class Transform;

  glm::vec3 local_scale_{1.0f};
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};  // w first
  glm::quat pre_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat post_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 rotation_offset_{0.0f};
  glm::vec3 rotation_pivot_{0.0f};
  glm::vec3 scaling_offset_{0.0f};
  glm::vec3 scaling_pivot_{0.0f};
};

// The record's field table (whose nine properties are set by name through their setters), with
// one difference: mutable access through the field list or by name invalidates the cached matrix and
//    rebuilds the post-rotation inverse once the caller is done, so no reflection walker (paths,
//    inheritance, animation bindings) can leave a stale matrix behind.
template <>
struct Reflector<Transform> : RecordReflector<Transform> {
  static void fields_mut(Transform& self, FieldsMutCallback f);
  // The same fields as the table: what they hold still decides whether the walks look inside.
  static constexpr FieldsMutFn<Transform> fields_mut_of_table = &fields_mut;
  // Its extra step is for writers: a walk that only marks variables lists the table's fields.
  static constexpr FieldsMutFn<Transform> variable_fields_of = &fields_mut;
  static void field_mut(Transform& self, std::string_view name,
                        FunctionRef<void(std::optional<ReflectMut>)> f);
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Transform)

}  // namespace torvu
