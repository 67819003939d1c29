// The setters of the scene nodes' field tables, compiled once for the library.
#include "torvu-core/reflect/record_setter.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace torvu {

// The macro gets only a type's name, so each type has to be declared by the headers above before
// its line. Chunk has no header of its own in that list and must come in through one of the
// others. A node type added to this list needs its header included as well, and the bare names
// rely on the enclosing torvu namespace.
TORVU_INSTANTIATE_SETTERS(Mesh)
TORVU_INSTANTIATE_SETTERS(Camera)
TORVU_INSTANTIATE_SETTERS(BaseLight)
TORVU_INSTANTIATE_SETTERS(PointLight)
TORVU_INSTANTIATE_SETTERS(SpotLight)
TORVU_INSTANTIATE_SETTERS(Sprite)
TORVU_INSTANTIATE_SETTERS(Decal)
TORVU_INSTANTIATE_SETTERS(Rectangle)
TORVU_INSTANTIATE_SETTERS(ParticleSystem)
TORVU_INSTANTIATE_SETTERS(ReflectionProbe)
TORVU_INSTANTIATE_SETTERS(SkyBox)
TORVU_INSTANTIATE_SETTERS(Transform)
TORVU_INSTANTIATE_SETTERS(Chunk)
TORVU_INSTANTIATE_SETTERS(Terrain)
TORVU_INSTANTIATE_SETTERS(Sound)

}  // namespace torvu
