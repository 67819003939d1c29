/*
 * Puts one resource header behind a shared, mutex-guarded cell and works on it through light
 * handles. Handles that share the cell see each other's changes, which is why the mutating methods
 * are const. A load normally goes from pending to a commit: poll_wait parks wakers in the pending
 * state, and commit swaps in the final state and wakes them. Simple queries hold the lock for one
 * statement only, while the text output and the non-blocking query give up if the lock is taken.
 * Reflection sees the handle as a tuple with the cell as its single field.
 */
#include "torvu-resource/untyped_resource.hpp"

#include <array>
#include <mutex>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/table_home.hpp"

namespace torvu {
namespace untyped_resource_detail {

// Needs static storage, because the field lists built below keep a pointer to it while their own
// arrays are local to the call.
constexpr FieldDescriptor kHeaderField = [] {
  FieldDescriptor d;
  d.name = "0";
  d.display_name = "0";
  return d;
}();

}  // namespace untyped_resource_detail

UntypedResource::UntypedResource() : UntypedResource(ResourceHeader()) {}

UntypedResource::UntypedResource(ResourceHeader header)
    : cell_(std::make_shared<untyped_detail::HeaderCell>(std::move(header))) {}

// The uuid is drawn afresh on each call, so two errors for the same path still count as two
// different resources.
UntypedResource UntypedResource::new_load_error(std::filesystem::path path, LoadError error) {
  return UntypedResource(ResourceHeader(Uuid::new_v4(), ResourceKind::External,
                                        ResourceState::load_error(std::move(path), std::move(error))));
}

UntypedResource UntypedResource::new_pending(Uuid uuid, ResourceKind kind) {
  return UntypedResource(ResourceHeader(uuid, kind, ResourceState::pending()));
}

UntypedResource UntypedResource::new_unloaded(Uuid uuid, ResourceKind kind) {
  return UntypedResource(ResourceHeader(uuid, kind, ResourceState::unloaded()));
}

UntypedResource UntypedResource::new_ok(Uuid uuid, ResourceKind kind, std::unique_ptr<ResourceData> data) {
  return UntypedResource(ResourceHeader(uuid, kind, ResourceState::ok(std::move(data))));
}

UntypedResource UntypedResource::new_embedded(std::unique_ptr<ResourceData> data) {
  return new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(data));
}

// The guard takes over the held lock, so the header stays locked for as long as the caller keeps
// the guard.
UntypedResource::Guard UntypedResource::lock() const { return Guard(*cell_, safe_lock(cell_->mutex)); }

UntypedResource::ReadGuard UntypedResource::lock_for_reading() const {
  return ReadGuard(*cell_, safe_lock(cell_->mutex));
}

// An empty result means only that the lock could not be had at once; it tells nothing about the
// state of the resource.
std::optional<UntypedResource::Guard> UntypedResource::try_lock() const {
  std::unique_lock lock(cell_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return Guard(*cell_, std::move(lock));
}

// The temporary guard lives until the end of the full expression, so the assignment runs under the
// lock. Unlike commit, this wakes nobody.
void UntypedResource::make_pending() const { lock()->state = ResourceState::pending(); }

// Ends a load. The new state is stored under the lock, and the old state hands back the wakers
// that were waiting on it.
void UntypedResource::commit(ResourceState state) const {
  // Declared outside the inner block so that the list outlives the guard. The wakers run only
  // after the unlock, because a woken task may poll at once and needs this same lock.
  WakersList waiters;
  {
    auto header = lock();
    waiters = header->state.commit(std::move(state));
  }
  std::move(waiters).wake_all();
}

void UntypedResource::commit_ok(std::unique_ptr<ResourceData> data) const {
  commit(ResourceState::ok(std::move(data)));
}

void UntypedResource::commit_error(std::filesystem::path path, const char* text) const {
  commit(ResourceState::load_error(std::move(path), LoadError(text)));
}

void UntypedResource::commit_error(std::filesystem::path path, std::string text) const {
  commit(ResourceState::load_error(std::move(path), LoadError(std::move(text))));
}

// The caller keeps its own error; the state stores a wrapper made from it.
void UntypedResource::commit_error(std::filesystem::path path, const LoadError& error) const {
  commit(ResourceState::load_error(std::move(path), LoadError::wrap(error)));
}

// The answer is a snapshot, since the lock is gone by the time the caller sees it. Code that must
// act on a state that cannot change meanwhile has to hold lock() and look at the header itself.
bool UntypedResource::is_loading() const { return lock()->state.is_pending(); }
bool UntypedResource::is_ok() const { return lock()->state.is_ok(); }
bool UntypedResource::is_load_error() const { return lock()->state.is_load_error(); }
bool UntypedResource::is_unloaded() const { return lock()->state.is_unloaded(); }
Uuid UntypedResource::resource_uuid() const { return lock()->uuid; }
void UntypedResource::set_resource_uuid(Uuid uuid) const { lock()->uuid = uuid; }
ResourceKind UntypedResource::kind() const { return lock()->kind; }

// Only an ok resource has data to ask, so pending, unloaded and failed ones give nullopt.
std::optional<Uuid> UntypedResource::type_uuid() const {
  auto header = lock();
  if (const ResourceState::Ok* ok = header->state.as_ok()) return ok->data.get().type_uuid();
  return std::nullopt;
}

// Here nullopt can mean either that the lock was busy or that the resource is not ok; the caller
// cannot tell which.
std::optional<Uuid> UntypedResource::type_uuid_non_blocking() const {
  auto header = try_lock();
  if (!header) return std::nullopt;
  if (const ResourceState::Ok* ok = (*header)->state.as_ok()) return ok->data.get().type_uuid();
  return std::nullopt;
}

// Looks at the state and registers the waker under one lock. With a gap between the two, a commit
// could collect the wakers just before this one was added, and the task would sleep on.
std::optional<UntypedResource::WaitResult> UntypedResource::poll_wait(const Waker& waker) const {
  auto header = lock();
  ResourceState& state = header->state;
  if (ResourceState::Pending* pending = state.as_pending()) {
    pending->wakers.add(waker);
    return std::nullopt;
  }
  if (const ResourceState::LoadError* failed = state.as_load_error()) return std::unexpected(failed->error);
  if (state.is_ok()) return *this;
  // With no load under way, no commit is due to wake the task, so waiting ends in an error instead
  // of suspending.
  return std::unexpected(LoadError("Unloaded resource is not loading"));
}

// The closure holds its own handle, which keeps the cell alive even if the handle that started the
// wait is destroyed first.
Task<UntypedResource::WaitResult> UntypedResource::wait() const {
  return poll_fn<WaitResult>([self = *this](const Waker& waker) { return self.poll_wait(waker); });
}

// Printing does not wait: a resource whose lock is busy appears as "locked".
std::string UntypedResource::to_string() const {
  auto header = try_lock();
  if (!header) return "locked";
  return (*header)->to_string();
}

std::string UntypedResource::debug(bool alternate) const {
  const std::array<std::string, 1> items{to_string()};
  return debug_text::tuple_text("UntypedResource", items, alternate);
}

// The array lives on this stack frame, so the callback must not keep the span. No lock is taken
// here, as the field refers to the shared pointer and not to the header behind it.
void Reflector<UntypedResource>::fields_ref(const UntypedResource& self, FieldsRefCallback f) {
  const std::array<FieldRef, 1> fields{
      FieldRef{&untyped_resource_detail::kHeaderField,
               FieldValueRef(&self.cell_, &reflect_vtable<std::shared_ptr<untyped_detail::HeaderCell>>)}};
  f(fields);
}

void Reflector<UntypedResource>::fields_mut(UntypedResource& self, FieldsMutCallback f) {
  std::array<FieldMut, 1> fields{
      FieldMut{&untyped_resource_detail::kHeaderField,
               FieldValueMut(&self.cell_, &reflect_vtable<std::shared_ptr<untyped_detail::HeaderCell>>)}};
  f(fields);
}

AnyBox Reflector<std::shared_ptr<untyped_detail::HeaderCell>>::into_any(
    std::unique_ptr<std::shared_ptr<untyped_detail::HeaderCell>> owned) {
  return shared_holder_into_any<ResourceHeader>(std::move(owned));
}

TORVU_REFLECT_TABLE_HOME(UntypedResource)

}  // namespace torvu
