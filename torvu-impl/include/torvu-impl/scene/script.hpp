#pragma once

// Scripts attached to scene nodes: the script object's own interface (the engine's script
// processing drives it), the slot that holds one script with its progress flags, and the
// registry that rebuilds scripts by their type UUID when a scene is read.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/game_error.hpp"

namespace torvu {

struct Event;
struct ScriptCallContext;
struct ScriptMessageCallContext;
struct ScriptDeinitCallContext;
class ScriptMessagePayload;

// What every script type implements.
class ScriptTrait {
 public:
  virtual ~ScriptTrait() = default;
  // The type UUID under which scene files store the script's type.
  virtual Uuid script_type_uuid() const = 0;
  virtual std::unique_ptr<ScriptTrait> clone_script() const = 0;
  // The script's own data under `name`.
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
  virtual std::string debug(bool alternate = false) const = 0;

  // Called by the engine's script processing; each may fail without stopping it.
  virtual GameResult on_init(ScriptCallContext&) { return {}; }
  virtual GameResult on_start(ScriptCallContext&) { return {}; }
  virtual GameResult on_deinit(ScriptDeinitCallContext&) { return {}; }
  virtual GameResult on_os_event(const Event&, ScriptCallContext&) { return {}; }
  virtual GameResult on_update(ScriptCallContext&) { return {}; }
  virtual GameResult on_message(ScriptMessagePayload&, ScriptMessageCallContext&) { return {}; }
};

// One script with the progress the script processing keeps for it.
class Script {
 public:
  explicit Script(std::unique_ptr<ScriptTrait> instance) : instance_(std::move(instance)) {}
  Script(Script&&) noexcept = default;
  Script& operator=(Script&&) noexcept = default;
  // A copy of the script object that starts afresh: neither initialised nor started.
  Script(const Script& other) : instance_(other.instance_->clone_script()) {}
  Script& operator=(const Script& other) {
    if (this != &other) *this = Script(other);
    return *this;
  }

  ScriptTrait& instance() { return *instance_; }
  const ScriptTrait& instance() const { return *instance_; }
  Uuid script_type_uuid() const { return instance_->script_type_uuid(); }

  bool initialized = false;
  bool started = false;

  std::string debug(bool alternate = false) const { return instance_->debug(alternate); }

 private:
  std::unique_ptr<ScriptTrait> instance_;  // never null
};

template <>
struct Reflector<Script> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_impl::script::Script";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
};

// A script slot of a node. Removing a script empties the slot and marks the record; the record
// stays so that slot indices of the other scripts do not move.
struct ScriptRecord {
  std::optional<Script> script;
  bool should_be_deleted = false;

  ScriptRecord() { live_records_.fetch_add(1, std::memory_order_relaxed); }
  explicit ScriptRecord(Script s) : script(std::move(s)) { live_records_.fetch_add(1, std::memory_order_relaxed); }
  ScriptRecord(const ScriptRecord& other) : script(other.script), should_be_deleted(other.should_be_deleted) {
    live_records_.fetch_add(1, std::memory_order_relaxed);
  }
  ScriptRecord(ScriptRecord&& other) noexcept
      : script(std::move(other.script)), should_be_deleted(other.should_be_deleted) {
    live_records_.fetch_add(1, std::memory_order_relaxed);
  }
  ScriptRecord& operator=(const ScriptRecord&) = default;
  ScriptRecord& operator=(ScriptRecord&&) noexcept = default;
  ~ScriptRecord() { live_records_.fetch_sub(1, std::memory_order_relaxed); }

  // The records alive in the process. None means no node of any graph has a script slot, and
  // the passes over every node looking for scripts have nothing to find.
  static usize live_count() { return live_records_.load(std::memory_order_relaxed); }

  // The slot layout: "TypeUuid" (nil for an empty slot) and, for a script, "ScriptData" with
  // the script's own "Data" and "Initialized".
  VisitResult visit(std::string_view name, Visitor& visitor);

  // ScriptRecord { script: ..., should_be_deleted: false }
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(ScriptRecord, "torvu_impl::scene::base::ScriptRecord", "torvu-impl",
                reflect_doc(" A script container record."), TORVU_FIELD(script))

 private:
  static inline std::atomic<usize> live_records_{0};
};

// Makes a new default script of each registered type. Shared by the scene readers, which may run
// on several loading threads at once.
class ScriptConstructorContainer {
 public:
  using Constructor = std::function<Script()>;

  // False, keeping the earlier entry, when the UUID is taken.
  bool add(Uuid type_uuid, Constructor constructor);
  template <class T>
  bool add() {
    return add(T{}.script_type_uuid(), [] { return Script(std::make_unique<T>()); });
  }
  // A new script of the registered type, or none. The constructor runs under the lock.
  std::optional<Script> try_create(const Uuid& type_uuid) const;
  // Removes the entry; false when there was none.
  bool remove(const Uuid& type_uuid);
  usize len() const;

  // Registers with the name of the code unit that defines the type: a plugin reload takes out
  // the scripts and constructors of its own code unit.
  bool add_with_assembly(Uuid type_uuid, std::string assembly_name, Constructor constructor) {
    if (!add(type_uuid, std::move(constructor))) return false;
    const auto lock = safe_lock(mutex_);
    assemblies_[type_uuid] = std::move(assembly_name);
    return true;
  }
  // The code unit's name given at registration; none for an unknown type or one without.
  std::optional<std::string> assembly_name_of(const Uuid& type_uuid) const {
    const auto lock = safe_lock(mutex_);
    if (!constructors_.contains(type_uuid)) return std::nullopt;
    const auto it = assemblies_.find(type_uuid);
    if (it == assemblies_.end()) return std::nullopt;
    return it->second;
  }
  // Removes the entry and hands it back with its code unit's name (to be put back with
  // `add_with_assembly`, or `add` when it had none).
  std::optional<std::pair<Constructor, std::optional<std::string>>> take(const Uuid& type_uuid) {
    const auto lock = safe_lock(mutex_);
    auto found = constructors_.find(type_uuid);
    if (found == constructors_.end()) return std::nullopt;
    std::pair<Constructor, std::optional<std::string>> entry{std::move(found->second), std::nullopt};
    constructors_.erase(found);
    if (auto name = assemblies_.find(type_uuid); name != assemblies_.end()) {
      entry.second = std::move(name->second);
      assemblies_.erase(name);
    }
    return entry;
  }
  std::vector<Uuid> uuids_of_assembly(std::string_view assembly_name) const {
    const auto lock = safe_lock(mutex_);
    std::vector<Uuid> uuids;
    for (const auto& [uuid, name] : assemblies_) {
      if (name == assembly_name && constructors_.contains(uuid)) uuids.push_back(uuid);
    }
    return uuids;
  }

 private:
  mutable std::timed_mutex mutex_;
  std::map<Uuid, Constructor> constructors_;
  std::map<Uuid, std::string> assemblies_;
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Script)
TORVU_REFLECT_TABLE_ELSEWHERE(ScriptRecord)

}  // namespace torvu
