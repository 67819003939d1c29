#include "torvu-impl/physics/constructor_container.hpp"

#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/sound/listener.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"

namespace torvu {

NodeConstructorContainer new_node_constructor_container() {
  NodeConstructorContainer registry;
  // The scene node types in registration order. Each is added here by the library that brings
  // it: dim2::Collider, dim2::Joint, Rectangle, dim2::RigidBody, DirectionalLight, PointLight,
  // SpotLight, Mesh, ParticleSystem, Sound, Listener, Camera, Collider, Decal, Joint, then Pivot,
  // then RigidBody, Sprite, Terrain, AnimationPlayer, AnimationBlendingStateMachine,
  // NavigationalMesh, scene::Ragdoll, TileMap, ReflectionProbe.
  registry.add<dim2::Collider>();
  registry.add<dim2::Joint>();
  registry.add<Rectangle>();
  registry.add<dim2::RigidBody>();
  registry.add<DirectionalLight>();
  registry.add<PointLight>();
  registry.add<SpotLight>();
  registry.add<Mesh>();
  registry.add<ParticleSystem>();
  registry.add<Sound>();
  registry.add<Listener>();
  registry.add<Camera>();
  registry.add<Collider>();
  registry.add<Decal>();
  registry.add<Joint>();
  registry.add<Pivot>();
  registry.add<RigidBody>();
  registry.add<Sprite>();
  registry.add<Terrain>();
  registry.add<AnimationPlayer>();
  registry.add<AnimationBlendingStateMachine>();
  registry.add<NavigationalMesh>();
  registry.add<Ragdoll>();
  registry.add<tilemap::TileMap>();
  registry.add<ReflectionProbe>();
  return registry;
}

}  // namespace torvu
