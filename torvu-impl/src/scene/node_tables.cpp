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
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/lod_group.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/particle_system/emitter.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/property.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/scene_node_id.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/sound/listener.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/data.hpp"
#include "torvu-impl/scene/tilemap/property.hpp"
#include "torvu-impl/scene/tilemap/tile_collider.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-impl/scene/tilemap/tile_source.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace torvu {

// Each line names one complete type, which is why the header of every listed type has to be
// reachable from the includes above. The lines stand in namespace torvu, so tilemap types carry
// their qualifier; Chunk and tilemap::Chunk are two different types with a line each. A template
// is listed per instantiation: TileGridMap appears once for TileData and once for TileDefinition.
// The preprocessor reads a comma between angle brackets as an argument separator, and none of the
// types listed contains one.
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
// The records inside them that the rows and tools reflect by their own types.
TORVU_REFLECT_TABLE_HOME(VertexAttribute)
TORVU_REFLECT_TABLE_HOME(VertexBuffer)
TORVU_REFLECT_TABLE_HOME(TriangleBuffer)
TORVU_REFLECT_TABLE_HOME(BlendShape)
TORVU_REFLECT_TABLE_HOME(BlendShapesContainer)
TORVU_REFLECT_TABLE_HOME(BytesStorage)
TORVU_REFLECT_TABLE_HOME(Projection)
TORVU_REFLECT_TABLE_HOME(PerspectiveProjection)
TORVU_REFLECT_TABLE_HOME(OrthographicProjection)
TORVU_REFLECT_TABLE_HOME(Exposure)
TORVU_REFLECT_TABLE_HOME(ColorGradingLut)
TORVU_REFLECT_TABLE_HOME(Emitter)
TORVU_REFLECT_TABLE_HOME(BaseEmitter)
TORVU_REFLECT_TABLE_HOME(SphereEmitter)
TORVU_REFLECT_TABLE_HOME(CuboidEmitter)
TORVU_REFLECT_TABLE_HOME(CylinderEmitter)
TORVU_REFLECT_TABLE_HOME(ParticleSystemRng)
TORVU_REFLECT_TABLE_HOME(Layer)
TORVU_REFLECT_TABLE_HOME(Chunk)
TORVU_REFLECT_TABLE_HOME(Lightmap)
TORVU_REFLECT_TABLE_HOME(LightmapEntry)
TORVU_REFLECT_TABLE_HOME(LodGroup)
TORVU_REFLECT_TABLE_HOME(LevelOfDetail)
TORVU_REFLECT_TABLE_HOME(CsmOptions)
TORVU_REFLECT_TABLE_HOME(FrustumSplitOptions)
TORVU_REFLECT_TABLE_HOME(BaseLight)
TORVU_REFLECT_TABLE_HOME(SceneRenderingOptions)
TORVU_REFLECT_TABLE_HOME(SkyBox)
TORVU_REFLECT_TABLE_HOME(Script)
TORVU_REFLECT_TABLE_HOME(ScriptRecord)
TORVU_REFLECT_TABLE_HOME(Property)
TORVU_REFLECT_TABLE_HOME(PropertyValue)
TORVU_REFLECT_TABLE_HOME(Model)
TORVU_REFLECT_TABLE_HOME(SceneNodeId)
TORVU_REFLECT_TABLE_HOME(tilemap::BrushMacroData)
TORVU_REFLECT_TABLE_HOME(tilemap::BrushMacroInstanceList)
TORVU_REFLECT_TABLE_HOME(tilemap::Chunk)
TORVU_REFLECT_TABLE_HOME(tilemap::NamableValue)
TORVU_REFLECT_TABLE_HOME(tilemap::NamedValue)
TORVU_REFLECT_TABLE_HOME(tilemap::NineI8)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetColliderLayer)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetPropertyLayer)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetPropertyType)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetPropertyValue)
TORVU_REFLECT_TABLE_HOME(tilemap::TileCollider)
TORVU_REFLECT_TABLE_HOME(Resource<tilemap::CustomTileCollider>)
TORVU_REFLECT_TABLE_HOME(tilemap::TileDefinitionHandle)
TORVU_REFLECT_TABLE_HOME(tilemap::AnimationTiles)
TORVU_REFLECT_TABLE_HOME(tilemap::TileBounds)
TORVU_REFLECT_TABLE_HOME(tilemap::TileData)
TORVU_REFLECT_TABLE_HOME(tilemap::TileDefinition)
TORVU_REFLECT_TABLE_HOME(tilemap::TileGridMap<tilemap::TileData>)
TORVU_REFLECT_TABLE_HOME(tilemap::TileGridMap<tilemap::TileDefinition>)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMaterial)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMaterialBounds)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetPage)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSetPageSource)
TORVU_REFLECT_TABLE_HOME(tilemap::TransformSetTiles)
TORVU_REFLECT_TABLE_HOME(TriangleDefinition)

}  // namespace torvu
