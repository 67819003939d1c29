/*
 * Loads a UI scene from a file and finishes only once the resources it uses have been waited for.
 * The bytes are parsed by a visitor whose blackboard supplies the constructors, message sender and
 * resource manager that reading may need. The resources found by reflection are then recorded as
 * waits in a process-wide table, which refuses a load that would close a circle of scenes waiting
 * for each other. Only after the waits are the interface's contents resolved. Registration at the
 * end of the code adds the data constructors, built-in styles and fonts, and the loaders to a
 * manager.
 */
#include "torvu-ui/loader.hpp"

#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/resource_path.hpp"
#include "torvu-resource/used_resources.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/font_loader.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace loader_cpp {

constexpr std::string_view kExtensions[] = {"ui"};

// Which UI scenes of which manager wait for which paths. A scene about to wait for a path from
// which it can itself be reached would wait for ever: that load fails instead.
class UiWaits {
 public:
  // One table for the whole process, since loads that block each other run as separate tasks and
  // share nothing else here.
  static UiWaits& instance() {
    static UiWaits waits;
    return waits;
  }

  // Returns the first target that would close a circle, or nothing once the waits are recorded. If
  // A already waits for B, adding B with target A finds B from A and returns A. A scene that uses
  // itself is caught too, as the search starts at the target.
  std::optional<std::filesystem::path> add(const void* manager, const std::filesystem::path& scene,
                                           const std::vector<std::filesystem::path>& targets) {
    // The search and the insertion share one lock. Otherwise two scenes that use each other could
    // both search before either was recorded, and both would wait.
    const std::lock_guard lock(mutex_);
    auto& edges = waits_[manager];
    for (const std::filesystem::path& target : targets) {
      if (reaches(edges, target, scene)) return target;
    }
    auto& list = edges[scene];
    list.insert(list.end(), targets.begin(), targets.end());
    return std::nullopt;
  }

  void remove(const void* manager, const std::filesystem::path& scene) {
    const std::lock_guard lock(mutex_);
    auto it = waits_.find(manager);
    if (it == waits_.end()) return;
    it->second.erase(scene);
    // Dropping a manager's empty entry keeps a later manager at the same address from finding old
    // records.
    if (it->second.empty()) waits_.erase(it);
  }

 private:
  using Edges = std::unordered_map<std::filesystem::path, std::vector<std::filesystem::path>, resource_path::Hasher,
                                   resource_path::Equal>;

  // Depth-first search along the recorded waits. Paths are compared by the resource path rules,
  // the same ones that key the map.
  static bool reaches(const Edges& edges, const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<std::filesystem::path> stack{from};
    std::unordered_set<std::filesystem::path, resource_path::Hasher, resource_path::Equal> seen;
    while (!stack.empty()) {
      std::filesystem::path at = std::move(stack.back());
      stack.pop_back();
      if (resource_path::equal(at, to)) return true;
      // Skips paths already expanded, so scenes that share a resource are not searched twice.
      if (!seen.insert(at).second) continue;
      if (const auto next = edges.find(at); next != edges.end()) {
        stack.insert(stack.end(), next->second.begin(), next->second.end());
      }
    }
    return false;
  }

  std::mutex mutex_;
  // The pointer serves only as a key and is not dereferenced.
  std::unordered_map<const void*, Edges> waits_;
};

// Removes the recorded waits when the load ends, whether by returning, by an error or by the
// coroutine being destroyed while suspended.
struct WaitRecord {
  const void* manager = nullptr;
  std::filesystem::path scene;
  // Set only after the waits were accepted, so a refused load does not erase the entry of another
  // load of the same scene.
  bool active = false;
  ~WaitRecord() {
    if (active) UiWaits::instance().remove(manager, scene);
  }
};

}  // namespace loader_cpp

UserInterfaceLoader::UserInterfaceLoader(WeakResourceManager resource_manager,
                                         std::shared_ptr<WidgetConstructorContainer> constructors,
                                         std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors)
    : resource_manager_(std::move(resource_manager)),
      constructors_(std::move(constructors)),
      dyn_type_constructors_(std::move(dyn_type_constructors)) {}

std::span<const std::string_view> UserInterfaceLoader::extensions() const { return loader_cpp::kExtensions; }

// Compares without regard to case, so "UI" is accepted as well as "ui".
bool UserInterfaceLoader::is_native_extension(std::string_view extension) const {
  return cmp_strings_case_insensitive(extension, "ui");
}

Uuid UserInterfaceLoader::data_type_uuid() const { return UserInterface::kTypeUuid; }

namespace loader_cpp {

// A free coroutine with parameters taken by value: its frame owns all it needs and holds no
// pointer to the loader.
Task<ResourceLoader::LoadResult> load_ui(std::filesystem::path path, std::shared_ptr<WidgetConstructorContainer> c,
                                         std::shared_ptr<DynTypeConstructorContainer> d, WeakResourceManager weak,
                                         SharedResourceIo io) {
  // The loader keeps just a weak handle; the strong one taken here lasts for the load, and a
  // manager already gone gives an error.
  std::optional<ResourceManager> m = weak.upgrade();
  if (!m) co_return std::unexpected(LoadError("The resource manager is gone"));
  auto ui = co_await load_user_interface_from_file(std::move(path), std::move(c), std::move(d), std::move(*m),
                                                   std::move(io));
  if (!ui) co_return std::unexpected(LoadError::from(std::move(ui.error())));
  co_return std::unique_ptr<ResourceData>(std::move(*ui));
}

}  // namespace loader_cpp

// Not a coroutine itself; it copies the members into load_ui, so the task does not depend on this
// object staying alive.
Task<ResourceLoader::LoadResult> UserInterfaceLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return loader_cpp::load_ui(std::move(path), constructors_, dyn_type_constructors_, resource_manager_, std::move(io));
}

Task<std::expected<std::unique_ptr<UserInterface>, VisitError>> load_user_interface_from_file(
    std::filesystem::path path, std::shared_ptr<WidgetConstructorContainer> constructors,
    std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors, ResourceManager resource_manager,
    SharedResourceIo io) {
  if (!resource_manager.registry_is_loaded()) {
    co_return std::unexpected(VisitError::user("The resource registry is unavailable!"));
  }
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(VisitError::file_load(bytes.error()));
  auto visitor = Visitor::load_from_memory(*bytes);
  if (!visitor) co_return std::unexpected(std::move(visitor.error()));
  bytes->clear();

  auto [sender, receiver] = make_channel<UiMessage>();
  visitor->blackboard().register_object(std::move(constructors));
  // Stores a copy of the sender, because the original is moved into the interface below. Both then
  // feed the same receiver.
  visitor->blackboard().register_object(std::make_shared<UiMessageSender>(sender));
  visitor->blackboard().register_object(std::make_shared<ResourceManager>(resource_manager));
  visitor->blackboard().register_object(std::move(dyn_type_constructors));

  auto ui = std::make_unique<UserInterface>(std::move(sender), std::move(receiver), glm::vec2(100.0f));
  // The blackboard has to be filled before this call, which is where the nodes are read. The
  // visitor is destroyed right after it, so parsed data is not kept through the waits below.
  if (VisitResult read = ui->visit("Ui", *visitor); !read) co_return std::unexpected(std::move(read.error()));
  { Visitor released = std::move(*visitor); }

  Log::info("UserInterface - Collecting resources used by the scene...");
  UsedResources used;
  collect_used_resources(ReflectRef::of(*ui), used);
  Log::info(fmt::format("UserInterface - {} resources collected. Waiting them to load...", used.size()));

  loader_cpp::WaitRecord record;
  std::vector<std::filesystem::path> targets;
  for (const UntypedResource& resource : used) {
    // A resource without a path in the registry adds no edge to the circle check, but it is still
    // waited for below.
    if (auto target = resource_manager.state()->uuid_to_resource_path(resource.resource_uuid())) {
      targets.push_back(std::move(*target));
    }
  }
  // Keys the waits by the shared state's address, so copies of one manager handle count as the
  // same manager.
  record.manager = &*resource_manager.state();
  record.scene = path;
  // Must come before the first wait: once two scenes wait for each other, neither could get far
  // enough to notice.
  if (auto circle = loader_cpp::UiWaits::instance().add(record.manager, record.scene, targets)) {
    co_return std::unexpected(VisitError::user(fmt::format(
        "Unable to load a user interface from {} path, because it refers to itself through {}!", path.string(),
        circle->string())));
  }
  record.active = true;
  // The result of each wait is dropped, so a resource that failed to load does not fail the
  // interface.
  for (const UntypedResource& resource : used) (void)co_await resource.wait();

  // Runs last, when the waits for the used resources are over.
  ui->resolve();
  co_return std::move(ui);
}

void register_ui_resources(const ResourceManager& manager, std::shared_ptr<WidgetConstructorContainer> constructors,
                           std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors) {
  // Registered by hand because the interface is created with a starting size, here 100 by 100.
  manager.state()->constructors_container.add_untyped(
      UserInterface::kTypeUuid,
      ResourceDataConstructor{std::string(Reflector<UserInterface>::type_name_text),
                              [] { return std::make_unique<UserInterface>(glm::vec2(100.0f)); }});
  manager.add_constructor<Style>();
  manager.add_constructor<Font>();
  manager.add_built_in(default_style());
  manager.add_built_in(light_style());
  manager.add_built_in(built_in_font());
  manager.add_built_in(built_in_bold());
  manager.add_built_in(built_in_italic());
  manager.add_built_in(bold_italic());
  // Both loaders get weak handles, so a manager that owns its loaders is not kept alive by them.
  manager.add_loader<FontLoader>(manager.downgrade());
  manager.add_loader<UserInterfaceLoader>(manager.downgrade(), std::move(constructors),
                                         std::move(dyn_type_constructors));
}

}  // namespace torvu
