// The reflection tables of the scene's node kinds and of the values many units name with them,
// built here once: every unit that makes, copies or reflects one otherwise built its table and its
// whole field graph again. A source
// of its own, outside the unity batches, so that no batch builds the other tables it names here.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/sound/listener.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/data.hpp"
#include "torvu-impl/scene/tilemap/tile_collider.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace torvu {

TORVU_REFLECT_TABLE_HOME(Base)
TORVU_REFLECT_TABLE_HOME(Transform)
TORVU_REFLECT_TABLE_HOME(Graph)
TORVU_REFLECT_TABLE_HOME(Scene)
TORVU_REFLECT_TABLE_HOME(Surface)
TORVU_REFLECT_TABLE_HOME(SurfaceData)
TORVU_REFLECT_TABLE_HOME(Pivot)
TORVU_REFLECT_TABLE_HOME(Rectangle)
TORVU_REFLECT_TABLE_HOME(Mesh)
TORVU_REFLECT_TABLE_HOME(Sound)
TORVU_REFLECT_TABLE_HOME(Listener)
TORVU_REFLECT_TABLE_HOME(ParticleSystem)
TORVU_REFLECT_TABLE_HOME(NavigationalMesh)
TORVU_REFLECT_TABLE_HOME(Terrain)
TORVU_REFLECT_TABLE_HOME(Sprite)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMap)
TORVU_REFLECT_TABLE_HOME(tilemap::CustomTileCollider)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMapData)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMapBrush)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSet)
TORVU_REFLECT_TABLE_HOME(Camera)
TORVU_REFLECT_TABLE_HOME(AnimationPlayer)
TORVU_REFLECT_TABLE_HOME(AnimationBlendingStateMachine)
TORVU_REFLECT_TABLE_HOME(ReflectionProbe)
TORVU_REFLECT_TABLE_HOME(Decal)
TORVU_REFLECT_TABLE_HOME(DirectionalLight)
TORVU_REFLECT_TABLE_HOME(PointLight)
TORVU_REFLECT_TABLE_HOME(SpotLight)

}  // namespace torvu
