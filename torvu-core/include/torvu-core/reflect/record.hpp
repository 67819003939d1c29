#pragma once

// Declaring a reflected record: one field table, next to the fields, inside the type.
//
//   struct SpotLight {
//     f32 hotspot_cone_angle = 0.5f;
//     Color color;
//    private:
//     u32 flags_ = 0;
//    public:
//     TORVU_REFLECT(SpotLight, "torvu_impl::scene::light::SpotLight", "torvu-impl",
//                   torvu::reflect_doc(" A cone of light."),
//                   TORVU_FIELD(hotspot_cone_angle).min(0.0).max(3.14159).step(0.1),
//                   TORVU_FIELD(color).doc(" Colour of the light."),
//                   TORVU_FIELD_NAMED("flags", flags_).read_only())
//   };
//
// The table gives the field listing, by-name access, the debug text and the saved names. The
// type name may be any static text, e.g. generic_type_name_v<"torvu_math::Rect", T> for a
// template. Variants (a std::variant of case structs, fields named "Case@field") use
// TORVU_REFLECT_VARIANT with TORVU_REFLECT_CASE in each case; field-less enum classes use
// TORVU_REFLECT_ENUM at namespace scope.
#include <array>
#include <span>
#include <tuple>
#include <variant>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

// The argument type through which a type's reflection info is found (by argument-dependent
// lookup, so the declaration can sit inside the type as a hidden friend).
template <class T>
struct ReflectTag {};

// Table items besides fields.
struct TypeDoc {
  std::string_view text;
};
template <class... Holders>
struct DerivedTypes {};

// The type's doc comment: its lines joined by "\n", each with its leading blank.
constexpr TypeDoc reflect_doc(std::string_view text) { return TypeDoc{text}; }
// The holder types that may stand for this type (a scene-node kind lists `Node`).
template <class... Holders>
constexpr DerivedTypes<Holders...> reflect_derived() {
  return {};
}

namespace reflect_detail {

// A field's setter as the table keeps it: stores the value when it is exactly the setter's type
// and gives the previous one back boxed; any other value comes back untouched, nothing changed.
using SetterFn = SetResult (*)(void* owner, ReflectBox value);

// Defined in "torvu-core/reflect/record_setter.hpp", which one source file of each library
// includes to instantiate the setters of its tables (TORVU_INSTANTIATE_SETTERS).
template <class Owner, class V, auto Setter>
SetResult run_setter(void* owner, ReflectBox value);

// The value a field stores: an inheritable property's value, else the member itself.
template <class M>
struct StoredValue {
  using type = M;
};
template <class M>
requires requires(M& m) { m.replace_and_mark(m.get()); }
struct StoredValue<M> {
  using type = std::remove_cvref_t<decltype(std::declval<const M&>().get())>;
};

// What a setter member takes and gives.
template <auto Setter>
struct SetterSignature;
template <class O, class R, class A, R (O::*Setter)(A)>
struct SetterSignature<Setter> {
  using argument = std::remove_cvref_t<A>;
  using result = R;
};
template <class O, class R, class A, R (O::*Setter)(A) noexcept>
struct SetterSignature<Setter> {
  using argument = std::remove_cvref_t<A>;
  using result = R;
};

}  // namespace reflect_detail

// One field of a table; the member functions set the descriptor's attributes.
template <class Owner, class M, M Owner::*Member, FixedString Name>
struct FieldDecl {
  using owner_type = Owner;
  using value_type = M;
  static constexpr M Owner::*member = Member;
  static constexpr auto name_text = Name;

  FieldDescriptor descriptor = [] {
    FieldDescriptor d;
    d.name = static_text_v<Name>;
    d.display_name = display_name_v<Name>;
    return d;
  }();
  std::string_view saved_name = static_text_v<Name>;
  reflect_detail::SetterFn setter_fn = nullptr;

  // `set_field` writes the field through `Setter`, a member taking exactly the field's value and
  // returning the previous one: a value of another type is refused before anything is stored
  // or marked.
  template <auto Setter>
  constexpr FieldDecl setter() const {
    using Signature = reflect_detail::SetterSignature<Setter>;
    using V = typename reflect_detail::StoredValue<M>::type;
    static_assert(std::is_same_v<typename Signature::argument, V>,
                  "a setter takes exactly the field's value type");
    static_assert(std::is_same_v<typename Signature::result, V>, "a setter returns the previous value");
    return with([](FieldDecl& d) { d.setter_fn = &reflect_detail::run_setter<Owner, V, Setter>; });
  }
  // The plain setter: stores the value and, for an inheritable property, marks it MODIFIED and
  // NEED_SYNC; a value of another type changes nothing.
  constexpr FieldDecl setter() const {
    using V = typename reflect_detail::StoredValue<M>::type;
    return with([](FieldDecl& d) { d.setter_fn = &reflect_detail::run_setter<Owner, V, Member>; });
  }

  constexpr FieldDecl doc(std::string_view text) const {
    return with([&](FieldDecl& d) { d.descriptor.doc = text; });
  }
  constexpr FieldDecl min(f64 value) const {
    return with([&](FieldDecl& d) { d.descriptor.minimum = value; });
  }
  constexpr FieldDecl max(f64 value) const {
    return with([&](FieldDecl& d) { d.descriptor.maximum = value; });
  }
  constexpr FieldDecl step(f64 value) const {
    return with([&](FieldDecl& d) { d.descriptor.step = value; });
  }
  constexpr FieldDecl precision(usize places) const {
    return with([&](FieldDecl& d) { d.descriptor.precision = places; });
  }
  constexpr FieldDecl read_only() const {
    return with([](FieldDecl& d) { d.descriptor.read_only = true; });
  }
  constexpr FieldDecl fixed_collection() const {
    return with([](FieldDecl& d) { d.descriptor.fixed_collection = true; });
  }
  constexpr FieldDecl display_name(std::string_view text) const {
    return with([&](FieldDecl& d) { d.descriptor.display_name = text; });
  }
  constexpr FieldDecl tag(std::string_view text) const {
    return with([&](FieldDecl& d) { d.descriptor.tag = text; });
  }
  // The name the field is saved under, when it differs from its reflected name.
  constexpr FieldDecl saved_as(std::string_view text) const {
    return with([&](FieldDecl& d) { d.saved_name = text; });
  }

 private:
  template <class F>
  constexpr FieldDecl with(F change) const {
    FieldDecl copy = *this;
    change(copy);
    return copy;
  }
};

namespace reflect_detail {

template <FixedString Name, auto Member>
struct FieldDeclFor;
template <FixedString Name, class Owner, class M, M Owner::*Member>
struct FieldDeclFor<Name, Member> {
  using type = FieldDecl<Owner, M, Member, Name>;
};

template <class T>
struct IsFieldDecl : std::false_type {};
template <class O, class M, M O::*P, FixedString N>
struct IsFieldDecl<FieldDecl<O, M, P, N>> : std::true_type {};
template <class T>
struct IsDerivedTypes : std::false_type {};
template <class... H>
struct IsDerivedTypes<DerivedTypes<H...>> : std::true_type {};

}  // namespace reflect_detail

// A field named `Name` at `Member` (what TORVU_FIELD expands to).
template <FixedString Name, auto Member>
constexpr auto reflect_field() {
  return typename reflect_detail::FieldDeclFor<Name, Member>::type{};
}

namespace reflect_detail {

// The erased form of one field, the same for every type.
struct FieldEntry {
  FieldDescriptor descriptor;
  // Reached through a function so that a record may hold handles to its own type: the field's
  // table (and its type name, which names the record) is built only when first used, once the
  // record is complete.
  const ReflectVTable* (*vtable_of)() = nullptr;
  void* (*address)(void* owner) = nullptr;
  std::string_view saved_name;
  // Set for a field declared with a setter: `set_field` stores through it.
  SetterFn setter = nullptr;

  const ReflectVTable* vtable() const { return vtable_of(); }
};

template <class F>
const ReflectVTable* field_vtable_of() {
  return &reflect_vtable<F>;
}

// Shared by every record (reflect.cpp).
void record_field(std::span<const FieldEntry> entries, const void* self, std::string_view name,
                  FunctionRef<void(std::optional<ReflectRef>)> f);
void record_field_mut(std::span<const FieldEntry> entries, void* self, std::string_view name,
                      FunctionRef<void(std::optional<ReflectMut>)> f);
void record_set_field(std::span<const FieldEntry> entries, void* self, std::string_view name,
                      ReflectBox value, FunctionRef<void(SetFieldResult)> f);
// "Name { a: 1, b: 2 }", "Name(1)" for positional fields, "Name" without fields.
void record_fmt(std::string_view name, std::span<const FieldEntry> entries, const void* self,
                std::string& out, bool alternate);
// The last path segment of a type name, without generic arguments.
std::string_view short_type_name(std::string_view type_name);

template <class Owner, auto Member>
void* field_address(void* owner) {
  return &(static_cast<Owner*>(owner)->*Member);
}

template <class Owner, auto VariantMember, usize Index, auto Member>
void* case_field_address(void* owner) {
  return &(std::get_if<Index>(&(static_cast<Owner*>(owner)->*VariantMember))->*Member);
}

// The field declarations among a table's items, as a type list (kept cheap to instantiate:
// thousands of types declare tables).
template <class... Decls>
struct FieldList {
  static constexpr usize size = sizeof...(Decls);
};
template <class List, class... Items>
struct FilterFields {
  using type = List;
};
template <class... Decls, class First, class... Rest>
struct FilterFields<FieldList<Decls...>, First, Rest...> {
  using type = typename FilterFields<
      std::conditional_t<IsFieldDecl<First>::value, FieldList<Decls..., First>, FieldList<Decls...>>,
      Rest...>::type;
};

template <class Fields>
struct FieldValueTypes;
template <class... Decls>
struct FieldValueTypes<FieldList<Decls...>> {
  using type = ReflectHeldInPlace<typename Decls::value_type...>;
};

// The texts of a table's fields, in order; the types stay in the FieldList.
template <usize N>
struct FieldTexts {
  std::array<FieldDescriptor, N> descriptors{};
  std::array<std::string_view, N> saved_names{};
  std::array<SetterFn, N> setters{};
  usize count = 0;
};
template <usize N, class O, class M, M O::*P, FixedString Name>
constexpr void add_item(FieldTexts<N>& texts, const FieldDecl<O, M, P, Name>& decl) {
  texts.descriptors[texts.count] = decl.descriptor;
  texts.saved_names[texts.count] = decl.saved_name;
  texts.setters[texts.count] = decl.setter_fn;
  ++texts.count;
}
template <usize N, class Other>
constexpr void add_item(FieldTexts<N>&, const Other&) {}

template <usize N, class... Items>
constexpr FieldTexts<N> field_texts(const Items&... items) {
  FieldTexts<N> texts;
  (add_item(texts, items), ...);
  return texts;
}

template <class... Items>
constexpr std::string_view doc_item(Items... items) {
  std::string_view doc;
  (
      (void)[&] {
        if constexpr (std::is_same_v<decltype(items), TypeDoc>) doc = items.text;
      }(),
      ...);
  return doc;
}

template <class... Items>
struct DerivedOf {
  using type = DerivedTypes<>;
};
template <class First, class... Rest>
struct DerivedOf<First, Rest...> {
  using type = std::conditional_t<IsDerivedTypes<First>::value, First, typename DerivedOf<Rest...>::type>;
};

template <class D>
struct DerivedIds;
template <class... H>
struct DerivedIds<DerivedTypes<H...>> {
  static constexpr std::array<TypeId, sizeof...(H)> value{TypeId::of<H>()...};
};

template <class Fields, class Derived>
struct RecordInfo;
template <class... Decls, class Derived>
struct RecordInfo<FieldList<Decls...>, Derived> {
  std::string_view type_name;
  std::string_view assembly_name;
  std::string_view doc;
  FieldTexts<sizeof...(Decls)> texts;
  // The declarations as types (member pointer, name), for code generated per field; made only
  // where used. Attributes live in `texts` and in the reflector's `entries`.
  static constexpr std::tuple<Decls...> fields{};
};

template <auto VariantMember, class Derived>
struct VariantInfo {
  std::string_view type_name;
  std::string_view assembly_name;
  std::string_view doc;
};

template <FixedString CaseName, class Fields>
struct CaseInfo;
template <FixedString CaseName, class... Decls>
struct CaseInfo<CaseName, FieldList<Decls...>> {
  FieldTexts<sizeof...(Decls)> texts;
  // The declarations as types (member pointer, name), for code generated per field; made only
  // where used. Attributes live in `texts` and in the reflector's `entries`.
  static constexpr std::tuple<Decls...> fields{};
};

template <usize K>
struct EnumInfo {
  std::string_view type_name;
  std::string_view assembly_name;
  std::array<std::string_view, K> case_names;
};

struct NotReflected {};

template <class T>
concept HasReflectInfo = requires {
  torvu_reflect_info(ReflectTag<T>{});
};

template <class T>
constexpr auto info_of() {
  if constexpr (HasReflectInfo<T>) {
    return torvu_reflect_info(ReflectTag<T>{});
  } else {
    return NotReflected{};
  }
}

// No reflector: complete but empty, so that `requires { Reflector<T>::x; }` can ask about any
// type; building the operation table of such a type fails with a message (reflector.hpp).
template <class T, class Info>
struct InfoReflector {
  static constexpr bool not_reflected = true;
};

template <class Owner, usize N, class... Decls>
constexpr std::array<FieldEntry, N> make_entries(const FieldTexts<N>& texts, FieldList<Decls...>) {
  std::array<FieldEntry, N> entries{};
  usize i = 0;
  ((entries[i] = FieldEntry{texts.descriptors[i], &field_vtable_of<typename Decls::value_type>,
                            &field_address<Owner, Decls::member>, texts.saved_names[i], texts.setters[i]},
    ++i),
   ...);
  return entries;
}

template <usize N>
void list_entries(const std::array<FieldEntry, N>& entries, const void* self, FieldsRefCallback f) {
  if constexpr (N == 0) {
    f({});
  } else {
    void* owner = const_cast<void*>(self);
    [&]<usize... I>(std::index_sequence<I...>) {
      const std::array<FieldRef, N> list{
          FieldRef{&entries[I].descriptor, FieldValueRef(entries[I].address(owner), entries[I].vtable())}...};
      f(list);
    }
    (std::make_index_sequence<N>());
  }
}

template <usize N>
void list_entries_mut(const std::array<FieldEntry, N>& entries, void* self, FieldsMutCallback f) {
  if constexpr (N == 0) {
    f({});
  } else {
    [&]<usize... I>(std::index_sequence<I...>) {
      std::array<FieldMut, N> list{
          FieldMut{&entries[I].descriptor, FieldValueMut(entries[I].address(self), entries[I].vtable())}...};
      f(list);
    }
    (std::make_index_sequence<N>());
  }
}

// The positions of the fields whose type may hold an inheritable variable: the others are the
// fields a variable walk would leave at once.
template <class... Decls>
constexpr auto variable_field_positions(FieldList<Decls...>) {
  constexpr std::array<bool, sizeof...(Decls)> may_hold{!holds_no_variables<typename Decls::value_type>()...};
  constexpr usize count = (usize{0} + ... + usize{!holds_no_variables<typename Decls::value_type>()});
  std::array<usize, count> positions{};
  usize at = 0;
  for (usize i = 0; i < may_hold.size(); ++i) {
    if (may_hold[i]) positions[at++] = i;
  }
  return positions;
}

// Lists those fields. Their tables come through the entries, constants here (so the calls are
// direct): a field table declared extern is not made again in every unit that lists the record.
template <auto& Entries, class T, class... Decls>
void list_variable_fields(T& self, FieldsMutCallback f, FieldList<Decls...>) {
  static constexpr auto positions = variable_field_positions(FieldList<Decls...>{});
  using Types = std::tuple<Decls...>;
  [&]<usize... I>(std::index_sequence<I...>) {
    std::array<FieldMut, sizeof...(I)> list{
        FieldMut{&Entries[positions[I]].descriptor,
                 FieldValueMut(&(self.*std::tuple_element_t<positions[I], Types>::member),
                               Entries[positions[I]].vtable())}...};
    f(list);
  }
  (std::make_index_sequence<positions.size()>());
}

// -- records

template <class T, class Fields, class Derived>
struct InfoReflector<T, RecordInfo<Fields, Derived>> : ReflectorDefaults {
  static constexpr RecordInfo<Fields, Derived> info = info_of<T>();
  static constexpr std::string_view type_name_text = info.type_name;
  static constexpr std::string_view assembly_name_text = info.assembly_name;
  static constexpr std::string_view doc_text = info.doc;
  static constexpr auto& derived_types = DerivedIds<Derived>::value;
  using FieldTypes = Fields;
  static constexpr std::array<FieldEntry, Fields::size> entries = make_entries<T>(info.texts, Fields{});

  static void fields_ref(const T& self, FieldsRefCallback f) { list_entries(entries, &self, f); }
  static void fields_mut(T& self, FieldsMutCallback f) { list_entries_mut(entries, &self, f); }
  // What the fields hold, trusted while a reflector built on this one keeps this field listing.
  using HeldTypes = typename FieldValueTypes<Fields>::type;
  static constexpr FieldsMutFn<T> fields_mut_of_table = &fields_mut;
  // The walks' listing (reflect.hpp): the table's fields that may hold a variable. It stands for
  // the listing named here; a reflector whose own listing only adds what a writer needs (a
  // stamp, a cache made stale) names its own.
  static void variable_fields_mut(T& self, FieldsMutCallback f) {
    list_variable_fields<entries>(self, f, Fields{});
  }
  static constexpr FieldsMutFn<T> variable_fields_of = &fields_mut;
  static void field(const T& self, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    record_field(entries, &self, name, f);
  }
  static void field_mut(T& self, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    record_field_mut(entries, &self, name, f);
  }
  static void set_field(T& self, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f) {
    record_set_field(entries, &self, name, std::move(value), f);
  }
  static void fmt(const T& self, std::string& out, bool alternate) {
    if constexpr (WritesDebugText<T>) {
      out += self.debug(alternate);
    } else {
      record_fmt(short_type_name(type_name_text), entries, &self, out, alternate);
    }
  }
};

// -- variants: the fields of the active case, named "Case@field"

template <class Case>
constexpr auto case_info() {
  static_assert(HasReflectInfo<Case>, "each case of a reflected variant declares TORVU_REFLECT_CASE");
  return torvu_reflect_info(ReflectTag<Case>{});
}

template <class Owner, auto VariantMember, usize Index, FixedString CaseName, usize N, class... Decls>
constexpr std::array<FieldEntry, N> make_case_entries(const FieldTexts<N>& texts, FieldList<Decls...>) {
  std::array<FieldEntry, N> entries{};
  usize i = 0;
  ((entries[i] =
        FieldEntry{texts.descriptors[i], &field_vtable_of<typename Decls::value_type>,
                   &case_field_address<Owner, VariantMember, Index, Decls::member>, texts.saved_names[i]},
    entries[i].descriptor.name = composite_name_v<CaseName, Decls::name_text>, ++i),
   ...);
  return entries;
}

template <class T, auto VariantMember, usize Index>
struct CaseTable {
  using Variant = std::remove_cvref_t<decltype(std::declval<T&>().*VariantMember)>;
  using Case = std::variant_alternative_t<Index, Variant>;
  static constexpr auto info = case_info<Case>();
  template <class Info>
  struct Parts;
  template <FixedString Name, class Fields>
  struct Parts<CaseInfo<Name, Fields>> {
    static constexpr std::string_view name = static_text_v<Name>;
    static constexpr auto entries = make_case_entries<T, VariantMember, Index, Name>(info.texts, Fields{});
  };
  using P = Parts<std::remove_cvref_t<decltype(info)>>;
};

// What every case's fields hold, one list.
template <class... Lists>
struct JoinHeldInPlace {
  using type = ReflectHeldInPlace<>;
};
template <class... A>
struct JoinHeldInPlace<ReflectHeldInPlace<A...>> {
  using type = ReflectHeldInPlace<A...>;
};
template <class... A, class... B, class... Rest>
struct JoinHeldInPlace<ReflectHeldInPlace<A...>, ReflectHeldInPlace<B...>, Rest...>
    : JoinHeldInPlace<ReflectHeldInPlace<A..., B...>, Rest...> {};

template <class Info>
struct CaseFieldTypes;
template <FixedString Name, class Fields>
struct CaseFieldTypes<CaseInfo<Name, Fields>> : FieldValueTypes<Fields> {};

template <class T, auto VariantMember, class Indices>
struct VariantHeldTypes;
template <class T, auto VariantMember, usize... I>
struct VariantHeldTypes<T, VariantMember, std::index_sequence<I...>>
    : JoinHeldInPlace<typename CaseFieldTypes<
          std::remove_cvref_t<decltype(CaseTable<T, VariantMember, I>::info)>>::type...> {};

template <class T, auto VariantMember, class Derived>
struct InfoReflector<T, VariantInfo<VariantMember, Derived>> : ReflectorDefaults {
  using Variant = std::remove_cvref_t<decltype(std::declval<T&>().*VariantMember)>;
  static constexpr usize kCases = std::variant_size_v<Variant>;
  static constexpr VariantInfo<VariantMember, Derived> info = info_of<T>();
  static constexpr std::string_view type_name_text = info.type_name;
  static constexpr std::string_view assembly_name_text = info.assembly_name;
  static constexpr std::string_view doc_text = info.doc;
  static constexpr auto& derived_types = DerivedIds<Derived>::value;

  template <usize I>
  using Case = typename CaseTable<T, VariantMember, I>::P;

  // Calls `f(Case<I>)` for the active case.
  template <class F>
  static void with_active(const T& self, F&& f) {
    const usize active = (self.*VariantMember).index();
    [&]<usize... I>(std::index_sequence<I...>) { ((active == I ? (f(Case<I>{}), true) : false) || ...); }
    (std::make_index_sequence<kCases>());
  }

  static void fields_ref(const T& self, FieldsRefCallback f) {
    with_active(self, [&]<class C>(C) { list_entries(C::entries, &self, f); });
  }
  static void fields_mut(T& self, FieldsMutCallback f) {
    with_active(self, [&]<class C>(C) { list_entries_mut(C::entries, &self, f); });
  }
  // What the fields of all cases hold, trusted while a reflector built on this one keeps this listing.
  using HeldTypes = typename VariantHeldTypes<T, VariantMember, std::make_index_sequence<kCases>>::type;
  static constexpr FieldsMutFn<T> fields_mut_of_table = &fields_mut;
  // Two values may hold different cases, so different types inside.
  static constexpr bool value_decides_fields = true;
  static void field(const T& self, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    with_active(self, [&]<class C>(C) { record_field(C::entries, &self, name, f); });
  }
  static void field_mut(T& self, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    with_active(self, [&]<class C>(C) { record_field_mut(C::entries, &self, name, f); });
  }
  static void set_field(T& self, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f) {
    with_active(self, [&]<class C>(C) { record_set_field(C::entries, &self, name, std::move(value), f); });
  }
  static void fmt(const T& self, std::string& out, bool alternate) {
    with_active(self, [&]<class C>(C) { record_fmt(C::name, C::entries, &self, out, alternate); });
  }
  // The name of the active case.
  static std::string_view case_name(const T& self) {
    std::string_view name;
    with_active(self, [&]<class C>(C) { name = C::name; });
    return name;
  }
};

// -- field-less enumerations (enum class)

template <class T, usize K>
struct InfoReflector<T, EnumInfo<K>> : OpaqueReflector {
  static constexpr EnumInfo<K> info = info_of<T>();
  static constexpr std::string_view type_name_text = info.type_name;
  static constexpr std::string_view assembly_name_text = info.assembly_name;

  // The case name, or the number when the value has no name.
  static void fmt(const T& self, std::string& out, bool) {
    const auto value = static_cast<std::underlying_type_t<T>>(self);
    if (value >= 0 && static_cast<usize>(value) < K) {
      out += info.case_names[static_cast<usize>(value)];
    } else {
      out += std::to_string(value);
    }
  }
};

}  // namespace reflect_detail

template <class T>
struct RecordReflector : reflect_detail::InfoReflector<T, decltype(reflect_detail::info_of<T>())> {};

// Table builders, what the macros expand to.
template <class Self, class... Items>
constexpr auto reflect_record(std::string_view type_name, std::string_view assembly_name, Items... items) {
  using Fields = typename reflect_detail::FilterFields<reflect_detail::FieldList<>, Items...>::type;
  return reflect_detail::RecordInfo<Fields, typename reflect_detail::DerivedOf<Items...>::type>{
      type_name, assembly_name, reflect_detail::doc_item(items...),
      reflect_detail::field_texts<Fields::size>(items...)};
}

template <FixedString CaseName, class... Items>
constexpr auto reflect_case(Items... items) {
  using Fields = typename reflect_detail::FilterFields<reflect_detail::FieldList<>, Items...>::type;
  return reflect_detail::CaseInfo<CaseName, Fields>{reflect_detail::field_texts<Fields::size>(items...)};
}

template <auto VariantMember, class... Items>
constexpr auto reflect_variant(std::string_view type_name, std::string_view assembly_name, Items... items) {
  return reflect_detail::VariantInfo<VariantMember, typename reflect_detail::DerivedOf<Items...>::type>{
      type_name, assembly_name, reflect_detail::doc_item(items...)};
}

template <class... Names>
constexpr auto reflect_enum(std::string_view type_name, std::string_view assembly_name, Names... case_names) {
  return reflect_detail::EnumInfo<sizeof...(Names)>{
      type_name, assembly_name, {std::string_view(case_names)...}};
}

}  // namespace torvu

// Inside a record: its type name, package name, then fields (TORVU_FIELD…) and items
// (torvu::reflect_doc, torvu::reflect_derived) in any order; fields keep their order.
// The info functions below are templates of an unused parameter so that what their bodies call
// is instantiated only in a unit that uses them: as plain inline functions, every unit that read
// the type's header instantiated the field builders at its end, used or not.
#define TORVU_REFLECT(Type, type_name, assembly_name, ...)                                                   \
  template <class TorvuReflectUnused = void>                                                               \
  friend constexpr auto torvu_reflect_info(::torvu::ReflectTag<Type>) {                                      \
    using torvu_reflect_self [[maybe_unused]] = Type;                                                        \
    return ::torvu::reflect_record<torvu_reflect_self>(type_name, assembly_name __VA_OPT__(, ) __VA_ARGS__); \
  }

// A field reflected under its own identifier.
#define TORVU_FIELD(member) ::torvu::reflect_field<#member, &torvu_reflect_self::member>()
// A field reflected under another name ("width" for `width_`, "0" for a positional case field).
#define TORVU_FIELD_NAMED(name, member) ::torvu::reflect_field<name, &torvu_reflect_self::member>()

// Inside each case struct of a reflected variant: the case name, then its fields.
#define TORVU_REFLECT_CASE(Type, case_name, ...)                        \
  template <class TorvuReflectUnused = void>                            \
  friend constexpr auto torvu_reflect_info(::torvu::ReflectTag<Type>) { \
    using torvu_reflect_self [[maybe_unused]] = Type;                   \
    return ::torvu::reflect_case<case_name>(__VA_ARGS__);               \
  }

// Inside a type that holds its cases in the std::variant member `member`.
#define TORVU_REFLECT_VARIANT(Type, type_name, assembly_name, member, ...)                               \
  template <class TorvuReflectUnused = void>                                                           \
  friend constexpr auto torvu_reflect_info(::torvu::ReflectTag<Type>) {                                  \
    return ::torvu::reflect_variant<&Type::member>(type_name, assembly_name __VA_OPT__(, ) __VA_ARGS__); \
  }

// At namespace scope, next to a field-less enum class: its names in value order (0, 1, ...).
#define TORVU_REFLECT_ENUM(Type, type_name, assembly_name, ...)                        \
  constexpr auto torvu_reflect_info(::torvu::ReflectTag<Type>) {                       \
    return ::torvu::reflect_enum(type_name, assembly_name __VA_OPT__(, ) __VA_ARGS__); \
  }
