#pragma once

// The reflection interface: values whose static type the caller does not know, seen through a
// fat pointer (object address + per-type table of operations).
//
//  - `ReflectRef` / `ReflectMut`: read-only / mutable view of any reflected value;
//  - `ReflectBox`: an owned heap object seen through reflection (move-only);
//  - `AnyRef` / `AnyMut` / `AnyBox`: type-erased views and owner that answer only their type;
//  - the sub-interfaces `ReflectArray…`, `ReflectList…`, `ReflectHashMap…`,
//    `ReflectInheritableVariable…` and `ReflectHandle…`, offered through the `as_…` accessors;
//  - `FieldDescriptor`, `FieldRef`, `FieldMut`: the field records of a value.
//
// Views are handed to callbacks and are valid only during the call: a value that guards its
// content with a lock holds it exactly that long. Making a type reflected is done in
// "torvu-core/reflect/reflector.hpp" (hand-written shapes) and "torvu-core/reflect/record.hpp"
// (records and variants declared by their field table).
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/type_id.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/variable/inherit_error.hpp"
#include "torvu-core/variable/variable_flags.hpp"

namespace torvu {

class ReflectBox;
class ReflectRef;
class ReflectMut;
class ReflectArrayRef;
class ReflectArrayMut;
class ReflectListRef;
class ReflectListMut;
class ReflectHashMapRef;
class ReflectHashMapMut;
class ReflectInheritableVariableRef;
class ReflectInheritableVariableMut;
class ReflectHandleRef;
class ReflectHandleMut;
struct FieldRef;
struct FieldMut;
struct FieldSetError;

// Every type that is reflected has one specialisation (or a record declaration, which the
// primary template picks up). See reflector.hpp.
template <class T>
struct Reflector;

// ---------------------------------------------------------------------------------------------
// Type-erased values

struct AnyRef {
  const void* ptr;
  TypeId id;

  TypeId type_id() const { return id; }
  template <class T>
  const T* downcast() const {
    return id == TypeId::of<T>() ? static_cast<const T*>(ptr) : nullptr;
  }
};

struct AnyMut {
  void* ptr;
  TypeId id;

  TypeId type_id() const { return id; }
  template <class T>
  T* downcast() const {
    return id == TypeId::of<T>() ? static_cast<T*>(ptr) : nullptr;
  }
  operator AnyRef() const { return AnyRef{ptr, id}; }  // NOLINT(google-explicit-constructor)
};

// Owns one heap object of any type; knows its type and how to destroy it, nothing else.
class AnyBox {
 public:
  AnyBox(void* owned, TypeId id, void (*destroy)(void*)) : ptr_(owned), id_(id), destroy_(destroy) {}
  template <class T>
  explicit AnyBox(std::unique_ptr<T> value)
      : AnyBox(value.release(), TypeId::of<T>(), [](void* p) { delete static_cast<T*>(p); }) {}

  AnyBox(AnyBox&& other) noexcept
      : ptr_(std::exchange(other.ptr_, nullptr)), id_(other.id_), destroy_(other.destroy_) {}
  AnyBox& operator=(AnyBox&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
      id_ = other.id_;
      destroy_ = other.destroy_;
    }
    return *this;
  }
  AnyBox(const AnyBox&) = delete;
  AnyBox& operator=(const AnyBox&) = delete;
  ~AnyBox() { reset(); }

  TypeId type_id() const { return id_; }
  AnyRef get() const { return AnyRef{ptr_, id_}; }
  AnyMut get_mut() { return AnyMut{ptr_, id_}; }

  // The same object as a T, or the box back unchanged.
  template <class T>
  std::expected<std::unique_ptr<T>, AnyBox> downcast() && {
    if (id_ != TypeId::of<T>()) return std::unexpected(std::move(*this));
    return std::unique_ptr<T>(static_cast<T*>(std::exchange(ptr_, nullptr)));
  }

 private:
  void reset() {
    if (ptr_ != nullptr) destroy_(std::exchange(ptr_, nullptr));
  }

  void* ptr_;
  TypeId id_;
  void (*destroy_)(void*);
};

// ---------------------------------------------------------------------------------------------
// Field descriptors

// The static description of one reflected field; lives for the whole program.
struct FieldDescriptor {
  std::optional<f64> minimum;
  std::optional<f64> maximum;
  std::optional<f64> step;
  std::optional<usize> precision;
  std::string_view name;          // the key of by-name access and of paths
  std::string_view display_name;  // the label an editor shows
  std::string_view tag;
  std::string_view doc;
  bool read_only = false;         // shown, not editable, in the inspector only
  bool fixed_collection = false;  // the collection editor cannot add items
};

// ---------------------------------------------------------------------------------------------
// Operation tables

using SetResult = std::expected<ReflectBox, ReflectBox>;          // previous value / given value back
using SetFieldResult = std::expected<ReflectBox, FieldSetError>;  // previous value / error with value
using ListInsertResult = std::expected<void, ReflectBox>;         // success / given value back
using FieldsRefCallback = FunctionRef<void(std::span<const FieldRef>)>;
using FieldsMutCallback = FunctionRef<void(std::span<FieldMut>)>;

struct ReflectArrayVTable {
  std::optional<ReflectRef> (*reflect_index)(const void* self, usize index);
  std::optional<ReflectMut> (*reflect_index_mut)(void* self, usize index);
  usize (*reflect_len)(const void* self);
};

struct ReflectListVTable {
  ListInsertResult (*reflect_push)(void* self, ReflectBox value);
  std::optional<ReflectBox> (*reflect_pop)(void* self);
  std::optional<ReflectBox> (*reflect_remove)(void* self, usize index);
  ListInsertResult (*reflect_insert)(void* self, usize index, ReflectBox value);
};

// Where a map view answered its last position. The next position along is reached from there, so
// visiting every position in order costs one step each rather than a walk from the first entry
// each. Only the map's reflector reads and writes it; it keeps what that code needs to notice a
// map changed since (the walk then starts again from the first entry), and a remembered entry is
// only compared with the map's own entries, never followed, until the map is seen to hold it.
struct MapCursor {
  usize index = 0;              // the position of `entry`
  const void* entry = nullptr;  // null until a position is answered
  const void* first = nullptr;  // the first entry, the length and the bucket count then
  usize len = 0;
  usize buckets = 0;
  usize bucket = 0;  // where `entry` is filed
  u64 changes = 0;   // the count of reflected insertions and removals then
};

struct ReflectHashMapVTable {
  std::optional<ReflectBox> (*reflect_insert)(void* self, ReflectBox key, ReflectBox value);
  usize (*reflect_len)(const void* self);
  void (*reflect_get)(const void* self, ReflectRef key, FunctionRef<void(std::optional<ReflectRef>)> f);
  void (*reflect_get_mut)(void* self, ReflectRef key, FunctionRef<void(std::optional<ReflectMut>)> f);
  std::optional<ReflectRef> (*reflect_get_nth_value_ref)(const void* self, usize index, MapCursor& cursor);
  std::optional<ReflectMut> (*reflect_get_nth_value_mut)(void* self, usize index, MapCursor& cursor);
  std::optional<std::pair<ReflectRef, ReflectRef>> (*reflect_get_at)(const void* self, usize index,
                                                                     MapCursor& cursor);
  std::optional<std::pair<ReflectRef, ReflectMut>> (*reflect_get_at_mut)(void* self, usize index,
                                                                         MapCursor& cursor);
  void (*reflect_remove)(void* self, ReflectRef key, FunctionRef<void(std::optional<ReflectBox>)> f);
};

using InheritResult = std::expected<std::optional<ReflectBox>, InheritError>;

struct ReflectInheritableVariableVTable {
  InheritResult (*try_inherit)(void* self, ReflectInheritableVariableRef parent,
                               std::span<const TypeId> ignored);
  void (*reset_modified_flag)(void* self);
  VariableFlags (*flags)(const void* self);
  void (*set_flags)(void* self, VariableFlags flags);
  bool (*is_modified)(const void* self);
  bool (*value_equals)(const void* self, ReflectInheritableVariableRef other);
  ReflectBox (*clone_value_box)(const void* self);
  void (*mark_modified)(void* self);
  ReflectMut (*inner_value_mut)(void* self);
  ReflectRef (*inner_value_ref)(const void* self);
  // Not an operation: the wrapped value's answer to "holds no variables" (its table's), so that a
  // walk learns it without reaching the value; null when it may hold one.
  bool (*value_no_variables_inside)() = nullptr;
};

struct ReflectHandleVTable {
  TypeId (*reflect_inner_type_id)(const void* self);
  std::string_view (*reflect_inner_type_name)(const void* self);
  bool (*reflect_is_some)(const void* self);
  void (*reflect_set_index)(void* self, u32 index);
  u32 (*reflect_index)(const void* self);
  void (*reflect_set_generation)(void* self, u32 generation);
  u32 (*reflect_generation)(const void* self);
  ErasedHandle (*reflect_as_erased)(const void* self);
};

// One per reflected type, in the order of the interface's operations. `as_any_raw` and
// `as_any_raw_mut` have a single definition for every type (the value itself with its own type)
// and need no slot. The slots of `type_name`, `doc`, `assembly_name`, `as_any(_mut)` and
// `as_reflect(_mut)` are null unless the type presents another value (a wrapper): null means the
// value itself and the texts below, which keeps the tables of ordinary types small.
struct ReflectVTable {
  TypeId type_id = TypeId::of<void>();
  // Not an operation: true when neither the value nor anything its views reach can be an
  // inheritable variable, so the walks that look for variables skip it whole; null when it may
  // hold one (reflector.hpp). A function, like a field's table, so that the answer folded from a
  // record's field types is made once they are complete. Beside the type id, which the walks read
  // with it, on the table's first cache line.
  bool (*no_variables_inside)() = nullptr;
  // Not an operation: true when every value of the type holds values of the same types, as
  // above; a variant, whose active case decides its fields, and anything that may reach one
  // answer false (null). Lets a walk that pairs two values of one type skip a variable-free pair.
  bool (*same_types_inside)() = nullptr;
  // Not an operation: the variable table of a type that is always an inheritable variable (its
  // variable view is its shape), for the walks to use without asking; null otherwise.
  const ReflectInheritableVariableVTable* variable_shape = nullptr;
  void (*fmt)(const void* self, std::string& out, bool alternate) = nullptr;
  std::optional<ReflectBox> (*try_clone_box)(const void* self) = nullptr;
  std::span<const TypeId> (*query_derived_types)(const void* self) = nullptr;
  std::string_view (*type_name)(const void* self) = nullptr;
  std::string_view (*doc)(const void* self) = nullptr;
  void (*fields_ref)(const void* self, FieldsRefCallback f) = nullptr;
  void (*fields_mut)(void* self, FieldsMutCallback f) = nullptr;
  // Not an operation: the fields a walk that only changes variables' flags enters, those of the
  // writable listing that may hold a variable, in its order, listed without what the writable
  // listing does for a caller that may change values (node messages, stamps); null: the writable
  // listing itself.
  void (*variable_fields_mut)(void* self, FieldsMutCallback f) = nullptr;
  AnyBox (*into_any)(void* owned_self) = nullptr;
  void (*as_any)(const void* self, FunctionRef<void(AnyRef)> f) = nullptr;
  void (*as_any_mut)(void* self, FunctionRef<void(AnyMut)> f) = nullptr;
  void (*as_reflect)(const void* self, FunctionRef<void(ReflectRef)> f) = nullptr;
  void (*as_reflect_mut)(void* self, FunctionRef<void(ReflectMut)> f) = nullptr;
  SetResult (*set)(void* self, ReflectBox value) = nullptr;
  std::string_view (*assembly_name)(const void* self) = nullptr;
  void (*set_field)(void* self, std::string_view name, ReflectBox value,
                    FunctionRef<void(SetFieldResult)> f) = nullptr;
  void (*field)(const void* self, std::string_view name,
                FunctionRef<void(std::optional<ReflectRef>)> f) = nullptr;
  void (*field_mut)(void* self, std::string_view name,
                    FunctionRef<void(std::optional<ReflectMut>)> f) = nullptr;
  void (*as_array)(const void* self, FunctionRef<void(std::optional<ReflectArrayRef>)> f) = nullptr;
  void (*as_array_mut)(void* self, FunctionRef<void(std::optional<ReflectArrayMut>)> f) = nullptr;
  void (*as_list)(const void* self, FunctionRef<void(std::optional<ReflectListRef>)> f) = nullptr;
  void (*as_list_mut)(void* self, FunctionRef<void(std::optional<ReflectListMut>)> f) = nullptr;
  void (*as_inheritable_variable)(
      const void* self, FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) = nullptr;
  void (*as_inheritable_variable_mut)(
      void* self, FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) = nullptr;
  void (*as_hash_map)(const void* self, FunctionRef<void(std::optional<ReflectHashMapRef>)> f) = nullptr;
  void (*as_hash_map_mut)(void* self, FunctionRef<void(std::optional<ReflectHashMapMut>)> f) = nullptr;
  void (*as_handle)(const void* self, FunctionRef<void(std::optional<ReflectHandleRef>)> f) = nullptr;
  void (*as_handle_mut)(void* self, FunctionRef<void(std::optional<ReflectHandleMut>)> f) = nullptr;

  // Not operations of the interface:
  std::string_view own_type_name = {};  // the declared type's name, never forwarded (FieldValue::type_name)
  std::string_view doc_text = {};
  std::string_view assembly_name_text = {};
  void (*destroy)(void* owned_self) = nullptr;

  bool holds_no_variables() const { return no_variables_inside != nullptr && no_variables_inside(); }
  bool holds_same_types() const { return same_types_inside != nullptr && same_types_inside(); }
};

// ---------------------------------------------------------------------------------------------
// Views

// A read-only reflected value. Copyable, two pointers; never null.
class ReflectRef {
 public:
  ReflectRef(const void* value, const ReflectVTable* vtable) : ptr_(value), vt_(vtable) {}
  // The view of a concrete value (needs the type's reflector, see reflector.hpp).
  template <class T>
  static ReflectRef of(const T& value);

  const void* data() const { return ptr_; }
  const ReflectVTable* vtable() const { return vt_; }

  TypeId type_id() const { return vt_->type_id; }
  void fmt(std::string& out, bool alternate = false) const { vt_->fmt(ptr_, out, alternate); }
  std::string debug(bool alternate = false) const;
  // The value itself with its own type, also for wrappers that present another value.
  AnyRef as_any_raw() const { return AnyRef{ptr_, vt_->type_id}; }
  std::optional<ReflectBox> try_clone_box() const;
  std::span<const TypeId> query_derived_types() const { return vt_->query_derived_types(ptr_); }
  std::string_view type_name() const { return vt_->type_name ? vt_->type_name(ptr_) : vt_->own_type_name; }
  std::string_view doc() const { return vt_->doc ? vt_->doc(ptr_) : vt_->doc_text; }
  void fields_ref(FieldsRefCallback f) const { vt_->fields_ref(ptr_, f); }
  void as_any(FunctionRef<void(AnyRef)> f) const {
    if (vt_->as_any) return vt_->as_any(ptr_, f);
    f(as_any_raw());
  }
  void as_reflect(FunctionRef<void(ReflectRef)> f) const {
    if (vt_->as_reflect) return vt_->as_reflect(ptr_, f);
    f(*this);
  }
  std::string_view assembly_name() const {
    return vt_->assembly_name ? vt_->assembly_name(ptr_) : vt_->assembly_name_text;
  }
  void field(std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) const {
    vt_->field(ptr_, name, f);
  }
  void as_array(FunctionRef<void(std::optional<ReflectArrayRef>)> f) const { vt_->as_array(ptr_, f); }
  void as_list(FunctionRef<void(std::optional<ReflectListRef>)> f) const { vt_->as_list(ptr_, f); }
  void as_inheritable_variable(FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) const {
    vt_->as_inheritable_variable(ptr_, f);
  }
  void as_hash_map(FunctionRef<void(std::optional<ReflectHashMapRef>)> f) const { vt_->as_hash_map(ptr_, f); }
  void as_handle(FunctionRef<void(std::optional<ReflectHandleRef>)> f) const { vt_->as_handle(ptr_, f); }

 protected:
  const void* ptr_;
  const ReflectVTable* vt_;
};

// A mutable reflected value; also usable wherever a read-only one is expected. Like a pointer,
// the view itself is const while the value it designates is not.
class ReflectMut : public ReflectRef {
 public:
  ReflectMut(void* value, const ReflectVTable* vtable) : ReflectRef(value, vtable) {}
  template <class T>
  requires(!std::is_const_v<T>) static ReflectMut of(T& value);

  void* data() const { return const_cast<void*>(ptr_); }

  AnyMut as_any_raw_mut() const { return AnyMut{data(), vt_->type_id}; }
  void fields_mut(FieldsMutCallback f) const { vt_->fields_mut(data(), f); }
  // The listing a walk that only changes variables' flags uses (ReflectVTable::variable_fields_mut).
  void variable_fields_mut(FieldsMutCallback f) const {
    if (vt_->variable_fields_mut) return vt_->variable_fields_mut(data(), f);
    vt_->fields_mut(data(), f);
  }
  void as_any_mut(FunctionRef<void(AnyMut)> f) const {
    if (vt_->as_any_mut) return vt_->as_any_mut(data(), f);
    f(as_any_raw_mut());
  }
  void as_reflect_mut(FunctionRef<void(ReflectMut)> f) const {
    if (vt_->as_reflect_mut) return vt_->as_reflect_mut(data(), f);
    f(*this);
  }
  // Replaces the whole value when `value` has the same type; success carries the previous value,
  // failure the given value untouched.
  SetResult set(ReflectBox value) const;
  void set_field(std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) const;
  void field_mut(std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) const {
    vt_->field_mut(data(), name, f);
  }
  void as_array_mut(FunctionRef<void(std::optional<ReflectArrayMut>)> f) const {
    vt_->as_array_mut(data(), f);
  }
  void as_list_mut(FunctionRef<void(std::optional<ReflectListMut>)> f) const { vt_->as_list_mut(data(), f); }
  void as_inheritable_variable_mut(FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) const {
    vt_->as_inheritable_variable_mut(data(), f);
  }
  void as_hash_map_mut(FunctionRef<void(std::optional<ReflectHashMapMut>)> f) const {
    vt_->as_hash_map_mut(data(), f);
  }
  void as_handle_mut(FunctionRef<void(std::optional<ReflectHandleMut>)> f) const {
    vt_->as_handle_mut(data(), f);
  }
};

// An owned heap object seen through reflection. Move-only; moving moves ownership. The object
// was made with `new` of its concrete type (ReflectBox::make, or a std::unique_ptr of it).
class ReflectBox {
 public:
  template <class T, class... Args>
  static ReflectBox make(Args&&... args);
  template <class T>
  explicit ReflectBox(std::unique_ptr<T> value);
  // Adopts an object made with `new` of the type that `vtable` describes.
  ReflectBox(void* owned, const ReflectVTable* vtable) : view_(owned, vtable) {}

  ReflectBox(ReflectBox&& other) noexcept : view_(other.view_) { other.view_ = ReflectMut(nullptr, nullptr); }
  ReflectBox& operator=(ReflectBox&& other) noexcept {
    if (this != &other) {
      reset();
      view_ = other.view_;
      other.view_ = ReflectMut(nullptr, nullptr);
    }
    return *this;
  }
  ReflectBox(const ReflectBox&) = delete;
  ReflectBox& operator=(const ReflectBox&) = delete;
  ~ReflectBox() { reset(); }

  ReflectRef get() const { return view_; }
  ReflectMut get_mut() { return view_; }
  const ReflectRef* operator->() const { return &view_; }
  const ReflectMut* operator->() { return &view_; }
  TypeId type_id() const { return view_.type_id(); }

  // Consumes the box: the object as a type-erased owned value (for most types the same object).
  AnyBox into_any() &&;
  // Gives up ownership; the caller now owns the object.
  void* release() {
    void* p = view_.data();
    view_ = ReflectMut(nullptr, nullptr);
    return p;
  }

 private:
  void reset() {
    if (view_.data() != nullptr) view_.vtable()->destroy(release());
  }

  ReflectMut view_;
};

// The value side of a field record: the field's value with its declared type. Unlike the
// value's own reflection it never looks through a wrapper: an inheritable field reports the
// variable's type and type name.
class FieldValueRef {
 public:
  FieldValueRef(const void* value, const ReflectVTable* vtable) : ptr_(value), vt_(vtable) {}

  TypeId type_id() const { return vt_->type_id; }
  AnyRef field_value_as_any_ref() const { return AnyRef{ptr_, vt_->type_id}; }
  ReflectRef field_value_as_reflect() const { return ReflectRef(ptr_, vt_); }
  std::string_view type_name() const { return vt_->own_type_name; }

 protected:
  const void* ptr_;
  const ReflectVTable* vt_;
};

class FieldValueMut : public FieldValueRef {
 public:
  FieldValueMut(void* value, const ReflectVTable* vtable) : FieldValueRef(value, vtable) {}

  AnyMut field_value_as_any_mut() const { return AnyMut{const_cast<void*>(ptr_), vt_->type_id}; }
  ReflectMut field_value_as_reflect_mut() const { return ReflectMut(const_cast<void*>(ptr_), vt_); }
};

// A typed read of a field failed: the field's value is not of the requested type.
struct CastError {
  std::string property_name;  // the descriptor's name, never the display name
  TypeId expected_type_id;
  TypeId actual_type_id;

  // TypeMismatch { property_name: "g", expected_type_id: TypeId(0x…), actual_type_id: TypeId(0x…) }
  std::string debug(bool alternate = false) const;
  std::string to_string() const { return debug(); }
};

// One field of a listing, read-only. Valid only during the listing's callback; the descriptor
// lives for ever.
struct FieldRef {
  const FieldDescriptor* descriptor;
  FieldValueRef value;

  std::string_view name() const { return descriptor->name; }
  // The value as exactly a T (no conversion, no unwrapping), or which types differed.
  template <class T>
  std::expected<const T*, CastError> cast_value() const {
    const AnyRef any = value.field_value_as_any_ref();
    if (const T* typed = any.downcast<T>()) return typed;
    return std::unexpected(CastError{std::string(descriptor->name), TypeId::of<T>(), value.type_id()});
  }
};

struct FieldMut {
  const FieldDescriptor* descriptor;
  FieldValueMut value;

  std::string_view name() const { return descriptor->name; }
};

// The failure of `set_field`; either case hands the offered value back.
struct FieldSetError {
  struct MissingField {
    std::string name;  // a copy of the requested name
    ReflectBox value;
  };
  struct WrongValueType {
    std::string_view type_name;  // the field's own reflected type name
    ReflectBox value;
  };

  std::variant<MissingField, WrongValueType> error;

  bool is_missing_field() const { return error.index() == 0; }
  bool is_wrong_value_type() const { return error.index() == 1; }
  ReflectBox& value() { return is_missing_field() ? std::get<0>(error).value : std::get<1>(error).value; }
  ReflectBox into_value() && { return std::move(value()); }
};

// ---------------------------------------------------------------------------------------------
// Sub-interface views

class ReflectArrayRef : public ReflectRef {
 public:
  ReflectArrayRef(ReflectRef value, const ReflectArrayVTable* array) : ReflectRef(value), array_(array) {}
  // None when the position holds no element.
  std::optional<ReflectRef> reflect_index(usize index) const { return array_->reflect_index(ptr_, index); }
  usize reflect_len() const { return array_->reflect_len(ptr_); }

 protected:
  const ReflectArrayVTable* array_;
};

class ReflectArrayMut : public ReflectMut {
 public:
  ReflectArrayMut(ReflectMut value, const ReflectArrayVTable* array) : ReflectMut(value), array_(array) {}
  operator ReflectArrayRef() const { return ReflectArrayRef(*this, array_); }  // NOLINT
  std::optional<ReflectRef> reflect_index(usize index) const { return array_->reflect_index(ptr_, index); }
  std::optional<ReflectMut> reflect_index_mut(usize index) const {
    return array_->reflect_index_mut(data(), index);
  }
  usize reflect_len() const { return array_->reflect_len(ptr_); }

 protected:
  const ReflectArrayVTable* array_;
};

class ReflectListRef : public ReflectArrayRef {
 public:
  ReflectListRef(ReflectArrayRef array, const ReflectListVTable* list)
      : ReflectArrayRef(array), list_(list) {}

 protected:
  const ReflectListVTable* list_;
};

class ReflectListMut : public ReflectArrayMut {
 public:
  ReflectListMut(ReflectArrayMut array, const ReflectListVTable* list)
      : ReflectArrayMut(array), list_(list) {}
  operator ReflectListRef() const { return ReflectListRef(ReflectArrayRef(*this), list_); }  // NOLINT

  // Appends a value of the element type; any other value comes back untouched.
  ListInsertResult reflect_push(ReflectBox value) const;
  std::optional<ReflectBox> reflect_pop() const;
  std::optional<ReflectBox> reflect_remove(usize index) const;
  // Inserts before `index` (at most the length); any other value, or a position past the end,
  // gives the value back.
  ListInsertResult reflect_insert(usize index, ReflectBox value) const;

 protected:
  const ReflectListVTable* list_;
};

// The positional operations remember where they were (MapCursor), so they are not const: like an
// iterator, one view walks on one thread at a time.
class ReflectHashMapRef : public ReflectRef {
 public:
  ReflectHashMapRef(ReflectRef value, const ReflectHashMapVTable* map) : ReflectRef(value), map_(map) {}
  usize reflect_len() const { return map_->reflect_len(ptr_); }
  void reflect_get(ReflectRef key, FunctionRef<void(std::optional<ReflectRef>)> f) const {
    map_->reflect_get(ptr_, key, f);
  }
  std::optional<ReflectRef> reflect_get_nth_value_ref(usize index) {
    return map_->reflect_get_nth_value_ref(ptr_, index, cursor_);
  }
  std::optional<std::pair<ReflectRef, ReflectRef>> reflect_get_at(usize index) {
    return map_->reflect_get_at(ptr_, index, cursor_);
  }

 protected:
  const ReflectHashMapVTable* map_;
  MapCursor cursor_;
};

class ReflectHashMapMut : public ReflectMut {
 public:
  ReflectHashMapMut(ReflectMut value, const ReflectHashMapVTable* map) : ReflectMut(value), map_(map) {}
  operator ReflectHashMapRef() const { return ReflectHashMapRef(*this, map_); }  // NOLINT

  // The value previously under the key; none also when the key or the value has the wrong type
  // (both are then dropped and the map is untouched).
  std::optional<ReflectBox> reflect_insert(ReflectBox key, ReflectBox value) const;
  usize reflect_len() const { return map_->reflect_len(ptr_); }
  void reflect_get(ReflectRef key, FunctionRef<void(std::optional<ReflectRef>)> f) const {
    map_->reflect_get(ptr_, key, f);
  }
  void reflect_get_mut(ReflectRef key, FunctionRef<void(std::optional<ReflectMut>)> f) const {
    map_->reflect_get_mut(data(), key, f);
  }
  std::optional<ReflectRef> reflect_get_nth_value_ref(usize index) {
    return map_->reflect_get_nth_value_ref(ptr_, index, cursor_);
  }
  std::optional<ReflectMut> reflect_get_nth_value_mut(usize index) {
    return map_->reflect_get_nth_value_mut(data(), index, cursor_);
  }
  std::optional<std::pair<ReflectRef, ReflectRef>> reflect_get_at(usize index) {
    return map_->reflect_get_at(ptr_, index, cursor_);
  }
  std::optional<std::pair<ReflectRef, ReflectMut>> reflect_get_at_mut(usize index) {
    return map_->reflect_get_at_mut(data(), index, cursor_);
  }
  void reflect_remove(ReflectRef key, FunctionRef<void(std::optional<ReflectBox>)> f) const {
    map_->reflect_remove(data(), key, f);
  }

 protected:
  const ReflectHashMapVTable* map_;
  MapCursor cursor_;
};

class ReflectInheritableVariableRef : public ReflectRef {
 public:
  ReflectInheritableVariableRef(ReflectRef value, const ReflectInheritableVariableVTable* variable)
      : ReflectRef(value), iv_(variable) {}
  VariableFlags flags() const { return iv_->flags(ptr_); }
  bool is_modified() const { return iv_->is_modified(ptr_); }
  bool value_equals(ReflectInheritableVariableRef other) const { return iv_->value_equals(ptr_, other); }
  ReflectBox clone_value_box() const;
  // The wrapped value through its own reflection.
  ReflectRef inner_value_ref() const { return iv_->inner_value_ref(ptr_); }

 protected:
  const ReflectInheritableVariableVTable* iv_;
};

class ReflectInheritableVariableMut : public ReflectMut {
 public:
  ReflectInheritableVariableMut(ReflectMut value, const ReflectInheritableVariableVTable* variable)
      : ReflectMut(value), iv_(variable) {}
  operator ReflectInheritableVariableRef() const {
    return ReflectInheritableVariableRef(*this, iv_);
  }  // NOLINT
  const ReflectInheritableVariableVTable* variable_vtable() const { return iv_; }

  InheritResult try_inherit(ReflectInheritableVariableRef parent, std::span<const TypeId> ignored) const;
  void reset_modified_flag() const { iv_->reset_modified_flag(data()); }
  VariableFlags flags() const { return iv_->flags(ptr_); }
  void set_flags(VariableFlags flags) const { iv_->set_flags(data(), flags); }
  bool is_modified() const { return iv_->is_modified(ptr_); }
  bool value_equals(ReflectInheritableVariableRef other) const { return iv_->value_equals(ptr_, other); }
  ReflectBox clone_value_box() const;
  void mark_modified() const { iv_->mark_modified(data()); }
  // The wrapped value through its own reflection; the flags stay as they are.
  ReflectMut inner_value_mut() const { return iv_->inner_value_mut(data()); }
  ReflectRef inner_value_ref() const { return iv_->inner_value_ref(ptr_); }

 protected:
  const ReflectInheritableVariableVTable* iv_;
};

class ReflectHandleRef : public ReflectRef {
 public:
  ReflectHandleRef(ReflectRef value, const ReflectHandleVTable* handle)
      : ReflectRef(value), handle_(handle) {}
  const ReflectHandleVTable* handle_vtable() const { return handle_; }
  TypeId reflect_inner_type_id() const { return handle_->reflect_inner_type_id(ptr_); }
  std::string_view reflect_inner_type_name() const { return handle_->reflect_inner_type_name(ptr_); }
  bool reflect_is_some() const { return handle_->reflect_is_some(ptr_); }
  u32 reflect_index() const { return handle_->reflect_index(ptr_); }
  u32 reflect_generation() const { return handle_->reflect_generation(ptr_); }
  ErasedHandle reflect_as_erased() const { return handle_->reflect_as_erased(ptr_); }

 protected:
  const ReflectHandleVTable* handle_;
};

class ReflectHandleMut : public ReflectMut {
 public:
  ReflectHandleMut(ReflectMut value, const ReflectHandleVTable* handle)
      : ReflectMut(value), handle_(handle) {}
  operator ReflectHandleRef() const { return ReflectHandleRef(*this, handle_); }  // NOLINT
  const ReflectHandleVTable* handle_vtable() const { return handle_; }
  TypeId reflect_inner_type_id() const { return handle_->reflect_inner_type_id(ptr_); }
  std::string_view reflect_inner_type_name() const { return handle_->reflect_inner_type_name(ptr_); }
  bool reflect_is_some() const { return handle_->reflect_is_some(ptr_); }
  void reflect_set_index(u32 index) const { handle_->reflect_set_index(data(), index); }
  u32 reflect_index() const { return handle_->reflect_index(ptr_); }
  void reflect_set_generation(u32 generation) const { handle_->reflect_set_generation(data(), generation); }
  u32 reflect_generation() const { return handle_->reflect_generation(ptr_); }
  ErasedHandle reflect_as_erased() const { return handle_->reflect_as_erased(ptr_); }

 protected:
  const ReflectHandleVTable* handle_;
};

// ---------------------------------------------------------------------------------------------
// Downcasting

// The owned value as an owned T: the same object, or the very same box back when it is not a T.
// Compares the value's own type, so a boxed inheritable variable is never its wrapped type.
template <class T>
std::expected<std::unique_ptr<T>, ReflectBox> downcast(ReflectBox value) {
  if (value.type_id() != TypeId::of<T>()) return std::unexpected(std::move(value));
  return std::unique_ptr<T>(static_cast<T*>(value.release()));
}

// The T moved out of its box (the box's storage is released), or the box back.
template <class T>
std::expected<T, ReflectBox> take(ReflectBox value) {
  auto owned = downcast<T>(std::move(value));
  if (!owned) return std::unexpected(std::move(owned.error()));
  return T(std::move(**owned));
}

// Calls `f` once with the value's `as_any` view as a T, or with null. Unlike `downcast` this sees
// what the value presents: an inheritable variable presents the value it wraps.
template <class T>
void downcast_ref(ReflectRef value, FunctionRef<void(const T*)> f) {
  value.as_any([&](AnyRef any) { f(any.downcast<T>()); });
}

template <class T>
void downcast_mut(ReflectMut value, FunctionRef<void(T*)> f) {
  value.as_any_mut([&](AnyMut any) { f(any.downcast<T>()); });
}

// ---------------------------------------------------------------------------------------------
// Out-of-line members that need complete types

inline std::optional<ReflectBox> ReflectRef::try_clone_box() const { return vt_->try_clone_box(ptr_); }
inline SetResult ReflectMut::set(ReflectBox value) const { return vt_->set(data(), std::move(value)); }
inline void ReflectMut::set_field(std::string_view name, ReflectBox value,
                                  FunctionRef<void(SetFieldResult)> f) const {
  vt_->set_field(data(), name, std::move(value), f);
}
inline AnyBox ReflectBox::into_any() && {
  const ReflectVTable* vt = view_.vtable();
  return vt->into_any(release());
}
inline ListInsertResult ReflectListMut::reflect_push(ReflectBox value) const {
  return list_->reflect_push(data(), std::move(value));
}
inline std::optional<ReflectBox> ReflectListMut::reflect_pop() const { return list_->reflect_pop(data()); }
inline std::optional<ReflectBox> ReflectListMut::reflect_remove(usize index) const {
  return list_->reflect_remove(data(), index);
}
inline ListInsertResult ReflectListMut::reflect_insert(usize index, ReflectBox value) const {
  return list_->reflect_insert(data(), index, std::move(value));
}
inline std::optional<ReflectBox> ReflectHashMapMut::reflect_insert(ReflectBox key, ReflectBox value) const {
  return map_->reflect_insert(data(), std::move(key), std::move(value));
}
inline ReflectBox ReflectInheritableVariableRef::clone_value_box() const {
  return iv_->clone_value_box(ptr_);
}
inline ReflectBox ReflectInheritableVariableMut::clone_value_box() const {
  return iv_->clone_value_box(ptr_);
}
inline InheritResult ReflectInheritableVariableMut::try_inherit(ReflectInheritableVariableRef parent,
                                                                std::span<const TypeId> ignored) const {
  return iv_->try_inherit(data(), parent, ignored);
}

}  // namespace torvu
