#pragma once

// The shared part of a resource handle: UUID, kind and load state. One header sits behind the
// mutex of every handle (untyped_resource.hpp); the loading task commits into it, holders read
// it, wait for it or borrow its data.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-resource/load_error.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

// Embedded: the data is stored inside the object tree that refers to it. External: the data
// lives in a file of its own and is loaded by the resource manager.
enum class ResourceKind : u8 { Embedded = 0, External = 1 };
TORVU_REFLECT_ENUM(ResourceKind, "torvu_resource::untyped::ResourceKind", "torvu-resource", "Embedded", "External")

std::string_view to_string(ResourceKind kind);

// The tasks waiting for a pending load, each at most once.
struct WakersList {
  std::vector<Waker> wakers;

  bool contains(const Waker& waker) const;
  // Adds the waker unless an equal one is already waiting.
  void add(const Waker& waker);
  usize size() const { return wakers.size(); }
  bool empty() const { return wakers.empty(); }
  // Wakes every waiter in list order; the list is consumed.
  void wake_all() &&;

  std::string debug(bool alternate = false) const;
};

template <>
struct Reflector<WakersList> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_resource::state::WakersList";
  static constexpr std::string_view assembly_name_text = "torvu-resource";
};

// Sole owner of one resource data object (never empty).
class ResourceDataWrapper {
 public:
  explicit ResourceDataWrapper(std::unique_ptr<ResourceData> data);

  ResourceData& get() { return *data_; }
  const ResourceData& get() const { return *data_; }
  std::unique_ptr<ResourceData> release() && { return std::move(data_); }

  // "ResourceDataWrapper(<data>)".
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<ResourceData> data_;
};

namespace resource_header_detail {
struct WrapperAccess {
  static ReflectPolymorphic& held(ResourceDataWrapper& wrapper) { return wrapper.get(); }
  static std::unique_ptr<ReflectPolymorphic> release(ResourceDataWrapper&& wrapper) {
    return std::move(wrapper).release();
  }
};
}  // namespace resource_header_detail

// Everything goes to the data except the conversion into a plain box and the assembly name.
template <>
struct Reflector<ResourceDataWrapper>
    : HolderReflector<ResourceDataWrapper, resource_header_detail::WrapperAccess> {
  static constexpr std::string_view type_name_text = "torvu_resource::state::ResourceDataWrapper";
  static constexpr std::string_view assembly_name_text = "torvu-resource";
  static std::string_view assembly_name(const ResourceDataWrapper&) { return assembly_name_text; }
  static std::span<const TypeId> query_derived_types(const ResourceDataWrapper& w) {
    return w.get().reflect().query_derived_types();
  }
  static std::optional<ReflectBox> try_clone_box(const ResourceDataWrapper& w) {
    return w.get().reflect().try_clone_box();
  }
  static AnyBox into_any(std::unique_ptr<ResourceDataWrapper> owned) { return AnyBox(std::move(owned)); }
  static void fmt(const ResourceDataWrapper& w, std::string& out, bool alternate) { out += w.debug(alternate); }
};

class ResourceState {
 public:
  struct Unloaded {
    TORVU_REFLECT_CASE(Unloaded, "Unloaded")
  };
  struct Pending {
    WakersList wakers;
    TORVU_REFLECT_CASE(Pending, "Pending", TORVU_FIELD(wakers).doc(" Tasks waiting for the load to end."))
  };
  struct LoadError {
    std::filesystem::path path;  // the path the load was tried from; empty when unknown
    ::torvu::LoadError error;
    TORVU_REFLECT_CASE(LoadError, "LoadError", TORVU_FIELD(path).doc(" Path of the failed resource."),
                       TORVU_FIELD(error).doc(" Why the load failed."))
  };
  struct Ok {
    ResourceDataWrapper data;
    TORVU_REFLECT_CASE(Ok, "Ok", TORVU_FIELD(data).doc(" The loaded data."))
  };

  std::variant<Unloaded, Pending, LoadError, Ok> value;

  ResourceState() : value(Unloaded{}) {}
  static ResourceState unloaded() { return ResourceState(); }
  static ResourceState pending();
  static ResourceState load_error(std::filesystem::path path, ::torvu::LoadError error);
  static ResourceState ok(std::unique_ptr<ResourceData> data);

  bool is_unloaded() const { return value.index() == 0; }
  bool is_pending() const { return value.index() == 1; }
  bool is_load_error() const { return value.index() == 2; }
  bool is_ok() const { return value.index() == 3; }
  Pending* as_pending() { return std::get_if<Pending>(&value); }
  const LoadError* as_load_error() const { return std::get_if<LoadError>(&value); }
  Ok* as_ok() { return std::get_if<Ok>(&value); }
  const Ok* as_ok() const { return std::get_if<Ok>(&value); }

  // Replaces this state by a final one. The waiters of a pending state are handed back, to be
  // woken once the header's lock is released. Committing `Pending` stops the program.
  [[nodiscard]] WakersList commit(ResourceState next);

  // A copy: wakers copied, errors shared, data copied by `try_clone_box`; none when the data
  // cannot copy itself.
  std::optional<ResourceState> try_clone() const;

  // "Unloaded", "Pending", "Ok", or the error followed by " (for <path>)".
  std::string to_string() const;
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(ResourceState, "torvu_resource::state::ResourceState", "torvu-resource", value,
                        torvu::reflect_doc(" The load state of a resource."))
};

template <>
struct Reflector<ResourceState> : RecordReflector<ResourceState> {
  static std::optional<ReflectBox> try_clone_box(const ResourceState& state);
};

struct ResourceHeader {
  Uuid uuid;
  ResourceKind kind = ResourceKind::Embedded;
  ResourceState state;

  // A fresh random UUID, Embedded, LoadError with an empty path and the text
  // "Default resource state of unknown type.".
  ResourceHeader();
  ResourceHeader(Uuid uuid, ResourceKind kind, ResourceState state)
      : uuid(uuid), kind(kind), state(std::move(state)) {}

  std::optional<ResourceHeader> try_clone() const;

  // "<uuid>:Embed|Extern:<state>", the error state written "Error(<path>, <error>)".
  std::string to_string() const;
  std::string debug(bool alternate = false) const;

  // The content of a shared embedded header in an object tree: "TypeUuid" and region "Data".
  // Reading creates the data by its type UUID with the constructors of the resource manager
  // found in the visitor's blackboard.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ResourceHeader, "torvu_resource::untyped::ResourceHeader", "torvu-resource",
                torvu::reflect_doc(" The shared part of a resource handle."),
                TORVU_FIELD(uuid).doc(" The unique identifier of this resource."),
                TORVU_FIELD(kind).doc(" Whether the data is embedded in its owner or lives in a file."),
                TORVU_FIELD(state).doc(" The load state of the resource."))
};

template <>
struct Reflector<ResourceHeader> : RecordReflector<ResourceHeader> {
  static std::optional<ReflectBox> try_clone_box(const ResourceHeader& header);
};

}  // namespace torvu
