/*
 * Builds one small glTF document in memory, turns it into GLB bytes with to_glb and checks the
 * outcome in three ways. The first test parses the bytes with read_back and compares scene,
 * material, mesh, skin and animation data with what went in. The second looks at the raw bytes and
 * their JSON text, and the third damages the document and expects a refusal with an exact message.
 * The tests get their input from small_document, which returns a new value on each call. Its
 * numbers are repeated by hand in the expectations, so the two must change together.
 */
#include "varlen-tools/gltf_builder.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/glb_read_back.hpp"
#include "varlen-tools/png.hpp"

namespace varlen::tools {
namespace {

namespace gltf = torvu::gltf;
using test_support::read_back;

// One of everything: a textured skinned triangle on two joints, an animation with shared key
// times, a spot light with the sun's extra, a blended double-sided material.
GltfDocument small_document() {
  GltfDocument d;
  d.scene_name = "small";
  // Two RGBA pixels, one red and one blue: 2 x 1 x 4 gives the eight bytes passed.
  d.images.push_back({"palette", encode_png(2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 255})});
  d.textures.push_back({0, true, true});
  // Base colour and emission name the same texture 0, yet the read-back expects base colour on
  // coordinate set 0 and emission on set 1. That is why the primitive below fills both tex0 and
  // tex1.
  d.materials.push_back({.name = "painted", .base_color = {0.5f, 0.25f, 1.0f, 0.5f}, .metallic = 0.25f,
                         .roughness = 0.75f, .base_color_texture = 0, .emissive_texture = 0,
                         .emissive = {1, 1, 1}, .blend = true, .double_sided = true});
  GltfPrimitive p;
  p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  p.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  p.tex0 = {{0, 0}, {1, 0}, {0, 1}};
  p.tex1 = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
  // Joint numbers count within the skin's joint list, not among the document's nodes: 0 is node 1
  // and 1 is node 2. Vertex 1 follows joint 1 alone, vertex 2 follows both by half, and the
  // weights of each vertex add up to 1.
  p.joints = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  p.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
  p.indices = {0, 1, 2};
  d.meshes.push_back({"tri", {p}});
  d.lights.push_back({"lamp", GltfLight::Type::Spot, {1, 0.5f, 0}, 200.0f, 8.0f, 0.25f, 0.5f});
  d.nodes.push_back({.name = "root", .children = {1, 2, 3, 4}});
  d.nodes.push_back({.name = "bone_a", .translation = {0, 1, 0}, .children = {2}});
  d.nodes.push_back({.name = "bone_b", .rotation = glm::angleAxis(0.5f, glm::vec3(0, 0, 1))});
  d.nodes.push_back({.name = "body", .mesh = 0, .skin = 0});
  d.nodes.push_back({.name = "lamp", .translation = {0, 3, 0}, .scale = {2, 2, 2}, .light = 0, .sun_angle = 0.01f});
  // Replaces the list given above. Node 2 already hangs under bone_a, and a glTF node may have
  // only one parent, so the root keeps 1, 3 and 4.
  d.nodes[0].children = {1, 3, 4};
  // The joints are node indices, and each needs an inverse bind matrix at the same position. The
  // second matrix differs from the identity, so the read-back can tell whether order and layout
  // survived.
  d.skins.push_back({"skin", {1, 2}, {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0))}, 1});
  GltfAnimation clip{"wave", {}};
  // A key value holds four floats whatever the path: a rotation is a quaternion in x, y, z, w
  // order, so {0, 0, 0, 1} is no turn, while translation and scale leave the fourth at 0. The
  // times equal those of the next channel, which the check for a shared sampler input relies on.
  clip.channels.push_back({2, GltfChannel::Path::Rotation, {0, 0.5f, 1}, {{0, 0, 0, 1}, {0, 0, 0.2f, 0.98f}, {0, 0, 0, 1}}});
  clip.channels.push_back({1, GltfChannel::Path::Translation, {0, 0.5f, 1}, {{0, 1, 0, 0}, {0, 1.1f, 0, 0}, {0, 1, 0, 0}}});
  clip.channels.push_back({1, GltfChannel::Path::Scale, {0, 1}, {{1, 1, 1, 0}, {1, 2, 1, 0}}});
  d.animations.push_back(clip);
  d.roots = {0};
  return d;
}

TEST(GltfBuilder, WritesADocumentTheEngineReadsBackWhole) {
  const auto bytes = to_glb(small_document());
  ASSERT_TRUE(bytes) << bytes.error();
  const test_support::ReadBack glb = read_back(*bytes);
  const gltf::Document& doc = glb.document;

  ASSERT_EQ(doc.scenes.size(), 1u);
  EXPECT_EQ(doc.scenes[0].name, std::optional<std::string>("small"));
  EXPECT_EQ(doc.scenes[0].nodes, std::vector<usize>{0});
  ASSERT_EQ(doc.nodes.size(), 5u);
  EXPECT_EQ(doc.nodes[0].children, (std::vector<usize>{1, 3, 4}));
  EXPECT_EQ(doc.nodes[1].translation, glm::vec3(0, 1, 0));
  // Half of the 0.5 radian turn gives sin 0.25 in z and cos 0.25 in w. The components are compared
  // directly, so the negated quaternion would fail although it is the same rotation.
  EXPECT_LT(glm::length(glm::vec4(doc.nodes[2].rotation.x, doc.nodes[2].rotation.y, doc.nodes[2].rotation.z,
                                  doc.nodes[2].rotation.w) -
                        glm::vec4(0, 0, std::sin(0.25f), std::cos(0.25f))),
            1e-6f);
  EXPECT_EQ(doc.nodes[4].scale, glm::vec3(2));
  EXPECT_EQ(doc.nodes[4].light, std::optional<usize>(0));
  // Exact equality with the double 0.01 holds only if the JSON says 0.01. The float 0.01f widened
  // to double would be slightly less and fail.
  EXPECT_EQ(glb.json["nodes"][4]["extras"]["sun_angle"].get<double>(), 0.01);

  ASSERT_EQ(doc.lights.size(), 1u);
  EXPECT_EQ(doc.lights[0].type, gltf::LightType::Spot);
  EXPECT_EQ(doc.lights[0].color, glm::vec3(1, 0.5f, 0));
  EXPECT_EQ(doc.lights[0].intensity, 200.0f);
  EXPECT_EQ(doc.lights[0].range, std::optional<f32>(8.0f));
  EXPECT_EQ(doc.lights[0].inner_cone_angle, 0.25f);
  EXPECT_EQ(doc.lights[0].outer_cone_angle, 0.5f);
  // The whole list is compared, so declaring an extension the document does not use would fail
  // too.
  EXPECT_EQ(doc.extensions_used, std::vector<std::string>{"KHR_lights_punctual"});

  ASSERT_EQ(doc.materials.size(), 1u);
  const gltf::Material& m = doc.materials[0];
  EXPECT_EQ(m.base_color_factor, glm::vec4(0.5f, 0.25f, 1.0f, 0.5f));
  EXPECT_EQ(m.metallic_factor, 0.25f);
  EXPECT_EQ(m.roughness_factor, 0.75f);
  EXPECT_EQ(m.alpha_mode, gltf::AlphaMode::Blend);
  EXPECT_TRUE(m.double_sided);
  ASSERT_TRUE(m.base_color_texture);
  EXPECT_EQ(m.base_color_texture->tex_coord, 0u);
  ASSERT_TRUE(m.emissive_texture);
  EXPECT_EQ(m.emissive_texture->tex_coord, 1u);
  ASSERT_EQ(doc.samplers.size(), 1u);
  EXPECT_EQ(doc.samplers[0].mag_filter, std::optional<gltf::MagFilter>(gltf::MagFilter::Nearest));
  EXPECT_EQ(doc.samplers[0].wrap_s, gltf::WrapMode::ClampToEdge);
  ASSERT_EQ(doc.images.size(), 1u);
  EXPECT_EQ(doc.images[0].mime_type, std::optional<std::string>("image/png"));

  const gltf::Primitive& p = doc.meshes[0].primitives[0];
  const auto positions = gltf::read_positions(doc, *p.find("POSITION"), glb.buffers);
  ASSERT_TRUE(positions);
  EXPECT_EQ((*positions)[2], glm::vec3(0, 2, 0));
  // glTF requires min and max on a position accessor. They are taken per axis over the three
  // vertices: x reaches 1 at the second, y reaches 2 at the third and z stays 0.
  const gltf::Accessor& bounds = doc.accessors[*p.find("POSITION")];
  EXPECT_EQ(bounds.min, std::optional<std::vector<double>>({0, 0, 0}));
  EXPECT_EQ(bounds.max, std::optional<std::vector<double>>({1, 2, 0}));
  EXPECT_TRUE(gltf::read_tex_coords(doc, *p.find("TEXCOORD_1"), glb.buffers));
  const auto joints = gltf::read_joints(doc, *p.find("JOINTS_0"), glb.buffers);
  ASSERT_TRUE(joints);
  EXPECT_EQ((*joints)[2], (std::array<u16, 4>{0, 1, 0, 0}));
  const auto weights = gltf::read_weights(doc, *p.find("WEIGHTS_0"), glb.buffers);
  ASSERT_TRUE(weights);
  EXPECT_EQ((*weights)[2], glm::vec4(0.5f, 0.5f, 0, 0));

  ASSERT_EQ(doc.skins.size(), 1u);
  EXPECT_EQ(doc.skins[0].joints, (std::vector<usize>{1, 2}));
  const auto matrices = gltf::read_matrices(doc, *doc.skins[0].inverse_bind_matrices, glb.buffers);
  ASSERT_TRUE(matrices);
  // glm indexes columns first, so [1][3] is the translation column of the second joint's matrix. A
  // transposed write would give (0, 0, 0, 1) here.
  EXPECT_EQ((*matrices)[1][3], glm::vec4(0, -1, 0, 1));

  ASSERT_EQ(doc.animations.size(), 1u);
  const gltf::Animation& clip = doc.animations[0];
  EXPECT_EQ(clip.name, std::optional<std::string>("wave"));
  ASSERT_EQ(clip.channels.size(), 3u);
  // The rotation and translation channels share their key times; the scale has its own.
  EXPECT_EQ(clip.samplers[0].input, clip.samplers[1].input);
  EXPECT_NE(clip.samplers[0].input, clip.samplers[2].input);
  EXPECT_EQ(clip.channels[0].path, gltf::AnimationPath::Rotation);
  EXPECT_EQ(clip.channels[2].path, gltf::AnimationPath::Scale);
  const auto times = gltf::read_key_times(doc, clip.samplers[0].input, glb.buffers);
  ASSERT_TRUE(times);
  EXPECT_EQ(*times, (std::vector<f32>{0, 0.5f, 1}));
  EXPECT_TRUE(gltf::read_rotations(doc, clip.samplers[0].output, glb.buffers));
  EXPECT_TRUE(gltf::read_vec3_values(doc, clip.samplers[1].output, glb.buffers));
}

// Floats are written as the shortest text of the float, the same on every machine.
TEST(GltfBuilder, WritesShortFloatsAndTheSameBytesTwice) {
  GltfDocument d = small_document();
  // 0.1f widened to double prints as 0.10000000149011612, the text ruled out below. One third
  // needs eight digits to come back as the same float, and 1e-8f is shortest with an exponent.
  d.nodes[1].translation = {0.1f, 1.0f / 3.0f, 1e-8f};
  const auto a = to_glb(d), b = to_glb(d);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // A GLB opens with a 12-byte header and an 8-byte chunk header, so its JSON starts at byte 20.
  const std::string text(a->begin() + 20, a->end());
  EXPECT_NE(text.find("\"translation\":[0.1,0.33333334,1e-08]"), std::string::npos);
  EXPECT_EQ(text.find("0.10000000149011612"), std::string::npos);
}

TEST(GltfBuilder, RefusesRecordsTheFileCannotExpress) {
  struct Case {
    std::string what;
    // A plain function pointer accepts only lambdas without captures, so a case works on the
    // document it is handed and not on local variables.
    void (*spoil)(GltfDocument&);
    std::string error;
  };
  // Each case breaks one rule that small_document keeps: index 7 with three vertices, two normals
  // for three positions, two indices where a triangle needs three, material 3 and image 2 where
  // one of each exists, child 9 among five nodes, one matrix for two joints, and key times that
  // fall from 1 to 0.5.
  const Case cases[] = {
      {"bad index", [](GltfDocument& d) { d.meshes[0].primitives[0].indices[1] = 7; },
       "mesh 'tri' has an index beyond its vertices"},
      {"short stream", [](GltfDocument& d) { d.meshes[0].primitives[0].normals.pop_back(); },
       "mesh 'tri' has vertex streams of different lengths"},
      {"no triangles", [](GltfDocument& d) { d.meshes[0].primitives[0].indices.resize(2); },
       "mesh 'tri' has a primitive without triangles"},
      {"missing material", [](GltfDocument& d) { d.meshes[0].primitives[0].material = 3; },
       "mesh 'tri' names a material that does not exist"},
      {"missing child", [](GltfDocument& d) { d.nodes[0].children.push_back(9); },
       "node 'root' has a child that does not exist"},
      {"skin without matrices", [](GltfDocument& d) { d.skins[0].inverse_bind_matrices.pop_back(); },
       "skin 'skin' needs one inverse bind matrix per joint"},
      {"keys out of order", [](GltfDocument& d) { d.animations[0].channels[0].times = {0, 1, 0.5f}; },
       "animation 'wave' has key times that do not increase"},
      {"missing image", [](GltfDocument& d) { d.textures[0].image = 2; }, "a texture names an image that does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document per case keeps the defects from piling up, so the error can only come from
    // this one.
    GltfDocument d = small_document();
    c.spoil(d);
    const auto bytes = to_glb(d);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), c.error);
  }
}

}  // namespace
}  // namespace varlen::tools
