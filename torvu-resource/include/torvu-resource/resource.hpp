#pragma once

// The typed handle `Resource<T>`: an `UntypedResource` that promises data of type T, and the
// guard `ResourceDataRef<T>` through which code reaches that data. Taking the data of a handle
// that is not loaded, or whose data is of another type, is misuse and stops the program.
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "torvu-core/reflect/record.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

namespace resource_detail {
// Shared and exclusive access to the data of a locked header, with every misuse a stop.
ResourceData& shared_access(ResourceHeader& header, TypeId expected, std::string_view type_name);
ResourceData& exclusive_access(ResourceHeader& header, TypeId expected);
std::string guard_debug(const ResourceHeader& header, bool alternate);
}  // namespace resource_detail

// Holds the header locked for as long as the borrowed data is in use. Release it before
// waiting for the same resource.
template <class T>
class ResourceDataRef {
 public:
  explicit ResourceDataRef(UntypedResource::Guard guard) : guard_(std::move(guard)) {}

  const T& get() const {
    return static_cast<const T&>(resource_detail::shared_access(*guard_, TypeId::of<T>(), resource_type_name<T>()));
  }
  T& get_mut() { return static_cast<T&>(resource_detail::exclusive_access(*guard_, TypeId::of<T>())); }
  const T* operator->() const { return &get(); }
  T* operator->() { return &get_mut(); }
  const T& operator*() const { return get(); }
  T& operator*() { return get_mut(); }

  const ResourceHeader& header() const { return *guard_; }
  // "ResourceDataWrapper(<data>)" when loaded, else the state's plain message.
  std::string debug(bool alternate = false) const { return resource_detail::guard_debug(*guard_, alternate); }

 private:
  UntypedResource::Guard guard_;
};

template <class T>
class Resource {
 public:
  using Data = T;
  using WaitResult = std::expected<Resource, LoadError>;

  UntypedResource untyped;

  Resource() = default;
  explicit Resource(UntypedResource handle) : untyped(std::move(handle)) {}

  static Resource new_ok(Uuid uuid, ResourceKind kind, T data) {
    return Resource(UntypedResource::new_ok(uuid, kind, std::make_unique<T>(std::move(data))));
  }
  static Resource new_embedded(T data) {
    return Resource(UntypedResource::new_embedded(std::make_unique<T>(std::move(data))));
  }

  // Locks the header (10 s, "lock timeout") for the guard's life.
  ResourceDataRef<T> data_ref() const { return ResourceDataRef<T>(untyped.lock()); }

  bool is_loading() const { return untyped.is_loading(); }
  bool is_ok() const { return untyped.is_ok(); }
  bool is_load_error() const { return untyped.is_load_error(); }
  Uuid resource_uuid() const { return untyped.resource_uuid(); }
  ResourceKind kind() const { return untyped.kind(); }

  Task<WaitResult> wait() const {
    return poll_fn<WaitResult>([self = untyped](const Waker& waker) -> std::optional<WaitResult> {
      auto answer = self.poll_wait(waker);
      if (!answer) return std::nullopt;
      if (!*answer) return WaitResult(std::unexpected(std::move(answer->error())));
      return WaitResult(Resource(std::move(**answer)));
    });
  }

  // "Resource<T's full type name>(<untyped display>)".
  std::string debug(bool alternate = false) const {
    (void)alternate;
    return "Resource<" + std::string(resource_type_name<T>()) + ">(" + untyped.to_string() + ")";
  }

  // Saved like the untyped handle, with T's type UUID as the expected type of embedded data.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    return untyped.visit_with_type_uuid(name, T::kTypeUuid, visitor);
  }

  friend bool operator==(const Resource& a, const Resource& b) { return a.untyped == b.untyped; }

  TORVU_REFLECT(Resource, (generic_type_name_v<"torvu_resource::Resource", T>), "torvu-resource",
                TORVU_FIELD(untyped))
};

}  // namespace torvu

template <class T>
struct std::hash<torvu::Resource<T>> {
  std::size_t operator()(const torvu::Resource<T>& resource) const noexcept {
    return std::hash<torvu::UntypedResource>{}(resource.untyped);
  }
};
