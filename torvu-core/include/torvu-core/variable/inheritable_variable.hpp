#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/traverse.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/variable/value_equality.hpp"
#include "torvu-core/variable/variable_flags.hpp"

namespace torvu {

namespace variable_detail {

template <class T>
struct IsRefCell : std::false_type {};
template <class T>
struct IsRefCell<RefCell<T>> : std::true_type {};

// What a value shows through `as_any` and `as_reflect`: a RefCell its content.
template <class T>
struct Presented {
  using type = T;
};
template <class T>
struct Presented<RefCell<T>> {
  using type = T;
};

template <class T>
inline constexpr bool kCopyable = IsRefCell<T>::value || ReflectCopyable<T>::value;

// The value type's copy. A RefCell is read under a shared borrow and copied into a new cell
// that is not borrowed, whatever borrows the original holds.
template <class T>
T copy_value(const T& value) {
  if constexpr (IsRefCell<T>::value) {
    const auto borrow = value.try_borrow();
    if (!borrow) panic("already mutably borrowed");
    return T(copy_value(**borrow));
  } else if constexpr (kCopyable<T>) {
    return value;
  } else {
    panic("the value of this inheritable variable cannot be copied");
  }
}

template <class T>
struct SharedVariableTable;

}  // namespace variable_detail

template <class T>
class Handle;

namespace variable_detail {
// Variables of handles share more (pool/handle_reflect.hpp, which reflects the handles).
template <class T>
struct SharedVariableTable<Handle<T>>;
}  // namespace variable_detail

// A property value with the flags that say whether this object has changed it (MODIFIED: a
// prefab instance keeps its own value and saving writes it) and whether a native counterpart
// still has to see the change (NEED_SYNC). Made from a value it is MODIFIED.
//
// Reflection sees the wrapped value (its type name, fields, array and list views), except
// through `as_inheritable_variable`, `type_id`, `as_any_raw` and the field-value views, which see
// the variable; it offers no map or handle view. `set`, `set_field`, `field_mut`, `as_array_mut`
// and `as_list_mut` mark the variable before they forward, whatever they answer.
template <class T>
class InheritableVariable {
 public:
  InheritableVariable() requires std::default_initializable<T> : value_(), flags_(VariableFlags::MODIFIED) {}
  explicit InheritableVariable(T value) : value_(std::move(value)), flags_(VariableFlags::MODIFIED) {}

  static InheritableVariable new_with_flags(T value, VariableFlags flags) {
    InheritableVariable variable(std::move(value));
    variable.flags_ = flags;
    return variable;
  }
  static InheritableVariable new_non_modified(T value) {
    return new_with_flags(std::move(value), VariableFlags::NONE);
  }

  const T& get() const { return value_; }
  // Write access marks the variable modified, whether or not the caller then changes the value.
  T& get_mut() {
    mark_modified();
    return value_;
  }
  // Write access that leaves the flags alone (loading, inheriting).
  T& get_value_mut_silent() { return value_; }
  T take() && { return std::move(value_); }

  // What setters are made of: stores `value`, marks the variable and returns the previous value,
  // also when the two are equal.
  T replace_and_mark(T value) {
    mark_modified();
    return std::exchange(value_, std::move(value));
  }

  // Hands the value to `apply` once after each change (a native physics or sound object that
  // mirrors it). NEED_SYNC is cleared first, so a change made during the call is handed over
  // again next time.
  template <class F>
  void sync_if_needed(F&& apply) {
    if (!flags_.contains(VariableFlags::NEED_SYNC)) return;
    flags_.remove(VariableFlags::NEED_SYNC);
    std::forward<F>(apply)(std::as_const(value_));
  }

  VariableFlags flags() const { return flags_; }
  void set_flags(VariableFlags flags) { flags_ = flags; }
  bool is_modified() const { return flags_.contains(VariableFlags::MODIFIED); }
  void mark_modified() { flags_.insert(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC); }
  void reset_modified_flag() { flags_.remove(VariableFlags::MODIFIED); }

  // Two variables are equal when their values are; the flags play no part.
  friend bool operator==(const InheritableVariable& a,
                         const InheritableVariable& b) requires ValueComparable<T> {
    return value_equal(a.value_, b.value_);
  }

  // The saved form (inheritable_visit.hpp): written only while MODIFIED.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    return variable_detail::visit_inheritable(
        name, visitor, flags_, [this](std::string_view n, Visitor& v) { return visit_value(n, v); });
  }

 private:
  template <class>
  friend struct variable_detail::SharedVariableTable;

  // Where the variables' shared table body finds the flags; the value is at the start.
  static constexpr usize flags_offset() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(InheritableVariable, value_) == 0);
    return offsetof(InheritableVariable, flags_);
#pragma GCC diagnostic pop
  }

  VisitResult visit_value(std::string_view name, Visitor& visitor) {
    if constexpr (variable_detail::kCopyable<T> && std::is_move_assignable_v<T>) {
      if (visitor.is_reading()) {
        // A value that fails half way must not be left half read.
        T staged = variable_detail::copy_value(value_);
        TORVU_VISIT_TRY(torvu::visit(name, staged, visitor));
        value_ = std::move(staged);
        return {};
      }
    }
    return torvu::visit(name, value_, visitor);
  }

  T value_;
  VariableFlags flags_;
};

template <class T>
struct ValueEquality<InheritableVariable<T>> {
  static bool equal(const InheritableVariable<T>& a,
                    const InheritableVariable<T>& b) requires ValueComparable<T> {
    return value_equal(a.get(), b.get());
  }
};

// Calls `operation` on every inheritable variable that `apply_recursively_mut` reaches from
// `object`, skipping the `ignored` types.
void do_with_inheritable_variables(ReflectMut object,
                                   FunctionRef<void(ReflectInheritableVariableMut)> operation,
                                   std::span<const TypeId> ignored);
// Every inheritable variable reached gets MODIFIED and NEED_SYNC.
void mark_inheritable_properties_modified(ReflectMut object, std::span<const TypeId> ignored);
// Every inheritable variable reached loses MODIFIED (NEED_SYNC stays).
void mark_inheritable_properties_non_modified(ReflectMut object, std::span<const TypeId> ignored);

namespace reflect_detail {
inline constexpr std::string_view kInheritableOpen = "torvu_core::variable::InheritableVariable<";
}

template <class T>
struct Reflector<InheritableVariable<T>> : ReflectorDefaults {
  using Variable = InheritableVariable<T>;
  // The table, unless it has a home: the functions below that need T, the rest shared.
  using SharedTable = variable_detail::SharedVariableTable<T>;
  // The variable's own name, seen only through field values; `type_name` gives the value's.
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kInheritableOpen, type_name_v<T>, reflect_detail::kCloseAngle>;

  static ReflectRef inner(const Variable& v) { return ReflectRef::of(v.get()); }
  static ReflectMut inner(Variable& v) { return ReflectMut::of(v.get_value_mut_silent()); }
  // The mutable operations that reach into the value mark the variable first, whatever they answer.
  static ReflectMut marked(Variable& v) {
    v.mark_modified();
    return inner(v);
  }

  // 2.5 (flags:MOD)
  static void fmt(const Variable& v, std::string& out, bool alternate) {
    inner(v).fmt(out, alternate);
    out += " (flags:";
    out += v.flags().debug();
    out += ')';
  }
  static std::optional<ReflectBox> try_clone_box(const Variable& v) {
    if constexpr (variable_detail::IsRefCell<T>::value) {
      return ReflectBox::make<T>(variable_detail::copy_value(v.get()));
    } else {
      return inner(v).try_clone_box();
    }
  }
  static std::span<const TypeId> query_derived_types(const Variable& v) {
    return inner(v).query_derived_types();
  }
  static std::string_view type_name(const Variable& v) { return inner(v).type_name(); }
  static std::string_view doc(const Variable& v) { return inner(v).doc(); }
  static void fields_ref(const Variable& v, FieldsRefCallback f) { inner(v).fields_ref(f); }
  static void fields_mut(Variable& v, FieldsMutCallback f) { inner(v).fields_mut(f); }
  // The value's own `into_any`: a RefCell gives up its content.
  static AnyBox into_any(std::unique_ptr<Variable> owned) {
    return ReflectBox(std::make_unique<T>(std::move(*owned).take())).into_any();
  }
  static void as_any(const Variable& v, FunctionRef<void(AnyRef)> f) { inner(v).as_any(f); }
  static void as_any_mut(Variable& v, FunctionRef<void(AnyMut)> f) { inner(v).as_any_mut(f); }
  static void as_reflect(const Variable& v, FunctionRef<void(ReflectRef)> f) { inner(v).as_reflect(f); }
  static void as_reflect_mut(Variable& v, FunctionRef<void(ReflectMut)> f) { inner(v).as_reflect_mut(f); }
  static SetResult set(Variable& v, ReflectBox value) { return marked(v).set(std::move(value)); }
  static void set_field(Variable& v, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f) {
    marked(v).set_field(name, std::move(value), f);
  }
  static void field(const Variable& v, std::string_view name,
                    FunctionRef<void(std::optional<ReflectRef>)> f) {
    inner(v).field(name, f);
  }
  static void field_mut(Variable& v, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    marked(v).field_mut(name, f);
  }
  static void as_array(const Variable& v, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
    inner(v).as_array(f);
  }
  static void as_array_mut(Variable& v, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
    marked(v).as_array_mut(f);
  }
  static void as_list(const Variable& v, FunctionRef<void(std::optional<ReflectListRef>)> f) {
    inner(v).as_list(f);
  }
  static void as_list_mut(Variable& v, FunctionRef<void(std::optional<ReflectListMut>)> f) {
    marked(v).as_list_mut(f);
  }
  // No map or handle view, not even for a handle value: that is reached through the
  // variable's inner value.

  // The variable itself, through as_inheritable_variable(_mut).
  struct VariableShape {
    using Value = T;
    static InheritResult try_inherit(Variable& v, ReflectInheritableVariableRef parent,
                                     std::span<const TypeId> ignored) {
      const ReflectRef parent_value = parent.inner_value_ref();
      const T* source = parent_value.as_any_raw().downcast<T>();
      if (source == nullptr)
        return std::unexpected(InheritError{inner(v).type_name(), parent_value.type_name()});
      if (v.is_modified()) return std::optional<ReflectBox>();
      T copy = variable_detail::copy_value(*source);
      // The copy follows the prefab in everything inside it too.
      mark_inheritable_properties_non_modified(ReflectMut::of(copy), ignored);
      using std::swap;
      swap(v.get_value_mut_silent(), copy);
      return std::optional<ReflectBox>(ReflectBox::make<T>(std::move(copy)));
    }
    static void reset_modified_flag(Variable& v) { v.reset_modified_flag(); }
    static VariableFlags flags(const Variable& v) { return v.flags(); }
    static void set_flags(Variable& v, VariableFlags flags) { v.set_flags(flags); }
    static bool is_modified(const Variable& v) { return v.is_modified(); }
    // The other variable's value as it presents itself (a RefCell presents its content),
    // compared with this variable's by the value type's equality.
    static bool value_equals(const Variable& v, ReflectInheritableVariableRef other) {
      static_assert(ValueComparable<Presented>,
                    "the value of an inheritable variable needs an equality: operator== or ValueEquality");
      bool equal = false;
      other.as_reflect([&](ReflectRef value) {
        downcast_ref<Presented>(value, [&](const Presented* other_value) {
          if (other_value == nullptr) return;
          if constexpr (variable_detail::IsRefCell<T>::value) {
            const auto mine = v.get().try_borrow();
            if (!mine) panic("already mutably borrowed");
            equal = value_equal(**mine, *other_value);
          } else {
            equal = value_equal(v.get(), *other_value);
          }
        });
      });
      return equal;
    }
    static ReflectBox clone_value_box(const Variable& v) {
      return ReflectBox::make<T>(variable_detail::copy_value(v.get()));
    }
    static void mark_modified(Variable& v) { v.mark_modified(); }
    static ReflectMut inner_value_mut(Variable& v) { return inner(v); }
    static ReflectRef inner_value_ref(const Variable& v) { return inner(v); }

    using Presented = typename variable_detail::Presented<T>::type;
  };
};

template <class T>
struct ReflectCopyable<InheritableVariable<T>> : ReflectCopyable<T> {};

namespace variable_detail {

// What the shared body of the variable tables needs to tell the variable types apart: the value's
// table (the value is at the start) and where the flags are.
struct VariableLayout {
  const ReflectVTable* value;
  usize flags_at;
};

// The operations every variable type answers alike, through its value's table (inheritable_variable.cpp).
// Those that reach into the value mutably mark the variable first, as Reflector<InheritableVariable<T>>'s.
namespace shared_variable {
using VarCb = FunctionRef<void(std::optional<ReflectInheritableVariableRef>)>;
void fmt(const VariableLayout& l, const void* s, std::string& out, bool alternate);
std::optional<ReflectBox> try_clone_box(const VariableLayout& l, const void* s);
std::span<const TypeId> query_derived_types(const VariableLayout& l, const void* s);
std::string_view type_name(const VariableLayout& l, const void* s);
std::string_view doc(const VariableLayout& l, const void* s);
void fields_ref(const VariableLayout& l, const void* s, FieldsRefCallback f);
void fields_mut(const VariableLayout& l, void* s, FieldsMutCallback f);
void as_any(const VariableLayout& l, const void* s, FunctionRef<void(AnyRef)> f);
void as_any_mut(const VariableLayout& l, void* s, FunctionRef<void(AnyMut)> f);
void as_reflect(const VariableLayout& l, const void* s, FunctionRef<void(ReflectRef)> f);
void as_reflect_mut(const VariableLayout& l, void* s, FunctionRef<void(ReflectMut)> f);
SetResult set(const VariableLayout& l, void* s, ReflectBox value);
void set_field(const VariableLayout& l, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f);
void field(const VariableLayout& l, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(const VariableLayout& l, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f);
void as_array(const VariableLayout& l, const void* s, FunctionRef<void(std::optional<ReflectArrayRef>)> f);
void as_array_mut(const VariableLayout& l, void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f);
void as_list(const VariableLayout& l, const void* s, FunctionRef<void(std::optional<ReflectListRef>)> f);
void as_list_mut(const VariableLayout& l, void* s, FunctionRef<void(std::optional<ReflectListMut>)> f);
ReflectMut inner_value_mut(const VariableLayout& l, void* s);
ReflectRef inner_value_ref(const VariableLayout& l, const void* s);
}  // namespace shared_variable

// The flag operations depend only on where the flags are, so types of one layout share them.
template <usize At>
struct FlagsAt {
  static VariableFlags& of(void* s) { return *reinterpret_cast<VariableFlags*>(static_cast<char*>(s) + At); }
  static VariableFlags of(const void* s) {
    return *reinterpret_cast<const VariableFlags*>(static_cast<const char*>(s) + At);
  }
  static void reset_modified_flag(void* s) { of(s).remove(VariableFlags::MODIFIED); }
  static VariableFlags flags(const void* s) { return of(s); }
  static void set_flags(void* s, VariableFlags flags) { of(s) = flags; }
  static bool is_modified(const void* s) { return of(s).contains(VariableFlags::MODIFIED); }
  static void mark_modified(void* s) { of(s).insert(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC); }
};

// The table of InheritableVariable<T> from the shared body: T itself is needed only to copy,
// compare, inherit and give up the value, and to name the variable's own tables.
template <class T>
struct SharedVariableTable {
  using Variable = InheritableVariable<T>;
  using R = Reflector<Variable>;
  using V = typename R::VariableShape;
  using Flags = FlagsAt<Variable::flags_offset()>;
  static constexpr VariableLayout layout{&reflect_vtable<T>, Variable::flags_offset()};

  static const Variable& as(const void* s) { return *static_cast<const Variable*>(s); }
  static Variable& as(void* s) { return *static_cast<Variable*>(s); }

  static std::optional<ReflectBox> clone_cell(const void* s) { return R::try_clone_box(as(s)); }
  static AnyBox into_any(void* owned) { return R::into_any(std::unique_ptr<Variable>(static_cast<Variable*>(owned))); }
  static void as_variable(const void* s, shared_variable::VarCb f) {
    f(ReflectInheritableVariableRef(ReflectRef(s, &reflect_vtable<Variable>), &shape));
  }
  static void as_variable_mut(void* s, FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
    f(ReflectInheritableVariableMut(ReflectMut(s, &reflect_vtable<Variable>), &shape));
  }
  static InheritResult try_inherit(void* s, ReflectInheritableVariableRef parent, std::span<const TypeId> ignored) {
    return V::try_inherit(as(s), parent, ignored);
  }
  static bool value_equals(const void* s, ReflectInheritableVariableRef other) {
    return V::value_equals(as(s), other);
  }
  static ReflectBox clone_value_box(const void* s) { return V::clone_value_box(as(s)); }

  template <auto F>
  static constexpr auto bound = &reflect_detail::WithContext<layout, F>::call;

  static constexpr ReflectInheritableVariableVTable shape{
      .try_inherit = &try_inherit,
      .reset_modified_flag = &Flags::reset_modified_flag,
      .flags = &Flags::flags,
      .set_flags = &Flags::set_flags,
      .is_modified = &Flags::is_modified,
      .value_equals = &value_equals,
      .clone_value_box = &clone_value_box,
      .mark_modified = &Flags::mark_modified,
      .inner_value_mut = bound<&shared_variable::inner_value_mut>,
      .inner_value_ref = bound<&shared_variable::inner_value_ref>,
      .value_no_variables_inside = &reflect_detail::folded_answer<reflect_detail::HeldQuestion::NoVariables, T>,
  };

  static constexpr ReflectVTable make() {
    namespace sv = shared_variable;
    ReflectVTable t;
    t.type_id = TypeId::of<Variable>();
    t.own_type_name = R::type_name_text;
    t.doc_text = R::doc_text;
    t.assembly_name_text = R::assembly_name_text;
    t.destroy = &reflect_detail::destroy<Variable>;
    t.variable_shape = &shape;
    t.fmt = bound<&sv::fmt>;
    if constexpr (IsRefCell<T>::value) {
      t.try_clone_box = &clone_cell;
    } else {
      t.try_clone_box = bound<&sv::try_clone_box>;
    }
    t.query_derived_types = bound<&sv::query_derived_types>;
    t.type_name = bound<&sv::type_name>;
    t.doc = bound<&sv::doc>;
    t.fields_ref = bound<&sv::fields_ref>;
    t.fields_mut = bound<&sv::fields_mut>;
    t.into_any = &into_any;
    t.as_any = bound<&sv::as_any>;
    t.as_any_mut = bound<&sv::as_any_mut>;
    t.as_reflect = bound<&sv::as_reflect>;
    t.as_reflect_mut = bound<&sv::as_reflect_mut>;
    t.set = bound<&sv::set>;
    t.set_field = bound<&sv::set_field>;
    t.field = bound<&sv::field>;
    t.field_mut = bound<&sv::field_mut>;
    reflect_detail::answer_no_views(t);
    t.as_array = bound<&sv::as_array>;
    t.as_array_mut = bound<&sv::as_array_mut>;
    t.as_list = bound<&sv::as_list>;
    t.as_list_mut = bound<&sv::as_list_mut>;
    t.as_inheritable_variable = &as_variable;
    t.as_inheritable_variable_mut = &as_variable_mut;
    return t;
  }
};

}  // namespace variable_detail

// The variables of scalars are fields of most widgets: their tables are built once, in tables.cpp.
template <reflect_detail::ReflectScalar T>
struct ReflectTableElsewhere<InheritableVariable<T>> : std::true_type {};

}  // namespace torvu
