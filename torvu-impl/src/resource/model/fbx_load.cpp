/*
 * Loads an FBX file into a scene in three steps. The file is parsed into a document tree, the tree
 * is reduced to flat lists of models, textures and id pairs, and the lists are turned into linked
 * pivot nodes and texture requests. Parse and read errors end the load and are returned, while a
 * texture that cannot be found is just logged.
 */
#include "torvu-impl/resource/model/fbx_load.hpp"

#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/trigonometric.hpp>

#include "torvu-core/log.hpp"
#include "torvu-impl/pivot.hpp"
#include "torvu-impl/resource/gltf/material.hpp"
#include "torvu-resource/resource_path.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::fbx {

namespace fbx_load_cpp {

// The vector is in attributes 4 to 6, after four leading ones, so fewer than 7 attributes is an
// error and not a zero vector.
std::expected<glm::vec3, FbxError> vector_of(const FbxNode& property) {
  // P: "Lcl Translation", "Lcl Translation", "", "A", x, y, z
  if (property.attributes.size() < 7) return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds));
  glm::vec3 out{0.0f};
  for (int i = 0; i < 3; ++i) {
    auto value = property.attributes[4 + i].as_f32();
    if (!value) return std::unexpected(value.error());
    out[i] = *value;
  }
  return out;
}

std::expected<FbxModel, FbxError> read_model(const FbxDocument& document, const FbxNode& node) {
  if (node.attributes.size() < 2) return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds));
  FbxModel model;
  auto id = node.attributes[0].as_i64();
  if (!id) return std::unexpected(id.error());
  auto name = node.attributes[1].as_string();
  if (!name) return std::unexpected(name.error());
  model.id = *id;
  model.name = object_name(*name);
  for (const Handle<FbxNode> child : node.children) {
    const FbxNode& properties = document.nodes.borrow(child);
    if (properties.name != "Properties70") continue;
    for (const Handle<FbxNode> p : properties.children) {
      const FbxNode& property = document.nodes.borrow(p);
      if (property.name != "P" || property.attributes.empty()) continue;
      auto key = property.attributes[0].as_string();
      if (!key) return std::unexpected(key.error());
      // Just these three properties are taken; a model that lacks one keeps the default from
      // FbxModel. If a property occurs twice, the later one wins.
      glm::vec3* target = *key == "Lcl Translation" ? &model.translation
                          : *key == "Lcl Rotation"  ? &model.rotation
                          : *key == "Lcl Scaling"   ? &model.scaling
                                                    : nullptr;
      if (target == nullptr) continue;
      auto value = vector_of(property);
      if (!value) return std::unexpected(value.error());
      *target = *value;
    }
  }
  return model;
}

std::expected<FbxTexture, FbxError> read_texture(const FbxDocument& document, const FbxNode& node) {
  if (node.attributes.empty()) return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds));
  auto id = node.attributes[0].as_i64();
  if (!id) return std::unexpected(id.error());
  FbxTexture texture;
  texture.id = *id;
  std::string file_name;
  for (const Handle<FbxNode> child : node.children) {
    const FbxNode& field = document.nodes.borrow(child);
    if ((field.name != "RelativeFilename" && field.name != "FileName") || field.attributes.empty()) continue;
    auto text = field.attributes[0].as_string();
    if (!text) return std::unexpected(text.error());
    (field.name == "RelativeFilename" ? texture.path : file_name) = *text;
  }
  // The relative path wins whichever field comes first in the file, and FileName fills in when it
  // is missing or empty.
  if (texture.path.empty()) texture.path = std::move(file_name);
  return texture;
}

// The file name of a stored path, whichever separator the file was written with.
std::filesystem::path stored_file_name(const std::string& stored) {
  // Splits by hand because std::filesystem does not treat a backslash as a separator on every
  // platform. "C:\art\wood.png" gives "wood.png", and a path ending in a separator gives an empty
  // name.
  const usize slash = stored.find_last_of("/\\");
  return std::filesystem::path(slash == std::string::npos ? stored : stored.substr(slash + 1));
}

u64 millis_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A negative span would wrap to a huge number in the unsigned cast.
  if (elapsed.count() < 0) return 0;
  return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace fbx_load_cpp

// Binary files store the name before the class and text files store it after, so "Model::Cube"
// gives "Cube". The binary separator is tried first, which keeps a "::" that belongs to a binary
// name. Text with neither separator is returned whole.
std::string object_name(std::string_view stored) {
  // The explicit length is needed, as the separator starts with a zero byte that would otherwise
  // end the string.
  constexpr std::string_view binary_separator("\0\1", 2);
  if (const usize at = stored.find(binary_separator); at != std::string_view::npos) {
    return std::string(stored.substr(0, at));
  }
  if (const usize at = stored.find("::"); at != std::string_view::npos) return std::string(stored.substr(at + 2));
  return std::string(stored);
}

// A document without "Objects" or "Connections" is no error and leaves the matching lists empty.
// One malformed model or texture, however, fails the whole scene.
std::expected<FbxScene, FbxError> FbxScene::from_document(const FbxDocument& document) {
  FbxScene scene;
  const Handle<FbxNode> objects = document.find_child(document.root, "Objects");
  if (objects.is_some()) {
    for (const Handle<FbxNode> child : document.nodes.borrow(objects).children) {
      const FbxNode& node = document.nodes.borrow(child);
      if (node.name == "Model") {
        auto model = fbx_load_cpp::read_model(document, node);
        if (!model) return std::unexpected(model.error());
        scene.models.push_back(std::move(*model));
      } else if (node.name == "Texture") {
        auto texture = fbx_load_cpp::read_texture(document, node);
        if (!texture) return std::unexpected(texture.error());
        scene.textures.push_back(std::move(*texture));
      }
    }
  }
  const Handle<FbxNode> connections = document.find_child(document.root, "Connections");
  if (connections.is_some()) {
    for (const Handle<FbxNode> child : document.nodes.borrow(connections).children) {
      const FbxNode& node = document.nodes.borrow(child);
      if (node.name != "C" || node.attributes.size() < 3) continue;
      auto kind = node.attributes[0].as_string();
      if (!kind) return std::unexpected(kind.error());
      // OO links an object to an object; other kinds of connection are not used.
      if (*kind != "OO") continue;
      auto from = node.attributes[1].as_i64();
      auto to = node.attributes[2].as_i64();
      if (!from) return std::unexpected(from.error());
      if (!to) return std::unexpected(to.error());
      // The pair is child, then parent. Ids are not checked here, so pairs may name objects that
      // are not models, and convert sorts those out.
      scene.connections.emplace_back(*from, *to);
    }
  }
  return scene;
}

// A coroutine that holds fbx_scene and scene by reference, so both must outlive the task.
Task<std::expected<void, FbxError>> convert(const FbxScene& fbx_scene, ResourceManager resource_manager, Scene& scene,
                                            std::filesystem::path model_path, ModelImportOptions options) {
  Graph& graph = scene.graph;
  std::unordered_map<i64, Handle<Node>> nodes;
  for (const FbxModel& model : fbx_scene.models) {
    const glm::vec3 angles = glm::radians(model.rotation);
    // The rightmost turn applies first: X, then Y, then Z. With angles (90, 0, 90) the Y axis
    // turns to Z and stays there; in the reverse order it would end at -X.
    const glm::quat rotation = glm::angleAxis(angles.z, glm::vec3(0, 0, 1)) *
                               glm::angleAxis(angles.y, glm::vec3(0, 1, 0)) *
                               glm::angleAxis(angles.x, glm::vec3(1, 0, 0));
    const Handle<Node> handle = PivotBuilder(BaseBuilder().with_name(model.name)).build(graph);
    Transform& transform = graph.node_mut(handle).base_mut().local_transform_mut();
    transform.set_position(model.translation);
    transform.set_rotation(rotation);
    transform.set_scale(model.scaling);
    // If an id occurs twice, the first node keeps it, and links go to that one.
    nodes.emplace(model.id, handle);
  }
  // Runs after all nodes exist, because a connection may name models in any order.
  for (const auto& [child, parent] : fbx_scene.connections) {
    const auto child_node = nodes.find(child);
    const auto parent_node = nodes.find(parent);
    // Drops pairs in which either end is not a model, such as a texture's link.
    if (child_node == nodes.end() || parent_node == nodes.end()) continue;
    // A link that would put a node under its own subtree is refused by the graph and skipped.
    (void)graph.link_nodes(child_node->second, parent_node->second);
  }
  // Done once after linking, since data passed down from parents depends on the final hierarchy.
  graph.update_hierarchical_data_for_descendants(graph.root());

  const SharedResourceIo io = resource_manager.state()->resource_io;
  const bool use_path = std::holds_alternative<MaterialSearchOptions::UsePathDirectly>(options.material_search_options.kind);
  std::vector<Resource<Texture>> requested;
  for (const FbxTexture& texture : fbx_scene.textures) {
    // With UsePathDirectly the stored path is kept whole; otherwise its folders are dropped and
    // the search goes by file name.
    const std::filesystem::path stored =
        use_path ? std::filesystem::path(texture.path) : fbx_load_cpp::stored_file_name(texture.path);
    std::optional<std::filesystem::path> found;
    if (!stored.empty()) {
      found = co_await gltf::search_for_path(stored, options.material_search_options, model_path, io);
    }
    // An empty stored path was never searched for and also ends up here.
    if (!found) {
      Log::warn(fmt::format("Unable to find a texture {} for 3D model {} using {} option!",
                            resource_path::quoted(texture.path), resource_path::quoted(model_path),
                            ReflectRef::of(options).debug()));
      continue;
    }
    requested.push_back(resource_manager.request<Texture>(*found));
  }
  // Waiting starts after every request has been made, so that the loads can overlap. Results are
  // ignored: a texture that fails to load does not fail the model.
  for (const Resource<Texture>& texture : requested) (void)co_await texture.wait();
  co_return std::expected<void, FbxError>();
}

// The scene is first touched in convert, so a file that cannot be read or parsed leaves it as it
// was. The scene is held by reference and must outlive the task.
Task<std::expected<void, FbxError>> load_to_scene(Scene& scene, ResourceManager resource_manager,
                                                  std::filesystem::path path, SharedResourceIo io,
                                                  ModelImportOptions options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Log::info(fmt::format("Trying to load {}", resource_path::quoted(path)));

  // The parse time includes reading the file.
  const Clock::time_point parse_start = Clock::now();
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(FbxError::file_load_error(bytes.error().debug()));
  auto document = FbxDocument::read(*bytes);
  if (!document) co_return std::unexpected(std::move(document.error()));
  const u64 parse_time = fbx_load_cpp::millis_since(parse_start);

  const Clock::time_point prepare_start = Clock::now();
  auto fbx_scene = FbxScene::from_document(*document);
  if (!fbx_scene) co_return std::unexpected(std::move(fbx_scene.error()));
  const u64 prepare_time = fbx_load_cpp::millis_since(prepare_start);

  const Clock::time_point convert_start = Clock::now();
  auto converted = co_await convert(*fbx_scene, resource_manager, scene, path, options);
  if (!converted) co_return std::unexpected(std::move(converted.error()));
  const u64 convert_time = fbx_load_cpp::millis_since(convert_start);

  Log::info(fmt::format("FBX {} loaded in {} ms\n\t- Parsing - {} ms\n\t- DOM Prepare - {} ms\n\t- Conversion - {} ms",
                        resource_path::quoted(path), fbx_load_cpp::millis_since(start), parse_time, prepare_time,
                        convert_time));

  // Looks at every node in the graph, including any that were there before this load. A repeated
  // name is logged and nothing else: three nodes called "Cube" give two messages, and the load
  // still succeeds.
  std::unordered_set<std::string> names;
  for (const Node& node : scene.graph.pool()) {
    std::string name(node.name());
    if (!names.insert(name).second) {
      Log::err(fmt::format("A node with existing name {} was found during the load of {} resource! Do **NOT IGNORE** "
                           "this message, please fix names in your model, otherwise engine won't be able to correctly "
                           "restore data from your resource!",
                           name, path.string()));
    }
  }
  co_return std::expected<void, FbxError>();
}

}  // namespace torvu::fbx
