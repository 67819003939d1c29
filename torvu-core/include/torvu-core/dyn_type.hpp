#pragma once

// Values whose concrete type is chosen at run time (user data of a scene or a user interface),
// saved with their type UUID and rebuilt on loading by a registry of constructors.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// ---- Errors ---------------------------------------------------------------------------------

class DynTypeError {
 public:
  enum class Kind : u8 { EmptyContainer, NoConstructorContainer, NoConstructor, TypeCast };

  static DynTypeError empty_container() { return DynTypeError(Kind::EmptyContainer); }
  static DynTypeError no_constructor_container() { return DynTypeError(Kind::NoConstructorContainer); }
  static DynTypeError no_constructor(Uuid uuid) {
    DynTypeError e(Kind::NoConstructor);
    e.uuid_ = uuid;
    return e;
  }
  static DynTypeError type_cast(std::string_view actual, std::string_view expected) {
    DynTypeError e(Kind::TypeCast);
    e.actual_ = actual;
    e.expected_ = expected;
    return e;
  }

  Kind kind() const { return kind_; }
  const Uuid& uuid() const { return uuid_; }
  std::string_view actual_type_name() const { return actual_; }
  std::string_view expected_type_name() const { return expected_; }

  // "The container is empty", "Unable to deserialize a dynamic type, ...".
  std::string to_string() const;
  std::string debug() const { return to_string(); }
  // The owned error object in which the error travels inside a visit error.
  std::shared_ptr<const AnyError> into_boxed() &&;

 private:
  explicit DynTypeError(Kind kind) : kind_(kind) {}

  Kind kind_;
  Uuid uuid_;
  std::string actual_;
  std::string expected_;
};

// ---- The value interface --------------------------------------------------------------------

// What a value must offer to live in a DynTypeContainer. The UUID names the concrete type and is
// the same for every value of it; `visit` saves and loads the value's own data; `reflect` views
// the value through its concrete type's reflection.
class DynType {
 public:
  virtual ~DynType() = default;

  virtual Uuid dyn_type_uuid() const = 0;
  virtual std::unique_ptr<DynType> clone_dyn() const = 0;
  virtual std::string debug(bool alternate = false) const = 0;
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
  virtual ReflectRef reflect() const = 0;
  virtual ReflectMut reflect_mut() = 0;
};

// Supplies the operations that follow from the concrete type: its copy and its reflection.
// `struct Score final : DynTypeOf<Score> { ... TORVU_REFLECT(Score, ...) };`
template <class Derived>
class DynTypeOf : public DynType {
 public:
  std::unique_ptr<DynType> clone_dyn() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  ReflectRef reflect() const override { return ReflectRef::of(static_cast<const Derived&>(*this)); }
  ReflectMut reflect_mut() override { return ReflectMut::of(static_cast<Derived&>(*this)); }
};

// ---- Containers -----------------------------------------------------------------------------

// Owns one DynType value; copies clone it.
class DynTypeWrapper {
 public:
  explicit DynTypeWrapper(std::unique_ptr<DynType> value) : value_(std::move(value)) {}
  DynTypeWrapper(const DynTypeWrapper& other) : value_(other.value_->clone_dyn()) {}
  DynTypeWrapper& operator=(const DynTypeWrapper& other) {
    if (this != &other) value_ = other.value_->clone_dyn();
    return *this;
  }
  DynTypeWrapper(DynTypeWrapper&&) noexcept = default;
  DynTypeWrapper& operator=(DynTypeWrapper&&) noexcept = default;

  DynType& get() { return *value_; }
  const DynType& get() const { return *value_; }

  // DynTypeWrapper(<the value's own debug text>).
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<DynType> value_;  // never null
};

// Reflected with one field "Content": the wrapped value itself, through its own reflection.
template <>
struct Reflector<DynTypeWrapper> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_core::dyntype::DynTypeWrapper";
  static void fields_ref(const DynTypeWrapper& self, FieldsRefCallback f);
  static void fields_mut(DynTypeWrapper& self, FieldsMutCallback f);
};

// At most one value of a type chosen at run time; empty by default.
class DynTypeContainer {
 public:
  DynTypeContainer() = default;
  explicit DynTypeContainer(std::unique_ptr<DynType> value);

  bool is_empty() const { return !value_.has_value(); }
  DynType* value() { return value_ ? &value_->get() : nullptr; }
  const DynType* value() const { return value_ ? &value_->get() : nullptr; }
  // The held value as a T, or null when empty or of another type.
  template <class T>
  T* value_as() {
    return dynamic_cast<T*>(value());
  }
  template <class T>
  const T* value_as() const {
    return dynamic_cast<const T*>(value());
  }
  void set(std::unique_ptr<DynType> value);
  void clear() { value_.reset(); }

  // A region under `name` with the UUID field "TypeUuid" (nil when empty) and, for a value, its
  // data in "DynTypeData". Loading rebuilds the value through the DynTypeConstructorContainer on
  // the visitor's blackboard; a nil UUID loads an empty container.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // DynTypeContainer(None), DynTypeContainer(Some(DynTypeWrapper(...))).
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(DynTypeContainer, "torvu_core::dyntype::DynTypeContainer", "torvu-core",
                TORVU_FIELD_NAMED("0", value_))

 private:
  std::optional<DynTypeWrapper> value_;
};

// ---- Constructor registry -------------------------------------------------------------------

// Turns type UUIDs back into fresh values. Shared (through a shared pointer) by the engine and
// the loaders it hands it to, possibly on other threads.
class DynTypeConstructorContainer {
 public:
  using Constructor = std::function<std::unique_ptr<DynType>()>;

  struct Entry {
    Constructor constructor;
    std::string type_name;  // for diagnostics only
  };

  // Registers a constructor; false, keeping the earlier entry, when the UUID is taken.
  bool add(Uuid uuid, std::string type_name, Constructor constructor);
  // Registers a default-constructible T under `T{}.dyn_type_uuid()`.
  template <class T>
  bool add(std::string type_name) {
    return add(T{}.dyn_type_uuid(), std::move(type_name), [] { return std::make_unique<T>(); });
  }

  // A new value of the type registered under `uuid`, or null. The constructor runs under the lock.
  std::unique_ptr<DynType> try_create(const Uuid& uuid) const;
  usize len() const;

 private:
  mutable std::timed_mutex mutex_;
  std::unordered_map<Uuid, Entry> entries_;
};

}  // namespace torvu
