// The member tables of the scene, its graph, the node base and every scene node kind.
#include <gtest/gtest.h>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/layer.hpp"
#include "torvu-animation/machine/machine.hpp"
#include "torvu-animation/machine/parameter.hpp"
#include "torvu-animation/track.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"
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
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::scene_member_table_test {
namespace {
using namespace field_rows;

// Bundles a reflected type's name, a factory for a boxed instance, and its expected fields. The
// foreign list holds names that are not part of the type's table: no row here repeats one of them
// among its fields. Many are near misses, such as "Graph" beside the real "graph", or "height_map"
// beside "heightmap". The factory is a plain function pointer, so anything that captures state
// cannot be passed. Inside this function the parameter hides the make template the rows use.
TypeRow node_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
                 std::vector<std::string_view> foreign = {}) {
  // Filled by position, so the order has to follow the member order of TypeRow; the fourth member
  // stays empty in all three row helpers. The trailing flags are false here and true in
  // animation_row. Name, factory and flags are cheap to copy, the two vectors are moved.
  return {type, make, std::move(fields), {}, std::move(foreign), false, false, false};
}

// Rows list the direct members of a type and do not repeat what a nested part holds. A node kind
// therefore has "base" as one entry, and the members of Base appear once, in the Base row. Pivot
// shows the rule: Base has a "name", yet for Pivot that same word is foreign. Lights add a level:
// PointLight, SpotLight and DirectionalLight hold "base_light", BaseLight holds "base", and so
// SpotLight gives "base" as foreign.
std::vector<TypeRow> scene_rows() {
  // An entry with a name alone keeps the FieldRow defaults; the second value replaces the field's
  // kind. Designated initializers serve where a later member such as read_only or fixed_collection
  // is set, and C++ requires them in declaration order, which is why .kind stands before
  // .fixed_collection in the Terrain row.
  return {
      node_row(
          "Scene", &make<Scene>,
          {{"graph"}, {"rendering_options", kInheritable}, {"sky_box", kSetter}, {"enabled", kInheritable}},
          {"Graph", "skybox"}),
      node_row("SceneRenderingOptions", &make<SceneRenderingOptions>,
               {{"render_target"},
                {"clear_color"},
                {"polygon_rasterization_mode"},
                {"ambient_lighting_color"},
                {"environment_lighting_source"},
                {"environment_lighting_brightness"}}),
      node_row("Graph", &make<Graph>,
               {{"pool"},
                {"user_data"},
                {"physics"},
                {"physics2d"},
                {"lightmap"},
                {.name = "instance_id_map", .read_only = true}}),
      node_row("Base", &make<Base>,
               {{"name", kSetterUnmarked},
                {"local_transform"},
                {"visibility", kInheritable},
                {"enabled", kInheritable},
                {"render_mask", kInheritable},
                {"lifetime", kInheritable},
                {"lod_group", kSetter},
                {"tag", kSetter},
                {"cast_shadows", kSetter},
                {"properties", kSetter},
                {"frustum_culling", kSetter},
                {.name = "is_resource_instance_root", .read_only = true},
                {.name = "global_visibility", .read_only = true},
                {.name = "global_transform", .read_only = true},
                {.name = "resource", .read_only = true},
                {"instance_id"},
                {"scripts"},
                {.name = "global_enabled", .read_only = true}}),
      node_row("SkyBox", &make<SkyBox>,
               {{"front", kSetterUnmarked},
                {"back", kSetterUnmarked},
                {"left", kSetterUnmarked},
                {"right", kSetterUnmarked},
                {"top", kSetterUnmarked},
                {"bottom", kSetterUnmarked}},
               {"cubemap"}),
      node_row("Transform", &make<Transform>,
               {{"local_scale", kSetter},
                {"local_position", kSetter},
                {"local_rotation", kSetter},
                {"pre_rotation", kSetter},
                {"post_rotation", kSetter},
                {"rotation_offset", kSetter},
                {"rotation_pivot", kSetter},
                {"scaling_offset", kSetter},
                {"scaling_pivot", kSetter}},
               {"matrix", "dirty"}),
      node_row("Pivot", &make<Pivot>, {{"base"}}, {"name"}),
      node_row("Mesh", &make<Mesh>,
               {{"base"},
                {"surfaces", kSetter},
                {"render_path", kSetter},
                {"batching_mode", kSetter},
                {"blend_shapes_property_name"},
                {"blend_shapes", kInheritable}},
               {"batch_container"}),
      node_row("Camera", &make<Camera>,
               {{"base"},
                {"projection", kSetter},
                {"viewport", kSetter},
                {"enabled", kSetter},
                {"environment", kSetter},
                {"exposure", kSetter},
                {"color_grading_lut", kSetter},
                {"color_grading_enabled", kSetter},
                {"hdr_adaptation_speed", kSetter},
                {"render_target", kSetterUnmarked}}),
      node_row("BaseLight", &make<BaseLight>,
               {{"base"},
                {"color", kSetter},
                {"scatter", kSetter},
                {"scatter_enabled", kSetter},
                {"intensity", kSetter}}),
      node_row("PointLight", &make<PointLight>,
               {{"base_light"}, {"shadow_bias", kSetter}, {"radius", kSetter}}, {"distance"}),
      node_row("SpotLight", &make<SpotLight>,
               {{"base_light"},
                {"hotspot_cone_angle", kSetter},
                {"falloff_angle_delta", kSetter},
                {"shadow_bias", kSetter},
                {"distance", kSetter},
                {"cookie_texture", kSetter}},
               {"radius", "base"}),
      node_row("DirectionalLight", &make<DirectionalLight>, {{"base_light"}, {"csm_options", kInheritable}}),
      node_row("Sprite", &make<Sprite>,
               {{"base"},
                {"uv_rect", kSetter},
                {"material", kInheritable},
                {"color", kSetter},
                {"size", kSetter},
                {"rotation", kSetter},
                {"flip_x", kSetter},
                {"flip_y", kSetter}}),
      node_row("Decal", &make<Decal>,
               {{"base"},
                {"diffuse_texture", kSetter},
                {"normal_texture", kSetter},
                {"color", kSetter},
                {"layer", kSetter}}),
      node_row("ReflectionProbe", &make<ReflectionProbe>,
               {{"base"},
                {"rendering_position", kInheritable},
                {"resolution", kSetter},
                {"z_near", kInheritable},
                {"z_far", kInheritable},
                {"update_mode", kInheritable},
                {"ambient_lighting_color", kInheritable},
                {"environment_lighting_source", kInheritable}},
               {"render_target"}),
      node_row("Rectangle", &make<Rectangle>,
               {{"base"},
                {"color", kSetter},
                {"uv_rect", kSetter},
                {"material", kInheritable},
                {"flip_x", kSetter},
                {"flip_y", kSetter}},
               {"size"}),
      node_row("ParticleSystem", &make<ParticleSystem>,
               {{"base"},
                {"emitters", kInheritable},
                {"material", kSetter},
                {"acceleration", kSetter},
                {"color_over_lifetime", kSetter},
                {"is_playing", kSetter},
                {"visible_distance", kInheritable},
                {"coordinate_system", kInheritable},
                {"fadeout_margin", kInheritable},
                {"rng"}}),
      node_row("Terrain", &make<Terrain>,
               {{"base"},
                {"holes_enabled", kSetterUnmarked},
                {"layers", kSetter},
                {"chunk_size", kSetter},
                {"width_chunks", kSetter},
                {"length_chunks", kSetter},
                {"height_map_size", kSetter},
                {"block_size", kSetter},
                {"mask_size", kSetter},
                {.name = "chunks", .kind = kInheritable, .fixed_collection = true}}),
      node_row("NavigationalMesh", &make<NavigationalMesh>,
               {{"base"}, {.name = "navmesh", .kind = kInheritable, .read_only = true}}),
      node_row("Sound", &make<Sound>,
               {{"base"},
                {"buffer", kSetter},
                {"play_once", kSetter},
                {"gain", kSetter},
                {"panning", kSetter},
                {"status", kSetter},
                {"looping", kSetter},
                {"pitch", kSetter},
                {"radius", kSetter},
                {"max_distance", kSetter},
                {"rolloff_factor", kSetter},
                {"lowpass_cutoff_hz", kSetter},
                {"reverb_send", kSetter},
                {"playback_time", kSetter},
                {"spatial_blend", kSetter},
                {"audio_bus", kInheritable}}),
      node_row("AnimationBlendingStateMachine", &make<AnimationBlendingStateMachine>,
               {{"base"}, {"machine", kInheritable}, {"animation_player", kInheritable}}),
  };
}

// Members are named by string, so renaming one in a node type still compiles here; the matching
// row has to be edited by hand in the same change. A new node kind likewise needs a row of its own
// in scene_rows before this test covers it.
TEST(SceneMemberTables, TheSceneItsGraphAndEveryNodeKindConform) { check_rows(scene_rows()); }

// Turns a captureless lambda, passed as a template argument, into an ordinary function whose
// address fits the factory slot of a row. It serves values that must start in a chosen state, such
// as one case of a variant, where make<T> names just the type. Two lambdas with the same body
// still give two separate instantiations.
template <auto Make>
ReflectBox made() {
  // The lambda runs on each call, so callers get a fresh value. The box takes its type from what
  // the lambda returns: the PropertyValue rows wrap PropertyValue::F32 in PropertyValue for this
  // reason, since returning the inner struct would box that struct instead.
  return make_reflect_box(Make());
}

// Names of the PropertyValue cases, written as the case, an @ and the field within it; a
// positional field is 0, a named one reads like "Absolute@far_planes". A case added to
// PropertyValue has to be added here too, or the rows below will not list it as foreign. The list
// is read from part_rows, inside a running test, when it has long been initialised.
const std::vector<std::string_view> kPropertyCases = {
    "NodeHandle@0", "Handle@0", "String@0", "I64@0", "U64@0", "I32@0", "U32@0",
    "I16@0",        "I8@0",     "U8@0",     "U16@0", "F32@0", "F64@0"};

// Gives the names a value in case "own" must not have. From the 13 names of kPropertyCases with
// "F32@0" as own, 12 come back in their original order. An own that is misspelled matches nothing
// and all 13 come back, so the active case would then be listed as foreign as well.
std::vector<std::string_view> others(const std::vector<std::string_view>& cases, std::string_view own) {
  std::vector<std::string_view> out;
  // Compares the characters, not the pointers, so a literal written again at the call site matches
  // the one in the list. Were a name listed twice, both copies would be dropped.
  for (std::string_view c : cases)
    if (c != own) out.push_back(c);
  return out;
}

// Builds the same row as node_row but gives foreign no default argument. A row for one case of a
// variant thus cannot compile without saying which names belong to the other cases.
TypeRow case_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
                 std::vector<std::string_view> foreign) {
  // Same positional layout as in node_row and animation_row: a member added to TypeRow ahead of
  // the flags means changing all three helpers together.
  return {type, make, std::move(fields), {}, std::move(foreign), false, false, false};
}

// Covers the records held inside nodes. A variant has one case at a time, so a single instance can
// show the fields of that case alone and each covered case gets its own row: three for Emitter,
// two each for FrustumSplitOptions, Projection and Exposure. PropertyValue is sampled with two of
// its 13 cases, F32 and String. Exposure shows that a case may have several fields, as its
// automatic form has both a minimum and a maximum luminance.
std::vector<TypeRow> part_rows() {
  // Kept in a named vector because the loop after the list appends to it. Two rows use typed to
  // state a field's type name as well: VertexBuffer spells out the name of its "data" type, while
  // BytesStorage asks type_name_v for the name of a byte vector, so the latter follows the type
  // without a literal to maintain. BytesStorage is built from three bytes and not by make, which
  // gives the row a storage with content.
  std::vector<TypeRow> rows = {
      node_row("Surface", &make<Surface>,
               {{"data", kInheritable},
                {"material", kInheritable},
                {"bones", kInheritable},
                {"unique_material", kInheritable}}),
      node_row("SurfaceData", &make<SurfaceData>,
               {{"vertex_buffer"}, {"geometry_buffer"}, {"blend_shapes_container"}},
               {"vertices", "triangles"}),
      node_row("VertexBuffer", &make<VertexBuffer>,
               {{"dense_layout"},
                {"sparse_layout"},
                {"vertex_size"},
                {"vertex_count"},
                typed("data", "torvu_impl::scene::mesh::buffer::BytesStorage"),
                {"layout_hash"},
                {"modifications_counter"}}),
      node_row("BytesStorage", &made<[] { return BytesStorage(std::vector<u8>{1, 2, 3}); }>,
               {typed("bytes", type_name_v<std::vector<u8>>)}, {"layout", "data", "Bytes"}),
      node_row(
          "VertexAttribute", &make<VertexAttribute>,
          {{"usage"}, {"data_type"}, {"size"}, {"divisor"}, {"offset"}, {"shader_location"}, {"normalized"}}),
      node_row("TriangleBuffer", &make<TriangleBuffer>, {{"triangles"}, {"modifications_counter"}}),
      node_row("BlendShapesContainer", &make<BlendShapesContainer>,
               {{"blend_shapes"}, {"blend_shape_storage"}}),
      node_row("BlendShape", &make<BlendShape>, {{"weight"}, {.name = "name", .read_only = true}}),
      node_row("LodGroup", &make<LodGroup>, {{"levels"}}),
      node_row("LevelOfDetail", &make<LevelOfDetail>, {{"begin"}, {"end"}, {"objects"}}),
      node_row("Property", &make<Property>, {{"name"}, {"value"}}),
      case_row("PropertyValue", &made<[] { return PropertyValue(PropertyValue::F32{1.5f}); }>, {{"F32@0"}},
               others(kPropertyCases, "F32@0")),
      case_row("PropertyValue", &made<[] { return PropertyValue(PropertyValue::String{"door"}); }>,
               {{"String@0"}}, others(kPropertyCases, "String@0")),
      node_row("SceneNodeId", &make<SceneNodeId>, {{"0"}}, {"uuid"}),
      node_row("Script", &made<[] { return scene_testing::counter_script(3); }>, {}, {"script", "instance"}),
      node_row("ScriptRecord", &make<ScriptRecord>, {{"script"}}),
      node_row("CsmOptions", &make<CsmOptions>, {{"split_options"}, {"shadow_bias"}}),
      case_row("FrustumSplitOptions", &made<[] {
                 // The factory picks the case, and the row's names must agree with it: absolute
                 // goes with "Absolute@far_planes" as field and "Relative@fractions" as foreign.
                 // The distances 1, 2 and 3 do not appear in the row, which holds names and no
                 // expected values.
                 return FrustumSplitOptions::absolute({1.0f, 2.0f, 3.0f});
               }>,
               {{"Absolute@far_planes"}}, {"Relative@fractions"}),
      case_row("FrustumSplitOptions", &made<[] {
                 // The mirror of the row before it, with field and foreign name exchanged. Having
                 // both shows that the visible name follows the active case and is not fixed for
                 // the type.
                 return FrustumSplitOptions::relative({0.1f, 0.2f, 0.3f});
               }>,
               {{"Relative@fractions"}}, {"Absolute@far_planes"}),
      case_row("Projection", &made<[] { return Projection::perspective({}); }>, {{"Perspective@0"}},
               {"Orthographic@0", "fov"}),
      case_row("Projection", &made<[] { return Projection::orthographic({}); }>, {{"Orthographic@0"}},
               {"Perspective@0"}),
      node_row("PerspectiveProjection", &make<PerspectiveProjection>, {{"fov"}, {"z_near"}, {"z_far"}}),
      node_row("OrthographicProjection", &make<OrthographicProjection>,
               {{"z_near"}, {"z_far"}, {"vertical_size"}}),
      case_row("Exposure", &made<[] { return Exposure::automatic(0.5f, 2.0f); }>,
               {{"Auto@min_luminance"}, {"Auto@max_luminance"}}, {"Manual@0"}),
      case_row("Exposure", &made<[] { return Exposure::manual(1.0f); }>, {{"Manual@0"}},
               {"Auto@min_luminance", "Auto@max_luminance"}),
      node_row("ColorGradingLut", &make<ColorGradingLut>, {{"unwrapped_lut"}}),
      node_row("ParticleSystemRng", &make<ParticleSystemRng>, {{"rng_seed"}}),
      case_row("Emitter", &made<[] { return Emitter::cuboid({}); }>, {{"Cuboid@0"}},
               {"Sphere@0", "Cylinder@0"}),
      case_row("Emitter", &made<[] { return Emitter::sphere({}); }>, {{"Sphere@0"}},
               {"Cuboid@0", "Cylinder@0"}),
      case_row("Emitter", &made<[] { return Emitter::cylinder({}); }>, {{"Cylinder@0"}},
               {"Cuboid@0", "Sphere@0"}),
      node_row("BaseEmitter", &make<BaseEmitter>,
               {{"position"},
                {"particle_spawn_rate"},
                {"max_particles"},
                {"lifetime"},
                {"size"},
                {"size_modifier"},
                {"x_velocity"},
                {"y_velocity"},
                {"z_velocity"},
                {"rotation_speed"},
                {"rotation"},
                {"resurrect_particles"}}),
      node_row("SphereEmitter", &make<SphereEmitter>, {{"emitter"}, {"radius"}}),
      node_row("CuboidEmitter", &make<CuboidEmitter>,
               {{"emitter"}, {"half_width"}, {"half_height"}, {"half_depth"}}),
      node_row("CylinderEmitter", &make<CylinderEmitter>, {{"emitter"}, {"height"}, {"radius"}}),
      node_row("Chunk", &make<Chunk>, {{"heightmap", kSetterUnmarked}}, {"height_map"}),
      node_row("Layer", &make<Layer>,
               {{"material"},
                {"mask_property_name"},
                {"height_map_property_name"},
                {"hole_mask_property_name"},
                {"node_uv_offsets_property_name"}}),
      node_row("navmesh::Container", &make<navmesh::Container>, {{"0"}}, {"self"}),
      node_row("Lightmap", &make<Lightmap>, {{"texture_name"}, {"second_tex_coord_location"}, {"map"}},
               {"patches", "texture"}),
      node_row("LightmapEntry", &make<LightmapEntry>, {{"texture"}, {"lights"}}, {"map"}),
      node_row("Model", &make<Model>, {{"mapping"}, {"scene"}}, {"graph", "Scene"}),
  };
  // NodeMapping has two cases without any fields, so both rows expect an empty field list: i = 0
  // gives UseNames, i = 1 gives UseHandles. "UseNames" is foreign even while it is the active
  // case, because the name of a case is not a field by itself.
  for (usize i = 0; i < 2; ++i) {
    // The two lambdas have different types, but both made instantiations have the same function
    // type, so the conditional expression can choose between their addresses.
    rows.push_back(node_row("NodeMapping", i == 0 ? &made<[] { return NodeMapping::UseNames; }>
                                                  : &made<[] { return NodeMapping::UseHandles; }>,
                            {}, {"UseNames", "0"}));
  }
  return rows;
}

// A test of its own, so gtest reports a broken record apart from a broken node kind, although both
// go through check_rows.
TEST(SceneMemberTables, TheRecordsInsideNodesConform) { check_rows(part_rows()); }

using H = Handle<Node>;

// Doc texts pinned: a field the row gives none for has an empty one.
TypeRow animation_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
                      std::vector<std::string_view> foreign = {}) {
  // Differs from node_row in nothing but the three trailing flags. With them set, an entry such as
  // {"curves"} is a full statement about that member: when a member of Track gains a doc text, its
  // entry has to change from the bare name to a call of documented.
  return {type, make, std::move(fields), {}, std::move(foreign), true, true, true};
}

// Sets name and doc and leaves the other members at their defaults. Both arguments are views, so
// they should be string literals or something else that outlives the rows. The texts passed in
// this file begin with a space, which is part of the text and must stay.
FieldRow documented(std::string_view name, std::string_view doc) { return {.name = name, .doc = doc}; }

// The cases of the state machine's Parameter. Unlike the property cases, all four have a row in
// animation_rows; others removes the active one, which leaves three foreign names per row.
const std::vector<std::string_view> kParameterCases = {"Weight@0", "Rule@0", "Index@0", "SamplingPoint@0"};

// The doc texts repeat those of the type word for word, punctuation included, so rewording one
// there calls for the same edit here. They sit in a function of their own to keep the table in
// animation_rows readable.
std::vector<FieldRow> signal_fields() {
  return {
      documented("id", " An id of the animation signal. Any event produced by the signal will have this id."),
      documented("name", " Name of the animation signal. Could be used to find the signal in a container of signals."),
      documented("time", " A position (in seconds) on an animation time line."),
      documented("enabled",
                 " The flag defines whether the signal is enabled or not. Disabled signals won't produce any events."),
  };
}

std::vector<FieldRow> track_binding_fields() {
  // Adjacent literals are joined with nothing between them. The space that ends "hash map of " is
  // therefore what keeps the text from reading "ofbindings"; breaking a line elsewhere must carry
  // its space along.
  return {
      documented("enabled",
                 " The binding could be disabled to temporarily prevent animation from affecting the target."),
      documented("target", " A target bound to a track. The actual track id is stored as a key in hash map of "
                           "bindings in the animation."),
  };
}

// Fields for the row of RootMotionSettings<H>. As before, the text for "node" is one string spread
// over two literals, joined at the space after "an".
std::vector<FieldRow> root_motion_fields() {
  return {
      documented("node", " A handle to a node which movement will be extracted and put in root motion field of an "
                         "animation to which these settings were set to."),
      documented("ignore_x_movement", " Keeps X part of the translational part of the motion."),
      documented("ignore_y_movement", " Keeps Y part of the translational part of the motion."),
      documented("ignore_z_movement", " Keeps Z part of the translational part of the motion."),
      documented("ignore_rotations", " Keeps rotational part of the motion."),
  };
}

// The generic types are checked as instantiated for scene nodes, with H as the handle type, yet
// their rows use the bare name: Animation<H> is "Animation". The resource row does carry its
// argument, as "Resource<AnimationTracksData>". AnimationPlayer is a scene node but sits here,
// where doc texts are pinned, while AnimationBlendingStateMachine is in scene_rows, where the
// flags are off.
std::vector<TypeRow> animation_rows() {
  // Some rows pin what stays out of a table. MachineLayer names "states" and "entry_state" as
  // foreign, so its table is the name, weight and mask, and Machine does the same with
  // "final_pose". A ValueBinding made by property has two named fields, reachable with the case
  // prefix but not as plain "name"; one made by position has none, hence the empty list.
  return {
      animation_row("AnimationTracksData", &make<AnimationTracksData>,
                    {documented("tracks", " Tracks of the animation. See [`Track`] docs for more info.")}),
      animation_row("Resource<AnimationTracksData>", &make<AnimationTracksDataResource>, {{"untyped"}}, {"tracks"}),
      animation_row("Track", &make<Track>, {{"binding"}, {"frames"}, {"id"}}),
      animation_row("TrackDataContainer", &make<TrackDataContainer>, {{"curves"}, {"kind"}}),
      animation_row("ValueBinding", &made<[] { return ValueBinding::property("base.name", ValueType::F32); }>,
                    {documented("Property@name", " A path to a property (`foo.bar.baz[1].Some@0`)"),
                     documented("Property@value_type", " Actual property type (only numeric properties are supported).")},
                    {"name", "Position@0"}),
      animation_row("ValueBinding", &made<[] { return ValueBinding::position(); }>, {}, {"Property@name"}),
      animation_row("AnimationSignal", &make<AnimationSignal>, signal_fields()),
      animation_row("TrackBinding", &make<TrackBinding<H>>, track_binding_fields()),
      animation_row("RootMotionSettings", &make<RootMotionSettings<H>>, root_motion_fields()),
      animation_row("Animation", &make<Animation<H>>,
                    {{"name"},
                     {"tracks_data"},
                     {"track_bindings"},
                     {"time_position"},
                     {"time_slice"},
                     {"speed"},
                     {"looped"},
                     {"enabled"},
                     {"signals"},
                     {"root_motion_settings"},
                     {"max_event_capacity"}}),
      animation_row("AnimationContainer", &make<AnimationContainer<H>>, {{"pool"}}),
      animation_row("ParameterContainer", &make<machine::ParameterContainer>, {{"parameters"}}),
      animation_row("ParameterDefinition", &make<machine::ParameterDefinition>,
                    {documented("name", " Name of the parameter."), documented("value", " Value of the parameter.")}),
      animation_row("Parameter", &made<[] { return machine::Parameter::weight(0.5f); }>, {{"Weight@0"}},
                    others(kParameterCases, "Weight@0")),
      animation_row("Parameter", &made<[] { return machine::Parameter::rule(true); }>, {{"Rule@0"}},
                    others(kParameterCases, "Rule@0")),
      animation_row("Parameter", &made<[] { return machine::Parameter::index(2); }>, {{"Index@0"}},
                    others(kParameterCases, "Index@0")),
      animation_row("Parameter", &made<[] { return machine::Parameter::sampling_point(glm::vec2(1.0f)); }>,
                    {{"SamplingPoint@0"}}, others(kParameterCases, "SamplingPoint@0")),
      animation_row("LayerMask", &make<machine::LayerMask<H>>, {{"excluded_bones"}}),
      animation_row("MachineLayer", &make<machine::MachineLayer<H>>, {{"name"}, {"weight"}, {"mask"}},
                    {"States", "ActiveState", "states", "entry_state"}),
      animation_row("Machine", &make<machine::Machine<H>>, {{"parameters"}, {"layers"}}, {"final_pose"}),
      animation_row("AnimationPlayer", &make<AnimationPlayer>,
                    {{"base"}, {"animations", kInheritable}, {"auto_apply"}}),
  };
}

// Runs the rows with pinned texts, so an edit to a doc text of these types can fail here with no
// change in behaviour.
TEST(SceneMemberTables, AnimationsTracksAndStateMachinesConform) { check_rows(animation_rows()); }

}  // namespace
}  // namespace torvu::scene_member_table_test
