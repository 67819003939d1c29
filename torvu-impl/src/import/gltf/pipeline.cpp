/*
 * Loads a glTF model as a chain of coroutines: a scene is created and its root named after the
 * file, the file is read, its contents are imported into the scene's graph, and name conflicts are
 * resolved at the end. The import runs in stages that hand their output on through one results
 * object: buffers feed images, skins, meshes and animations, textures feed materials, materials
 * feed meshes, and skins and meshes feed nodes. A stage that returns an error ends the load, and
 * the half-built scene is dropped with it.
 */
#include "torvu-impl/import/gltf/pipeline.hpp"

#include "torvu-impl/import/gltf/animation.hpp"
#include "torvu-impl/import/gltf/buffers.hpp"
#include "torvu-impl/import/gltf/light.hpp"
#include "torvu-impl/import/gltf/node_names.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu::gltf {

// Takes `graph` by reference and suspends while it works, so the caller must keep both the graph
// and `bytes` alive until the task finishes. The graph is first handed out at the node stage; an
// error in an earlier stage leaves it as it was.
Task<std::expected<void, GltfLoadError>> import_from_slice(std::span<const u8> bytes, ImportContext context,
                                                           Graph& graph, std::optional<Resource<Shader>> shader) {
  // 1. Parse and check the document.
  // The binary chunk is read where it is: `bytes` outlive the import.
  auto parsed = read_gltf_in_place(bytes);
  if (!parsed) co_return std::unexpected(GltfLoadError(std::move(parsed.error())));
  // Refers into `parsed`, which stays in this coroutine's frame through the later stages.
  const Document& document = parsed->document;
  ImportResults results;

  // 2. Buffers.
  // The arguments are named first: g++ 12 mishandles temporaries inside a co_await expression.
  BufferSource source{context.model_path, context.io, std::nullopt};
  Task<std::expected<BufferData, GltfLoadError>> buffers_task =
      import_buffers(document.buffers,
                     parsed->bin ? std::optional<BufferBytes>(BufferBytes::borrow(*parsed->bin)) : std::nullopt,
                     std::move(source));
  auto buffers = co_await std::move(buffers_task);
  if (!buffers) co_return std::unexpected(std::move(buffers.error()));
  // Must be in place before the images, skins, meshes and animations below, which read from it.
  results.buffers = std::move(*buffers);

  // 3. Images and textures; the headless server reads none.
  if (!context.skip_textures) {
    auto images = import_images(document, results.buffers);
    if (!images) co_return std::unexpected(GltfLoadError(std::move(images.error())));
    Task<std::expected<TextureList, GltfMaterialError>> textures_task = import_textures(document, *images, context);
    auto textures = co_await std::move(textures_task);
    if (!textures) co_return std::unexpected(GltfLoadError(std::move(textures.error())));
    // With textures skipped this list keeps its initial state, and import_materials is told so by
    // the same flag.
    results.textures = std::move(*textures);
  }

  // 4. Materials: a failed one is replaced, never the end of the import.
  results.materials = import_materials(document, results.textures, shader, context.skip_textures);

  // 5. Skins, 6. meshes, 7. nodes, 8. parent links.
  results.skins = import_skins(document, results.buffers);
  auto meshes = import_meshes(document, results.materials, results.buffers, shader);
  if (!meshes) co_return std::unexpected(std::move(meshes.error()));
  results.meshes = std::move(*meshes);
  auto families = import_nodes(document, graph, results.skins, results.meshes);
  if (!families) co_return std::unexpected(std::move(families.error()));
  // Parent links, lights and animations below all find their nodes through these families, so they
  // must follow import_nodes.
  results.node_families = std::move(*families);
  if (auto linked = link_child_nodes(document, graph, results.node_families); !linked) {
    co_return std::unexpected(std::move(linked.error()));
  }

  // Punctual lights under the nodes that carry them.
  if (auto lit = import_lights(document, graph, results.node_families); !lit) {
    co_return std::unexpected(std::move(lit.error()));
  }

  // 9. Animations, all in one player; an animation that fails is logged and left out.
  const std::vector<Handle<torvu::Node>> handles = main_node_handles(results.node_families);
  (void)import_animation_player(document, handles, graph, results.buffers);
  co_return std::expected<void, GltfLoadError>();
}

// Reads the whole model file, then imports it from memory.
Task<std::expected<void, GltfLoadError>> import_from_path(ImportContext context, Graph& graph,
                                                          std::optional<Resource<Shader>> shader) {
  if (!context.io) co_return std::unexpected(GltfLoadError(io::FileError::custom("no resource io to read the model")));
  auto read = context.io->load_file(context.model_path);
  auto bytes = co_await std::move(read);
  if (!bytes) co_return std::unexpected(GltfLoadError(std::move(bytes.error())));
  // The import only borrows the loaded bytes. Awaiting it here, instead of handing the task back,
  // keeps `bytes` alive in this frame until it is done.
  auto import = import_from_slice(*bytes, std::move(context), graph, std::move(shader));
  co_return co_await std::move(import);
}

// Owns the scene for the whole load and moves it into the model only on success. The parameters
// are taken by value because the coroutine keeps them in its frame across suspensions.
Task<std::expected<Model, GltfLoadError>> load_with_shader(std::filesystem::path path, SharedResourceIo io,
                                                           std::optional<ResourceManager> resource_manager,
                                                           ModelImportOptions options,
                                                           std::optional<Resource<Shader>> shader,
                                                           bool skip_textures) {
  torvu::Scene scene = torvu::Scene::make_new();
  const std::optional<std::string_view> name = resource_path::file_name(path);
  // A path without a file name is refused before any reading starts.
  if (!name) co_return std::unexpected(GltfLoadError::invalid_path());
  scene.graph.node_mut(scene.graph.root()).base_mut().set_name(resource_path::to_utf8_lossy(*name));

  // `path` is copied, not moved, because the conflict messages below still need it.
  ImportContext context{path, std::move(options), std::move(io), std::move(resource_manager), skip_textures};
  auto import = import_from_path(std::move(context), scene.graph, std::move(shader));
  auto imported = co_await std::move(import);
  if (!imported) co_return std::unexpected(std::move(imported.error()));
  // Has to wait until the import is complete: the nodes and their parent links decide the new
  // names. The model is then built with NodeMapping::UseNames, which is why distinct names matter.
  resolve_name_conflicts(path, scene.graph);
  co_return Model(std::move(scene), NodeMapping::UseNames);
}

Task<std::expected<Model, GltfLoadError>> load(std::filesystem::path path, SharedResourceIo io,
                                               std::optional<ResourceManager> resource_manager,
                                               ModelImportOptions options, bool skip_textures) {
  // Not a coroutine itself: it moves its arguments into load_with_shader and returns that task, so
  // no reference to this call's parameters is left behind.
  return load_with_shader(std::move(path), std::move(io), std::move(resource_manager), std::move(options),
                          std::nullopt, skip_textures);
}

}  // namespace torvu::gltf
