/*
 * Saves, loads, prints and reflects values whose concrete type is known only at run time and is
 * identified by a UUID. DynTypeContainer::visit writes the UUID before the data, because reading
 * needs it first: it looks up a constructor in the DynTypeConstructorContainer found on the
 * visitor's blackboard, creates an object and lets that object read its data. Problems are
 * described by DynTypeError, which is boxed so that it can travel inside a VisitError.
 */
#include "torvu-core/dyn_type.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/sync.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {
namespace dyn_type_detail {

// Adapts DynTypeError to the AnyError interface. It owns the error, so the text can be built long
// after the failing call has returned.
class BoxedDynTypeError final : public AnyError {
 public:
  explicit BoxedDynTypeError(DynTypeError error) : error_(std::move(error)) {}
  std::string to_string() const override { return error_.to_string(); }

 private:
  DynTypeError error_;
};

// Lives at namespace scope because field lists hand out its address.
constexpr FieldDescriptor kContentField = [] {
  FieldDescriptor d;
  d.name = "Content";
  d.display_name = "Content";
  return d;
}();

std::unexpected<VisitError> failure(DynTypeError error) {
  return std::unexpected(VisitError::any(std::move(error).into_boxed()));
}

}  // namespace dyn_type_detail

std::string DynTypeError::to_string() const {
  switch (kind_) {
    case Kind::EmptyContainer:
      return "The container is empty";
    case Kind::NoConstructorContainer:
      return "Unable to deserialize a dynamic type, because there's no DynTypeConstructorContainer provided!";
    case Kind::NoConstructor:
      return fmt::format(
          "Unable to deserialize a dynamic type, because there's no constructor provided for the {} type!",
          uuid_.to_string());
    case Kind::TypeCast:
      return fmt::format("The actual type ({}) of the dynamic type is different ({}).", actual_, expected_);
  }
  // Reached only if kind_ matches none of the cases above.
  return {};
}

// Callable on an rvalue only, since it moves the contents out and leaves this error spent.
std::shared_ptr<const AnyError> DynTypeError::into_boxed() && {
  return std::make_shared<const dyn_type_detail::BoxedDynTypeError>(std::move(*this));
}

std::string DynTypeWrapper::debug(bool alternate) const {
  const std::array<std::string, 1> items{value_->debug(alternate)};
  return debug_text::tuple_text("DynTypeWrapper", items, alternate);
}

// Presents the wrapped value itself as the one field, "Content", with the data pointer and vtable
// from its own reflection. The list is a local array, so the callback must not keep a reference to
// it after returning.
void Reflector<DynTypeWrapper>::fields_ref(const DynTypeWrapper& self, FieldsRefCallback f) {
  const ReflectRef content = self.get().reflect();
  const std::array<FieldRef, 1> list{
      FieldRef{&dyn_type_detail::kContentField, FieldValueRef(content.data(), content.vtable())}};
  f(list);
}

void Reflector<DynTypeWrapper>::fields_mut(DynTypeWrapper& self, FieldsMutCallback f) {
  const ReflectMut content = self.get().reflect_mut();
  std::array<FieldMut, 1> list{
      FieldMut{&dyn_type_detail::kContentField, FieldValueMut(content.data(), content.vtable())}};
  f(list);
}

DynTypeContainer::DynTypeContainer(std::unique_ptr<DynType> value) { set(std::move(value)); }

// A null pointer empties the container, so a wrapper is never built around null here.
void DynTypeContainer::set(std::unique_ptr<DynType> value) {
  if (value) {
    value_.emplace(std::move(value));
  } else {
    value_.reset();
  }
}

VisitResult DynTypeContainer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  Visitor& v = region->visitor();

  // An empty container is written as the nil UUID with no data after it. When reading, this
  // starting value is replaced by the stored one.
  Uuid uuid = value_ ? value_->get().dyn_type_uuid() : Uuid::nil();
  TORVU_VISIT_TRY(torvu::visit("TypeUuid", uuid, v));

  if (!v.is_reading()) {
    if (value_) return torvu::visit("DynTypeData", value_->get(), v);
    return {};
  }

  // A record saved empty loads empty, whatever the container held before.
  if (uuid.is_nil()) {
    value_.reset();
    return {};
  }
  const auto constructors = v.blackboard().get<DynTypeConstructorContainer>();
  if (!constructors) return dyn_type_detail::failure(DynTypeError::no_constructor_container());
  // The object is created and filled in a local pointer and moves into value_ only after its data
  // has loaded. A missing constructor or a failed read therefore leaves the previous value in
  // place.
  std::unique_ptr<DynType> fresh = constructors->try_create(uuid);
  if (!fresh) return dyn_type_detail::failure(DynTypeError::no_constructor(uuid));
  TORVU_VISIT_TRY(torvu::visit("DynTypeData", *fresh, v));
  value_.emplace(std::move(fresh));
  return {};
}

std::string DynTypeContainer::debug(bool alternate) const {
  using debug_text::tuple_text;
  // An empty container prints "None" as its inner text; the placeholder string built here isn't
  // used then.
  const std::array<std::string, 1> some{value_ ? value_->debug(alternate) : std::string()};
  const std::array<std::string, 1> inner{value_ ? tuple_text("Some", some, alternate) : std::string("None")};
  return tuple_text("DynTypeContainer", inner, alternate);
}

// The first registration wins: adding a known UUID changes nothing and returns false.
bool DynTypeConstructorContainer::add(Uuid uuid, std::string type_name, Constructor constructor) {
  auto guard = safe_lock(mutex_);
  return entries_.try_emplace(uuid, Entry{std::move(constructor), std::move(type_name)}).second;
}

// Returns null for an unknown UUID, which the container's visit turns into an error. The
// constructor runs while mutex_ is still held, as the guard lives to the end of the method.
std::unique_ptr<DynType> DynTypeConstructorContainer::try_create(const Uuid& uuid) const {
  auto guard = safe_lock(mutex_);
  const auto it = entries_.find(uuid);
  if (it == entries_.end()) return nullptr;
  return it->second.constructor();
}

usize DynTypeConstructorContainer::len() const {
  auto guard = safe_lock(mutex_);
  return entries_.size();
}

}  // namespace torvu
