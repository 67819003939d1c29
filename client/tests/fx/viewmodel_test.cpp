// The first-person weapon's model: the generated weapons with their muzzle markers, models
// written here to try the marker rules, the palette flattening, placeholders, the off hand, and the
// switch cache.
#include "client/fx/viewmodel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/model.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture.hpp"
#include "varlen-tools/gltf_builder.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/png.hpp"
#include "viewmodel_support.hpp"

namespace varlen::client::viewmodel_test {
namespace {

using game::u32;
using game::u8;
using game::usize;
using game::WeaponType;
constexpr f32 kPi = std::numbers::pi_v<f32>;

// Every texture of every surface of the meshes under `root`.
std::vector<torvu::Resource<torvu::Texture>> textures_under(ViewmodelScene& s, NodeHandle root) {
  // The result has one entry for each texture binding, so a texture that several surfaces share
  // appears several times. The callers just compare filters, so repeats do no harm.
  std::vector<torvu::Resource<torvu::Texture>> out;
  for (NodeHandle h : s.subtree(root)) {
    const auto* mesh = s.graph().try_get_as<torvu::Mesh>(h);
    if (mesh == nullptr) continue;
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      // The lock is held until this surface is done, because `ok` and `material` refer to the
      // state it guards. What goes into `out` is a copy, which may outlive the guard.
      auto guard = surface.material.get().lock();
      const auto* ok = guard->state.as_ok();
      // A material whose state is not ok is passed over, so an empty result can mean that nothing
      // was loaded. A caller that needs textures has to check for that before it loops over them.
      if (ok == nullptr) continue;
      const auto& material = static_cast<const torvu::Material&>(ok->data.get());
      for (const auto& [name, binding] : material.bindings())
        if (const auto* t = binding.as_texture(); t && t->value) out.push_back(*t->value);
    }
  }
  return out;
}

// Whether every triangle of every surface under `root` has three vertices of its own whose
// texture coordinates sit on one cell centre.
bool is_flattened(ViewmodelScene& s, NodeHandle root) {
  // Counted so that a subtree without triangles answers false; otherwise a model that lost its
  // geometry would pass as flattened.
  usize triangles = 0;
  for (NodeHandle h : s.subtree(root)) {
    const auto* mesh = s.graph().try_get_as<torvu::Mesh>(h);
    if (mesh == nullptr) continue;
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      auto data = surface.data.get().data_ref();
      const torvu::SurfaceData& d = data.get();
      // Indices count within one surface's vertex buffer, so the set starts empty for each
      // surface.
      std::set<u32> used;
      for (const torvu::TriangleDefinition& t : d.geometry_buffer.triangles) {
        ++triangles;
        glm::vec2 uv[3];
        for (int k = 0; k < 3; ++k) {
          // `insert` reports false for an index it already holds. That catches a vertex shared by
          // two triangles as well as one used twice in the same triangle: the index list 0, 1, 2,
          // 0, 2, 3 has its first repeat at the second 0.
          if (!used.insert(t[k]).second) return false;
          // A vertex without texture coordinates reads as −1. Three such vertices agree with one
          // another, but the cell test below then sees −1 · 100 − 0.5 = −100.5, half a cell off,
          // and the surface fails.
          uv[k] = d.vertex_buffer.read_vec2(t[k], torvu::VertexAttributeUsage::TexCoord0).value_or(glm::vec2(-1));
        }
        if (uv[0] != uv[1] || uv[1] != uv[2]) return false;
        // The palette is 100 cells wide and the centre of cell n lies at (n + 0.5) / 100, so a
        // centre gives a whole number here: 0.425 gives 42, while 0.4237 gives 41.87. The
        // tolerance takes up float rounding. Just u is held against the grid; v has to agree among
        // the three corners.
        const f32 cell = uv[0].x * 100.0f - 0.5f;
        if (std::abs(cell - std::round(cell)) > 1e-3f) return false;
      }
    }
  }
  return triangles > 0;
}

// A weapon file of one textured quad (texture coordinates from −0.3 to 1.2), sampled with linear
// filtering, whose root node carries the named children.
void write_weapon(const std::filesystem::path& root, std::string_view file,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& children) {
  tools::GltfDocument doc;
  // Sixteen pixels of four bytes each. The tests look at coordinates and filters, not at pixels,
  // so one colour will do.
  const std::vector<u8> white(4 * 4 * 4, 255);
  doc.images.push_back({"palette", tools::encode_png(4, 4, 4, white)});
  doc.textures.push_back({0, false, false});
  // Parts refer to one another by position: this material names texture 0 and the node below names
  // mesh 0, so each of them has to stay the first entry of its list.
  doc.materials.push_back({.name = "palette", .base_color_texture = 0});
  tools::GltfPrimitive quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // Three corners share one coordinate, so face 0 (corners 0, 1, 2) has the mean (0.4237, 1.2),
  // with v beyond the texture. Face 1 (corners 0, 2, 3) has (2 · 0.4237 − 0.3) / 3 ≈ 0.1825 and (2
  // · 1.2 − 0.285) / 3 = 0.705. Corners 0 and 2 belong to both faces, so flattening cannot keep
  // them shared.
  quad.tex0 = {{0.4237f, 1.2f}, {0.4237f, 1.2f}, {0.4237f, 1.2f}, {-0.3f, -0.285f}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  doc.meshes.push_back({"Body", {quad}});
  doc.nodes.push_back({.name = "Body", .mesh = 0});
  for (const auto& [name, grandchildren] : children) {
    // Taken before the node is appended, so it is the position that node will get. Nodes are
    // reached by index from here on, since a `push_back` may move the vector's storage. With Front
    // and Back each holding a muzzle, the order is Body 0, Front 1, muzzle 2, Back 3, muzzle 4.
    const usize index = doc.nodes.size();
    doc.nodes[0].children.push_back(index);
    doc.nodes.push_back({.name = name});
    for (const std::string& g : grandchildren) {
      doc.nodes[index].children.push_back(doc.nodes.size());
      doc.nodes.push_back({.name = g});
    }
  }
  doc.roots = {0};
  auto bytes = tools::to_glb(doc);
  // A failed assertion returns from this helper alone and the calling test carries on without the
  // file. The macro also needs the helper to return void.
  ASSERT_TRUE(bytes) << bytes.error();
  ASSERT_TRUE(tools::write_file_atomically(root / "data" / "weapons" / file, *bytes));
}

// Being a helper and having a score are separate: "Plane" and "Helper" are helpers with score 0,
// so they can be hidden but cannot become the marker. The look-alikes "pointer", "planes" and
// "shotgun_body" contain a helper word and still must not count, so a bare substring search would
// fail here.
TEST(ViewmodelRules, HelperNamesAndMarkerScores) {
  struct Case {
    std::string_view name;
    bool helper;
    int score;
  };
  // The best word in a name decides its score: "MuzzleFlash_Plane" gets 3 for its muzzle, although
  // a flash gives 2 and a plane 0. Upper and lower case count the same.
  const Case cases[] = {
      {"muzzle", true, 3},        {"Muzzle_Flash", true, 3}, {"MuzzleFlash_Plane", true, 3},
      {"Flash_Helper", true, 2},  {"Shot_Point", true, 1},   {"FirePoint", true, 1},
      {"POINT", true, 1},         {"shot", true, 1},         {"Helper", true, 0},
      {"Plane", true, 0},         {"pointer", false, 0},     {"Barrel", false, 0},
      {"shotgun_body", false, 0}, {"planes", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_viewmodel_helper_name(c.name), c.helper) << c.name;
    EXPECT_EQ(viewmodel_marker_score(c.name), c.score) << c.name;
  }
}

TEST(ViewmodelRules, FaceMeansSnapToTheirPaletteCellCentre) {
  // Each expected value is (n + 0.5) / 100, where n is the cell the mean falls in, held to 0…99.
  // 0.4237 lies in cell 42 and gives 0.425. 1.2 and −0.3 stop at cells 99 and 0; wrapping them
  // would give 0.205 and 0.705 instead. 0.5 sits on an edge and belongs to the cell above it.
  const std::pair<f32, f32> cases[] = {{0.4237f, 0.425f}, {1.2f, 0.995f}, {-0.3f, 0.005f},
                                       {0.0f, 0.005f},    {0.999f, 0.995f}, {0.5f, 0.505f}};
  for (auto [mean, cell] : cases) EXPECT_FLOAT_EQ(viewmodel_palette_cell_centre(mean), cell) << mean;
}

TEST(ViewmodelRules, TheOffHandMirrorsSideAndTurns) {
  const ViewmodelPlacement main = viewmodel_placement(WeaponType::Pistol, false);
  const ViewmodelPlacement off = viewmodel_placement(WeaponType::Pistol, true);
  EXPECT_EQ(main.position, glm::vec3(-0.18f, -0.12f, 0.25f));
  // Mirroring flips the sign of x; y and z stay as they are for the main hand.
  EXPECT_EQ(off.position, glm::vec3(0.18f, -0.12f, 0.25f));
  EXPECT_EQ(off.angles, glm::vec3(0.0f, -kPi, 0.0f));
  const ViewmodelPlacement knife = viewmodel_placement(WeaponType::Knife, true);
  EXPECT_FLOAT_EQ(knife.angles.x, -kPi / 3.0f);
  EXPECT_FLOAT_EQ(knife.angles.z, kPi / 4.0f);
  // The file name does not follow from the weapon's name, so a test that writes its own model has
  // to use the name given by the placement: rifle_1.glb for the rifle, pistol_2.glb for the
  // pistol. The path is relative, which is why ViewmodelScene moves into its root folder first.
  EXPECT_EQ(viewmodel_placement(WeaponType::Shotgun, false).file, "data/weapons/rifle_4.glb");
}

TEST(Viewmodel, CreateBuildsThePivotsUnderTheCamera) {
  ViewmodelScene s;
  const Viewmodel main = Viewmodel::create(s.scene, s.camera);
  const Viewmodel off = Viewmodel::create_mirrored(s.scene, s.camera);
  EXPECT_EQ(s.name(main.weapon_pivot), "WeaponPivot");
  EXPECT_EQ(s.name(off.weapon_pivot), "OffhandWeaponPivot");
  EXPECT_EQ(s.graph()[main.weapon_pivot].parent(), s.camera);
  EXPECT_EQ(s.graph()[off.weapon_pivot].parent(), s.camera);
  EXPECT_FALSE(main.mirrored);
  EXPECT_TRUE(off.mirrored);
  // At rest the progress is 1; `switch_weapon` puts it back to 0, as the next test checks.
  EXPECT_EQ(main.switch_progress, 1.0f);
  // The colour before a map's sun is stored. Switching copies the cached sun into the materials,
  // so a weapon shown before then would be lit in this magenta.
  EXPECT_EQ(main.cached_sun_color, glm::vec3(3.0f, 0.0f, 3.0f));
  // The main hand's line is at index 0 because its pivot is created first; swapping the two create
  // calls above would break this check.
  EXPECT_EQ(s.log.messages(game::log::Level::Info, "client::viewmodel").at(0),
            fmt::format("Created weapon pivot {} as child of camera {}", main.weapon_pivot.debug(),
                        s.camera.debug()));
  EXPECT_TRUE(main.debug().starts_with("Viewmodel { processed_weapons: {}, weapon_pivot: "));
}

// One viewmodel goes through all seven weapons, so each pass after the first also has to clear
// away the model before it.
TEST(Viewmodel, EveryGeneratedWeaponShowsWithItsMuzzleMarkerAndDrawsForward) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  for (WeaponType weapon : {WeaponType::Pistol, WeaponType::BigPistol, WeaponType::SMG, WeaponType::Shotgun,
                            WeaponType::Rifle, WeaponType::Sniper, WeaponType::Knife}) {
    SCOPED_TRACE(game::weapon_type_name(weapon));
    vm.switch_weapon(s.scene, weapon, s.manager);
    ASSERT_TRUE(s.graph().try_get_node(vm.weapon_model));
    EXPECT_EQ(s.graph()[vm.weapon_model].parent(), vm.weapon_pivot);
    EXPECT_EQ(vm.current_weapon, weapon);
    EXPECT_EQ(vm.switch_progress, 0.0f);
    // The knife comes last in the list, right after a weapon that has a marker, so a marker handle
    // left over from the sniper rifle would show up here.
    if (weapon == WeaponType::Knife) {
      EXPECT_TRUE(vm.muzzle_marker.is_none()) << "the knife has no marker";
    } else {
      ASSERT_TRUE(s.graph().try_get_node(vm.muzzle_marker));
      EXPECT_EQ(s.name(vm.muzzle_marker), "muzzle");
      EXPECT_TRUE(s.graph()[vm.muzzle_marker].base().visibility());
    }
    EXPECT_EQ(vm.current_mesh_render_path_name(s.graph()), "Forward");
    for (NodeHandle h : s.subtree(vm.weapon_model))
      if (const auto* mesh = s.graph().try_get_as<torvu::Mesh>(h)) {
        EXPECT_FALSE(mesh->base.cast_shadows());
      }
    // The transform is compared with the placement row itself, so this test keeps holding when the
    // numbers in that row change.
    const ViewmodelPlacement row = viewmodel_placement(weapon, false);
    const torvu::Transform& t = s.graph()[vm.weapon_model].base().local_transform();
    EXPECT_EQ(t.scale().get(), glm::vec3(row.scale));
    EXPECT_EQ(t.position().get(), row.position);
    EXPECT_TRUE(is_flattened(s, vm.weapon_model));
  }
  // The subtree of every earlier weapon went with its switch.
  EXPECT_EQ(s.subtree(vm.weapon_pivot).size(), 1 + s.subtree(vm.weapon_model).size());
  // Each of the seven models is recorded once. Grenades do not add to this set, as a later test
  // shows.
  EXPECT_EQ(vm.processed_weapons.size(), 7u);
}

// Among the nodes with helper names the highest score becomes the marker and stays visible. Score
// 0 cannot win, and equal scores go to the node the walk meets first. The remaining helpers are
// hidden and logged by name.
TEST(Viewmodel, TheMarkerIsTheBestHelperReachedFirstAndTheOtherHelpersHide) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::vector<std::string>>> children;
    std::string marker;  // empty: none
    // Names of the nodes that end up invisible. It is left empty for "two muzzles", where the name
    // cannot tell the hidden node from the marker; that case compares parents instead.
    std::set<std::string> hidden;
  };
  const Case cases[] = {
      {"flash beats the points", {{"Shot_Point", {}}, {"Muzzle_Flash", {}}, {"Fire_Point", {}}},
       "Muzzle_Flash", {"Shot_Point", "Fire_Point"}},
      {"POINT scores 1, Plane 0, pointer is no helper", {{"POINT", {}}, {"Plane", {}}, {"pointer", {}}},
       "POINT", {"Plane"}},
      {"a plane alone never marks", {{"Plane", {}}}, "", {"Plane"}},
      {"no helper", {{"Barrel", {}}, {"pointer", {}}}, "", {}},
      // The walk takes the last child first: "muzzle" under the second child is reached first.
      {"two muzzles", {{"Front", {"muzzle"}}, {"Back", {"muzzle"}}}, "Back", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto root = empty_weapon_folder();
    // The rifle's file name is used again for each case, which works because each case has a
    // folder and a viewmodel of its own.
    write_weapon(root, "rifle_1.glb", c.children);
    ViewmodelScene s(root);
    Viewmodel vm = Viewmodel::create(s.scene, s.camera);
    vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
    std::set<std::string> hidden;
    for (NodeHandle h : s.subtree(vm.weapon_model))
      if (!s.graph()[h].base().visibility()) hidden.insert(std::string(s.name(h)));
    const auto markers = s.log.messages(game::log::Level::Info, "client::viewmodel");
    const bool logged_marker = std::ranges::any_of(markers, [](const std::string& m) { return m.starts_with("Muzzle marker: "); });
    if (c.marker.empty()) {
      EXPECT_TRUE(vm.muzzle_marker.is_none());
      EXPECT_FALSE(logged_marker);
      EXPECT_EQ(hidden, c.hidden);
    } else if (c.label == "two muzzles") {
      ASSERT_TRUE(vm.muzzle_marker.is_some());
      EXPECT_EQ(s.name(s.graph()[vm.muzzle_marker].parent()), c.marker);
      // The set holds names, and both nodes are called "muzzle", so it can have one entry at most
      // here. The lines around this one settle which node is which by their parents.
      EXPECT_EQ(hidden.size(), 1u) << "the other muzzle is hidden";
      const NodeHandle front = s.find(vm.weapon_model, "Front");
      EXPECT_FALSE(s.graph()[s.graph()[front].children()[0]].base().visibility());
    } else {
      ASSERT_TRUE(vm.muzzle_marker.is_some());
      EXPECT_EQ(s.name(vm.muzzle_marker), c.marker);
      EXPECT_TRUE(s.graph()[vm.muzzle_marker].base().visibility());
      EXPECT_EQ(hidden, c.hidden);
      EXPECT_TRUE(logged_marker);
    }
    for (const std::string& name : c.hidden)
      EXPECT_TRUE(std::ranges::find(markers, "Hidden helper node: " + name) != markers.end()) << name;
    // The folder is still the working directory at this point. The scene is destroyed after this
    // line, at the end of the loop body, and then moves back to the folder it came from.
    std::filesystem::remove_all(root);
  }
}

TEST(Viewmodel, FlatteningSnapsEveryFaceAndSamplesTexturesNearest) {
  const auto root = empty_weapon_folder();
  write_weapon(root, "rifle_1.glb", {});
  ViewmodelScene s(root);
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
  const NodeHandle body = s.find(vm.weapon_model, "Body");
  ASSERT_TRUE(body.is_some());
  // The reference points into the mesh held by the graph, so it is good until the next switch
  // removes that mesh.
  const auto& surfaces = s.graph().try_get_as<torvu::Mesh>(body)->surfaces.get();
  ASSERT_EQ(surfaces.size(), 1u);
  {
    auto data = surfaces[0].data.get().data_ref();
    const torvu::SurfaceData& d = data.get();
    // The quad has four vertices, and each of its two faces gets three new ones appended, which
    // makes ten.
    EXPECT_EQ(d.vertex_buffer.vertex_count, 4u + 6u) << "the old vertices stay, unreferenced";
    ASSERT_EQ(d.geometry_buffer.triangles.size(), 2u);
    // Face 0: mean u of three 0.4237 → 0.425, mean v of three 1.2 → 0.995; face 1: the means
    // (0.1825, 0.705) → (0.185, 0.705).
    const glm::vec2 expected[] = {{0.425f, 0.995f}, {0.185f, 0.705f}};
    for (usize f = 0; f < 2; ++f)
      for (int k = 0; k < 3; ++k) {
        const u32 v = d.geometry_buffer.triangles[f][k];
        // New vertices follow the old ones in face order, so face 0 uses 4, 5, 6 and face 1 uses
        // 7, 8, 9.
        EXPECT_EQ(v, 4 + 3 * f + k);
        const glm::vec2 uv = *d.vertex_buffer.read_vec2(v, torvu::VertexAttributeUsage::TexCoord0);
        EXPECT_NEAR(uv.x, expected[f].x, 1e-6f);
        EXPECT_NEAR(uv.y, expected[f].y, 1e-6f);
      }
  }
  const auto textures = textures_under(s, vm.weapon_model);
  // Without this check an empty list would let the loop below pass without looking at a texture.
  ASSERT_FALSE(textures.empty());
  for (const auto& texture : textures) {
    auto t = texture.data_ref();
    // The file asks for linear filtering, so Nearest here shows that the switch changed it. Linear
    // sampling could blend neighbouring palette cells into a face's colour.
    EXPECT_EQ(t->minification_filter, torvu::TextureMinificationFilter::Nearest);
    EXPECT_EQ(t->magnification_filter, torvu::TextureMagnificationFilter::Nearest);
  }
  EXPECT_TRUE(vm.processed_weapons.contains(WeaponType::Rifle));
  std::filesystem::remove_all(root);
}

// A weapon file is imported once per viewmodel and its data flattened once: switching back to a
// glTF weapon shows the same flattened look with nearest filtering.
TEST(Viewmodel, SwitchingBackToAWeaponShowsItFlattenedFromTheKeptImport) {
  const auto root = empty_weapon_folder();
  write_weapon(root, "rifle_1.glb", {{"muzzle", {}}});
  write_weapon(root, "pistol_2.glb", {{"muzzle", {}}});
  ViewmodelScene s(root);
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  std::vector<u32> vertex_counts;
  for (WeaponType weapon : {WeaponType::Rifle, WeaponType::Pistol, WeaponType::Rifle}) {
    vm.switch_weapon(s.scene, weapon, s.manager);
    // The number of switches finished so far, which tells the first rifle pass (0) from the second
    // (2) in a failure message.
    SCOPED_TRACE(vertex_counts.size());
    EXPECT_TRUE(is_flattened(s, vm.weapon_model));
    for (const auto& texture : textures_under(s, vm.weapon_model))
      EXPECT_EQ(texture.data_ref()->minification_filter, torvu::TextureMinificationFilter::Nearest);
    const NodeHandle body = s.find(vm.weapon_model, "Body");
    vertex_counts.push_back(
        s.graph().try_get_as<torvu::Mesh>(body)->surfaces.get()[0].data.get().data_ref()->vertex_buffer.vertex_count);
    EXPECT_EQ(s.name(vm.muzzle_marker), "muzzle");
  }
  // Ten is the quad's 4 vertices plus 6 from flattening. Flattening the kept data a second time
  // would append 6 more and make the last entry 16.
  EXPECT_EQ(vertex_counts, (std::vector<u32>{10, 10, 10})) << "flattened once, not again";
  EXPECT_EQ(vm.loaded_models.size(), 2u);
  // A change of the file after the first import is not read again by this viewmodel.
  std::filesystem::remove(root / "data" / "weapons" / "rifle_1.glb");
  // The pistol goes first because asking for the weapon already in hand changes nothing and would
  // prove nothing. With its file gone, the rifle can come back just from the kept import; a fresh
  // load would stop the program.
  vm.switch_weapon(s.scene, WeaponType::Pistol, s.manager);
  vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
  EXPECT_EQ(vm.current_weapon, WeaponType::Rifle);
  std::filesystem::remove_all(root);
}

// An unchanged handle shows that the model was not built again, which an equal node count alone
// would not: removing and rebuilding the same model also leaves the count as it was.
TEST(Viewmodel, TheSameWeaponAgainChangesNothing) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
  const NodeHandle model = vm.weapon_model;
  const u32 nodes = s.graph().node_count();
  const usize lines = s.log.lines().size();
  vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
  EXPECT_EQ(vm.weapon_model, model);
  EXPECT_EQ(s.graph().node_count(), nodes);
  EXPECT_EQ(s.log.lines().size(), lines);
}

TEST(Viewmodel, ARifleGivesWayToAGrenadePlaceholderWithoutMarker) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
  // Collected before the switch, because `weapon_model` points at the grenade afterwards and the
  // old handles could no longer be found.
  const std::vector<NodeHandle> rifle = s.subtree(vm.weapon_model);
  const auto processed = vm.processed_weapons;
  vm.switch_weapon(s.scene, WeaponType::Flashbang, s.manager);
  for (NodeHandle h : rifle) EXPECT_FALSE(s.graph().try_get_node(h)) << "the rifle's subtree is removed";
  ASSERT_TRUE(s.graph().try_get_node(vm.weapon_model));
  EXPECT_EQ(s.name(vm.weapon_model), "GrenadeViewmodel");
  EXPECT_EQ(s.graph()[vm.weapon_model].parent(), vm.weapon_pivot);
  EXPECT_TRUE(vm.muzzle_marker.is_none());
  EXPECT_EQ(vm.processed_weapons, processed);
  EXPECT_EQ(vm.current_mesh_render_path_name(s.graph()), "Forward");
  EXPECT_EQ(s.log.messages(game::log::Level::Info, "client::viewmodel").back(),
            "Switched to grenade viewmodel: Flashbang");
  const auto* mesh = s.graph().try_get_as<torvu::Mesh>(vm.weapon_model);
  ASSERT_EQ(mesh->surfaces.get().size(), 1u);
  // The guard has to live as long as `material`, which refers to the data under its lock.
  auto guard = mesh->surfaces.get()[0].material.get().lock();
  const auto& material = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
  EXPECT_EQ(material.shader(), torvu::viewmodel_pbr_shader());
  EXPECT_EQ(*material.property("diffuseColor")->as<torvu::Color>(), torvu::Color::from_rgba(220, 220, 200, 255));
  EXPECT_EQ(*material.property("roughnessFactor")->as<f32>(), 0.65f);
  EXPECT_EQ(*material.property("sunDirection")->as<glm::vec3>(), vm.cached_sun_dir);
}

// The imported materials take the map's sun, a new one on every switch (the import is kept
// from map to map).
TEST(Viewmodel, ALoadedWeaponIsLitByTheMapsSun) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  // Gives one pair of sun direction and sun colour for each surface under `root`, read under that
  // material's lock. It relies on the materials being loaded by the time `switch_weapon` returns,
  // since the state is used without a check.
  const auto sun_of = [&](NodeHandle root) {
    std::vector<std::pair<glm::vec3, glm::vec3>> out;
    for (NodeHandle h : s.subtree(root))
      if (const auto* mesh = s.graph().try_get_as<torvu::Mesh>(h))
        for (const torvu::Surface& surface : mesh->surfaces.get()) {
          auto guard = surface.material.get().lock();
          const auto& material = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
          const auto value = [&](std::string_view name) {
            const auto* p = material.property(name);
            // An absent property becomes (−1, −1, −1), which matches neither sun below, so a
            // material that never got a sun fails the comparison.
            return p ? *p->as<glm::vec3>() : glm::vec3(-1.0f);  // unset
          };
          out.emplace_back(value("sunDirection"), value("sunColor"));
        }
    return out;
  };
  for (const auto& [dir, colour] : {std::pair{glm::vec3(0.6f, 0.8f, 0.0f), glm::vec3(4.0f, 3.8f, 3.5f)},
                                     {glm::vec3(0.0f, 0.6f, -0.8f), glm::vec3(1.0f, 1.2f, 2.0f)}}) {
    vm.cached_sun_dir = dir;
    vm.cached_sun_color = colour;
    // Going through the knife makes the next call a real switch on the second pass too, when the
    // rifle is already in hand.
    vm.switch_weapon(s.scene, WeaponType::Knife, s.manager);
    vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
    const auto suns = sun_of(vm.weapon_model);
    // An empty list would make the comparison loop pass without checking a surface.
    ASSERT_FALSE(suns.empty());
    for (const auto& sun : suns) EXPECT_EQ(sun, std::pair(dir, colour));
  }
}

TEST(Viewmodel, TheOffHandPistolSitsLeftTurnedTheOtherWay) {
  ViewmodelScene s;
  Viewmodel off = Viewmodel::create_mirrored(s.scene, s.camera);
  off.switch_weapon(s.scene, WeaponType::Pistol, s.manager);
  const torvu::Transform& t = s.graph()[off.weapon_model].base().local_transform();
  EXPECT_EQ(t.position().get(), glm::vec3(0.18f, -0.12f, 0.25f));
  // Turning by −π or by π ends in the same orientation, but the quaternions have opposite signs. A
  // dot product near +1 therefore also checks the direction of the turn; the main hand's π would
  // give −1.
  const glm::quat expected = glm::angleAxis(-kPi, glm::vec3(0, 1, 0));
  EXPECT_NEAR(glm::dot(t.rotation().get(), expected), 1.0f, 1e-6f);
}

TEST(Viewmodel, HideAndShowToggleThePivotAndIgnoreAStaleOne) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  vm.hide(s.graph());
  EXPECT_FALSE(s.graph()[vm.weapon_pivot].base().visibility());
  vm.show(s.graph());
  EXPECT_TRUE(s.graph()[vm.weapon_pivot].base().visibility());
  // The viewmodel keeps its handle to the removed pivot, so the two calls below work on a stale
  // handle and must leave the graph alone.
  s.graph().remove_node(vm.weapon_pivot);
  vm.hide(s.graph());
  vm.show(s.graph());
  EXPECT_EQ(vm.current_mesh_render_path_name(s.graph()), std::nullopt);
}

TEST(ViewmodelDeathTest, AMissingModelFileStopsTheProgram) {
  const auto root = empty_weapon_folder();
  // The statement runs in a child process, so its change of working directory and its end do not
  // touch this one, which goes on to remove the folder. The expected text is a regular expression,
  // hence the escaped dot.
  EXPECT_DEATH(
      {
        ViewmodelScene s(root);
        Viewmodel vm = Viewmodel::create(s.scene, s.camera);
        vm.switch_weapon(s.scene, WeaponType::Rifle, s.manager);
      },
      "FATAL: weapon model not found at 'data/weapons/rifle_1\\.glb' for weapon Rifle");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace varlen::client::viewmodel_test
