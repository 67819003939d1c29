// The conversion case by case, from small text files: transforms, node kinds, the hierarchy,
// bones, material slots, the texture search and the animation tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <optional>

#include <fmt/format.h>
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "import/model/model_test_support.hpp"
#include "torvu-impl/import/fbx/convert.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::fbx::fbx_convert_cases_test {
namespace {

using namespace model_testing;

// Wraps the two sections in the smallest file these tests need. The sections go in as arguments,
// so their braces are taken literally: a caller doubles braces only inside its own format strings,
// and plain literals such as the empty skin deformer use single ones.
std::string file_of(std::string_view objects, std::string_view connections) {
  return fmt::format(
      "FBXHeaderExtension: {{\nFBXVersion: 7400\n}}\nObjects: {{\n{}\n}}\nConnections: {{\n{}\n}}\n", objects,
      connections);
}

// The class is always "Null", so what a model turns into is decided by the objects connected to
// it. The id is what the connection lines refer to, and `properties` lands inside its property
// block.
std::string model(i64 id, std::string_view name, std::string_view properties = "") {
  return fmt::format("Model: {}, \"Model::{}\", \"Null\" {{\nProperties70: {{\n{}\n}}\n}}\n", id, name,
                     properties);
}

// The property name fills both the name and the type field of the line. The trailing newline lets
// callers join several properties with a plain +.
std::string vec3(std::string_view property, glm::vec3 v) {
  return fmt::format("P: \"{0}\", \"{0}\", \"\", \"A\",{1},{2},{3}\n", property, v.x, v.y, v.z);
}

// `type` goes into LightType as it is. The decay start of 25 and the pure red are fixed, so tests
// can look for them in the converted light.
std::string light(i64 id, int type) {
  return fmt::format(
      "NodeAttribute: {}, \"NodeAttribute::L\", \"Light\" {{\nProperties70: {{\n"
      "P: \"LightType\", \"enum\", \"\", \"\",{}\nP: \"DecayStart\", \"Number\", \"\", \"A\",25\n"
      "P: \"Color\", \"Color\", \"\", \"A\",1,0,0\n}}\n}}\n",
      id, type);
}

// A triangle per polygon over `points` control points, with an optional material layer.
std::string triangle_geometry(i64 id, std::string_view material_layer = "") {
  // The last corner of a polygon is stored as -index - 1, so 0,1,-3 is the triangle 0, 1, 2. The
  // material layer is pasted inside the geometry's braces and has to end with a newline of its own
  // when it is not empty.
  return fmt::format(
      "Geometry: {}, \"Geometry::G\", \"Mesh\" {{\nVertices: *9 {{\na: 0,0,0,1,0,0,0,1,0\n}}\n"
      "PolygonVertexIndex: *3 {{\na: 0,1,-3\n}}\n{}}}\n",
      id, material_layer);
}

// The blend-shape deformer 20 of geometry 10, its channel 30 and the channel's shape 40 with
// the lists `lists`; `kSmileLinks` connects them.
std::string smile_blend_shape(std::string_view lists) {
  // `lists` is pasted into the shape's braces, so a caller can give it index and offset lists of
  // unequal length. The ids 20, 30 and 40 are fixed: a file using this must keep them free and
  // hold a geometry 10.
  return fmt::format(
      "Deformer: 20, \"Deformer::Morph\", \"BlendShape\" {{\n}}\n"
      "Deformer: 30, \"SubDeformer::Smile\", \"BlendShapeChannel\" {{\n}}\n"
      "Geometry: 40, \"Geometry::Smile\", \"Shape\" {{\n{}}}\n",
      lists);
}
// A connection names the child first and its owner second: deformer 20 belongs to geometry 10,
// channel 30 to deformer 20, shape 40 to channel 30.
constexpr std::string_view kSmileLinks = "C: \"OO\",20,10\nC: \"OO\",30,20\nC: \"OO\",40,30\n";

// Takes a text through the same three stages for the tests here: the document is read, its objects
// are linked into an FbxScene, and the conversion fills a fresh scene. Tests then look nodes up by
// name and compare what they hold, together with the result and the log lines.
class FbxConvertCases : public ScratchFolderTest {
 protected:
  struct Converted {
    Scene scene = Scene::make_new();
    // Holds success until the conversion assigns it, since a default std::expected<void, ...> has
    // a value.
    std::expected<void, FbxError> result;
    std::vector<LoggedLine> logged;
  };

  // The path is the one the model is said to come from, which matters to the texture search; the
  // bytes come from `text`, so no model file is written. A null pool gives the conversion no
  // threads to share work with.
  Converted convert_text(const std::string& text, const std::filesystem::path& model_path = "data/m.fbx",
                         ModelImportOptions options = {}, TaskPool* pool = nullptr) {
    Converted out;
    out.logged = log_of([&] {
      // The span only views `text`, which the caller keeps alive for the whole call. A failed
      // ASSERT in here leaves the lambda alone: the failure is recorded and `out` is still
      // returned.
      auto document = FbxDocument::read(std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
      ASSERT_TRUE(document) << document.error().to_string();
      auto components = FbxScene::from_document(*document);
      ASSERT_TRUE(components) << components.error().to_string();
      // Blocks until the conversion is finished, so the references it holds to `out.scene` and the
      // options do not outlive this call.
      out.result = block_on(convert(std::move(*components), manager(), out.scene, model_path, options, pool));
    });
    return out;
  }
  // Gives NONE instead of failing when no node has the name, which lets a test also assert that a
  // node is absent. Names should be unique within a test's file, as a single match is returned.
  static Handle<Node> find(const Graph& graph, std::string_view name) {
    auto found = graph.find(graph.root(), [&](const Node& node) { return node.name() == name; });
    return found ? found->first : Handle<Node>::NONE;
  }
};

// Both models are left unconnected, so their local transforms can be checked without a parent's
// share in them.
TEST_F(FbxConvertCases, TheTransformChain) {
  const auto converted = convert_text(
      file_of(model(1, "Pre", vec3("Lcl Rotation", {90, 0, 0}) + vec3("PreRotation", {0, 90, 0})) +
                  model(2, "Pivot", vec3("Lcl Rotation", {0, 0, 90}) + vec3("RotationPivot", {1, 0, 0})),
              ""));
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const Graph& graph = converted.scene.graph;
  // The pre rotation stands left of the rotation.
  const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0)) *
                             glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
  const glm::mat4 pre = graph.node(find(graph, "Pre")).base().local_transform().matrix();
  // Compared column by column with a tolerance, because sines and cosines of 90 degrees do not
  // come out as exact zeros and ones.
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(glm::all(glm::epsilonEqual(pre[c], expected[c], 1e-5f))) << c;
  // Rotated about x = 1: the local origin lands at (1, -1, 0).
  const glm::mat4 pivot = graph.node(find(graph, "Pivot")).base().local_transform().matrix();
  // Worked through: the pivot moves the origin to (-1, 0, 0), 90 degrees about z turns that to (0,
  // -1, 0), and moving the pivot back adds 1 in x, giving (1, -1, 0).
  EXPECT_TRUE(
      glm::all(glm::epsilonEqual(glm::vec3(pivot * glm::vec4(0, 0, 0, 1)), glm::vec3(1, -1, 0), 1e-5f)));
  // Without connections every node stays under the root, and nothing is animated.
  EXPECT_EQ(graph.node(find(graph, "Pre")).parent(), graph.root());
  EXPECT_EQ(graph.node(find(graph, "Pivot")).parent(), graph.root());
  // The player node is looked up by the name the conversion gives it, so its absence here shows
  // that rest transforms alone do not create one.
  EXPECT_EQ(find(graph, "AnimationPlayer"), Handle<Node>::NONE);
}

TEST_F(FbxConvertCases, NodeKindsByWhatTheModelHolds) {
  // Model 1 owns a geometry and a light at once; the check below expects the geometry to win and
  // the node to be a mesh.
  std::string objects = triangle_geometry(10) + light(20, 0) + model(1, "MeshAndLight");
  std::string connections = "C: \"OO\",10,1\nC: \"OO\",20,1\n";
  const char* names[] = {"Point", "Directional", "Spot", "Area", "Volume"};
  for (int type = 0; type < 5; ++type) {
    // Lights take the ids 30 to 34 and models 40 to 44, so the light of type 2 is object 32 and
    // hangs under model 42, "Spot".
    objects += light(30 + type, type) + model(40 + type, names[type]);
    connections += fmt::format("C: \"OO\",{},{}\n", 30 + type, 40 + type);
  }
  const auto converted = convert_text(file_of(objects, connections));
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const Graph& graph = converted.scene.graph;
  EXPECT_NE(graph.try_get_as<Mesh>(find(graph, "MeshAndLight")), nullptr);
  EXPECT_NE(graph.try_get_as<DirectionalLight>(find(graph, "Directional")), nullptr);
  const auto* spot = graph.try_get_as<SpotLight>(find(graph, "Spot"));
  ASSERT_NE(spot, nullptr);
  // The decay start of 25 becomes the distance of a spot light, and below the radius of a point
  // light.
  EXPECT_EQ(spot->distance.get(), 25.0f);
  EXPECT_EQ(spot->shadow_bias.get(), 0.00005f);
  // The text gives no cone angle, so this is the value used when the property is missing: a
  // quarter turn, in radians.
  EXPECT_FLOAT_EQ(spot->hotspot_cone_angle.get(), 1.5707964f);
  EXPECT_FALSE(spot->cookie_texture.get());
  // Area and volume lights have no node kind of their own in this conversion and come out as point
  // lights with the same values.
  for (const char* name : {"Point", "Area", "Volume"}) {
    const auto* point = graph.try_get_as<PointLight>(find(graph, name));
    ASSERT_NE(point, nullptr) << name;
    EXPECT_EQ(point->radius.get(), 25.0f);
    EXPECT_EQ(point->shadow_bias.get(), 0.025f);
    // The file's colour runs from 0 to 1 and the engine's from 0 to 255, so 1,0,0 becomes 255,0,0.
    EXPECT_EQ(point->base_light.color.get(), Color::opaque(255, 0, 0));
    EXPECT_EQ(point->base_light.intensity.get(), 1.0f);
    EXPECT_EQ(point->base_light.scatter.get(), glm::vec3(0.03f));
    EXPECT_TRUE(point->base_light.scatter_enabled.get());
  }
}

TEST_F(FbxConvertCases, AParentRingIsRefusedWithAWarning) {
  // With the child named first, the links say B under A, A under B and C under B. The first two
  // form the ring, and C hangs off it.
  const auto converted = convert_text(file_of(model(1, "A") + model(2, "B") + model(3, "C"),
                                              "C: \"OO\",2,1\nC: \"OO\",1,2\nC: \"OO\",3,2\n"));
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const Graph& graph = converted.scene.graph;
  const Handle<Node> a = find(graph, "A"), b = find(graph, "B"), c = find(graph, "C");
  // One link of the ring holds; the one that would close it is refused.
  EXPECT_TRUE((graph.node(a).parent() == b) != (graph.node(b).parent() == a));
  // The refusal touches only the link that closes the ring; C's own link is still made.
  EXPECT_EQ(graph.node(c).parent(), b);
  const auto warnings = lines_at(converted.logged, LogLevel::Warning);
  // Exactly one warning: the links that hold are not reported. Which model it names is left open,
  // as is which of the two links is refused.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("FBX: the model ")) << warnings[0];
}

// A skinned geometry of `bones` triangles, each corner bound to its own bone.
std::string skinned(int bones) {
  // Cluster ids start at 1000 and bone model ids at 2000, so the two ranges stay apart for up to
  // 1000 bones.
  std::string objects;
  std::string connections = "C: \"OO\",10,1\nC: \"OO\",20,10\n";
  std::string vertices, indices;
  for (int t = 0; t < bones; ++t) {
    // Triangle t has its corners at (t,0,0), (t,1,0) and (t,0,1). No two triangles share a
    // position, so welding cannot merge corners that belong to different bones.
    vertices += fmt::format("{}{},0,0,{},1,0,{},0,1", t ? "," : "", t, t, t);
    // For t = 1 this writes 3,4,-6: points 3, 4 and 5, the last one marked as the end of the
    // polygon.
    indices += fmt::format("{}{},{},{}", t ? "," : "", 3 * t, 3 * t + 1, -(3 * t + 2) - 1);
  }
  objects += fmt::format(
      "Geometry: 10, \"Geometry::G\", \"Mesh\" {{\nVertices: *{} {{\na: {}\n}}\n"
      "PolygonVertexIndex: *{} {{\na: {}\n}}\n}}\n",
      9 * bones, vertices, 3 * bones, indices);
  objects += "Deformer: 20, \"Deformer::Skin\", \"Skin\" {\n}\n" + model(1, "Body");
  for (int b = 0; b < bones; ++b) {
    // Cluster b binds points 3b to 3b + 2 with full weight, and its transform is the identity. The
    // bone is the model connected to the cluster, so the cluster's own name plays no part and is
    // the same throughout.
    objects += fmt::format(
        "Deformer: {}, \"SubDeformer::C\", \"Cluster\" {{\nIndexes: *3 {{\na: {},{},{}\n}}\n"
        "Weights: *3 {{\na: 1,1,1\n}}\nTransform: *16 {{\na: 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n}}\n}}\n",
        1000 + b, 3 * b, 3 * b + 1, 3 * b + 2);
    objects += model(2000 + b, fmt::format("Bone{}", b));
    connections += fmt::format("C: \"OO\",{0},20\nC: \"OO\",{1},{0}\n", 1000 + b, 2000 + b);
  }
  return file_of(objects, connections);
}

TEST_F(FbxConvertCases, BonesOnSurfaces) {
  const auto three = convert_text(skinned(3));
  ASSERT_TRUE(three.result) << three.result.error().to_string();
  const Graph& graph = three.scene.graph;
  const auto* body = graph.try_get_as<Mesh>(find(graph, "Body"));
  ASSERT_NE(body, nullptr);
  const Surface& surface = body->surfaces.get()[0];
  // The order matters as well as the content: the vertices name a bone by its place in this list.
  EXPECT_EQ(surface.bones.get(),
            (std::vector<Handle<Node>>{find(graph, "Bone0"), find(graph, "Bone1"), find(graph, "Bone2")}));
  ASSERT_EQ(surface.vertex_weights.size(), 9u);
  // `vertices` refers into what `data` gives access to, so `data` has to stay in scope while it is
  // read.
  const auto data = surface.data.get().data_ref();
  const VertexBuffer& vertices = data->vertex_buffer;
  const auto& index_attribute = vertices.attribute(VertexAttributeUsage::BoneIndices);
  ASSERT_TRUE(index_attribute);
  for (u32 v = 0; v < 9; ++v) {
    // The first byte of the attribute is the strongest claim here, since each corner has a single
    // bone. With three corners to a triangle, v / 3 is the bone: vertex 4 reads 1.
    EXPECT_EQ(vertices.data[v * vertices.vertex_size + index_attribute->offset], v / 3) << v;
    // The weight set names the same bone by its node handle, so the two records of a corner's
    // binding are checked against each other.
    EXPECT_EQ(surface.vertex_weights[v].weights[0].effector, ErasedHandle(surface.bones.get()[v / 3]));
  }

  // Bone indices are bytes: a 257th bone cannot be named.
  const auto many = convert_text(skinned(257));
  // Indices run from 0 to 255, so 256 bones would still fit. The whole conversion fails instead of
  // dropping the bone that is left over.
  ASSERT_FALSE(many.result);
  EXPECT_EQ(many.result.error().to_string(),
            "FBX: An error has occurred: a surface is bound to 257 bones, more than 256");
}

TEST_F(FbxConvertCases, MaterialSlots) {
  std::string materials;
  std::string connections = "C: \"OO\",10,1\n";
  for (int m = 0; m < 3; ++m) {
    materials +=
        fmt::format("Material: {}, \"Material::M{}\", \"\" {{\nProperties70: {{\n}}\n}}\n", 100 + m, m);
    // The order of these links sets the slots: material 100 is slot 0, 101 is slot 1 and 102 is
    // slot 2.
    connections += fmt::format("C: \"OO\",{},1\n", 100 + m);
  }
  // One index for the whole geometry: 2 puts its only triangle into the third slot.
  const std::string all_same =
      "LayerElementMaterial: 0 {\nMappingInformationType: \"AllSame\"\n"
      "ReferenceInformationType: \"IndexToDirect\"\nMaterials: *1 {\na: 2\n}\n}\n";
  const auto converted =
      convert_text(file_of(triangle_geometry(10, all_same) + materials + model(1, "Three"), connections));
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const auto* mesh = converted.scene.graph.try_get_as<Mesh>(find(converted.scene.graph, "Three"));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->surfaces.get().size(), 3u);
  std::vector<usize> triangles;
  for (const Surface& surface : mesh->surfaces.get()) {
    triangles.push_back(surface.data.get().data_ref()->geometry_buffer.triangles.size());
  }
  // Slots without triangles still get a surface. Leaving them out would shift the later ones, and
  // a surface's place would no longer match its material's.
  EXPECT_EQ(triangles, (std::vector<usize>{0, 0, 1}));

  // Without materials: one surface with a standard material, and nothing logged.
  const auto plain = convert_text(file_of(triangle_geometry(10) + model(1, "Plain"), "C: \"OO\",10,1\n"));
  ASSERT_TRUE(plain.result);
  const auto* single = plain.scene.graph.try_get_as<Mesh>(find(plain.scene.graph, "Plain"));
  ASSERT_EQ(single->surfaces.get().size(), 1u);
  EXPECT_TRUE(lines_at(plain.logged, LogLevel::Warning).empty());
  EXPECT_TRUE(lines_at(plain.logged, LogLevel::Error).empty());
}

TEST_F(FbxConvertCases, TexturesAreSearchedByTheImportOptions) {
  const std::string text =
      file_of(triangle_geometry(10) + model(1, "M") +
                  "Material: 100, \"Material::Paint\", \"\" {\nProperties70: {\n}\n}\n"
                  "Texture: 200, \"Texture::k\", \"\" {\nRelativeFilename: \"C:\\tex\\k.png\"\n}\n",
              "C: \"OO\",10,1\nC: \"OO\",100,1\nC: \"OP\",200,100, \"DiffuseColor\"\n");
  // Converts the same text again for each set of options. The checks inside are EXPECTs because a
  // fatal ASSERT returns nothing, which a lambda with a return value does not allow. An empty
  // optional means that the material ended up without a diffuse texture.
  const auto texture_of = [&](const ModelImportOptions& options) -> std::optional<Resource<Texture>> {
    const auto converted = convert_text(text, "data/weapons/m.fbx", options);
    EXPECT_TRUE(converted.result);
    const auto* mesh = converted.scene.graph.try_get_as<Mesh>(find(converted.scene.graph, "M"));
    const Resource<Material> material(mesh->surfaces.get()[0].material.get());
    const auto texture = material.data_ref()->texture("diffuseTexture");
    if (!texture) return std::nullopt;
    return *texture;
  };
  // Wrapped in an optional so that it compares directly with what `texture_of` returns.
  const auto requested = [&](const char* path) { return std::optional(manager().request<Texture>(path)); };
  const ModelImportOptions recursive_up{MaterialSearchOptions{MaterialSearchOptions::RecursiveUp{}}};
  // Nowhere yet: the model's folder, its parent and the working folder are tried.
  EXPECT_EQ(texture_of(recursive_up), std::nullopt);
  // The files are written from the farthest folder to the nearest. Each new one is closer to the
  // model than those already there, so each step shows that the nearest match wins; written the
  // other way round, the later checks would prove nothing.
  write("k.png", bmp_image(1, 1));
  EXPECT_EQ(texture_of(recursive_up), requested("k.png"));
  write("data/k.png", bmp_image(1, 1));
  EXPECT_EQ(texture_of(recursive_up), requested("data/k.png"));
  write("data/weapons/k.png", bmp_image(1, 1));
  EXPECT_EQ(texture_of(recursive_up), requested("data/weapons/k.png"));
  // Taken as the options say, without looking.
  EXPECT_EQ(texture_of(ModelImportOptions{
                MaterialSearchOptions{MaterialSearchOptions::MaterialsDirectory{"textures"}}}),
            requested("textures/k.png"));
  // The stored path is used whole, drive included, with its backslashes turned into forward
  // slashes. With a materials directory, just the file name k.png was kept.
  EXPECT_EQ(texture_of(ModelImportOptions{MaterialSearchOptions{MaterialSearchOptions::UsePathDirectly{}}}),
            requested("C:/tex/k.png"));
}

// One model has a keyed rotation, the other only a property that the conversion has no track for.
// Both must still get full tracks, as a player writes all axes of a property together and would
// otherwise lose the rest pose on those without keys.
TEST_F(FbxConvertCases, AnimationTracksFillEveryAxis) {
  const std::string text =
      file_of(model(1, "Turned", vec3("Lcl Rotation", {90, 0, 0}) + vec3("Lcl Translation", {1, 2, 3})) +
                  "AnimationCurveNode: 50, \"AnimCurveNode::R\", \"\" {\n}\n"
                  "AnimationCurve: 60, \"AnimCurve::\", \"\" {\nKeyTime: *2 {\na: 0,92372316000\n}\n"
                  "KeyValueFloat: *2 {\na: 0,90\n}\n}\n"
                  "AnimationCurve: 61, \"AnimCurve::\", \"\" {\nKeyTime: *0 {\na: \n}\nKeyValueFloat: *0 "
                  "{\na: \n}\n}\n" +
                  model(2, "Unknown") + "AnimationCurveNode: 70, \"AnimCurveNode::Visibility\", \"\" {\n}\n",
              "C: \"OP\",50,1, \"Lcl Rotation\"\nC: \"OP\",60,50, \"d|Y\"\nC: \"OP\",61,50, \"d|Z\"\nC: "
              "\"OP\",70,2, \"Visibility\"\n");
  const auto converted = convert_text(text);
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const Graph& graph = converted.scene.graph;
  const auto* player = graph.try_get_as<AnimationPlayer>(find(graph, "AnimationPlayer"));
  ASSERT_NE(player, nullptr);
  const NodeAnimation& animation = *player->animations.get().pool.begin();
  // The last key stands at 92372316000 and the slice is to end at 2, so 46186158000 units of key
  // time make one second.
  EXPECT_EQ(animation.time_slice.end, 2.0f);
  // Two nodes with three tracks each: position, rotation and scale. The model with the visibility
  // curve counts too.
  EXPECT_EQ(animation.track_bindings.size(), 6u);
  const Handle<Node> turned = find(graph, "Turned");
  animation_detail::for_each_track(animation.tracks_data, [&](const Track& track) {
    // A track knows only its id; the binding under that id tells which node it drives.
    const bool of_turned = animation.track_bindings.at(track.id).target == turned;
    const auto& curves = track.frames.curves;
    // One curve per axis, checked first because the lines below index up to curves[2]. A failed
    // ASSERT leaves this call of the lambda only, and the remaining tracks are still visited.
    ASSERT_EQ(curves.size(), 3u);
    if (track.binding == ValueBinding::rotation()) {
      // The rest rotation in radians where nothing is keyed (also under an empty curve).
      EXPECT_FLOAT_EQ(curves[0].keys()[0].value, of_turned ? 1.5707963f : 0.0f);
      if (of_turned) {
        // Y is the keyed axis: its two keys stay, and the second goes from 90 degrees to 1.5707963
        // radians.
        ASSERT_EQ(curves[1].keys().size(), 2u);
        EXPECT_EQ(curves[1].keys()[1].kind.tag(), CurveKeyKindTag::Linear);
        EXPECT_FLOAT_EQ(curves[1].keys()[1].value, 1.5707963f);
        // Z has a curve with no keys. It is treated like a missing one and gets a single key from
        // the rest value.
        EXPECT_EQ(curves[2].keys().size(), 1u);
      }
    } else if (track.binding == ValueBinding::position()) {
      // The rest translation is 1,2,3, so z holds 3 on the turned node. The other node has no
      // translation in the file and rests at 0.
      EXPECT_EQ(curves[2].keys()[0].value, of_turned ? 3.0f : 0.0f);
      EXPECT_EQ(curves[2].keys()[0].kind.tag(), CurveKeyKindTag::Constant);
    } else {
      // What remains is the scale, which the text never mentions and which therefore rests at 1 on
      // both nodes.
      EXPECT_EQ(curves[0].keys()[0].value, 1.0f);
    }
  });
}

TEST_F(FbxConvertCases, PolygonsAndTheDefaultsOfMissingLayers) {
  // A polygon of two entries is skipped; the last one closes at the end of the list without a
  // terminator. No normal or UV layer: the normal points up and v = 1 - 0.
  const auto converted = convert_text(
      file_of("Geometry: 10, \"Geometry::G\", \"Mesh\" {\nVertices: *18 {\n"
              "a: 0,0,0,1,0,0,1,1,0,0,1,0,5,5,5,6,6,6\n}\nPolygonVertexIndex: *6 {\na: 4,-6,0,1,2,3\n}\n}\n" +
                  model(1, "Quad"),
              "C: \"OO\",10,1\n"));
  // The entries read 4,-6 as the polygon 4, 5, which is too short, and then 0,1,2,3 as a quad
  // whose last entry is not negative.
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const auto* mesh = converted.scene.graph.try_get_as<Mesh>(find(converted.scene.graph, "Quad"));
  ASSERT_NE(mesh, nullptr);
  const auto data = mesh->surfaces.get()[0].data.get().data_ref();
  EXPECT_EQ(data->geometry_buffer.triangles.size(), 2u);
  const VertexBuffer& vertices = data->vertex_buffer;
  // The two triangles of the quad share two corners, so six corners weld to four vertices.
  ASSERT_EQ(vertices.vertex_count, 4u);
  for (u32 v = 0; v < vertices.vertex_count; ++v) {
    // Point 4, at x = 5, is used only by the skipped polygon; finding it here would mean that the
    // polygon had left vertices behind.
    EXPECT_NE(vertices.read_vec3(v, VertexAttributeUsage::Position).value().x, 5.0f) << v;
    EXPECT_EQ(vertices.read_vec3(v, VertexAttributeUsage::Normal).value(), glm::vec3(0, 1, 0)) << v;
    EXPECT_EQ(vertices.read_vec2(v, VertexAttributeUsage::TexCoord0).value(), glm::vec2(0, 1)) << v;
  }

  // Blend shapes on a model's first geometry and none on its second: a warning, and the mesh
  // keeps the second geometry's (empty) list.
  const auto two =
      convert_text(file_of(triangle_geometry(10) + triangle_geometry(11) + model(1, "Two") +
                               smile_blend_shape("Indexes: *1 {\na: 0\n}\nVertices: *3 {\na: 0,0,1\n}\n"),
                           "C: \"OO\",10,1\nC: \"OO\",11,1\n" + std::string(kSmileLinks)));
  ASSERT_TRUE(two.result) << two.result.error().to_string();
  const auto* both = two.scene.graph.try_get_as<Mesh>(find(two.scene.graph, "Two"));
  ASSERT_NE(both, nullptr);
  // Each geometry of the model gives a surface of its own, in the order of their links.
  EXPECT_EQ(both->surfaces.get().size(), 2u);
  EXPECT_TRUE(both->blend_shapes.get().empty());
  // The first surface keeps its blend-shape data even though the mesh's list no longer names any.
  EXPECT_TRUE(both->surfaces.get()[0].data.get().data_ref()->blend_shapes_container);
  EXPECT_EQ(lines_at(two.logged, LogLevel::Warning),
            std::vector<std::string>{"More than two geoms with blend shapes?"});
}

// A grid of `cells` × `cells` cells over control points whose last row is repeated as points of
// their own (the same positions, so corners of both rows weld). Cells are quads, triangle pairs
// and now and then a polygon naming a point that does not exist (dropped) or of two corners;
// normals by corner with seams, UVs by control point. `extra` adds layers inside the geometry.
std::string big_grid_geometry(int cells, std::string_view extra, int normals_missing = 0) {
  // A row has `side` points and there are cells + 2 rows, the last one a copy. With 100 cells that
  // is 101 × 102 = 10302 points.
  const int side = cells + 1;
  std::string vertices, uvs;
  int points = 0;
  for (int y = 0; y <= side; ++y) {
    // Holds the height at the last real row, so the extra row repeats its positions and UVs under
    // new point numbers.
    const int row = std::min(y, cells);
    for (int x = 0; x <= cells; ++x) {
      vertices += fmt::format("{}{},{},0", points ? "," : "", x, row);
      uvs += fmt::format("{}{},{}", points ? "," : "", f32(x) / f32(cells), f32(row) / f32(cells));
      ++points;
    }
  }
  std::string indices, normals;
  int entries = 0;
  // Writes a polygon's corners and one normal for each, so the two lists stay in step. A seam
  // polygon gets another normal than its neighbours, which keeps its corners from welding with
  // theirs even where the positions agree.
  const auto add = [&](std::initializer_list<int> polygon, bool seam) {
    usize k = 0;
    for (const int point : polygon) {
      const bool last = ++k == polygon.size();
      indices += fmt::format("{}{}", entries ? "," : "", last ? -point - 1 : point);
      normals += fmt::format("{}{}", entries ? "," : "", seam ? "0,1,0" : "0,0,1");
      ++entries;
    }
  };
  for (int y = 0; y < cells; ++y) {
    for (int x = 0; x < cells; ++x) {
      // Corner a is the lower left of the cell, b lies to its right, c above a and d above b. With
      // 100 cells, cell (1, 0) has the points 1, 2, 102 and 103.
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      // The top row of cells uses the repeated points.
      const int c2 = y + 1 == cells ? c + side : c, d2 = y + 1 == cells ? d + side : d;
      // A fixed pattern, so that each run builds the same mesh. The large-mesh test repeats this
      // formula to count polygons, so the two have to change together.
      const int kind = (x * 7 + y * 3) % 11;
      if (kind == 0) {
        // Ten times the number of points is past the end of the list, whatever the grid's size.
        add({a, b, 10 * points}, false);
      } else if (kind == 1) {
        add({a, b}, false);
      } else if (kind < 6) {
        add({a, b, d2, c2}, kind == 2);
      } else {
        add({a, b, d2}, kind == 6);
        add({a, d2, c2}, false);
      }
    }
  }
  // Normals short of the list: its last corners have none.
  for (int k = 0; k < normals_missing; ++k) {
    // Cuts at the third comma from the end, which removes one x,y,z: 0,0,1,0,0,1 becomes 0,0,1. At
    // least one normal has to remain, or there is no third comma to find.
    normals.resize(normals.rfind(',', normals.rfind(',', normals.rfind(',') - 1) - 1));
  }
  // The count written before the list has to follow the cut, so that the file itself stays well
  // formed and only the normals run short.
  const int normal_count = 3 * (entries - normals_missing);
  return fmt::format(
      "Geometry: 10, \"Geometry::G\", \"Mesh\" {{\nVertices: *{} {{\na: {}\n}}\n"
      "PolygonVertexIndex: *{} {{\na: {}\n}}\n"
      "LayerElementNormal: 0 {{\nMappingInformationType: \"ByPolygonVertex\"\n"
      "ReferenceInformationType: \"Direct\"\nNormals: *{} {{\na: {}\n}}\n}}\n"
      "LayerElementUV: 0 {{\nMappingInformationType: \"ByVertice\"\nReferenceInformationType: \"Direct\"\n"
      "UV: *{} {{\na: {}\n}}\n}}\n{}}}\n",
      3 * points, vertices, entries, indices, normal_count, normals, 2 * points, uvs, extra);
}

// What a converted mesh holds, byte for byte, surface by surface.
struct MeshContent {
  // The four lists run in parallel, one entry per surface in the mesh's order.
  std::vector<std::vector<u8>> vertex_bytes;
  std::vector<std::vector<TriangleDefinition>> triangles;
  std::vector<std::vector<VertexWeightSet>> weights;
  // An empty entry stands for a surface without blend-shape storage.
  std::vector<std::vector<u8>> blend_shape_texels;
};

void expect_same_content(const MeshContent& got, const MeshContent& expected) {
  // Comes first and is fatal because the loop indexes `got` by the expected count. It covers the
  // other three lists too, as `content_of` adds one entry to each of them per surface.
  ASSERT_EQ(got.vertex_bytes.size(), expected.vertex_bytes.size());
  for (usize s = 0; s < expected.vertex_bytes.size(); ++s) {
    SCOPED_TRACE(fmt::format("surface {}", s));
    EXPECT_EQ(got.vertex_bytes[s].size(), expected.vertex_bytes[s].size());
    // Compared inside EXPECT_TRUE so that a mismatch prints a short label and not the many
    // thousands of bytes on both sides.
    EXPECT_TRUE(got.vertex_bytes[s] == expected.vertex_bytes[s]) << "vertex bytes";
    EXPECT_TRUE(got.triangles[s] == expected.triangles[s]) << "triangles";
    EXPECT_TRUE(got.weights[s] == expected.weights[s]) << "weight sets";
    EXPECT_TRUE(got.blend_shape_texels[s] == expected.blend_shape_texels[s]) << "blend-shape offsets";
  }
}

MeshContent content_of(const Mesh& mesh) {
  MeshContent content;
  for (const Surface& surface : mesh.surfaces.get()) {
    const auto data = surface.data.get().data_ref();
    content.vertex_bytes.push_back(data->vertex_buffer.data.bytes);
    content.triangles.push_back(data->geometry_buffer.triangles);
    content.weights.push_back(surface.vertex_weights);
    std::vector<u8> texels;
    // Surfaces without shapes fall through with `texels` empty and still push an entry, which
    // keeps the lists aligned.
    if (data->blend_shapes_container && data->blend_shapes_container->blend_shape_storage) {
      const Resource<Texture> storage(*data->blend_shapes_container->blend_shape_storage);
      if (const auto level = storage.data_ref()->mip_level_data(0)) texels.assign(level->begin(), level->end());
    }
    content.blend_shape_texels.push_back(std::move(texels));
  }
  return content;
}

// Converts `text` into `scene` with `pool`'s threads sharing the corners, telling `done` whether it
// converted.
Task<void> convert_on(std::string text, ResourceManager manager, Scene& scene, TaskPool& pool,
                      std::promise<bool>& done) {
  // `text` is held by the coroutine itself and so outlives the spawning call. `scene`, `pool` and
  // `done` are references: the caller keeps them alive and leaves the scene alone until `done` is
  // set.
  auto document = FbxDocument::read(std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
  if (!document) {
    // A coroutine cannot use the fatal ASSERTs, which return plainly, so failure travels through
    // the promise. The early exits have to set it too, or the waiting test would never wake.
    done.set_value(false);
    co_return;
  }
  auto components = FbxScene::from_document(*document);
  if (!components) {
    done.set_value(false);
    co_return;
  }
  const auto result = co_await convert(std::move(*components), manager, scene, "data/m.fbx", {}, &pool);
  done.set_value(result.has_value());
}

// A mesh large enough for a pool's threads to share its corners comes out the same with and
// without them: vertices, triangles, weight sets and blend-shape offsets, with one material or
// polygons spread over three, skinned or not, on pools of one and three threads and from the
// only thread of its pool; a corner without a normal fails it the same way.
TEST_F(FbxConvertCases, ALargeMeshIsTheSameWhetherAPoolSharesItsCorners) {
  constexpr int kCells = 100;
  // Stops before the count, which is known only once the polygons have been gone through.
  std::string materials_layer = "LayerElementMaterial: 0 {\nMappingInformationType: \"ByPolygon\"\n"
                                "ReferenceInformationType: \"IndexToDirect\"\nMaterials: *";
  std::string material_list;
  int polygons = 0;
  for (int y = 0; y < kCells; ++y) {
    for (int x = 0; x < kCells; ++x) {
      const int kind = (x * 7 + y * 3) % 11;
      // Counts what the grid writes, not what survives: the layer has an entry for each polygon in
      // the file, so the dropped ones of kinds 0 and 1 need one as well. Kinds from 6 up are two
      // triangles.
      for (int p = 0; p < (kind >= 6 ? 2 : 1); ++p) {
        // Runs of five polygons per material: 0 to 4 take material 0, 5 to 9 material 1, 10 to 14
        // material 2, and 15 starts again at 0.
        material_list += fmt::format("{}{}", polygons ? "," : "", (polygons / 5) % 3);
        ++polygons;
      }
    }
  }
  materials_layer += fmt::format("{} {{\na: {}\n}}\n}}\n", polygons, material_list);
  std::string materials, material_links;
  for (int m = 0; m < 3; ++m) {
    materials += fmt::format("Material: {}, \"Material::M{}\", \"\" {{\nProperties70: {{\n}}\n}}\n", 100 + m, m);
    material_links += fmt::format("C: \"OO\",{},1\n", 100 + m);
  }
  // Two bones over the first points, and a blend shape moving some of them.
  std::string skin = "Deformer: 20, \"Deformer::Skin\", \"Skin\" {\n}\n";
  std::string skin_links = "C: \"OO\",20,10\n";
  for (int b = 0; b < 2; ++b) {
    std::string indexes, weights;
    for (int k = 0; k < 3000; ++k) {
      // Bone 0 takes the even points and bone 1 the odd ones, up to 5999 of the grid's 10302,
      // which leaves the rest of the mesh unbound. The weights step through 0.25, 0.5, 0.75 and 1.
      indexes += fmt::format("{}{}", k ? "," : "", k * 2 + b);
      weights += fmt::format("{}{}", k ? "," : "", 0.25f * f32(1 + (k + b) % 4));
    }
    skin += fmt::format(
        "Deformer: {}, \"SubDeformer::C\", \"Cluster\" {{\nIndexes: *3000 {{\na: {}\n}}\n"
        "Weights: *3000 {{\na: {}\n}}\nTransform: *16 {{\na: 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n}}\n}}\n",
        1000 + b, indexes, weights);
    skin += model(2000 + b, fmt::format("Bone{}", b));
    skin_links += fmt::format("C: \"OO\",{0},20\nC: \"OO\",{1},{0}\n", 1000 + b, 2000 + b);
  }
  std::string shape_indexes, shape_offsets;
  for (int k = 0; k < 500; ++k) {
    // Spreads the moved points over the grid; the last is 499 × 17 = 8483, still within its
    // points. The offsets are 0.5, 1.5 or 2.5 along z.
    shape_indexes += fmt::format("{}{}", k ? "," : "", k * 17);
    shape_offsets += fmt::format("{}0,0,{}", k ? "," : "", 0.5f + f32(k % 3));
  }
  const std::string blend_shape = smile_blend_shape(fmt::format(
      "Indexes: *500 {{\na: {}\n}}\nVertices: *1500 {{\na: {}\n}}\n", shape_indexes, shape_offsets));

  struct Case {
    const char* name;
    std::string file;
    // Whether the conversion is to succeed; where it is false, the error texts are compared in
    // place of meshes.
    bool converts;
  };
  const std::string base_links = "C: \"OO\",10,1\n";
  // Five missing normals are needed for the failing case. The last cell, (99, 99), has kind 990 %
  // 11 = 0, a dropped polygon of three corners. The other two belong to the quad of cell (98, 99),
  // of kind 983 % 11 = 4, which is converted.
  const Case cases[] = {
      {"one material", file_of(big_grid_geometry(kCells, "") + model(1, "Grid"), base_links), true},
      {"three materials by polygon",
       file_of(big_grid_geometry(kCells, materials_layer) + materials + model(1, "Grid"), base_links + material_links),
       true},
      {"skinned with a blend shape",
       file_of(big_grid_geometry(kCells, "") + model(1, "Grid") + skin + blend_shape,
               base_links + skin_links + std::string(kSmileLinks)),
       true},
      {"the last corners without normals", file_of(big_grid_geometry(kCells, "", 5) + model(1, "Grid"), base_links),
       false},
      // Enough triangles that the pool works out the tangents, from directions the chunks found.
      {"a larger grid", file_of(big_grid_geometry(kCells * 3 / 2, "") + model(1, "Grid"), base_links), true},
  };
  // `one` is used again at the end, where the conversion itself runs on its only thread.
  TaskPool one(1);
  TaskPool three(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run without a pool is the reference for both pools.
    const auto serial = convert_text(c.file);
    // The error is read only when there is one, since asking a successful result for it is
    // undefined.
    ASSERT_EQ(bool(serial.result), c.converts) << (serial.result ? "" : serial.result.error().to_string());
    const auto* serial_mesh = serial.scene.graph.try_get_as<Mesh>(find(serial.scene.graph, "Grid"));
    if (c.converts) {
      ASSERT_NE(serial_mesh, nullptr);
      usize triangles = 0;
      for (const Surface& surface : serial_mesh->surfaces.get())
        triangles += surface.data.get().data_ref()->geometry_buffer.triangles.size();
      // Keeps the grid from shrinking unnoticed. About nine cells in eleven give two triangles, so
      // 100 × 100 cells come to roughly 16,360.
      ASSERT_GT(triangles, 15000u);
    }
    for (TaskPool* pool : {&one, &three}) {
      SCOPED_TRACE(pool->thread_count());
      const auto shared = convert_text(c.file, "data/m.fbx", {}, pool);
      ASSERT_EQ(bool(shared.result), c.converts);
      if (!c.converts) {
        // The text has to match as well, so the error does not depend on which thread met a bad
        // corner first.
        EXPECT_EQ(shared.result.error().to_string(), serial.result.error().to_string());
        continue;
      }
      const auto* mesh = shared.scene.graph.try_get_as<Mesh>(find(shared.scene.graph, "Grid"));
      ASSERT_NE(mesh, nullptr);
      expect_same_content(content_of(*mesh), content_of(*serial_mesh));
      // Compares the lines in order, so warnings may not be repeated or lost when the work is
      // shared.
      EXPECT_EQ(lines_at(shared.logged, LogLevel::Warning), lines_at(serial.logged, LogLevel::Warning));
    }
  }

  // From the only thread of the pool it shares the corners with, as the model loader runs it:
  // the queued helpers cannot start until the conversion returns, and it does not wait for them.
  const auto serial = convert_text(cases[1].file);
  ASSERT_TRUE(serial.result);
  // Declared ahead of the spawn, because the coroutine writes into both by reference.
  Scene scene = Scene::make_new();
  std::promise<bool> converted;
  one.spawn(convert_on(cases[1].file, manager(), scene, one, converted));
  // Blocks the test's own thread, not the pool's. A conversion that waited for its helpers would
  // hang here. Once the value arrives, the scene's contents are visible to this thread.
  ASSERT_TRUE(converted.get_future().get());
  const auto* mesh = scene.graph.try_get_as<Mesh>(find(scene.graph, "Grid"));
  ASSERT_NE(mesh, nullptr);
  expect_same_content(content_of(*mesh), content_of(*serial.scene.graph.try_get_as<Mesh>(find(serial.scene.graph, "Grid"))));
}

TEST_F(FbxConvertCases, HostileGeometryIsBoundedOrRefused) {
  // A polygon of 1100 corners is cut as a fan from its first corner.
  std::string vertices, indices;
  for (int k = 0; k < 1100; ++k) {
    const f32 angle = 6.2831853f * f32(k) / 1100.0f;
    vertices += fmt::format("{}{},{},0", k ? "," : "", std::cos(angle), std::sin(angle));
    // The last point, 1099, is written as -1100 and closes the polygon.
    indices += fmt::format("{}{}", k ? "," : "", k + 1 == 1100 ? -1100 : k);
  }
  const auto fan = convert_text(
      file_of(fmt::format("Geometry: 10, \"Geometry::G\", \"Mesh\" {{\nVertices: *3300 {{\na: {}\n}}\n"
                          "PolygonVertexIndex: *1100 {{\na: {}\n}}\n}}\n",
                          vertices, indices) +
                  model(1, "Fan"),
              "C: \"OO\",10,1\n"));
  ASSERT_TRUE(fan.result) << fan.result.error().to_string();
  const auto* mesh = fan.scene.graph.try_get_as<Mesh>(find(fan.scene.graph, "Fan"));
  const auto data = mesh->surfaces.get()[0].data.get().data_ref();
  // A fan over n corners has n - 2 triangles, here 1100 - 2.
  ASSERT_EQ(data->geometry_buffer.triangles.size(), 1098u);
  // The first corner becomes vertex 0 and opens each triangle of the fan.
  for (const TriangleDefinition& t : data->geometry_buffer.triangles) EXPECT_EQ(t[0], 0u);

  // A shape whose index list is longer than its lists: the offsets past them are skipped.
  const auto shape =
      convert_text(file_of(triangle_geometry(10) + model(1, "Morph") +
                               smile_blend_shape("Indexes: *3 {\na: 0,1,2\n}\nVertices: *3 {\na: 0,0,1\n}\n"
                                                 "Normals: *3 {\na: 0,1,0\n}\n"),
                           "C: \"OO\",10,1\n" + std::string(kSmileLinks)));
  // The shape names points 0, 1 and 2 but holds one offset and one normal, so only point 0 has
  // anything to read.
  ASSERT_TRUE(shape.result) << shape.result.error().to_string();
  {
    const auto* morph = shape.scene.graph.try_get_as<Mesh>(find(shape.scene.graph, "Morph"));
    ASSERT_NE(morph, nullptr);
    const auto data = morph->surfaces.get()[0].data.get().data_ref();
    ASSERT_TRUE(data->blend_shapes_container);
    ASSERT_TRUE(data->blend_shapes_container->blend_shape_storage);
    const Resource<Texture> storage(*data->blend_shapes_container->blend_shape_storage);
    const auto bytes = storage.data_ref()->mip_level_data(0);
    ASSERT_TRUE(bytes);
    // Three half-float triples per vertex: position, normal and tangent offsets.
    const auto half_at = [&](usize vertex, usize slot, usize axis) {
      u16 h = 0;
      // A vertex takes 18 bytes: three slots of three 2-byte halves. Vertex 1, slot 2, axis 1
      // starts at 18 + 12 + 2 = 32. Copying the bytes avoids reading a u16 through a byte pointer.
      std::memcpy(&h, bytes->data() + vertex * 18 + slot * 6 + axis * 2, 2);
      return h;
    };
    // The position offset 0,0,1 shows up in slot 0 on z, and the normal offset 0,1,0 in slot 1 on
    // y.
    EXPECT_EQ(half_at(0, 0, 2), f32_to_f16(1.0f));
    EXPECT_EQ(half_at(0, 1, 1), f32_to_f16(1.0f));
    for (usize vertex = 1; vertex < 3; ++vertex) {
      for (usize slot = 0; slot < 3; ++slot) {
        // The points past the lists keep zero offsets, so the shape does not move them.
        for (usize axis = 0; axis < 3; ++axis) EXPECT_EQ(half_at(vertex, slot, axis), 0) << vertex;
      }
    }
  }

  // Blend shapes that would need more than the cap: refused before the storage is made.
  std::string big_vertices, big_indices, channels, links = "C: \"OO\",10,1\nC: \"OO\",20,10\n";
  // 15000 points at positions of their own, so that welding does not shrink the vertex count.
  for (int t = 0; t < 5000; ++t) {
    big_vertices += fmt::format("{}{},0,0,{},1,0,{},0,1", t ? "," : "", t, t, t);
    big_indices += fmt::format("{}{},{},{}", t ? "," : "", 3 * t, 3 * t + 1, -(3 * t + 2) - 1);
  }
  for (int c = 0; c < 1000; ++c) {
    // Each shape moves a single point, yet storage is laid out for all vertices. At 18 bytes each,
    // 15000 vertices and 1000 shapes come to 270,000,000 bytes from a small file.
    channels += fmt::format(
        "Deformer: {}, \"SubDeformer::S{}\", \"BlendShapeChannel\" {{\n}}\n"
        "Geometry: {}, \"Geometry::S\", \"Shape\" {{\nIndexes: *1 {{\na: 0\n}}\n"
        "Vertices: *3 {{\na: 0,0,1\n}}\n}}\n",
        1000 + c, c, 5000 + c);
    // Channels have the ids 1000 to 1999 and shapes 5000 to 5999, clear of each other and of
    // objects 1, 10 and 20.
    links += fmt::format("C: \"OO\",{},20\nC: \"OO\",{},{}\n", 1000 + c, 5000 + c, 1000 + c);
  }
  const auto capped = convert_text(
      file_of(fmt::format("Geometry: 10, \"Geometry::G\", \"Mesh\" {{\nVertices: *45000 {{\na: {}\n}}\n"
                          "PolygonVertexIndex: *15000 {{\na: {}\n}}\n}}\n",
                          big_vertices, big_indices) +
                  model(1, "Big") + "Deformer: 20, \"Deformer::Morph\", \"BlendShape\" {\n}\n" + channels,
              links));
  // The conversion ends with an error and does not carry on without the shapes.
  ASSERT_FALSE(capped.result);
  EXPECT_TRUE(capped.result.error().to_string().starts_with(
      "FBX: An error has occurred: the blend shapes of a surface need "))
      << capped.result.error().to_string();
}

TEST_F(FbxConvertCases, AnEmbeddedTextureThatCannotBeDecodedIsSkippedWithAWarning) {
  const auto converted = convert_text(
      file_of(triangle_geometry(10) + model(1, "M") +
                  "Material: 100, \"Material::Paint\", \"\" {\nProperties70: {\n}\n}\n"
                  "Texture: 200, \"Texture::k\", \"\" {\nRelativeFilename: \"k.png\"\n}\n"
                  "Video: 300, \"Video::k\", \"Clip\" {\nContent: \"bm90IGFuIGltYWdl\"\n}\n",
              "C: \"OO\",10,1\nC: \"OO\",100,1\nC: \"OP\",200,100, \"DiffuseColor\"\nC: \"OO\",300,200\n"));
  // Video 300 hangs under texture 200 and carries the embedded content. Failing to decode it costs
  // the model that texture only, not the conversion.
  ASSERT_TRUE(converted.result) << converted.result.error().to_string();
  const auto* mesh = converted.scene.graph.try_get_as<Mesh>(find(converted.scene.graph, "M"));
  const Resource<Material> material(mesh->surfaces.get()[0].material.get());
  // The material itself remains, with nothing bound to its diffuse slot.
  EXPECT_FALSE(material.data_ref()->texture("diffuseTexture"));
  const auto warnings = lines_at(converted.logged, LogLevel::Warning);
  // Fatal because the next line reads the first entry. The warning names the texture by the file
  // name stored with it.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Unable to decode the embedded texture \"k.png\"")) << warnings[0];
}

}  // namespace
}  // namespace torvu::fbx::fbx_convert_cases_test
