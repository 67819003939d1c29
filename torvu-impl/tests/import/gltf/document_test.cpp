/*
 * Runs GoogleTest cases over the glTF reader, handing JSON text to read_gltf_json or the bytes of
 * a whole file to read_gltf, and checks the Document or DocumentError that comes back. Accepting
 * tests compare members with the values written in literal JSON. Refusing tests fill tables of
 * broken documents, which one shared loop runs and compares by error kind and place. The final
 * test measures the reader's verdict against nlohmann's on many damaged copies of one document.
 * The tests share constants and helpers but no mutable state, so they can run in any order.
 */
#include "torvu-impl/import/gltf/document.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "gltf_test_support.hpp"

namespace gltf_document_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Material;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;

// One of every kind of object, with most optional members set.
constexpr std::string_view kFullDocument = R"({
  "asset": {"version": "2.0", "generator": "hand", "copyright": "none", "minVersion": "2.0"},
  "extensionsUsed": ["KHR_lights_punctual", "KHR_materials_emissive_strength", "EXT_texture_webp"],
  "extensionsRequired": ["EXT_texture_webp"],
  "scene": 0,
  "scenes": [{"name": "main", "nodes": [0]}],
  "nodes": [
    {"name": "root", "children": [1, 2], "translation": [1, 2, 3], "rotation": [0, 0, 0.7071068, 0.7071068],
     "scale": [2, 2, 2]},
    {"name": "mesh", "mesh": 0, "skin": 0, "weights": [0.25],
     "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]},
    {"camera": 0, "extensions": {"KHR_lights_punctual": {"light": 0}}, "extras": {"sun_angle": 0.01}}
  ],
  "cameras": [{"type": "perspective", "perspective": {"yfov": 1.0, "znear": 0.1, "zfar": 100, "aspectRatio": 1.5}}],
  "meshes": [{
    "name": "quad",
    "primitives": [{
      "attributes": {"POSITION": 0, "TEXCOORD_0": 1, "JOINTS_0": 2, "WEIGHTS_0": 3},
      "indices": 4, "material": 0, "mode": 5,
      "targets": [{"POSITION": 5}]
    }],
    "weights": [0.5],
    "extras": {"targetNames": ["smile"]}
  }],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5123, "normalized": true, "count": 3, "type": "VEC2"},
    {"bufferView": 2, "componentType": 5121, "count": 3, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5121, "normalized": true, "count": 3, "type": "VEC4"},
    {"bufferView": 4, "byteOffset": 0, "componentType": 5123, "count": 3, "type": "SCALAR"},
    {"componentType": 5126, "count": 3, "type": "VEC3",
     "sparse": {"count": 1, "indices": {"bufferView": 5, "componentType": 5125},
                "values": {"bufferView": 6, "byteOffset": 0}}},
    {"bufferView": 7, "componentType": 5126, "count": 1, "type": "MAT4"},
    {"bufferView": 8, "componentType": 5126, "count": 2, "type": "SCALAR", "max": [1.5]},
    {"bufferView": 9, "componentType": 5126, "count": 2, "type": "VEC4"}
  ],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36, "target": 34962},
    {"buffer": 0, "byteOffset": 36, "byteLength": 12, "byteStride": 4},
    {"buffer": 0, "byteOffset": 48, "byteLength": 12},
    {"buffer": 0, "byteOffset": 60, "byteLength": 12},
    {"buffer": 0, "byteOffset": 72, "byteLength": 6, "target": 34963},
    {"buffer": 0, "byteOffset": 80, "byteLength": 4},
    {"buffer": 0, "byteOffset": 84, "byteLength": 12},
    {"buffer": 0, "byteOffset": 96, "byteLength": 64},
    {"buffer": 0, "byteOffset": 160, "byteLength": 8},
    {"buffer": 0, "byteOffset": 168, "byteLength": 32},
    {"buffer": 0, "byteOffset": 200, "byteLength": 4, "name": "image bytes"}
  ],
  "buffers": [{"byteLength": 204, "name": "bin"}],
  "images": [{"uri": "a%20b.png"}, {"bufferView": 10, "mimeType": "image/webp"}],
  "samplers": [{"magFilter": 9728, "minFilter": 9986, "wrapS": 33071, "wrapT": 33648}],
  "textures": [{"sampler": 0, "source": 0, "extensions": {"EXT_texture_webp": {"source": 1}}}, {}],
  "materials": [{
    "name": "glow",
    "pbrMetallicRoughness": {"baseColorFactor": [0.5, 1.2, -0.1, 1], "baseColorTexture": {"index": 0, "texCoord": 1},
                             "metallicFactor": 0.25, "roughnessFactor": 0.75, "metallicRoughnessTexture": {"index": 1}},
    "normalTexture": {"index": 1, "scale": 0.5},
    "occlusionTexture": {"index": 0, "strength": 0.3},
    "emissiveTexture": {"index": 0},
    "emissiveFactor": [1, 0.5, 0],
    "alphaMode": "MASK", "alphaCutoff": 0.25, "doubleSided": true,
    "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 4}}
  }, {}],
  "skins": [{"joints": [0, 1], "inverseBindMatrices": 6, "skeleton": 0, "name": "rig"}],
  "animations": [{
    "name": "move",
    "channels": [{"sampler": 0, "target": {"node": 0, "path": "rotation"}},
                 {"sampler": 0, "target": {"node": 1, "path": "weights"}}],
    "samplers": [{"input": 7, "output": 8, "interpolation": "STEP"}]
  }],
  "extensions": {"KHR_lights_punctual": {"lights": [
    {"type": "spot", "color": [1, 0, 0], "intensity": 3, "range": 10, "spot": {"innerConeAngle": 0.1, "outerConeAngle": 0.5}},
    {"type": "directional", "name": "sun"}
  ]}}
})";

// Walks kFullDocument in roughly the order of the checks below, so a new member needs both a value
// in that text and a line here. Values differ from the defaults where possible, because a member
// the reader skipped would otherwise still compare equal.
TEST(GltfDocument, ReadsEveryKindOfObject) {
  const auto read = read_gltf_json(kFullDocument);
  // ASSERT leaves the test on failure, so the dereference below is reached only when a document
  // was read.
  ASSERT_TRUE(read) << read.error().to_string();
  const Document& doc = *read;

  EXPECT_EQ(doc.asset.version, "2.0");
  EXPECT_EQ(doc.asset.generator, "hand");
  // Three extensions are listed as used but only this one as required. A required extension has to
  // be one the reader knows, as the KHR_draco_mesh_compression case further down shows.
  EXPECT_EQ(doc.extensions_required, (std::vector<std::string>{"EXT_texture_webp"}));
  EXPECT_EQ(doc.scene, 0u);
  EXPECT_EQ(doc.scenes[0].nodes, (std::vector<usize>{0}));

  const Node& root = doc.nodes[0];
  EXPECT_EQ(root.children, (std::vector<usize>{1, 2}));
  // Node 0 gives translation, rotation and scale, node 1 a matrix. The optional matrix tells the
  // two forms apart, and a node that writes both is refused.
  EXPECT_FALSE(root.matrix);
  EXPECT_EQ(root.translation, glm::vec3(1, 2, 3));
  // Stored x, y, z, w.
  EXPECT_FLOAT_EQ(root.rotation.z, 0.7071068f);
  // Checking w as well as z catches a wrong component order: taking [0, 0, 0.7071068, 0.7071068]
  // as w first would still leave z right but make w 0.
  EXPECT_FLOAT_EQ(root.rotation.w, 0.7071068f);
  EXPECT_EQ(root.scale, glm::vec3(2, 2, 2));
  ASSERT_TRUE(doc.nodes[1].matrix);
  // The sixteen numbers fill the matrix column by column, as glm stores it, so index 3 is the last
  // group of four, 5, 6, 7, 1, which is the translation. A row-wise reading would give 0, 0, 0, 1
  // here.
  EXPECT_EQ((*doc.nodes[1].matrix)[3], glm::vec4(5, 6, 7, 1));
  EXPECT_EQ(doc.nodes[1].weights, (std::vector<f32>{0.25f}));
  // The light index sits inside the node's KHR_lights_punctual extension in the JSON but is an
  // ordinary optional member here.
  EXPECT_EQ(doc.nodes[2].light, 0u);
  EXPECT_EQ(doc.nodes[2].camera, 0u);
  EXPECT_FALSE(doc.nodes[2].name);
  // Extras are kept as text without the blanks of the source: the document has a space after the
  // colon, the result has none.
  EXPECT_EQ(doc.nodes[2].extras, R"({"sun_angle":0.01})");
  EXPECT_FALSE(doc.nodes[0].extras);
  EXPECT_EQ(doc.cameras[0].aspect_ratio, 1.5f);

  const Mesh& mesh = doc.meshes[0];
  const Primitive& primitive = mesh.primitives[0];
  // find looks an attribute up by name and gives its accessor index. Index 0 is a valid answer, as
  // POSITION has here, so an absent name has to be nullopt and not a number.
  EXPECT_EQ(primitive.find("WEIGHTS_0"), 3u);
  EXPECT_EQ(primitive.find("NORMAL"), std::nullopt);
  EXPECT_EQ(primitive.indices, 4u);
  EXPECT_EQ(primitive.material, 0u);
  // Mode 5 in the JSON is a triangle strip, not the default mode, so this fails if the member is
  // ignored.
  EXPECT_EQ(primitive.mode, PrimitiveMode::TriangleStrip);
  ASSERT_EQ(primitive.targets.size(), 1u);
  EXPECT_EQ(primitive.targets[0].find("POSITION"), 5u);
  EXPECT_EQ(mesh.weights, (std::vector<f32>{0.5f}));
  EXPECT_EQ(mesh.extras, R"({"targetNames":["smile"]})");

  const Accessor& sparse = doc.accessors[5];
  // Accessor 5 has no buffer view of its own. In glTF its elements then start as zeros, and the
  // sparse part replaces some of them, here one of three. Code that uses accessors must therefore
  // test buffer_view before following it.
  EXPECT_FALSE(sparse.buffer_view);
  ASSERT_TRUE(sparse.sparse);
  EXPECT_EQ(sparse.sparse->indices.component_type, ComponentType::UnsignedInt);
  EXPECT_EQ(sparse.sparse->values.buffer_view, 6u);
  EXPECT_TRUE(doc.accessors[1].normalized);
  // Bounds are f64 even for float accessors, one per component, so this SCALAR has a single entry.
  EXPECT_EQ(doc.accessors[7].max, (std::vector<f64>{1.5}));
  EXPECT_EQ(doc.buffer_views[1].byte_stride, 4u);
  EXPECT_EQ(doc.buffer_views[4].target, kTargetElementArrayBuffer);

  // The URI stays percent-encoded. Whoever opens the file has to decode %20 to a blank.
  EXPECT_EQ(doc.images[0].uri, "a%20b.png");
  EXPECT_EQ(doc.images[1].buffer_view, 10u);
  EXPECT_EQ(doc.images[1].mime_type, "image/webp");
  EXPECT_EQ(doc.samplers[0].min_filter, MinFilter::NearestMipmapLinear);
  EXPECT_EQ(doc.samplers[0].wrap_t, WrapMode::MirroredRepeat);
  // Texture 0 names image 0 as its plain source and image 1 in EXT_texture_webp, so the two
  // answers can be told apart. The empty texture after it has neither and yields no image.
  EXPECT_EQ(doc.textures[0].image(), 1u) << "the WebP source wins";
  EXPECT_EQ(doc.textures[1].image(), std::nullopt);

  const Material& material = doc.materials[0];
  // 1.2 and -0.1 lie outside 0 to 1 and must come through unchanged: the reader does not clamp
  // colour factors.
  EXPECT_EQ(material.base_color_factor, glm::vec4(0.5f, 1.2f, -0.1f, 1.0f));
  EXPECT_EQ(material.base_color_texture->tex_coord, 1u);
  EXPECT_EQ(material.metallic_roughness_texture->index, 1u);
  EXPECT_EQ(material.normal_texture->scale, 0.5f);
  EXPECT_EQ(material.occlusion_texture->strength, 0.3f);
  // Factor and strength stay separate. The strength of 4 is not multiplied into the factor, which
  // would then read 4, 2, 0.
  EXPECT_EQ(material.emissive_factor, glm::vec3(1, 0.5f, 0));
  EXPECT_EQ(material.emissive_strength, 4.0f);
  EXPECT_EQ(material.alpha_mode, AlphaMode::Mask);
  EXPECT_TRUE(material.double_sided);
  // Defaults of an empty material.
  const Material& plain = doc.materials[1];
  EXPECT_EQ(plain.base_color_factor, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(plain.metallic_factor, 1.0f);
  EXPECT_EQ(plain.emissive_strength, 1.0f);
  EXPECT_FALSE(plain.normal_texture);

  EXPECT_EQ(doc.skins[0].joints, (std::vector<usize>{0, 1}));
  EXPECT_EQ(doc.skins[0].inverse_bind_matrices, 6u);
  const Animation& animation = doc.animations[0];
  EXPECT_EQ(animation.channels[1].path, AnimationPath::Weights);
  // Both channels use sampler 0 but target different nodes, so the node index cannot be mistaken
  // for the sampler index.
  EXPECT_EQ(animation.channels[1].node, 1u);
  EXPECT_EQ(animation.samplers[0].interpolation, Interpolation::Step);

  ASSERT_EQ(doc.lights.size(), 2u);
  EXPECT_EQ(doc.lights[0].type, LightType::Spot);
  EXPECT_EQ(doc.lights[0].range, 10.0f);
  EXPECT_EQ(doc.lights[0].outer_cone_angle, 0.5f);
  EXPECT_EQ(doc.lights[1].name, "sun");
  // The second light writes no intensity, so it gets the default of 1, while the first one writes
  // 3.
  EXPECT_EQ(doc.lights[1].intensity, 1.0f);
}

// The counterpart of the refusals below. Version 2.1 passes because no minVersion demands it.
// VENDOR_thing holds 5 and not an object, which is fine for an unknown extension but refused for
// KHR_lights_punctual. The VEC5 accessor names no buffer view, so this test says nothing about
// measuring an unknown type against one.
TEST(GltfDocument, AcceptsWhatLaterVersionsMayWrite) {
  // Integral numbers written with a fraction, unknown members and extensions that are only
  // used, unknown accessor and camera types, a minor version above 0.
  const auto read = read_gltf_json(R"({
    "asset": {"version": "2.1", "future": 1},
    "extensionsUsed": ["VENDOR_thing"],
    "nodes": [{"mesh": 0.0, "extensions": {"VENDOR_thing": 5}}],
    "meshes": [{"primitives": [{"attributes": {"_CUSTOM": 0}}]}],
    "accessors": [{"componentType": 5126, "count": 2.0, "type": "VEC5"}],
    "cameras": [{"type": "fisheye"}]
  })");
  ASSERT_TRUE(read) << read.error().to_string();
  // An index may be written 0.0 since its value is whole; 0.5 is refused below.
  EXPECT_EQ(read->nodes[0].mesh, 0u);
  EXPECT_EQ(read->accessors[0].type, AccessorType::Unknown);
  EXPECT_EQ(read->cameras[0].type, CameraType::Unknown);
}

// A valid document with one change, and the error it must give.
struct RefusedCase {
  // Shown in failure messages only, to tell which row of a table went wrong.
  const char* name;
  // A std::string and not a view, because rows are joined from pieces at run time and the text
  // must outlive that expression.
  std::string json;
  DocumentError::Kind kind;
  // JSON Pointer to the place at fault. It is empty when the error concerns the whole document:
  // text that is not JSON, a top level that is not an object, or no asset.
  const char* pointer;
};

// The fragment follows directly after the asset object, so it must be empty or begin with a comma;
// the closing brace is added here. With the fragment , "scene": 0 the result is {"asset":
// {"version": "2.0"}, "scene": 0}.
std::string with_asset(const std::string& rest) { return R"({"asset": {"version": "2.0"})" + rest + "}"; }

// Runs each row and compares kind and pointer, leaving the wording to other tests. A wrong kind or
// pointer lets the loop go on, but a document that is accepted ends it, so later rows then go
// unchecked. The fatal assertion leaves only this function: the calling test continues, and the
// return type has to stay void.
void expect_refused(std::span<const RefusedCase> cases) {
  for (const RefusedCase& c : cases) {
    const auto read = read_gltf_json(c.json);
    // Fatal because the lines below read the error, which exists only if reading failed.
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().kind, c.kind) << c.name << ": " << read.error().to_string();
    EXPECT_EQ(read.error().pointer, c.pointer) << c.name << ": " << read.error().to_string();
  }
}

// The kinds divide the refusals: Json for the text itself, Schema for a wrong shape or value,
// Version and Extension for what the document demands, Index for a reference to an object that is
// not there, Range for data that does not fit its view or buffer. Nesting counts as Json too: the
// hundred brackets are balanced, so it is their depth that is refused.
TEST(GltfDocument, RefusesDocumentsItCannotTrust) {
  using K = DocumentError::Kind;
  // Sixteen bytes keep the range cases easy to reckon. A view at offset 8 with length 9 ends at
  // 17, one byte too far. Offset 18446744073709551615 plus length 2 wraps to 1 in 64 bits, so a
  // check that merely compares the sum with 16 would let it pass.
  const std::string one_buffer = R"(, "buffers": [{"byteLength": 16}])";
  // One view over the whole buffer. A VEC3 of floats at offset 8 needs 12 bytes and ends at 20. A
  // count of 4294967296 floats needs 17179869184 bytes, which is 0 if cut to 32 bits. In the
  // sparse case two one-byte indices fit, but two VEC3 values need 24 bytes, so the pointer must
  // name the values.
  const std::string one_view = one_buffer + R"(, "bufferViews": [{"buffer": 0, "byteLength": 16}])";
  // The pointer names a single member where that member alone is wrong, and the enclosing object
  // where members conflict, such as offset with length or matrix with scale. In the case of a
  // stride below the element size, two VEC2 elements at stride 4 would end at byte 12 of 16, so it
  // is the stride of 4 against an element of 8 bytes that has to cause the refusal.
  const RefusedCase cases[] = {
      {"not JSON", "{\"asset\": ", K::Json, ""},
      {"byte order mark", "\xEF\xBB\xBF" + with_asset(""), K::Json, ""},
      {"too deeply nested", with_asset(R"(, "extras": )" + std::string(100, '[') + std::string(100, ']')),
       K::Json, ""},
      {"not an object", "[]", K::Schema, ""},
      {"no asset", "{}", K::Schema, ""},
      {"version 1.0", R"({"asset": {"version": "1.0"}})", K::Version, "/asset/version"},
      {"version text", R"({"asset": {"version": "2.0.1"}})", K::Version, "/asset/version"},
      {"needs 2.1", R"({"asset": {"version": "2.1", "minVersion": "2.1"}})", K::Version, "/asset/minVersion"},
      {"required extension", with_asset(R"(, "extensionsRequired": ["KHR_draco_mesh_compression"])"),
       K::Extension, "/extensionsRequired/0"},
      {"array of non-objects", with_asset(R"(, "nodes": [1])"), K::Schema, "/nodes/0"},
      {"negative index", with_asset(R"(, "nodes": [{"mesh": -1}])"), K::Schema, "/nodes/0/mesh"},
      {"fractional index", with_asset(R"(, "nodes": [{"mesh": 0.5}])"), K::Schema, "/nodes/0/mesh"},
      {"mesh out of range", with_asset(R"(, "nodes": [{"mesh": 0}])"), K::Index, "/nodes/0/mesh"},
      {"child out of range", with_asset(R"(, "nodes": [{"children": [1]}])"), K::Index,
       "/nodes/0/children/0"},
      {"child twice", with_asset(R"(, "nodes": [{"children": [1, 1]}, {}])"), K::Schema, "/nodes/0/children"},
      {"matrix and TRS",
       with_asset(R"(, "nodes": [{"matrix": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1], "scale": [1,1,1]}])"),
       K::Schema, "/nodes/0"},
      {"short matrix", with_asset(R"(, "nodes": [{"matrix": [1, 0, 0]}])"), K::Schema, "/nodes/0/matrix"},
      {"overflowing f32", with_asset(R"(, "nodes": [{"translation": [1e39, 0, 0]}])"), K::Schema,
       "/nodes/0/translation/0"},
      {"buffer of zero bytes", with_asset(R"(, "buffers": [{"byteLength": 0}])"), K::Schema,
       "/buffers/0/byteLength"},
      {"view beyond its buffer",
       with_asset(one_buffer + R"(, "bufferViews": [{"buffer": 0, "byteOffset": 8, "byteLength": 9}])"),
       K::Range, "/bufferViews/0"},
      {"view offset overflowing",
       with_asset(one_buffer +
                  R"(, "bufferViews": [{"buffer": 0, "byteOffset": 18446744073709551615, "byteLength": 2}])"),
       K::Range, "/bufferViews/0"},
      {"odd stride",
       with_asset(one_buffer + R"(, "bufferViews": [{"buffer": 0, "byteLength": 16, "byteStride": 6}])"),
       K::Schema, "/bufferViews/0/byteStride"},
      {"accessor beyond its view",
       with_asset(
           one_view +
           R"(, "accessors": [{"bufferView": 0, "byteOffset": 8, "componentType": 5126, "count": 1, "type": "VEC3"}])"),
       K::Range, "/accessors/0"},
      {"accessor of many elements",
       with_asset(
           one_view +
           R"(, "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4294967296, "type": "SCALAR"}])"),
       K::Range, "/accessors/0"},
      {"stride below the element size",
       with_asset(
           one_buffer +
           R"(, "bufferViews": [{"buffer": 0, "byteLength": 16, "byteStride": 4}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC2"}])"),
       K::Range, "/accessors/0"},
      {"unknown component type",
       with_asset(R"(, "accessors": [{"componentType": 5124, "count": 1, "type": "SCALAR"}])"), K::Schema,
       "/accessors/0/componentType"},
      {"normalised floats",
       with_asset(
           R"(, "accessors": [{"componentType": 5126, "normalized": true, "count": 1, "type": "SCALAR"}])"),
       K::Schema, "/accessors/0/normalized"},
      {"sparse beyond its view",
       with_asset(
           one_view +
           R"(, "accessors": [{"componentType": 5126, "count": 8, "type": "VEC3", "sparse": {"count": 2, "indices": {"bufferView": 0, "componentType": 5121}, "values": {"bufferView": 0}}}])"),
       K::Range, "/accessors/0/sparse/values"},
      {"sparse count above the count",
       with_asset(
           one_view +
           R"(, "accessors": [{"componentType": 5126, "count": 1, "type": "SCALAR", "sparse": {"count": 2, "indices": {"bufferView": 0, "componentType": 5121}, "values": {"bufferView": 0}}}])"),
       K::Schema, "/accessors/0/sparse/count"},
      {"image with URI and view",
       with_asset(one_view + R"(, "images": [{"uri": "a.png", "bufferView": 0, "mimeType": "image/png"}])"),
       K::Schema, "/images/0"},
      {"image view without media type", with_asset(one_view + R"(, "images": [{"bufferView": 0}])"),
       K::Schema, "/images/0"},
      {"texture on a missing image", with_asset(R"(, "textures": [{"source": 0}])"), K::Index,
       "/textures/0/source"},
      {"WebP on a missing image",
       with_asset(R"(, "textures": [{"extensions": {"EXT_texture_webp": {"source": 2}}}])"), K::Index,
       "/textures/0/extensions/EXT_texture_webp/source"},
      {"bad filter", with_asset(R"(, "samplers": [{"magFilter": 9984}])"), K::Schema,
       "/samplers/0/magFilter"},
      {"material on a missing texture", with_asset(R"(, "materials": [{"normalTexture": {"index": 0}}])"),
       K::Index, "/materials/0/normalTexture/index"},
      {"negative emissive strength",
       with_asset(
           R"(, "materials": [{"extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": -1}}}])"),
       K::Schema, "/materials/0/extensions/KHR_materials_emissive_strength/emissiveStrength"},
      {"mesh without primitives", with_asset(R"(, "meshes": [{"primitives": []}])"), K::Schema,
       "/meshes/0/primitives"},
      {"primitive mode 7", with_asset(R"(, "meshes": [{"primitives": [{"attributes": {}, "mode": 7}]}])"),
       K::Schema, "/meshes/0/primitives/0/mode"},
      {"attribute on a missing accessor",
       with_asset(R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"), K::Index,
       "/meshes/0/primitives/0/attributes/POSITION"},
      {"positions of bytes",
       with_asset(
           R"(, "accessors": [{"componentType": 5121, "count": 1, "type": "VEC3"}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"),
       K::Schema, "/meshes/0/primitives/0/attributes/POSITION"},
      {"joints of floats",
       with_asset(
           R"(, "accessors": [{"componentType": 5126, "count": 1, "type": "VEC4"}], "meshes": [{"primitives": [{"attributes": {"JOINTS_0": 0}}]}])"),
       K::Schema, "/meshes/0/primitives/0/attributes/JOINTS_0"},
      {"indices of floats",
       with_asset(
           R"(, "accessors": [{"componentType": 5126, "count": 3, "type": "SCALAR"}], "meshes": [{"primitives": [{"attributes": {}, "indices": 0}]}])"),
       K::Schema, "/meshes/0/primitives/0/indices"},
      {"primitive on a missing material",
       with_asset(R"(, "meshes": [{"primitives": [{"attributes": {}, "material": 0}]}])"), K::Index,
       "/meshes/0/primitives/0/material"},
      {"light on a missing light",
       with_asset(R"(, "nodes": [{"extensions": {"KHR_lights_punctual": {"light": 0}}}])"), K::Index,
       "/nodes/0/extensions/KHR_lights_punctual/light"},
      {"extension that is not an object",
       with_asset(R"(, "nodes": [{"extensions": {"KHR_lights_punctual": 3}}])"), K::Schema,
       "/nodes/0/extensions/KHR_lights_punctual"},
      {"skin without joints", with_asset(R"(, "skins": [{"joints": []}])"), K::Schema, "/skins/0/joints"},
      {"joint out of range", with_asset(R"(, "skins": [{"joints": [0]}])"), K::Index, "/skins/0/joints/0"},
      {"unknown interpolation",
       with_asset(
           R"(, "animations": [{"channels": [], "samplers": [{"input": 0, "output": 0, "interpolation": "SMOOTH"}]}])"),
       K::Schema, "/animations/0/samplers/0/interpolation"},
      {"channel on a missing sampler",
       with_asset(
           R"(, "nodes": [{}], "animations": [{"channels": [{"sampler": 0, "target": {"node": 0, "path": "scale"}}], "samplers": []}])"),
       K::Index, "/animations/0/channels/0/sampler"},
      {"sampler on a missing accessor",
       with_asset(R"(, "animations": [{"channels": [], "samplers": [{"input": 0, "output": 0}]}])"), K::Index,
       "/animations/0/samplers/0/input"},
      {"scene on a missing node", with_asset(R"(, "scenes": [{"nodes": [0]}])"), K::Index,
       "/scenes/0/nodes/0"},
      {"missing scene", with_asset(R"(, "scene": 0)"), K::Index, "/scene"},
      {"light without type", with_asset(R"(, "extensions": {"KHR_lights_punctual": {"lights": [{}]}})"),
       K::Schema, "/extensions/KHR_lights_punctual/lights/0"},
  };
  // One row also fixes an order of checks: the sampler with the unknown interpolation names
  // accessor 0 in a document that has no accessors, yet the Schema error is expected and not the
  // Index error. Moving index checks ahead of the reading of members would change that result.
  expect_refused(cases);
}

// Compares whole messages, so a change of wording in the reader, or in the nlohmann text it passes
// on, shows up here.
TEST(GltfDocument, ErrorTextsNameThePlace) {
  // The document has no meshes at all, hence the count of 0 in the message.
  const auto read = read_gltf_json(with_asset(R"(, "nodes": [{"mesh": 3}])"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "glTF: /nodes/0/mesh: index 3 is out of range (0 meshes)");
  // The second line holds two blanks, the eight characters of the quoted key and its colon, then
  // one blank, which puts the x in column 12.
  const auto broken = read_gltf_json("{\n  \"asset\": x}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string(),
            "glTF: invalid JSON: syntax error while parsing value - invalid literal; last read: '\"asset\": "
            "x' at line 2 "
            "column 12");
}

// read_gltf takes both the binary container and plain JSON text; bin is set only when the
// container carries a binary chunk.
TEST(GltfDocument, ReadsGlbWithItsBinaryChunk) {
  const auto file = gltf_test::make_glb(with_asset(R"(, "buffers": [{"byteLength": 3}])"), {7, 8, 9});
  const auto read = read_gltf(file);
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_TRUE(read->bin);
  // Chunks in a GLB are filled up to a multiple of four bytes, and the reader hands over the chunk
  // with its padding. Three bytes of content thus arrive as four, and the real length has to be
  // taken from the buffer's byteLength, which stays 3.
  EXPECT_EQ(*read->bin, (std::vector<u8>{7, 8, 9, 0}));
  EXPECT_EQ(read->document.buffers[0].byte_length, 3u);

  const auto text = read_gltf(gltf_test::as_bytes(with_asset("")));
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->bin);
  // Some writers pad the JSON chunk with zero bytes instead of blanks.
  gltf_test::ByteWriter padded;
  // The JSON is 29 characters long, so padding to a multiple of four adds three zero bytes, and
  // the extra zero word makes seven. The reader therefore has to drop a longer run of zeros than
  // alignment alone would cause.
  padded.text(with_asset("")).pad_to_4(0).u32s({0});
  const auto zero_padded = read_gltf(gltf_test::make_glb_chunks({{0x4E4F534Au, padded.bytes}}));
  EXPECT_TRUE(zero_padded) << zero_padded.error().to_string();
  // A GLB whose JSON is broken fails as JSON, not as a container.
  const auto broken = read_gltf(gltf_test::make_glb("{nope}"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, DocumentError::Kind::Json);
}

// Values as a JSON reader could get them wrong: escapes and UTF-8 in texts, names written twice
// (the last counts), the edges of the number forms, "extras" kept as compact JSON text.
TEST(GltfDocument, ReadsJsonValuesExactly) {
  // Bounds are doubles: each must be the one strtod makes of its text.
  const std::vector<std::string> bounds = {
      "0.1", "-0.0", "0.3", "123.456e-5", "1e22", "1e23", "9007199254740992.0", "9007199254740993.0",
      "4.35", "0.000001234", "1.7976931348623157e308", "5e-324", "2.2250738585072011e-308", "1E-22", "-7.25E+3",
      "123456789012345678.5", "0.00000000000000000000001", "-9223372036854775809", "3"};
  // Doubled braces are fmt's way to write a literal brace; the single pair takes the joined list.
  // The accessor is a SCALAR with 19 maxima, so this test relies on the reader not tying the
  // number of bounds to the type.
  const auto bounded = read_gltf_json(with_asset(fmt::format(
      R"(, "accessors": [{{"componentType": 5126, "count": 1, "type": "SCALAR", "max": [{}]}}])",
      fmt::join(bounds, ", "))));
  ASSERT_TRUE(bounded) << bounded.error().to_string();
  const std::vector<f64>& max = *bounded->accessors[0].max;
  ASSERT_EQ(max.size(), bounds.size());
  for (usize i = 0; i < bounds.size(); ++i) {
    // Bits are compared because -0.0 equals 0.0 by value. They also show rounding:
    // 9007199254740993.0 lies midway between two doubles and goes to the even one,
    // 9007199254740992. strtod uses the decimal point of the C locale, so the process must run
    // with one that has a full stop.
    EXPECT_EQ(std::bit_cast<u64>(max[i]), std::bit_cast<u64>(std::strtod(bounds[i].c_str(), nullptr))) << bounds[i];
  }

  const auto read = read_gltf_json(with_asset(R"(,
    "nodes": [
      {"name": "a\"\\\/\b\f\n\r\t\u00e9\u20ac\ud83d\ude00 é€😀\u0000z", "mesh": 0.0e1},
      {"name": "first", "name": "second", "translation": [1e-400, -0.0, 1E+2], "scale": [0.5e-1, 123456789012, -7]},
      {"extras": {"b": 1.50, "a": [1e2, "\u00e9", true, null, {}], "a": [-0]}},
      {"extr\u0061s": "x", "extras": [{"extras": 1}, 2]}
    ],
    "meshes": [{"primitives": [{"attributes": {"TEXCOORD_0": 1, "POSITION": 5, "NORMAL": 2, "POSITION": 0}}]}],
    "accessors": [
      {"componentType": 5126, "count": 1, "type": "VEC3"},
      {"componentType": 5126, "count": 1, "type": "VEC2"},
      {"componentType": 5126, "count": 18446744073709551615, "type": "VEC3"}
    ])"));
  ASSERT_TRUE(read) << read.error().to_string();
  const Document& doc = *read;
  const std::string emoji = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // e acute, euro sign, a face
  EXPECT_EQ(doc.nodes[0].name, "a\"\\/\b\f\n\r\t" + emoji + " " + emoji + std::string("\0z", 2));
  EXPECT_EQ(doc.nodes[0].mesh, 0u);
  EXPECT_EQ(doc.nodes[1].name, "second");
  // 1e-400 is too small for a double and quietly becomes 0, whereas numbers too large are refused
  // in the table below.
  EXPECT_EQ(doc.nodes[1].translation, glm::vec3(0.0f, -0.0f, 100.0f));
  // Needed besides the comparison above, which cannot tell -0.0 from 0.0.
  EXPECT_TRUE(std::signbit(doc.nodes[1].translation.y));
  // Whole numbers are accepted as floats. 123456789012 has more significant bits than a float can
  // hold, so both sides are the nearest float and not the exact number.
  EXPECT_EQ(doc.nodes[1].scale, glm::vec3(0.05f, 123456789012.0f, -7.0f));
  // Extras are written anew and not copied: keys come out sorted though b was written first, the
  // second a replaces the first, 1.50 shortens to 1.5 and the integer -0 becomes 0.
  EXPECT_EQ(doc.nodes[2].extras, R"({"a":[0],"b":1.5})");
  // Only the node's own key is special. An extras key inside the value is ordinary data and stays.
  EXPECT_EQ(doc.nodes[3].extras, R"([{"extras":1},2])");
  const std::vector<Attribute> attributes = doc.meshes[0].primitives[0].attributes;
  // Four attributes were written and three remain, ordered by name and not by their place in the
  // text. Position 1 holds the accessor of the last POSITION.
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0].name, "NORMAL");
  EXPECT_EQ(attributes[1].name, "POSITION");
  EXPECT_EQ(attributes[1].accessor, 0u);
  EXPECT_EQ(attributes[2].name, "TEXCOORD_0");
  // The largest 64-bit count must be read as an integer; by way of a double it would round up to
  // 18446744073709551616.
  EXPECT_EQ(doc.accessors[2].count, 18446744073709551615u);

  using K = DocumentError::Kind;
  // Shows where each number form stops. 18446744073709551616 does not fit 64 bits, so it is no
  // index at all (Schema), while 4294967296 is a proper index with no mesh behind it (Index). 1e39
  // fits a double but not a float, so the error names the component; 1e999 fits neither and fails
  // as Json, without a place. In the last row the first POSITION would give Index, as there are no
  // accessors, so Schema proves that the second one counted.
  const RefusedCase numbers[] = {
      {"negative zero index", with_asset(R"(, "nodes": [{"mesh": -0}])"), K::Schema, "/nodes/0/mesh"},
      {"index past 64 bits", with_asset(R"(, "nodes": [{"mesh": 18446744073709551616}])"), K::Schema,
       "/nodes/0/mesh"},
      {"index past 32 bits", with_asset(R"(, "nodes": [{"mesh": 4294967296}])"), K::Index, "/nodes/0/mesh"},
      {"count beyond a double", with_asset(R"(, "accessors": [{"componentType": 5126, "count": 1e400, "type": "VEC3"}])"),
       K::Json, ""},
      {"translation beyond a double", with_asset(R"(, "nodes": [{"translation": [0, -1e999, 0]}])"), K::Json, ""},
      {"translation beyond a float", with_asset(R"(, "nodes": [{"translation": [0, 0, 1e39]}])"), K::Schema,
       "/nodes/0/translation/2"},
      {"name that is a number", with_asset(R"(, "nodes": [{"name": 5}])"), K::Schema, "/nodes/0/name"},
      {"children that are an object", with_asset(R"(, "nodes": [{"children": {"0": 0}}])"), K::Schema,
       "/nodes/0/children"},
      {"attribute written twice, the last wrong",
       with_asset(R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "POSITION": "0"}}]}])"),
       K::Schema, "/meshes/0/primitives/0/attributes/POSITION"},
  };
  expect_refused(numbers);
  // A number beyond a double is no JSON value to nlohmann, which names it.
  const auto overflow = read_gltf_json(with_asset(R"(, "cameras": [{"type": "perspective",
      "perspective": {"yfov": 1, "znear": 1e309}}])"));
  ASSERT_FALSE(overflow);
  // Unlike the syntax error tested earlier, this text carries no line or column.
  EXPECT_EQ(overflow.error().to_string(), "glTF: invalid JSON: number overflow parsing '1e309'");
}

// Whatever a text holds, it is JSON exactly when nlohmann takes it for JSON, and a text that is
// not fails with nlohmann's description: every prefix of a document that uses each form, and the
// document with each byte replaced by bytes that break or bend it.
TEST(GltfDocument, TakesForJsonWhatNlohmannTakes) {
  // Contains strings with escapes and raw UTF-8, signed, fractional and exponent numbers, the
  // three literals, and empty as well as nested containers, so that damage at some byte reaches
  // each of these forms.
  const std::string document = with_asset(R"(,
    "nodes": [{"name": "q\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00 é€😀", "translation": [-0.5e-3, 1E+2, 0],
               "extras": {"k": [true, false, null, {}, [], -12, 3.25]}}, {"children": [], "mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"componentType": 5126, "count": 3, "type": "VEC3"}])");
  // The undamaged text has to be accepted first, or the comparisons below would start from a
  // broken document. The second read runs only to build the failure message.
  ASSERT_TRUE(read_gltf_json(document)) << read_gltf_json(document).error().to_string();
  // Compares only the question of JSON or not. A damaged text may still be valid JSON and be
  // refused as Schema or Index, for instance when a key has changed; that counts as agreement,
  // since its kind is not Json.
  const auto check = [](const std::string& text, const std::string& what) {
    const bool json = nlohmann::json::accept(text);
    const auto read = read_gltf_json(text);
    const bool refused_as_json = !read && read.error().kind == DocumentError::Kind::Json;
    EXPECT_EQ(refused_as_json, !json) << what << ": " << (read ? "read" : read.error().to_string());
    if (refused_as_json) {
      // Holds the reader to a real description: the general phrase must be absent from the message
      // whenever the text is refused as JSON.
      EXPECT_EQ(read.error().message.find("could not be read"), std::string::npos) << what;
    }
  };
  // Starts with the empty text and stops one byte short of the whole, which was checked above.
  // None of these prefixes has the final brace, so none is valid JSON.
  for (usize length = 0; length < document.size(); ++length) {
    check(document.substr(0, length), fmt::format("the first {} bytes", length));
  }
  // Quote and backslash upset strings, the high bytes are stray or unfinished UTF-8, 0x1F and zero
  // are control characters, and the rest disturb structure, numbers and escapes. A hex escape in
  // C++ runs on while hex digits follow, so \x1F must not stand directly before 0 or e. The zero
  // byte is appended on its own because the literal would end there.
  const std::string replacements = std::string("\"\\\x80\xC3\xED\xF4\x1F}],0.e-u ") + '\0';
  for (usize at = 0; at < document.size(); ++at) {
    for (char r : replacements) {
      // A fresh copy each time, so that a text never differs from the document in more than one
      // byte.
      std::string text = document;
      text[at] = r;
      // The cast matters where char is signed: 0x80 would otherwise be printed as a negative
      // number.
      check(text, fmt::format("byte {} as {:#04x}", at, static_cast<u8>(r)));
    }
  }
}

}  // namespace gltf_document_test
