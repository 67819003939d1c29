#pragma once

// A temporary working folder holding the generated data/shaders (and whatever a test adds), the
// working directory while it lives; meshes and materials built in code for the material passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/scalars.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/material.hpp"
#include "torvu-test/expect_panic.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client::map_test {

using game::f32;
using game::u32;
using game::u8;
using game::usize;

class ShaderFolder {
 public:
  ShaderFolder() : previous_(std::filesystem::current_path()) {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("varlen-map-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    const tools::DataPart parts[] = {tools::DataPart::Shaders};
    auto written = tools::write_data_set(root_ / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    std::filesystem::current_path(root_);
  }
  ~ShaderFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void write(const std::filesystem::path& relative, std::string_view text) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  // A definition under another stem.
  void copy_shader(std::string_view from, std::string_view to) const {
    std::filesystem::copy_file(root_ / "data/shaders" / (std::string(from) + ".shaderdef"),
                               root_ / "data/shaders" / (std::string(to) + ".shaderdef"));
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path previous_, root_;
};

// A graph with a root pivot, as a scene's.
inline torvu::Graph rooted_graph() {
  torvu::Graph graph;
  graph.add_node(torvu::Node(torvu::Pivot(torvu::BaseBuilder().with_name("SceneRoot").build_base())));
  return graph;
}

inline torvu::UntypedResource embedded(torvu::Material material) {
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material)));
}

// A mesh under `parent` (the root when empty) whose surfaces use these materials.
inline torvu::Handle<torvu::Node> add_mesh(torvu::Graph& graph, std::string_view name,
                                           std::vector<torvu::UntypedResource> materials,
                                           torvu::Handle<torvu::Node> parent = {}) {
  std::vector<torvu::Surface> surfaces;
  for (auto& material : materials) {
    torvu::Surface surface = torvu::Surface::make_default();
    surface.material = torvu::InheritableVariable<torvu::UntypedResource>(std::move(material));
    surfaces.push_back(std::move(surface));
  }
  const auto h = torvu::MeshBuilder(torvu::BaseBuilder().with_name(name))
                     .with_surfaces(std::move(surfaces))
                     .build(graph);
  if (parent.is_some()) (void)graph.link_nodes(h, parent);
  return h;
}

inline const torvu::UntypedResource& surface_material(const torvu::Graph& graph,
                                                      torvu::Handle<torvu::Node> mesh, usize index = 0) {
  return graph.try_get_as<torvu::Mesh>(mesh)->surfaces.get()[index].material.get();
}

// The loaded material of a resource (the test keeps the guard's scope short).
template <class F>
void read_material(const torvu::UntypedResource& resource, F&& f) {
  auto guard = resource.lock();
  const auto* ok = guard->state.as_ok();
  ASSERT_NE(ok, nullptr);
  ASSERT_EQ(ok->data.get().type_uuid(), torvu::Material::kTypeUuid);
  f(static_cast<const torvu::Material&>(ok->data.get()));
}

// The message `f` stops the program with; empty when it returns.
template <class F>
std::string panic_message(F&& f) {
  torvu::test_util::ScopedPanicCatcher catcher;
  try {
    f();
  } catch (const torvu::PanicError& e) {
    return e.message;
  }
  return {};
}

}  // namespace varlen::client::map_test
