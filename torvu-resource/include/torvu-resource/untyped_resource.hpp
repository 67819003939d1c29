#pragma once

// A resource handle: a cheap, shareable reference to one `ResourceHeader` behind a mutex.
// Copies share the header (equality and hashing go by that identity); the header and its data
// go with the last handle. Every blocking lock of a header waits at most 10 seconds and then
// stops the program with "lock timeout".
//
// Waiting: a task awaits `wait()`. While the resource is pending, the task's waker is kept in
// the header (once per task) and the task suspends; the commit of the load's outcome wakes it
// after releasing the header's lock. Waiting never starts a load.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/resource_header.hpp"

namespace torvu {

namespace untyped_detail {
struct HeaderCell {
  explicit HeaderCell(ResourceHeader value) : header(std::move(value)) {}
  mutable std::timed_mutex mutex;
  mutable LockOwner owner;  // the thread holding `mutex`
  ResourceHeader header;
  // Counts the locks that hand out the header for writing (taken with `mutex` held), so that a
  // holder can tell without the lock that nothing may have changed since it last looked.
  std::atomic<u64> changes{0};

  void note_change() { changes.fetch_add(1, std::memory_order_release); }

  // As Locked::with_lock: false when this thread holds the header already.
  template <class F>
  bool with_lock(F&& f) {
    return with_lock_owned(mutex, owner, header, [&](ResourceHeader& value) {
      note_change();
      f(value);
    });
  }
};
}  // namespace untyped_detail

class UntypedResource {
 public:
  // Exclusive access to the header for as long as the guard lives.
  class Guard {
   public:
    ResourceHeader& operator*() const { return cell_->header; }
    ResourceHeader* operator->() const { return &cell_->header; }
    void unlock() { lock_.unlock(); }

   private:
    friend class UntypedResource;
    Guard(untyped_detail::HeaderCell& cell, std::unique_lock<std::timed_mutex> lock)
        : cell_(&cell), lock_(std::move(lock), cell.owner) {
      cell.note_change();
    }
    untyped_detail::HeaderCell* cell_;
    OwnedLock<std::unique_lock<std::timed_mutex>> lock_;
  };

  // The same exclusive lock, handing the header out for reading only: it leaves the change
  // count as it was.
  class ReadGuard {
   public:
    const ResourceHeader& operator*() const { return cell_->header; }
    const ResourceHeader* operator->() const { return &cell_->header; }

   private:
    friend class UntypedResource;
    ReadGuard(const untyped_detail::HeaderCell& cell, std::unique_lock<std::timed_mutex> lock)
        : cell_(&cell), lock_(std::move(lock), cell.owner) {}
    const untyped_detail::HeaderCell* cell_;
    OwnedLock<std::unique_lock<std::timed_mutex>> lock_;
  };

  using WaitResult = std::expected<UntypedResource, LoadError>;

  // A handle on the default header (Embedded, load error "Default resource state of unknown
  // type.", fresh UUID): what a reference saved without data reads back as.
  UntypedResource();
  explicit UntypedResource(ResourceHeader header);

  // External, in `LoadError{path, error}`, under a fresh UUID.
  static UntypedResource new_load_error(std::filesystem::path path, LoadError error);
  static UntypedResource new_pending(Uuid uuid, ResourceKind kind);
  static UntypedResource new_unloaded(Uuid uuid, ResourceKind kind);
  static UntypedResource new_ok(Uuid uuid, ResourceKind kind, std::unique_ptr<ResourceData> data);
  // Embedded data under a fresh UUID.
  static UntypedResource new_embedded(std::unique_ptr<ResourceData> data);

  Guard lock() const;
  std::optional<Guard> try_lock() const;
  ReadGuard lock_for_reading() const;
  // Grows with every lock that could change the header (not with `lock_for_reading`): a holder
  // that saw the same count under a lock before knows, without locking, that nothing changed.
  u64 change_count() const { return cell_->changes.load(std::memory_order_acquire); }

  // The state becomes `Pending` with no waiters, whatever it was; UUID and kind stay. Only for
  // handles that are not pending, so that no waiter is dropped.
  void make_pending() const;
  // Commits a final state and wakes the waiters once the lock is released.
  void commit(ResourceState state) const;
  void commit_ok(std::unique_ptr<ResourceData> data) const;
  // A text becomes an error object of its own; a `LoadError` is wrapped as the object of a new one.
  void commit_error(std::filesystem::path path, const char* text) const;
  void commit_error(std::filesystem::path path, std::string text) const;
  void commit_error(std::filesystem::path path, const LoadError& error) const;

  bool is_loading() const;
  bool is_ok() const;
  bool is_load_error() const;
  bool is_unloaded() const;
  Uuid resource_uuid() const;
  void set_resource_uuid(Uuid uuid) const;
  ResourceKind kind() const;
  // The data's type UUID when loaded.
  std::optional<Uuid> type_uuid() const;
  // As `type_uuid`, but none at once when another holder has the header locked.
  std::optional<Uuid> type_uuid_non_blocking() const;

  // Ready: the handle when loaded, the error when failed, "Unloaded resource is not loading"
  // when unloaded. Pending: keeps the waker (unless an equal one waits already) and gives none.
  std::optional<WaitResult> poll_wait(const Waker& waker) const;
  Task<WaitResult> wait() const;

  // How many handles share the header.
  usize use_count() const { return static_cast<usize>(cell_.use_count()); }
  const void* identity() const { return cell_.get(); }

  // The header's display text when its lock is free at once, otherwise "locked".
  std::string to_string() const;
  std::string debug(bool alternate = false) const;

  // A reference in an object tree: region `name` with "Uuid" and, for embedded data, the
  // shared header "Embedded" or "Default" = true. Reading hands the handle to the resource
  // manager of the visitor's blackboard. A failure is logged and committed into the handle.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // The same without logging; reading refuses embedded data of another type than `expected`.
  VisitResult visit_with_type_uuid(std::string_view name, std::optional<Uuid> expected, Visitor& visitor);

  friend bool operator==(const UntypedResource& a, const UntypedResource& b) { return a.cell_ == b.cell_; }

 private:
  friend struct Reflector<UntypedResource>;
  std::shared_ptr<untyped_detail::HeaderCell> cell_;
};

// The shared header, field "0" of a handle: reflected as the header it holds, under its lock.
template <>
struct Reflector<std::shared_ptr<untyped_detail::HeaderCell>>
    : ForwardingReflector<std::shared_ptr<untyped_detail::HeaderCell>,
                          reflect_detail::SharedAccess<untyped_detail::HeaderCell, ResourceHeader>> {
  static constexpr std::string_view type_name_text =
      "std::shared_ptr<torvu_core::sync::Locked<torvu_resource::untyped::ResourceHeader>>";
  // Out of line: inline, it would build the header's tables in every unit that includes this.
  static AnyBox into_any(std::unique_ptr<std::shared_ptr<untyped_detail::HeaderCell>> owned);
};

template <>
struct Reflector<UntypedResource> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_resource::untyped::UntypedResource";
  static constexpr std::string_view assembly_name_text = "torvu-resource";
  static constexpr std::string_view doc_text =
      " A shareable handle to a resource of any type. A handle saves its kind and UUID and, for an\n"
      " embedded resource, its type UUID and data; loading a handle replaces it by the resource\n"
      " already loaded from the same source. A default handle is an embedded resource in the\n"
      " load-error state with a warning message.";
  static void fields_ref(const UntypedResource& self, FieldsRefCallback f);
  static void fields_mut(UntypedResource& self, FieldsMutCallback f);
  static void fmt(const UntypedResource& self, std::string& out, bool alternate) {
    out += self.debug(alternate);
  }
};
// A field of every resource handle: built once, in untyped_resource.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(UntypedResource)

}  // namespace torvu

template <>
struct std::hash<torvu::UntypedResource> {
  std::size_t operator()(const torvu::UntypedResource& resource) const noexcept {
    return std::hash<const void*>{}(resource.identity());
  }
};
