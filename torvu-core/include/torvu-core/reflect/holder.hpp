#pragma once

// Holders of one polymorphic object (a scene node holder around its node kind, a widget holder
// around its widget): they forward to the held object what describes or reaches its content —
// type_name, doc, assembly_name, the fields and by-name access, as_any/as_reflect and `set` (which
// therefore accepts only a value of the held kind) — and keep their own identity, an empty
// derived-type list and no sub-interface views.
//
// The object's class derives from ReflectPolymorphic (through ReflectedAs<Derived, Base>) so the
// holder can reach it with its concrete reflection; the holder's reflector names how to reach
// and release it:
//
//   template <>
//   struct Reflector<Node> : HolderReflector<Node, NodeAccess> {
//     static constexpr std::string_view type_name_text = "torvu_impl::scene::node::Node";
//     static std::optional<ReflectBox> try_clone_box(const Node& node);  // a new holder
//   };
//
// where NodeAccess has `static ReflectPolymorphic& held(Node&)` and
// `static std::unique_ptr<ReflectPolymorphic> release(Node&&)`.
#include <memory>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

// The reflection hooks of a polymorphic object: its concrete type's view of itself.
class ReflectPolymorphic {
 public:
  virtual ~ReflectPolymorphic() = default;
  virtual ReflectRef reflect() const = 0;
  virtual ReflectMut reflect_mut() = 0;
};

// Implements the hooks for `Derived`, a concrete kind below `Base` (itself a ReflectPolymorphic).
//
// Any unit that builds Derived's vtable (an inline copy or constructor is enough) instantiates
// these hooks and with them Derived's whole reflection table. A type declares
// `extern template class ReflectedAs<Derived, Base>;` after itself in its header and
// `template class ReflectedAs<Derived, Base>;` in its own source, so only that source builds the
// table. The hooks are defined out of the class, not inline, so the declaration holds even in
// units that call them directly.
template <class Derived, class Base>
class ReflectedAs : public Base {
 public:
  using Base::Base;
  ReflectRef reflect() const final;
  ReflectMut reflect_mut() final;
};

template <class Derived, class Base>
ReflectRef ReflectedAs<Derived, Base>::reflect() const {
  return ReflectRef::of(static_cast<const Derived&>(*this));
}

template <class Derived, class Base>
ReflectMut ReflectedAs<Derived, Base>::reflect_mut() {
  return ReflectMut::of(static_cast<Derived&>(*this));
}

template <class H, class Access>
struct HolderReflector : ReflectorDefaults {
  static ReflectRef held(const H& h) { return Access::held(const_cast<H&>(h)).reflect(); }
  static ReflectMut held(H& h) { return Access::held(h).reflect_mut(); }

  static void fmt(const H& h, std::string& out, bool alternate) { held(h).fmt(out, alternate); }
  static std::string_view type_name(const H& h) { return held(h).type_name(); }
  static std::string_view doc(const H& h) { return held(h).doc(); }
  static std::string_view assembly_name(const H& h) { return held(h).assembly_name(); }
  static void fields_ref(const H& h, FieldsRefCallback f) { held(h).fields_ref(f); }
  static void fields_mut(H& h, FieldsMutCallback f) { held(h).fields_mut(f); }
  static void variable_fields_mut(H& h, FieldsMutCallback f) { held(h).variable_fields_mut(f); }
  static void as_any(const H& h, FunctionRef<void(AnyRef)> f) { held(h).as_any(f); }
  static void as_any_mut(H& h, FunctionRef<void(AnyMut)> f) { held(h).as_any_mut(f); }
  static void as_reflect(const H& h, FunctionRef<void(ReflectRef)> f) { held(h).as_reflect(f); }
  static void as_reflect_mut(H& h, FunctionRef<void(ReflectMut)> f) { held(h).as_reflect_mut(f); }
  static SetResult set(H& h, ReflectBox value) { return held(h).set(std::move(value)); }
  static void set_field(H& h, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
    held(h).set_field(name, std::move(value), f);
  }
  static void field(const H& h, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    held(h).field(name, f);
  }
  static void field_mut(H& h, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    held(h).field_mut(name, f);
  }
  // The held object itself; the holder's storage is released.
  static AnyBox into_any(std::unique_ptr<H> owned) {
    std::unique_ptr<ReflectPolymorphic> object = Access::release(std::move(*owned));
    owned.reset();
    const ReflectMut view = object->reflect_mut();
    object.release();  // now owned through its concrete type's table
    return ReflectBox(view.data(), view.vtable()).into_any();
  }
};

}  // namespace torvu
