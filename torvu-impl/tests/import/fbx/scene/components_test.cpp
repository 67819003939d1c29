/*
 * Builds small FBX files in memory, as text or through the binary writer, reads each into a
 * document, turns it into a scene and checks the components or the error that comes out. The text
 * path runs from file_of through scene_of, and first then picks a component of a given type out of
 * the scene. The binary path builds records by hand, so that typed arrays, compression and large
 * meshes can be covered. Reads with a kept document, a given-up document or a thread pool must
 * give equal results. Warnings are part of the expected outcome, so reads that should fall back to
 * defaults run inside a log capture.
 */
#include "torvu-impl/import/fbx/scene/components.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <optional>

#include "torvu-core/task_pool.hpp"

#include "scene/scene_test_support.hpp"
#include "varlen-tools/fbx_writer.hpp"

namespace torvu::fbx::fbx_components_test {
namespace {

// A text file of version 7400 with the given objects and connections.
std::string file_of(std::string_view objects, std::string_view connections = "") {
  // The doubled braces are escapes that fmt turns into single ones. The two arguments are pasted
  // in as they are, so callers write plain single braces in their objects and connections.
  return fmt::format(
      "FBXHeaderExtension: {{\nFBXVersion: 7400\n}}\nObjects: {{\n{}\n}}\nConnections: {{\n{}\n}}\n", objects,
      connections);
}

// An error from parsing and one from building the scene come back through the same type, so a
// caller can't tell from the result alone which step failed. The document is local and callers
// often pass a temporary string, so the returned scene has to own all that it holds.
std::expected<FbxScene, FbxError> scene_of(std::string_view text) {
  auto document = FbxDocument::read(std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
  if (!document) return std::unexpected(document.error());
  return FbxScene::from_document(*document);
}

// Walks the component pool in its own order and gives the first component that is a T, or null if
// there is none. The pointer leads into the scene, so the scene must outlive it.
template <class T>
const T* first(const FbxScene& scene) {
  for (const FbxComponent& component : scene.components) {
    if (const T* typed = component.as<T>()) return typed;
  }
  return nullptr;
}

TEST(FbxScene, ObjectsThatCannotBeReadFailTheImport) {
  // Each pair is a file and the whole message expected for it. Attribute numbers count from zero:
  // the "Lcl Scaling" line holds four strings and the values 1 and 2 at positions 0 to 5, so
  // reading the third scale component asks for position 6. Likewise the connection with only "OO"
  // and 1 has no position 2 for its parent. The curve case has three times but two values, and the
  // cluster matrix has 15 numbers instead of 16.
  const std::pair<std::string, std::string> cases[] = {
      {"FBXHeaderExtension: {\nFBXVersion: 6100\n}\n", "FBX: Version is not supported: 6100"},
      {"Objects: {\n}\n", "FBX: An error has occurred: FBX DOM: Unable to find FBXHeaderExtension node"},
      // The id is read before the kind, so an unknown object without one fails too.
      {file_of("Unknown: {\n}"),
       "FBX: An error has occurred: Unable to get 0 attribute because index out of bounds."},
      {file_of("Model: 1, \"Model::Cube\", \"Mesh\" {\nProperties70: {\nP: \"Lcl Scaling\", \"Lcl Scaling\", "
               "\"\", \"A\",1,2\n}\n}"),
       "FBX: An error has occurred: Unable to get 6 attribute because index out of bounds."},
      {file_of("AnimationCurve: 1, \"AnimCurve::\", \"\" {\nKeyTime: *3 {\na: 0,1,2\n}\nKeyValueFloat: *2 "
               "{\na: 0,1\n}\n}"),
       "FBX: An error has occurred: FBX: Animation curve contains wrong key data!"},
      {file_of("Deformer: 1, \"SubDeformer::Bone\", \"Cluster\" {\nTransform: *15 {\na: "
               "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0\n}\n}"),
       "FBX: An error has occurred: FBX: Wrong transform size! Expect 16, got 15"},
      {file_of("Geometry: 1, \"Geometry::Smile\", \"Shape\" {\nIndexes: *1 {\na: 0\n}\n}"),
       "FBX: An error has occurred: No vertices element!"},
      {file_of("Model: 1, \"Model::Cube\", \"Mesh\" {\n}"),
       "FBX: An error has occurred: FBX DOM: Unable to find Properties70 node"},
      {file_of("Material: 1, \"Material::Paint\", \"\" {\n}"),
       "FBX: An error has occurred: FBX DOM: Unable to find Properties70 node"},
      {file_of("NodeAttribute: 1, \"NodeAttribute::Sun\", \"Light\" {\n}"),
       "FBX: An error has occurred: FBX DOM: Unable to find Properties70 node"},
      {file_of("Geometry: 1, \"Geometry::Odd\" {\n}"),
       "FBX: An error has occurred: Unable to get 2 attribute because index out of bounds."},
      {"FBXHeaderExtension: {\nFBXVersion: 7400\n}\nConnections: {\n}\n",
       "FBX: An error has occurred: FBX DOM: Unable to find Objects node"},
      {"FBXHeaderExtension: {\nFBXVersion: 7400\n}\nObjects: {\n}\n",
       "FBX: An error has occurred: FBX DOM: Unable to find Connections node"},
      {"FBXHeaderExtension: {\nFBXVersion: 7400\n}\nObjects: {\n}\nConnections: {\nC: \"OO\",1\n}\n",
       "FBX: An error has occurred: Unable to get 2 attribute because index out of bounds."},
  };
  for (const auto& [text, error] : cases) {
    const auto scene = scene_of(text);
    // An assertion and not an expectation, because the next line calls error(), which is only
    // valid when the result holds no scene.
    ASSERT_FALSE(scene) << text;
    EXPECT_EQ(scene.error().to_string(), error) << text;
  }
}

TEST(FbxScene, ObjectsAreReadAndLinkedByTheirConnections) {
  // A connection lists the child's id first and then the parent's, with a property name after them
  // for the "OP" kind. So bone 2 hangs on cluster 3, material 4 on model 1, texture 5 on the
  // material's "DiffuseColor", texture 6 on texture 5, and curve 8 on "d|X" of curve node 7.
  const std::string text = file_of(
      R"(Model: 1, "Model::Cube", "Mesh" {
Properties70: {
P: "Lcl Rotation", "Lcl Rotation", "", "A",90,0,0
P: "Lcl Scaling", "Lcl Scaling", "", "A",2,2,2
}
}
Model: 2, "Model::Bone", "LimbNode" {
Properties70: {
}
}
Deformer: 3, "SubDeformer::Bone", "Cluster" {
Indexes: *2 {
a: 0,1
}
Weights: *2 {
a: 0.25,0.75
}
Transform: *16 {
a: 1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1
}
}
Material: 4, "Material::Paint", "" {
Properties70: {
P: "DiffuseColor", "Color", "", "A",0.5,1.5,-1
}
}
Texture: 5, "Texture::outer", "" {
}
Texture: 6, "Texture::inner", "" {
RelativeFilename: "a\b.png"
}
AnimationCurveNode: 7, "AnimCurveNode::R", "" {
}
AnimationCurve: 8, "AnimCurve::", "" {
KeyTime: *1 {
a: 46186158000
}
KeyValueFloat: *1 {
a: 90
}
})",
      R"(C: "OO",1,0
C: "OO",2,3
C: "OO",4,1
C: "OP",5,4, "DiffuseColor"
C: "OO",6,5
C: "OP",7,1, "Lcl Rotation"
C: "OP",8,7, "d|X"
C: "OO",99,1
C: "OO",1,1)");
  // The last two connections name an id that no object has (99) and join model 1 to itself. The
  // load has to succeed in spite of both.
  const auto scene = scene_of(text);
  ASSERT_TRUE(scene) << scene.error().to_string();

  const FbxModel* cube = first<FbxModel>(*scene);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->name, "Cube");
  // The rotation keeps the file's number, 90, with no conversion to radians at this stage.
  EXPECT_EQ(cube->rotation, glm::vec3(90, 0, 0));
  EXPECT_EQ(cube->scale, glm::vec3(2, 2, 2));
  ASSERT_EQ(cube->materials.size(), 1u);
  ASSERT_EQ(cube->animation_curve_nodes.size(), 1u);

  const FbxCluster* cluster = first<FbxCluster>(*scene);
  ASSERT_NE(cluster, nullptr);
  // The cluster's two parallel arrays are zipped by position: index 0 goes with 0.25 and index 1
  // with 0.75.
  EXPECT_EQ(cluster->weights, (std::vector<std::pair<i32, f32>>{{0, 0.25f}, {1, 0.75f}}));
  const FbxModel* bone = *scene->get<FbxModel>(cluster->model);
  EXPECT_EQ(bone->name, "Bone");
  // The matrix is written in the Deformer object, yet it ends up on the model connected to that
  // cluster. The 16 numbers fill glm's columns in order, so the last four, 4, 5, 6 and 1, form
  // column 3.
  EXPECT_EQ(bone->inv_bind_transform[3], glm::vec4(4, 5, 6, 1));

  const FbxMaterial* material = *scene->get<FbxMaterial>(cube->materials[0]);
  // Channels are clamped to the range 0 to 1 and then scaled with the fraction cut off: 0.5 gives
  // 127.5 and so 127, 1.5 gives 255, and -1 gives 0.
  EXPECT_EQ(material->diffuse_color, Color::opaque(127, 255, 0));
  ASSERT_EQ(material->textures.size(), 1u);
  EXPECT_EQ(material->textures[0].first, "DiffuseColor");
  const FbxTexture* outer = *scene->get<FbxTexture>(material->textures[0].second);
  // The outer texture has no file name of its own, so the path comes from its child texture. The
  // backslash in the file becomes a forward slash.
  EXPECT_EQ(get_root_file_path(*outer, scene->components), "a/b.png");

  const FbxAnimationCurveNode* rotation = *scene->get<FbxAnimationCurveNode>(cube->animation_curve_nodes[0]);
  EXPECT_EQ(rotation->actual_type, FbxAnimationCurveNodeType::Rotation);
  // Curves are stored under the property name of their connection, so "d|X" is the key here and
  // not the curve's own name.
  const FbxAnimationCurve* curve = *scene->get<FbxAnimationCurve>(rotation->curves.at("d|X"));
  ASSERT_EQ(curve->keys.size(), 1u);
  // Key times are converted from the file's integer ticks to seconds: 46186158000 ticks make
  // exactly 1.0.
  EXPECT_EQ(curve->keys[0].time, 1.0f);
  EXPECT_EQ(curve->keys[0].value, 90.0f);
  // A valid handle asked for as the wrong type gives an error value. Here a material's handle is
  // asked for as a cluster.
  EXPECT_EQ(scene->get<FbxCluster>(cube->materials[0]).error().kind(), FbxError::Kind::UnexpectedType);
}

TEST(FbxScene, GeometryLayersAndTheirLookups) {
  const std::string text = file_of(R"(Geometry: 1, "Geometry::Quad", "Mesh" {
Vertices: *6 {
a: 0,0,0,1,0,0
}
PolygonVertexIndex: *3 {
a: 0,1,-2
}
LayerElementUV: 0 {
MappingInformationType: "ByPolygonVertex"
ReferenceInformationType: "IndexToDirect"
UV: *4 {
a: 0,0,1,1
}
UVIndex: *3 {
a: 1,0,-1
}
}
LayerElementMaterial: 0 {
MappingInformationType: "AllSame"
ReferenceInformationType: "IndexToDirect"
Materials: *1 {
a: 2
}
}
LayerElementNormal: 0 {
MappingInformationType: "Sideways"
ReferenceInformationType: "Direct"
Normals: *3 {
a: 0,0,1
}
}
})");
  // The scene is assigned inside the logging lambda but needed after it, and the optional lets it
  // start out empty.
  std::optional<std::expected<FbxScene, FbxError>> scene;
  const auto logged = scene_testing::logged_during([&] { scene = scene_of(text); });
  ASSERT_TRUE(*scene) << scene->error().to_string();
  // The comparison covers the full list, so exactly one warning may appear, the one for the
  // unknown "Sideways" mapping. Tangents and binormals are simply absent from this file, and that
  // must not warn.
  EXPECT_EQ(
      scene_testing::texts_at(logged, LogLevel::Warning),
      (std::vector<std::string>{"Unable to read FBX element, fallback to defaults. Reason: InvalidMapping"}));
  const FbxMeshGeometry* geometry = first<FbxMeshGeometry>(**scene);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->vertices.size(), 2u);
  // Polygon corners keep their raw sign, unlike the UV indices below. The -2 is the complement of
  // 1, and its negative sign marks the last corner of the polygon.
  EXPECT_EQ(geometry->indices, (std::vector<i32>{0, 1, -2}));
  EXPECT_FALSE(geometry->normals);
  ASSERT_TRUE(geometry->uvs);
  // A negative index stands for its complement.
  EXPECT_EQ(geometry->uvs->index, (std::vector<i32>{1, 0, 0}));
  // Corner 0 looks up the first UV index, which is 1, and so gets the second coordinate pair, (1,
  // 1). Corner 3 is one past the three stored indices and must give an error.
  EXPECT_EQ(geometry->uvs->get(0, 0).value(), glm::vec2(1, 1));
  EXPECT_EQ(geometry->uvs->get(0, 3).error().kind(), FbxError::Kind::IndexOutOfBounds);
  // The material layer holds the material indices themselves.
  ASSERT_TRUE(geometry->materials);
  // The file says "IndexToDirect" for this layer, but the reader stores it as Direct, so a lookup
  // returns the element itself and does not use it as an index into another array.
  EXPECT_EQ(geometry->materials->reference, FbxReference::Direct);
  // With the AllSame mapping both arguments are ignored, so even 7 and 7 give the single stored
  // value.
  EXPECT_EQ(geometry->materials->get(7, 7).value(), 2);
  FbxLayerElement<i32> empty;
  // AllSame always picks the first element, and a layer without elements has none, so the lookup
  // has to check the bounds even for this mapping.
  empty.mapping = FbxMapping::AllSame;
  EXPECT_EQ(empty.get(0, 0).error().kind(), FbxError::Kind::IndexOutOfBounds);
}

// A document given up to the scene has its index arrays moved out instead of copied: the scene
// is the one a kept document gives, for binary (typed) and text arrays alike.
TEST(FbxScene, ADocumentGivenUpGivesTheSameScene) {
  using varlen::tools::FbxProperty;
  using varlen::tools::FbxRecord;
  const auto text = [](std::string s) { return FbxProperty::text(std::move(s)); };
  // Builds a layer record as the reader expects it: a layer number as its attribute, then the
  // mapping and reference names, then the data arrays. The data is taken by value so that its
  // records can be moved into the children.
  const auto layer = [&](std::string name, std::string mapping, std::string reference,
                         std::vector<FbxRecord> data) {
    std::vector<FbxRecord> children{FbxRecord{"MappingInformationType", {text(mapping)}, {}},
                                    FbxRecord{"ReferenceInformationType", {text(reference)}, {}}};
    for (FbxRecord& record : data) children.push_back(std::move(record));
    return FbxRecord{std::move(name), {FbxProperty{i32(0)}}, std::move(children)};
  };
  FbxRecord objects{"Objects", {}, {}};
  objects.add(FbxRecord{
      "Geometry",
      {FbxProperty{i64(1)}, text("Geometry::Quad"), text("Mesh")},
      {FbxRecord{"Vertices", {FbxProperty{std::vector<f64>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}}}, {}},
       FbxRecord{"PolygonVertexIndex", {FbxProperty{std::vector<i32>{0, 1, -3, 0, 2, -4}}}, {}},
       layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect",
             {FbxRecord{"UV", {FbxProperty{std::vector<f64>{0, 0, 1, 0, 1, 1}}}, {}},
              FbxRecord{"UVIndex", {FbxProperty{std::vector<i32>{0, 1, -3, 0, 2, 1}}}, {}}}),
       layer("LayerElementMaterial", "ByPolygon", "IndexToDirect",
             {FbxRecord{"Materials", {FbxProperty{std::vector<i32>{1, 0}}}, {}}})}});
  const std::vector<FbxRecord> records{
      FbxRecord{"FBXHeaderExtension", {}, {FbxRecord{"FBXVersion", {FbxProperty{i32(7500)}}, {}}}}, objects,
      FbxRecord{"Connections", {}, {}}};
  // This is the same quad as the binary records above, written as text. The literal expectations
  // in the loop are shared by both forms, so a change to one must be made to the other.
  const std::string text_file = file_of(R"(Geometry: 1, "Geometry::Quad", "Mesh" {
Vertices: *12 {
a: 0,0,0,1,0,0,1,1,0,0,1,0
}
PolygonVertexIndex: *6 {
a: 0,1,-3,0,2,-4
}
LayerElementUV: 0 {
MappingInformationType: "ByPolygonVertex"
ReferenceInformationType: "IndexToDirect"
UV: *6 {
a: 0,0,1,0,1,1
}
UVIndex: *6 {
a: 0,1,-3,0,2,1
}
}
LayerElementMaterial: 0 {
MappingInformationType: "ByPolygon"
ReferenceInformationType: "IndexToDirect"
Materials: *2 {
a: 1,0
}
}
})");
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary);
    const std::vector<u8> file =
        binary ? varlen::tools::write_fbx(records, {.version = 7500, .compress_arrays = true})
               : std::vector<u8>(text_file.begin(), text_file.end());
    // The same bytes are read twice because the move below takes the second document's arrays,
    // which would leave nothing to compare with if there were only one.
    auto kept_document = FbxDocument::read(file);
    auto given_document = FbxDocument::read(file);
    ASSERT_TRUE(kept_document && given_document);
    const auto kept = FbxScene::from_document(*kept_document);
    const auto given = FbxScene::from_document(std::move(*given_document));
    ASSERT_TRUE(kept && given);
    const FbxMeshGeometry* a = first<FbxMeshGeometry>(*kept);
    const FbxMeshGeometry* b = first<FbxMeshGeometry>(*given);
    ASSERT_TRUE(a && b && a->uvs && b->uvs && a->materials && b->materials);
    // The literal values are needed as well as the comparison with the kept scene, since two reads
    // that go wrong in the same way would still agree with each other.
    EXPECT_EQ(b->indices, (std::vector<i32>{0, 1, -3, 0, 2, -4}));
    EXPECT_EQ(b->indices, a->indices);
    EXPECT_EQ(b->vertices, a->vertices);
    // The UV index -3 becomes its complement, 2, while the -3 among the polygon corners above
    // stays negative.
    EXPECT_EQ(b->uvs->index, (std::vector<i32>{0, 1, 2, 0, 2, 1}));
    EXPECT_EQ(b->uvs->elements, a->uvs->elements);
    EXPECT_EQ(b->materials->elements, (std::vector<i32>{1, 0}));
  }
}

// A mesh large enough for a pool's threads to read its parts comes out as the serial read gives
// it, kept or given up, on pools of one and three threads; parts that cannot be read (the vertices
// missing, the normals' mapping unknown, the tangents without a reference) warn in part order.
TEST(FbxScene, ALargeMeshReadOverAPoolIsTheSerialOne) {
  using varlen::tools::FbxProperty;
  using varlen::tools::FbxRecord;
  const auto text = [](std::string s) { return FbxProperty::text(std::move(s)); };
  // A missing reference leaves the whole record out, which differs from a record with an unknown
  // name: the reader reports a node it can't find instead of an invalid mapping.
  const auto layer = [&](std::string name, std::string mapping, std::optional<std::string> reference,
                         std::vector<FbxRecord> data) {
    std::vector<FbxRecord> children{FbxRecord{"MappingInformationType", {text(mapping)}, {}}};
    if (reference) children.push_back(FbxRecord{"ReferenceInformationType", {text(*reference)}, {}});
    for (FbxRecord& record : data) children.push_back(std::move(record));
    return FbxRecord{std::move(name), {FbxProperty{i32(0)}}, std::move(children)};
  };
  // Triangles over a strip of points: more corners than the parts are read alone below.
  constexpr i32 kTriangles = 12000;
  // A strip of n triangles needs n + 2 points. The last triangle starts at 11999 and ends at point
  // 12001, the last of the 12002.
  constexpr i32 kPoints = kTriangles + 2;
  std::vector<f64> points, normals, uvs, tangents;
  std::vector<i32> corners, uv_index, materials;
  // The coordinates are multiples of 0.25, which single precision holds exactly. Point 3, for
  // example, is (1, 1, 0.75).
  for (i32 p = 0; p < kPoints; ++p) points.insert(points.end(), {f64(p / 2), f64(p % 2), 0.25 * (p % 5)});
  for (i32 t = 0; t < kTriangles; ++t) {
    // The complement on the third corner closes each polygon: triangle 0 is stored as 0, 1, -3.
    corners.insert(corners.end(), {t, t + 1, ~(t + 2)});
    for (i32 c = 0; c < 3; ++c) {
      normals.insert(normals.end(), {0.0, f64((t + c) % 3) * 0.5, 1.0});
      tangents.insert(tangents.end(), {1.0, 0.0, f64(c)});
      uv_index.push_back((t + c) % 7);
    }
    materials.push_back(t % 3);
  }
  // Seven pairs, to match the remainder by 7 in the UV indices above, so each index has a
  // coordinate.
  for (i32 u = 0; u < 7; ++u) uvs.insert(uvs.end(), {0.125 * u, 1.0 - 0.125 * u});
  const auto geometry_of = [&](bool broken) {
    std::vector<FbxRecord> parts;
    if (!broken) parts.push_back(FbxRecord{"Vertices", {FbxProperty{points}}, {}});
    parts.push_back(FbxRecord{"PolygonVertexIndex", {FbxProperty{corners}}, {}});
    parts.push_back(layer("LayerElementNormal", broken ? "Sideways" : "ByPolygonVertex", "Direct",
                          {FbxRecord{"Normals", {FbxProperty{normals}}, {}}}));
    parts.push_back(layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect",
                          {FbxRecord{"UV", {FbxProperty{uvs}}, {}}, FbxRecord{"UVIndex", {FbxProperty{uv_index}}, {}}}));
    parts.push_back(layer("LayerElementMaterial", "ByPolygon", "IndexToDirect",
                          {FbxRecord{"Materials", {FbxProperty{materials}}, {}}}));
    parts.push_back(layer("LayerElementTangent", "ByPolygonVertex",
                          broken ? std::nullopt : std::optional<std::string>("Direct"),
                          {FbxRecord{"Tangents", {FbxProperty{tangents}}, {}}}));
    FbxRecord objects{"Objects", {}, {}};
    objects.add(FbxRecord{"Geometry", {FbxProperty{i64(1)}, text("Geometry::Strip"), text("Mesh")}, std::move(parts)});
    const std::vector<FbxRecord> records{
        FbxRecord{"FBXHeaderExtension", {}, {FbxRecord{"FBXVersion", {FbxProperty{i32(7500)}}, {}}}}, objects,
        FbxRecord{"Connections", {}, {}}};
    return varlen::tools::write_fbx(records, {.version = 7500, .compress_arrays = true});
  };
  const auto same_layer = [](const auto& got, const auto& expected) {
    // Inside a lambda a failed assertion leaves only the lambda, not the test. The early return
    // after it covers the case where both layers are absent and there is nothing to dereference.
    ASSERT_EQ(bool(got), bool(expected));
    if (!expected) return;
    EXPECT_EQ(got->elements, expected->elements);
    EXPECT_EQ(got->index, expected->index);
    EXPECT_EQ(got->mapping, expected->mapping);
    EXPECT_EQ(got->reference, expected->reference);
  };
  TaskPool one(1);
  TaskPool three(3);
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken parts" : "every part");
    const std::vector<u8> file = geometry_of(broken);
    for (const bool given_up : {false, true}) {
      SCOPED_TRACE(given_up ? "given up" : "kept");
      const auto read = [&](TaskPool* pool, std::vector<scene_testing::Logged>& logged) {
        // Each call parses the file again, because a given-up read consumes its document. Parsing
        // stays outside the log capture, so only warnings from building the scene are recorded.
        auto document = FbxDocument::read(file);
        // This can't be an assertion, since googletest allows those only in functions that return
        // void and this lambda returns the scene.
        EXPECT_TRUE(document);
        std::optional<std::expected<FbxScene, FbxError>> scene;
        logged = scene_testing::logged_during([&] {
          scene = given_up ? FbxScene::from_document(std::move(*document), pool)
                           : FbxScene::from_document(*document, pool);
        });
        return std::move(*scene);
      };
      std::vector<scene_testing::Logged> serial_log;
      // Passing no pool selects the serial read, whose result is the reference for the pooled
      // reads below.
      const auto serial = read(nullptr, serial_log);
      ASSERT_TRUE(serial) << serial.error().to_string();
      const FbxMeshGeometry* expected = first<FbxMeshGeometry>(*serial);
      ASSERT_NE(expected, nullptr);
      ASSERT_EQ(expected->indices.size(), usize(3 * kTriangles));
      // A mesh without vertices still loads with an empty list and a warning, whereas a shape
      // geometry without them fails the whole import.
      EXPECT_EQ(expected->vertices.size(), broken ? 0u : usize(kPoints));
      EXPECT_EQ(bool(expected->normals), !broken);
      const std::string warning = "Unable to read FBX element, fallback to defaults. Reason: ";
      std::vector<std::string> warnings;
      if (broken) {
        // The order is vertices, normals, tangents, although the UV and material layers between
        // the last two are read without trouble. Threads may finish in another order, so the
        // warnings have to be put out by part and not by completion.
        warnings = {warning + R"(Custom("FBX DOM: Unable to find Vertices node"))", warning + "InvalidMapping",
                    warning + R"(Custom("FBX DOM: Unable to find ReferenceInformationType node"))"};
      }
      EXPECT_EQ(scene_testing::texts_at(serial_log, LogLevel::Warning), warnings);
      for (TaskPool* pool : {&one, &three}) {
        SCOPED_TRACE(pool->thread_count());
        std::vector<scene_testing::Logged> shared_log;
        const auto shared = read(pool, shared_log);
        ASSERT_TRUE(shared);
        const FbxMeshGeometry* got = first<FbxMeshGeometry>(*shared);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->vertices, expected->vertices);
        EXPECT_EQ(got->indices, expected->indices);
        same_layer(got->normals, expected->normals);
        same_layer(got->uvs, expected->uvs);
        same_layer(got->materials, expected->materials);
        same_layer(got->tangents, expected->tangents);
        // No file here has binormals, so this checks that both reads leave them absent.
        same_layer(got->binormals, expected->binormals);
        EXPECT_EQ(scene_testing::texts_at(shared_log, LogLevel::Warning), scene_testing::texts_at(serial_log, LogLevel::Warning));
      }
    }
  }
}

// Vertices and texture coordinates come from a typed array of any element type, each element
// converted on its own and a trailing partial vector ignored, raw or compressed.
TEST(FbxScene, VectorsFromEveryTypedArray) {
  using varlen::tools::FbxProperty;
  using varlen::tools::FbxRecord;
  const auto text = [](std::string s) { return FbxProperty::text(std::move(s)); };
  // The properties are taken by value because each case is used twice, raw and compressed, and the
  // record moves them away. The UV layer is direct and by vertex, so it needs no index array.
  const auto scene_with = [&](FbxProperty vertices, FbxProperty uvs, bool compressed) {
    FbxRecord objects{"Objects", {}, {}};
    objects.add(FbxRecord{
        "Geometry",
        {FbxProperty{i64(1)}, text("Geometry::Tri"), text("Mesh")},
        {FbxRecord{"Vertices", {std::move(vertices)}, {}},
         FbxRecord{"PolygonVertexIndex", {FbxProperty{std::vector<i32>{0, 1, -3}}}, {}},
         FbxRecord{"LayerElementUV",
                   {FbxProperty{i32(0)}},
                   {FbxRecord{"MappingInformationType", {text("ByVertice")}, {}},
                    FbxRecord{"ReferenceInformationType", {text("Direct")}, {}},
                    FbxRecord{"UV", {std::move(uvs)}, {}}}}}});
    const std::vector<FbxRecord> records{
        FbxRecord{"FBXHeaderExtension", {}, {FbxRecord{"FBXVersion", {FbxProperty{i32(7500)}}, {}}}}, objects,
        FbxRecord{"Connections", {}, {}}};
    // The written bytes are a temporary that is gone after this statement, so the document has to
    // hold its own copy of what it still needs.
    auto document = FbxDocument::read(varlen::tools::write_fbx(records, {.version = 7500, .compress_arrays = compressed}));
    EXPECT_TRUE(document);
    return FbxScene::from_document(std::move(*document));
  };
  struct Case {
    const char* name;
    FbxProperty vertices;
    FbxProperty uvs;
    std::vector<glm::vec3> expected_vertices;
    std::vector<glm::vec2> expected_uvs;
  };
  // The arrays with extra numbers test the remainder: ten doubles give three vertices and leave
  // one number over, eleven ints leave two, and seven UV numbers give three pairs and leave one.
  // The fractions used are exact in single precision, so the results can be compared with plain
  // equality.
  const std::vector<Case> cases{
      {"doubles", FbxProperty{std::vector<f64>{1.5, -2, 3, 4, 5, 6.25, 7, 8, 9, 10}},
       FbxProperty{std::vector<f64>{0.5, 1, 0, 0.25, 1, 1, 9}},
       {{1.5f, -2, 3}, {4, 5, 6.25f}, {7, 8, 9}},
       {{0.5f, 1}, {0, 0.25f}, {1, 1}}},
      {"floats", FbxProperty{std::vector<f32>{1.5f, -2, 3, 4, 5, 6.25f, 7, 8, 9}},
       FbxProperty{std::vector<f32>{0.5f, 1, 0, 0.25f, 1, 1}},
       {{1.5f, -2, 3}, {4, 5, 6.25f}, {7, 8, 9}},
       {{0.5f, 1}, {0, 0.25f}, {1, 1}}},
      {"ints", FbxProperty{std::vector<i32>{1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
       FbxProperty{std::vector<i32>{0, 1, 2, 3, 4, 5}},
       {{1, -2, 3}, {4, 5, 6}, {7, 8, 9}},
       {{0, 1}, {2, 3}, {4, 5}}},
      {"longs", FbxProperty{std::vector<i64>{1, -2, 3, 4, 5, 6, 7, 8, 9}},
       FbxProperty{std::vector<i64>{0, 1, 2, 3, 4, 5, 6}},
       {{1, -2, 3}, {4, 5, 6}, {7, 8, 9}},
       {{0, 1}, {2, 3}, {4, 5}}},
  };
  for (const Case& c : cases) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (compressed ? ", compressed" : ""));
      const auto scene = scene_with(c.vertices, c.uvs, compressed);
      ASSERT_TRUE(scene);
      const FbxMeshGeometry* geometry = first<FbxMeshGeometry>(*scene);
      ASSERT_TRUE(geometry && geometry->uvs);
      EXPECT_EQ(geometry->vertices, c.expected_vertices);
      EXPECT_EQ(geometry->uvs->elements, c.expected_uvs);
    }
  }
}

TEST(FbxScene, LightsShapesAndVideos) {
  // Wraps property lines in a single light object and returns a copy of the light, since the scene
  // it lives in ends with the call. An empty string gives an empty property block, which leaves
  // the defaults in place.
  const auto light_of = [](std::string_view properties) {
    auto scene =
        scene_of(file_of(fmt::format("NodeAttribute: 1, \"NodeAttribute::L\", \"Light\" {{\nProperties70: "
                                     "{{\n{}\n}}\n}}",
                                     properties)));
    EXPECT_TRUE(scene) << scene.error().to_string();
    return *first<FbxLight>(*scene);
  };
  const FbxLight defaults = light_of("");
  EXPECT_EQ(defaults.light_type, FbxLightType::Point);
  EXPECT_EQ(defaults.color, Color::opaque(255, 255, 255));
  EXPECT_EQ(defaults.radius, 10.0f);
  // The angles are compared by their bits, so a default that is off by a single rounding step
  // fails.
  EXPECT_EQ(std::bit_cast<u32>(defaults.hotspot_cone_angle), 0x3FC90FDBu);
  EXPECT_EQ(std::bit_cast<u32>(defaults.falloff_cone_angle_delta), 0x3DB2B8C2u);

  const FbxLight spot = light_of(R"(P: "LightType", "enum", "", "",2
P: "Color", "Color", "", "A",1,0.5,0
P: "DecayStart", "Number", "", "A",25
P: "HotSpot", "Number", "", "A",40
P: "Cone angle", "Number", "", "A",50)");
  EXPECT_EQ(spot.light_type, FbxLightType::Spot);
  EXPECT_EQ(spot.color, Color::opaque(255, 127, 0));
  EXPECT_EQ(spot.radius, 25.0f);
  // The falloff is stored as the cone angle less the hot spot, in radians: 50 - 40 = 10 degrees.
  EXPECT_FLOAT_EQ(spot.falloff_cone_angle_delta, 10.0f * 0.017453292f);
  // Against the hot spot read so far: the default right angle.
  const FbxLight reversed =
      light_of("P: \"Cone angle\", \"Number\", \"\", \"A\",50\nP: \"HotSpot\", \"Number\", \"\", \"A\",40");
  // Properties take effect in file order, so the hot spot that follows does not revise the
  // difference. The result is negative, about 0.873 - 1.571 = -0.698, and is kept without
  // clamping.
  EXPECT_FLOAT_EQ(reversed.falloff_cone_angle_delta, 50.0f * 0.017453292f - 1.5707964f);

  std::optional<FbxLight> unknown;
  const auto logged =
      scene_testing::logged_during([&] { unknown = light_of("P: \"LightType\", \"enum\", \"\", \"\",7"); });
  // An unknown light type is no error: the light still loads, as a point light, and a warning
  // names the number found.
  EXPECT_EQ(unknown->light_type, FbxLightType::Point);
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning),
            std::vector<std::string>{"FBX: Unknown light type 7, fallback to Point!"});

  // The last position of an index listed twice.
  const auto shapes = scene_of(file_of(R"(Geometry: 1, "Geometry::Smile", "Shape" {
Indexes: *2 {
a: 5,5
}
Vertices: *6 {
a: 0,0,0,1,1,1
}
})"));
  ASSERT_TRUE(shapes) << shapes.error().to_string();
  // The map leads from a vertex index to its position in the shape's arrays. Index 5 stands at
  // positions 0 and 1, and the later entry replaces the earlier one.
  EXPECT_EQ(first<FbxShapeGeometry>(*shapes)->indices.at(5), 1);

  // Video content: raw bytes, base64 text, and text that is not base64.
  std::optional<std::expected<FbxScene, FbxError>> videos;
  const auto video_log = scene_testing::logged_during([&] {
    videos = scene_of(file_of(R"(Video: 1, "Video::a", "Clip" {
Content: "aGk="
}
Video: 2, "Video::b", "Clip" {
Content: "not base64!"
})"));
  });
  ASSERT_TRUE(*videos) << (*videos).error().to_string();
  std::vector<std::vector<u8>> contents;
  for (const FbxComponent& component : (*videos)->components) {
    if (const auto* video = component.as<FbxVideo>()) contents.push_back(video->content);
  }
  // "aGk=" decodes to the two bytes of "hi". The invalid text leaves the second video in the scene
  // with empty content and one warning, and does not fail the import.
  EXPECT_EQ(contents, (std::vector<std::vector<u8>>{{'h', 'i'}, {}}));
  EXPECT_EQ(scene_testing::texts_at(video_log, LogLevel::Warning),
            std::vector<std::string>{"FBX cannot contain invalid base64-encoded data."});
}

TEST(FbxScene, RingsOfTexturesWithoutFileNamesEnd) {
  Pool<FbxComponent> components;
  // The first texture has to be spawned without a child, as the second one's handle does not exist
  // yet. The link set afterwards closes the ring from a to b and back to a.
  const ComponentHandle a = components.spawn(FbxComponent{FbxTexture{}});
  const ComponentHandle b = components.spawn(FbxComponent{FbxTexture{"", {}, a}});
  components.borrow_mut(a).as_mut<FbxTexture>()->child_texture = b;
  // Neither texture has a file name to stop at, so the walk must notice the ring itself and give
  // an empty path. Without that it would never return and the test would hang.
  EXPECT_EQ(get_root_file_path(*components.borrow(a).as<FbxTexture>(), components), "");
}

}  // namespace
}  // namespace torvu::fbx::fbx_components_test
