/*
 * Runs whole FBX imports through the resource manager and checks the scene that comes out: meshes,
 * materials, textures, skinning, blend shapes, a lamp and animation. A test takes its input from
 * text, from records encoded by rig_7500() or from the data set writer, puts it into the scratch
 * folder and loads it as a Model with load(). It then looks up nodes by name with find() and
 * compares them with numbers that follow from the input. Object ids have to agree with the ids in
 * the Connections section, because those links turn separate objects into one model.
 */
#include "torvu-impl/import/fbx/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/epsilon.hpp>

#include "import/model/model_test_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "varlen-tools/data_set.hpp"
#include "varlen-tools/fbx_writer.hpp"
#include "varlen-tools/weapons.hpp"

namespace torvu::fbx::fbx_convert_test {
namespace {

using namespace model_testing;

// The game's knife as a modelling tool writes it: one textured quad, its material and the
// texture's path as the artist's machine had it.
constexpr std::string_view kKnife = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXVersion: 7400
}
Objects:  {
	Geometry: 10, "Geometry::Blade", "Mesh" {
		Vertices: *12 {
			a: 0,0,0,1,0,0,1,1,0,0,1,0
		}
		PolygonVertexIndex: *4 {
			a: 0,1,2,-4
		}
		LayerElementNormal: 0 {
			MappingInformationType: "ByVertice"
			ReferenceInformationType: "Direct"
			Normals: *12 {
				a: 0,0,1,0,0,1,0,0,1,0,0,1
			}
		}
		LayerElementUV: 0 {
			MappingInformationType: "ByPolygonVertex"
			ReferenceInformationType: "IndexToDirect"
			UV: *8 {
				a: 0,0,1,0,1,0.25,0,1
			}
			UVIndex: *4 {
				a: 0,1,2,3
			}
		}
	}
	Model: 100, "Model::Knife", "Mesh" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1,2,3
			P: "GeometricTranslation", "Vector3D", "Vector", "",0,0,10
		}
	}
	Material: 200, "Material::Steel", "" {
		Properties70:  {
			P: "DiffuseColor", "Color", "", "A",0.5,1.5,-1
		}
	}
	Texture: 300, "Texture::steel", "" {
		RelativeFilename: "C:\art\textures\steel.png"
	}
	Texture: 310, "Texture::bump", "" {
		RelativeFilename: "bump.png"
	}
}
Connections:  {
	C: "OO",100,0
	C: "OO",10,100
	C: "OO",200,100
	C: "OP",300,200, "DiffuseColor"
	C: "OP",310,200, "Maya|SpecularColor"
}
)";

// A triangle skinned to six bones (its first corner by all of them), with a blend shape, and a
// bone animated along x for one second.
std::string rig() {
  // Bones, clusters and links are collected in separate strings because objects and connections
  // stand in different sections of the file. Bone b has id 500 + b and its cluster 600 + b, so 502
  // pairs with 602. The fixed text below refers to 501, so these offsets cannot change alone.
  std::string bones;
  std::string clusters;
  std::string links;
  // The weights never rise from bone 0 to bone 5, so the first four influences are also the
  // strongest four.
  const f32 first_corner[] = {0.4f, 0.3f, 0.2f, 0.1f, 0.05f, 0.05f};
  for (int b = 0; b < 6; ++b) {
    bones += fmt::format(
        "\tModel: {}, \"Model::Bone{}\", \"LimbNode\" {{\n\t\tProperties70: {{\n\t\t}}\n\t}}\n", 500 + b, b);
    std::string indexes = "0";
    std::string weights = fmt::format("{}", first_corner[b]);
    // Clusters 1 and 2 also hold the corner with their own number at full weight. Corner 1 thus
    // depends on Bone1 alone and corner 2 on Bone2 alone, which gives vertices with a single
    // influence beside the one with too many.
    if (b == 1 || b == 2) {
      indexes += fmt::format(",{}", b);
      weights += ",1";
    }
    // The last four Transform numbers hold the translation (0, -b, 0). A different y for each bone
    // lets the test see which cluster's matrix reached which bone; for b = 3 it expects -3.
    clusters += fmt::format(
        "\tDeformer: {}, \"SubDeformer::Cluster{}\", \"Cluster\" {{\n"
        "\t\tIndexes: *1 {{\n\t\t\ta: {}\n\t\t}}\n"
        "\t\tWeights: *1 {{\n\t\t\ta: {}\n\t\t}}\n"
        "\t\tTransform: *16 {{\n\t\t\ta: 1,0,0,0,0,1,0,0,0,0,1,0,0,{},0,1\n\t\t}}\n\t}}\n",
        600 + b, b, indexes, weights, -b);
    // Three links per bone: bone to cluster, cluster to skin 40, and bone to model 100. The last
    // one makes the bone a child of Body.
    links += fmt::format("\tC: \"OO\",{},{}\n\tC: \"OO\",{},40\n\tC: \"OO\",{},100\n", 500 + b, 600 + b,
                         600 + b, 500 + b);
  }
  // Doubled braces are fmt's way to write a literal brace; the single pairs take bones, clusters
  // and links in that order. Curve node 700 drives the translation of 501, which is Bone1, through
  // one curve for X: value 0 at time 0 and 5 at 46186158000, one second in FBX ticks. Y and Z have
  // no curve, so the import has to fill them.
  return fmt::format(R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {{
	FBXVersion: 7400
}}
Objects:  {{
	Geometry: 10, "Geometry::Body", "Mesh" {{
		Vertices: *9 {{
			a: 0,0,0,1,0,0,0,1,0
		}}
		PolygonVertexIndex: *3 {{
			a: 0,1,-3
		}}
	}}
	Geometry: 20, "Geometry::Smile", "Shape" {{
		Indexes: *1 {{
			a: 1
		}}
		Vertices: *3 {{
			a: 0,0.5,0
		}}
	}}
	Model: 100, "Model::Body", "Mesh" {{
		Properties70:  {{
		}}
	}}
	Deformer: 40, "Deformer::Skin", "Skin" {{
	}}
	Deformer: 50, "Deformer::Morph", "BlendShape" {{
	}}
	Deformer: 60, "SubDeformer::Smile", "BlendShapeChannel" {{
		DeformPercent: 50
	}}
{}{}	AnimationCurveNode: 700, "AnimCurveNode::T", "" {{
	}}
	AnimationCurve: 710, "AnimCurve::", "" {{
		KeyTime: *2 {{
			a: 0,46186158000
		}}
		KeyValueFloat: *2 {{
			a: 0,5
		}}
	}}
}}
Connections:  {{
	C: "OO",100,0
	C: "OO",10,100
	C: "OO",40,10
	C: "OO",50,10
	C: "OO",60,50
	C: "OO",20,60
{}	C: "OP",700,501, "Lcl Translation"
	C: "OP",710,700, "d|X"
}}
)",
                     bones, clusters, links);
}

// Tests write their input under data/ and use the same relative path when they load it.
class FbxConvert : public ScratchFolderTest {
 protected:
  // load() requests a Model, so this loader has to be registered before a test body asks for one.
  void prepare(ResourceManager& manager) override {
    manager.add_loader<ModelLoader>(manager.downgrade(), scene_testing::make_context(),
                                    std::make_shared<DynTypeConstructorContainer>());
  }

  // Blocks until the request has finished and hands back either the model or the load error, so
  // failure tests can read the error text directly.
  std::expected<Resource<Model>, LoadError> load(const std::filesystem::path& path) {
    return block_on(manager().request<Model>(path).wait());
  }
  // Searches from the root and gives NONE when no node has the name. Callers check the handle, or
  // the pointer try_get_as() gives for it, before they use the node; NONE also serves to show that
  // a node was not created.
  static Handle<Node> find(const Graph& graph, std::string_view name) {
    auto found = graph.find(graph.root(), [&](const Node& node) { return node.name() == name; });
    return found ? found->first : Handle<Node>::NONE;
  }
};

// The node's translation (1, 2, 3) and the geometric translation (0, 0, 10) are both non-zero and
// different, so the checks can tell which one lands on the node and which one in the vertices.
TEST_F(FbxConvert, TheKnifeImportsAsATexturedMesh) {
  write("data/weapons/Knife_Lowpoly.fbx", kKnife);
  // The material names steel.png by a full path from another machine, while the image lies beside
  // the model, so the import has to find it by its file name. bump.png is present too, so a
  // missing file cannot be the reason why the material does not bind it.
  write("data/weapons/steel.png", bmp_image(2, 2));
  write("data/weapons/bump.png", bmp_image(2, 2));
  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  // log_of() returns the logged lines, so the load result leaves the lambda through the captured
  // variable.
  logged = log_of([&] { loaded = load("data/weapons/Knife_Lowpoly.fbx"); });
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  for (const std::string& warning : lines_at(logged, LogLevel::Warning)) {
    EXPECT_EQ(warning.find("texture"), std::string::npos) << warning;
  }
  EXPECT_TRUE(lines_at(logged, LogLevel::Error).empty());

  const auto model = loaded->data_ref();
  const Graph& graph = model->scene.graph;
  const Handle<Node> knife = find(graph, "Knife");
  const auto* mesh = graph.try_get_as<Mesh>(knife);
  ASSERT_NE(mesh, nullptr);
  // Model 100 is connected to 0, which becomes the graph's root. The geometric translation must
  // not show up in the node's transform, or it would be applied twice: once by the node and once
  // in the vertices.
  EXPECT_EQ(graph.node(knife).parent(), graph.root());
  EXPECT_EQ(graph.node(knife).base().local_transform().position().get(), glm::vec3(1, 2, 3));
  ASSERT_EQ(mesh->surfaces.get().size(), 1u);
  const Surface& surface = mesh->surfaces.get()[0];

  {
    const auto data = surface.data.get().data_ref();
    const VertexBuffer& vertices = data->vertex_buffer;
    // The last index of a polygon is stored as its bitwise complement, so -4 stands for index 3
    // and closes a polygon of four corners. The quad becomes two triangles that share two of the
    // four vertices.
    ASSERT_EQ(vertices.vertex_count, 4u);
    EXPECT_EQ(data->geometry_buffer.triangles.size(), 2u);
    // The geometric translation is baked into the vertices; v is flipped.
    EXPECT_EQ(vertices.read_vec3(2, VertexAttributeUsage::Position).value(), glm::vec3(1, 1, 10));
    // Corner 2 has the stored coordinate (1, 0.25), and 1 - 0.25 gives 0.75.
    EXPECT_EQ(vertices.read_vec2(2, VertexAttributeUsage::TexCoord0).value(), glm::vec2(1, 0.75f));
    EXPECT_EQ(vertices.read_vec3(2, VertexAttributeUsage::Normal).value(), glm::vec3(0, 0, 1));
    // Tangents are computed (the file has none): unit length, in the quad's plane.
    const glm::vec4 tangent = vertices.read_vec4(0, VertexAttributeUsage::Tangent).value();
    EXPECT_NEAR(glm::length(glm::vec3(tangent)), 1.0f, 1e-5f);
    EXPECT_EQ(tangent.z, 0.0f);
    EXPECT_EQ(std::abs(tangent.w), 1.0f);
  }

  const Resource<Material> material(surface.material.get());
  const auto steel = material.data_ref()->texture("diffuseTexture");
  ASSERT_TRUE(steel);
  // Asking for the path again must give an equal resource, which ties the material to the file in
  // the model's own folder.
  EXPECT_EQ(*steel, manager().request<Texture>("data/weapons/steel.png"));
  // Requested, not awaited: the texture loads in the background.
  EXPECT_TRUE(block_on(steel->wait()));
  // Counts bindings that hold a texture under whatever name, so a second texture in an unexpected
  // place would be noticed as well.
  usize textures = 0;
  for (const auto& [name, binding] : material.data_ref()->bindings())
    textures += binding.as_texture() != nullptr;
  EXPECT_EQ(textures, 1u) << "a specular colour has no slot";
  const MaterialProperty* colour = material.data_ref()->property("diffuseColor");
  ASSERT_NE(colour, nullptr);
  // The file's colour is (0.5, 1.5, -1). 0.5 × 255 = 127.5 is truncated to 127, while 1.5 and -1
  // are clamped to 255 and 0.
  EXPECT_EQ(*colour->as<Color>(), Color::opaque(127, 255, 0));
  // The knife has no curves, so the import must not add a player node.
  EXPECT_EQ(find(graph, "AnimationPlayer"), Handle<Node>::NONE);
}

// Follows the links of rig() in turn: bones to nodes, clusters to vertex weights, the channel to a
// blend shape and the curve to a track. The bone handles gathered first are the reference for the
// rest, since surfaces and tracks name bones by handle.
TEST_F(FbxConvert, SkinsBlendShapesAndAnimationsComeAlong) {
  write("data/rig.fbx", rig());
  auto loaded = load("data/rig.fbx");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto model = loaded->data_ref();
  const Graph& graph = model->scene.graph;
  const auto* body = graph.try_get_as<Mesh>(find(graph, "Body"));
  ASSERT_NE(body, nullptr);
  Handle<Node> bones[6];
  for (int b = 0; b < 6; ++b) {
    bones[b] = find(graph, fmt::format("Bone{}", b));
    ASSERT_TRUE(bones[b].is_some());
    // Linked under the model they are connected to; the cluster's matrix is the bind pose.
    EXPECT_EQ(graph.node(bones[b]).parent(), find(graph, "Body"));
    // Element [3][1] is the y of the translation, where rig() wrote -b.
    EXPECT_EQ(graph.node(bones[b]).base().inv_bind_pose_transform()[3][1], static_cast<f32>(-b));
  }

  ASSERT_EQ(body->surfaces.get().size(), 1u);
  const Surface& surface = body->surfaces.get()[0];
  // The first corner keeps its first four influences, so bones 4 and 5 are not used.
  EXPECT_EQ(surface.bones.get(), (std::vector<Handle<Node>>{bones[0], bones[1], bones[2], bones[3]}));
  // The weight sets stay on the surface, naming the bone nodes.
  ASSERT_EQ(surface.vertex_weights.size(), 3u);
  // There is one set per vertex. Corner 0 was given six influences and keeps four; corner 1 has
  // its single one, which names Bone1 by handle and not by its position in the bone list.
  EXPECT_EQ(surface.vertex_weights[0].count, 4u);
  EXPECT_EQ(surface.vertex_weights[1].count, 1u);
  EXPECT_EQ(surface.vertex_weights[1].weights[0].effector, ErasedHandle(bones[1]));
  {
    const auto data = surface.data.get().data_ref();
    const VertexBuffer& vertices = data->vertex_buffer;
    ASSERT_EQ(vertices.vertex_count, 3u);
    const glm::vec4 weights = vertices.read_vec4(0, VertexAttributeUsage::BoneWeight).value();
    // The weights are divided by their Euclidean length, not by their sum. The squares add up to
    // 0.16 + 0.09 + 0.04 + 0.01 = 0.30, so the length is about 0.548 and 0.4 becomes about 0.730.
    const f32 length = std::sqrt(0.4f * 0.4f + 0.3f * 0.3f + 0.2f * 0.2f + 0.1f * 0.1f);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(weights, glm::vec4(0.4f, 0.3f, 0.2f, 0.1f) / length, 1e-6f)));
    const auto& index_attribute = vertices.attribute(VertexAttributeUsage::BoneIndices);
    ASSERT_TRUE(index_attribute);
    const auto indices_of = [&](u32 v) {
      // Finds the four index bytes by hand: the whole vertices before v, then the attribute's
      // offset. For v = 2 that is 2 × vertex_size + offset.
      const u8* at = vertices.data.data() + v * vertices.vertex_size + index_attribute->offset;
      return std::vector<u8>(at, at + 4);
    };
    EXPECT_EQ(indices_of(0), (std::vector<u8>{0, 1, 2, 3}));
    // Unused slots hold index 0, which is also a real bone. What keeps that bone from pulling on
    // the vertex is the weight of 0 in those slots, as checked below for vertex 1.
    EXPECT_EQ(indices_of(1), (std::vector<u8>{1, 0, 0, 0}));
    EXPECT_EQ(indices_of(2), (std::vector<u8>{2, 0, 0, 0}));
    EXPECT_EQ(vertices.read_vec4(1, VertexAttributeUsage::BoneWeight).value(), glm::vec4(1, 0, 0, 0));

    ASSERT_TRUE(data->blend_shapes_container);
    // 50 is the channel's DeformPercent, kept as a percentage and not turned into 0.5. The same
    // list is expected on the mesh.
    EXPECT_EQ(data->blend_shapes_container->blend_shapes, (std::vector<BlendShape>{{50.0f, "Smile"}}));
  }
  EXPECT_EQ(body->blend_shapes.get(), (std::vector<BlendShape>{{50.0f, "Smile"}}));

  const auto* player = graph.try_get_as<AnimationPlayer>(find(graph, "AnimationPlayer"));
  ASSERT_NE(player, nullptr);
  // The rig has no animation stack or layer, yet its curve must still yield one animation.
  ASSERT_EQ(player->animations.get().pool.alive_count(), 1u);
  const NodeAnimation& animation = *player->animations.get().pool.begin();
  EXPECT_EQ(animation.name.as_str(), "Animation");
  EXPECT_EQ(animation.time_slice.start, 0.0f);
  EXPECT_EQ(animation.time_slice.end, 1.0f);
  // Position, rotation and scale of the one animated bone, every axis filled.
  EXPECT_EQ(animation.track_bindings.size(), 3u);
  for (const auto& [id, binding] : animation.track_bindings) EXPECT_EQ(binding.target, bones[1]);
  // Set by the callback below. Without it the test would pass when no position track exists,
  // because the checks inside the callback would not run.
  bool position_seen = false;
  animation_detail::for_each_track(animation.tracks_data, [&](const Track& track) {
    if (track.binding != ValueBinding::position()) return;
    position_seen = true;
    // A failed ASSERT here returns from the lambda and not from the test, so the remaining tracks
    // are still visited.
    ASSERT_EQ(track.frames.curves.size(), 3u);
    // X keeps both keys, the second at one second with value 5. Y has no curve in the file and
    // gets a single key, which holds that axis constant.
    ASSERT_EQ(track.frames.curves[0].keys().size(), 2u);
    EXPECT_EQ(track.frames.curves[0].keys()[1].location, 1.0f);
    EXPECT_EQ(track.frames.curves[0].keys()[1].value, 5.0f);
    EXPECT_EQ(track.frames.curves[1].keys().size(), 1u);
  });
  EXPECT_TRUE(position_seen);
}

// Changes one passage of rig() per case so that an index points past what it refers to. The import
// has to fail with the bounds error and not drop the link quietly.
TEST_F(FbxConvert, LinksThatDoNotFitFailTheImport) {
  struct Case {
    std::string name;
    std::string from;
    std::string to;
    std::string error;
  };
  // A control point the cluster names that the geometry does not have, and a material index
  // past the model's materials.
  const Case cases[] = {
      {"cluster", "a: 0\n", "a: 7\n", "FBX: Index is out-of-bounds."},
      {"material layer", "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n",
       "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t\tLayerElementMaterial: 0 {\n"
       "\t\t\tMappingInformationType: \"AllSame\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
       "\t\t\tMaterials: *1 {\n\t\t\t\ta: 3\n\t\t\t}\n\t\t}\n",
       "FBX: Index is out-of-bounds."},
  };
  for (const Case& c : cases) {
    std::string text = rig();
    // Takes the first match. In the cluster case that is the Indexes entry of Cluster0, the first
    // place where "a: 0" is directly followed by a line end; it then names control point 7 of a
    // geometry that has three.
    const usize at = text.find(c.from);
    // If rig() is reworded, find() gives npos, for which replace() would throw; this assertion
    // names the case instead.
    ASSERT_NE(at, std::string::npos) << c.name;
    text.replace(at, c.from.size(), c.to);
    // The case name becomes the file name, so the cases do not share a resource path.
    const std::string path = fmt::format("data/{}.fbx", c.name);
    write(path, text);
    auto loaded = load(path);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().to_string(), c.error) << c.name;
  }
}

// The game's knife as the data set writes it: three materials, one surface each.
TEST_F(FbxConvert, TheDataSetKnifeHasThreeColouredSurfaces) {
  const varlen::tools::DataPart parts[] = {varlen::tools::DataPart::Weapons};
  const auto written = varlen::tools::write_data_set("data", parts);
  ASSERT_TRUE(written) << written.error();
  const auto loaded = load("data/weapons/Knife_Lowpoly.fbx");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto model = loaded->data_ref();
  const Graph& graph = model->scene.graph;
  const auto* knife = graph.try_get_as<Mesh>(find(graph, "Knife_Lowpoly"));
  ASSERT_NE(knife, nullptr);
  ASSERT_EQ(knife->surfaces.get().size(), 3u);
  std::vector<Color> colours;
  for (const Surface& surface : knife->surfaces.get()) {
    const Resource<Material> material(surface.material.get());
    const MaterialProperty* colour = material.data_ref()->property("diffuseColor");
    ASSERT_NE(colour, nullptr);
    // Collected in surface order and compared as one list, so swapped materials fail the test even
    // when the three colours are right.
    colours.push_back(*colour->as<Color>());
    EXPECT_FALSE(surface.data.get().data_ref()->geometry_buffer.triangles.empty());
  }
  // (0.72, 0.74, 0.78), (0.2, 0.2, 0.22), (0.12, 0.1, 0.08), each × 255 and truncated.
  EXPECT_EQ(colours, (std::vector<Color>{Color::opaque(183, 188, 198), Color::opaque(51, 51, 56),
                                         Color::opaque(30, 25, 20)}));
}

// A 7500 file as a current exporter writes it (64-bit records, compressed arrays) with a skinned
// triangle, a spot lamp and a bone moving along x for one second.
std::vector<u8> rig_7500() {
  using varlen::tools::fbx_object_name;
  using varlen::tools::fbx_property70;
  using varlen::tools::FbxProperty;
  using varlen::tools::FbxRecord;
  const auto number = [](f64 v) { return FbxProperty{v}; };
  // Builds an object record with its leading properties: id, name joined with its class, and type.
  // The connections below refer to the id, so it must be unique in this file.
  const auto object = [&](std::string kind, i64 id, std::string_view name, std::string_view object_class,
                          std::string_view type, std::vector<FbxRecord> children) {
    return FbxRecord{std::move(kind),
                     {FbxProperty{id}, FbxProperty::text(fbx_object_name(name, object_class)),
                      FbxProperty::text(std::string(type))},
                     std::move(children)};
  };
  const auto properties = [](std::vector<FbxRecord> list) {
    return FbxRecord{"Properties70", {}, std::move(list)};
  };
  // The whole array is one typed property of the record, unlike the text form, where the numbers
  // stand in a nested "a" entry.
  const auto array = [](std::string name, FbxProperty values) {
    return FbxRecord{std::move(name), {std::move(values)}, {}};
  };

  FbxRecord objects{"Objects", {}, {}};
  objects.add(
      object("Geometry", 10, "Body", "Geometry", "Mesh",
             {array("Vertices", FbxProperty{std::vector<f64>{0, 0, 0, 1, 0, 0, 0, 1, 0}}),
              array("PolygonVertexIndex", FbxProperty{std::vector<i32>{0, 1, -3}}),
              FbxRecord{"LayerElementNormal",
                        {FbxProperty{i32(0)}},
                        {FbxRecord{"MappingInformationType", {FbxProperty::text("ByPolygonVertex")}, {}},
                         FbxRecord{"ReferenceInformationType", {FbxProperty::text("Direct")}, {}},
                         array("Normals", FbxProperty{std::vector<f64>{0, 0, 1, 0, 0, 1, 0, 0, 1}})}}}));
  objects.add(object("Model", 1, "Body", "Model", "Mesh", {properties({})}));
  objects.add(object("Deformer", 20, "Skin", "Deformer", "Skin", {}));
  // Cluster b binds corner b to bone b at full weight with an identity matrix, so vertex 2 has to
  // end up with bone 2 and the weights (1, 0, 0, 0).
  for (i32 b = 0; b < 3; ++b) {
    objects.add(object(
        "Deformer", 30 + b, fmt::format("Cluster{}", b), "SubDeformer", "Cluster",
        {array("Indexes", FbxProperty{std::vector<i32>{b}}),
         array("Weights", FbxProperty{std::vector<f64>{1.0}}),
         array("Transform", FbxProperty{std::vector<f64>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}})}));
    objects.add(object("Model", 40 + b, fmt::format("Bone{}", b), "Model", "LimbNode",
                       {properties({fbx_property70("Lcl Translation", "Lcl Translation", "", "A",
                                                   {number(b), number(0), number(0)})})}));
  }
  // The light's values live in a node attribute, which reaches model 60 through the link from 50.
  // LightType 2 has to give a SpotLight, and the angles 30 and 45 leave a falloff of 15 degrees.
  objects.add(
      object("NodeAttribute", 50, "Lamp", "NodeAttribute", "Light",
             {properties({fbx_property70("LightType", "enum", "", "", {FbxProperty{i32(2)}}),
                          fbx_property70("HotSpot", "Number", "", "A", {number(30)}),
                          fbx_property70("Cone angle", "Number", "", "A", {number(45)}),
                          fbx_property70("DecayStart", "Number", "", "A", {number(12)}),
                          fbx_property70("Color", "Color", "", "A", {number(0), number(1), number(0)})})}));
  objects.add(object("Model", 60, "Lamp", "Model", "Light", {properties({})}));
  objects.add(object("AnimationCurveNode", 70, "T", "AnimCurveNode", "", {}));
  // Key times need 64 bits: 46186158000 does not fit into 32.
  objects.add(object("AnimationCurve", 71, "", "AnimCurve", "",
                     {array("KeyTime", FbxProperty{std::vector<i64>{0, 46186158000}}),
                      array("KeyValueFloat", FbxProperty{std::vector<f32>{0, 5}})}));

  FbxRecord connections{"Connections", {}, {}};
  // An OO link joins two objects. With a property name the link becomes OP and the name follows as
  // a fourth property, which is how a curve node says what it drives.
  const auto connect = [&](i64 child, i64 parent, std::string property = "") {
    FbxRecord c{"C",
                {FbxProperty::text(property.empty() ? "OO" : "OP"), FbxProperty{child}, FbxProperty{parent}},
                {}};
    if (!property.empty()) c.properties.push_back(FbxProperty::text(property));
    connections.add(std::move(c));
  };
  connect(1, 0);
  connect(10, 1);
  connect(20, 10);
  // Each bone is linked to its cluster, which makes it a skinning bone, and to model 1, which
  // places it under Body.
  for (i64 b = 0; b < 3; ++b) {
    connect(30 + b, 20);
    connect(40 + b, 30 + b);
    connect(40 + b, 1);
  }
  connect(50, 60);
  connect(60, 0);
  // 40 is Bone0, so the other two bones stay at rest.
  connect(70, 40, "Lcl Translation");
  connect(71, 70, "d|X");
  return varlen::tools::write_fbx(
      {FbxRecord{"FBXHeaderExtension", {}, {FbxRecord{"FBXVersion", {FbxProperty{i32(7500)}}, {}}}}, objects,
       connections},
      varlen::tools::FbxWriteOptions{.version = 7500, .compress_arrays = true});
}

// Goes a step further than the tests above: the model is instantiated into a scene and the scene
// is updated, so bone lists and tracks have to refer to the nodes of the new graph.
TEST_F(FbxConvert, ACompressed7500RigInstantiatesWithItsLampBonesAndAnimation) {
  write("data/rig7500.fbx", rig_7500());
  const auto loaded = load("data/rig7500.fbx");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  Scene scene = Scene::make_new();
  const Handle<Node> root = instantiate_model(*loaded, scene);
  ASSERT_TRUE(root.is_some());
  Graph& graph = scene.graph;

  const auto* lamp = graph.try_get_as<SpotLight>(find(graph, "Lamp"));
  ASSERT_NE(lamp, nullptr);
  // Degrees become radians; 0.017453292 is pi / 180.
  EXPECT_FLOAT_EQ(lamp->hotspot_cone_angle.get(), 30.0f * 0.017453292f);
  // The light stores what the outer angle adds to the inner one, 45 - 30 = 15 degrees.
  EXPECT_FLOAT_EQ(lamp->falloff_angle_delta.get(), 15.0f * 0.017453292f);
  EXPECT_EQ(lamp->distance.get(), 12.0f);
  EXPECT_EQ(lamp->base_light.color.get(), Color::opaque(0, 255, 0));

  const auto* body = graph.try_get_as<Mesh>(find(graph, "Body"));
  ASSERT_NE(body, nullptr);
  const Surface& surface = body->surfaces.get()[0];
  ASSERT_EQ(surface.bones.get().size(), 3u);
  for (u32 b = 0; b < 3; ++b) EXPECT_EQ(surface.bones.get()[b], find(graph, fmt::format("Bone{}", b)));
  {
    const auto data = surface.data.get().data_ref();
    const VertexBuffer& vertices = data->vertex_buffer;
    const auto& indices = vertices.attribute(VertexAttributeUsage::BoneIndices);
    ASSERT_TRUE(indices);
    // Reads the first of the four index bytes: vertex v follows bone v.
    for (u32 v = 0; v < 3; ++v) EXPECT_EQ(vertices.data[v * vertices.vertex_size + indices->offset], v);
    EXPECT_EQ(vertices.read_vec4(2, VertexAttributeUsage::BoneWeight).value(), glm::vec4(1, 0, 0, 0));
  }

  ASSERT_NE(graph.try_get_as<AnimationPlayer>(find(graph, "AnimationPlayer")), nullptr);
  const Handle<Node> bone = find(graph, "Bone0");
  // Before an update the bone stands at its own translation, so the later change has to come from
  // the animation.
  EXPECT_EQ(graph.node(bone).base().local_transform().position().get().x, 0.0f);
  // Sampled at the time position, then advanced: the second step shows t = 0.5.
  scene.update({800, 600}, 0.5f, {});
  scene.update({800, 600}, 0.5f, {});
  // Halfway between the key 0 at t = 0 and the key 5 at t = 1.
  EXPECT_NEAR(graph.node(bone).base().local_transform().position().get().x, 2.5f, 1e-4f);
}

}  // namespace
}  // namespace torvu::fbx::fbx_convert_test
