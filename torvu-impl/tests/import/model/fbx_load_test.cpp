/*
 * Loads FBX documents through a resource manager and checks the resulting scene, the log lines and
 * the errors. One text document, kKnife, serves both the test with its texture present and the
 * test without it; the files written beside it make the difference. The tests write files first,
 * request the model, block until the load ends and then look at the scene or at the lines logged
 * meanwhile.
 */
#include "torvu-impl/import/model/fbx_load.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "import/model/model_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu::fbx::fbx_load_test {
namespace {

using namespace model_testing;

// Each connection names the child first, then the parent: both Blade meshes hang under Knife
// (100), and Knife hangs under 0, the top of the scene. The texture is tied to the DiffuseColor
// property of the material, which is tied to the first Blade. The two meshes share a name on
// purpose, and the texture's paths point to folders that the tests never create.
constexpr std::string_view kKnife = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXVersion: 7400
}
Objects:  {
	Model: 100, "Model::Knife", "Null" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1,2,3
			P: "Lcl Rotation", "Lcl Rotation", "", "A",0,0,90
			P: "Lcl Scaling", "Lcl Scaling", "", "A",2,2,2
		}
	}
	Model: 200, "Model::Blade", "Mesh" {
		Properties70:  {
		}
	}
	Model: 300, "Model::Blade", "Mesh" {
		Properties70:  {
		}
	}
	Material: 350, "Material::Steel", "" {
		Properties70:  {
		}
	}
	Texture: 400, "Texture::steel", "" {
		FileName: "C:\art\steel.png"
		RelativeFilename: "..\textures\steel.png"
	}
}
Connections:  {
	C: "OO",200,100
	C: "OO",100,0
	C: "OO",300,100
	C: "OO",350,200
	C: "OP",400,350, "DiffuseColor"
}
)";

TEST(FbxObjectName, DropsTheClassInEitherEncoding) {
  // The binary form puts the name first, then a zero byte, a 1 and the class. The length is given
  // because the literal has a zero inside: 5 + 2 + 5 = 12 characters.
  EXPECT_EQ(object_name(std::string_view("Blade\0\1Model", 12)), "Blade");
  EXPECT_EQ(object_name("Model::Blade"), "Blade");
  EXPECT_EQ(object_name("Blade"), "Blade");
}

class FbxLoad : public ScratchFolderTest {
 protected:
  // Adds the model loader to the fixture's manager, so that requests for .fbx paths reach the code
  // under test.
  void prepare(ResourceManager& manager) override {
    manager.add_loader<ModelLoader>(manager.downgrade(), scene_testing::make_context(),
                                    std::make_shared<DynTypeConstructorContainer>());
  }
};

TEST_F(FbxLoad, ModelsBecomeNamedLinkedNodesUnderARootNamedAfterTheFile) {
  write("data/weapons/Knife_Lowpoly.fbx", kKnife);
  write("data/weapons/steel.png", bmp_image(1, 1));
  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  // log_of returns the logged lines, so the load's own result has to leave the lambda through the
  // captured variable.
  logged =
      log_of([&] { loaded = block_on(manager().request<Model>("data/weapons/Knife_Lowpoly.fbx").wait()); });
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto model = loaded->data_ref();
  EXPECT_EQ(model->mapping, NodeMapping::UseNames);
  const Graph& graph = model->scene.graph;
  const Node& root = graph.node(graph.root());
  EXPECT_EQ(root.name(), "Knife_Lowpoly.fbx");
  // The file's name goes to an added root node, so Knife is its child and not the root itself.
  ASSERT_EQ(root.children().size(), 1u);
  const Node& knife = graph.node(root.children()[0]);
  EXPECT_EQ(knife.name(), "Knife");
  EXPECT_EQ(scene_testing::names_of(graph, knife.children()), (std::vector<std::string>{"Blade", "Blade"}));
  const Transform& transform = knife.base().local_transform();
  EXPECT_EQ(transform.position().get(), glm::vec3(1, 2, 3));
  EXPECT_EQ(transform.scale().get(), glm::vec3(2, 2, 2));
  // A turn of 90 degrees about Z takes the X axis to the Y axis. Comparing a rotated vector avoids
  // depending on the sign of the quaternion, and the tolerance absorbs rounding.
  const glm::vec3 x_axis = transform.rotation().get() * glm::vec3(1, 0, 0);
  EXPECT_TRUE(glm::all(glm::epsilonEqual(x_axis, glm::vec3(0, 1, 0), 1e-5f))) << x_axis.x << " " << x_axis.y;

  // The texture's file name is found next to the model; the repeated name is reported.
  EXPECT_TRUE(block_on(manager().request<Texture>("data/weapons/steel.png").wait()));
  const auto errors = lines_at(logged, LogLevel::Error);
  // Exactly one: two nodes named Blade make one repeat, and no other error may be logged.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(
      errors[0].starts_with("A node with existing name Blade was found during the load of "
                            "data/weapons/Knife_Lowpoly.fbx resource! Do **NOT IGNORE** this message"));
  const auto info = lines_at(logged, LogLevel::Info);
  EXPECT_NE(std::find(info.begin(), info.end(), "Trying to load \"data/weapons/Knife_Lowpoly.fbx\""),
            info.end());
  // The timings differ from run to run, so only the fixed text around them is matched.
  EXPECT_NE(std::find_if(info.begin(), info.end(),
                         [](const std::string& line) {
                           return line.starts_with("FBX \"data/weapons/Knife_Lowpoly.fbx\" loaded in ") &&
                                  line.find(" ms\n\t- Parsing - ") != std::string::npos;
                         }),
            info.end());
}

TEST_F(FbxLoad, ATextureThatIsNotFoundIsReportedWithTheSearchOption) {
  write("data/weapons/knife.fbx", kKnife);
  // The options file is named after the whole model file name with .options added. No steel.png is
  // written in this test, so the search has to fail.
  write("data/weapons/knife.fbx.options", "( material_search_options: WorkingDirectory )");
  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  logged = log_of([&] { loaded = block_on(manager().request<Model>("data/weapons/knife.fbx").wait()); });
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto warnings = lines_at(logged, LogLevel::Warning);
  // back() below needs at least one line.
  ASSERT_FALSE(warnings.empty());
  const std::string& last = warnings.back();
  EXPECT_TRUE(last.starts_with(
      "Unable to find a texture \"steel.png\" for 3D model \"data/weapons/knife.fbx\" using "))
      << last;
  EXPECT_NE(last.find("WorkingDirectory"), std::string::npos) << last;
}

TEST_F(FbxLoad, BrokenDocumentsFailWithTheirFbxError) {
  // The header of a binary FBX file is 23 bytes of signature followed by a 4-byte little-endian
  // version: 58 1b 00 00 is 0x1b58, or 7000. The length of 27 is given because the zero bytes
  // would otherwise cut the string short.
  write("data/old.fbx", std::string("Kaydara FBX Binary  \0\x1a\0\x58\x1b\0\0", 27));
  auto old = block_on(manager().request<Model>("data/old.fbx").wait());
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().to_string(), "FBX: Version is not supported: 7000");
  // The file was never written, so this covers a failure to read rather than a failure to parse.
  auto missing = block_on(manager().request<Model>("data/none.fbx").wait());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with("FBX: File load error "))
      << missing.error().to_string();
}

}  // namespace
}  // namespace torvu::fbx::fbx_load_test
