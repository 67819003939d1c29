#pragma once

// The change records an inspector posts for its owner: which field changed (`name`) and how
// (`FieldAction`). Records nest for fields inside nested objects and lists. Copies are deep and
// equality is identity: a copy never equals its source, so two exchanged copies end an exchange.
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "torvu-core/types.hpp"
#include "torvu-ui/inspector/value.hpp"

namespace torvu {

struct CollectionAction;
struct PropertyChanged;

// An owning pointer copied by copying its object and compared by the object's address.
template <class T>
class DeepBox {
 public:
  explicit DeepBox(std::unique_ptr<T> value) : value_(std::move(value)) {}
  DeepBox(const DeepBox& other) : value_(std::make_unique<T>(*other.value_)) {}
  DeepBox& operator=(const DeepBox& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  DeepBox(DeepBox&&) noexcept = default;
  // Defined out of the class: defaulted in it they would be constexpr, which clang instantiates
  // at once, while T is still incomplete.
  DeepBox& operator=(DeepBox&&) noexcept;
  ~DeepBox();

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  T& get_mut() { return *value_; }
  friend bool operator==(const DeepBox& a, const DeepBox& b) { return a.value_ == b.value_; }

 private:
  std::unique_ptr<T> value_;  // never null
};

template <class T>
DeepBox<T>& DeepBox<T>::operator=(DeepBox&&) noexcept = default;
template <class T>
DeepBox<T>::~DeepBox() = default;

// The new whole value of a field.
struct ObjectValue {
  inspector::Value value;

  explicit ObjectValue(inspector::Value v) : value(std::move(v)) {}
  ObjectValue(const ObjectValue& other) : value(other.value.clone_box()) {}
  ObjectValue& operator=(const ObjectValue& other) {
    if (this != &other) value = other.value.clone_box();
    return *this;
  }
  ObjectValue(ObjectValue&&) noexcept = default;
  ObjectValue& operator=(ObjectValue&&) noexcept = default;

  // The very same boxed value.
  friend bool operator==(const ObjectValue& a, const ObjectValue& b) {
    return a.value.identity() == b.value.identity();
  }
  // ObjectValue { value: true }
  std::string debug() const;
};

// The field goes back to its parent's value. Never equal, not even to itself.
struct InheritableAction {
  enum class Kind : u8 { Revert };
  Kind kind = Kind::Revert;

  static InheritableAction revert() { return {}; }
  friend bool operator==(const InheritableAction&, const InheritableAction&) { return false; }
  std::string debug() const { return "Revert"; }
};

// What happened to one field.
class FieldAction {
 public:
  // In this order: a list item was added, removed or changed; a field of a nested object
  // changed; the field has a new whole value; an inheritable action.
  using Cases = std::variant<DeepBox<CollectionAction>, DeepBox<PropertyChanged>, ObjectValue, InheritableAction>;
  enum class Kind : u8 { CollectionAction = 0, InspectableAction = 1, ObjectAction = 2, InheritableAction = 3 };

  static FieldAction collection(CollectionAction action);
  static FieldAction inspectable(PropertyChanged changed);
  static FieldAction object(inspector::Value value) { return FieldAction(ObjectValue(std::move(value))); }
  static FieldAction inheritable(InheritableAction action) { return FieldAction(action); }

  Kind kind() const { return static_cast<Kind>(cases_.index()); }
  const CollectionAction* collection_action() const;
  const PropertyChanged* inspectable_action() const;
  const ObjectValue* object_action() const { return std::get_if<ObjectValue>(&cases_); }
  const InheritableAction* inheritable_action() const { return std::get_if<InheritableAction>(&cases_); }
  // The new value of an ObjectAction, if this is one.
  const inspector::Value* object_value() const {
    const ObjectValue* v = object_action();
    return v != nullptr ? &v->value : nullptr;
  }
  ObjectValue* object_action_mut() { return std::get_if<ObjectValue>(&cases_); }

  friend bool operator==(const FieldAction&, const FieldAction&) = default;
  // ObjectAction(ObjectValue { value: 1.0 }), InheritableAction(Revert), ...
  std::string debug() const;

 private:
  template <class C>
  explicit FieldAction(C c) : cases_(std::move(c)) {}
  Cases cases_;
};

// A change of one field: `name` is the field's reflected name.
struct PropertyChanged {
  std::string name;
  FieldAction action;

  friend bool operator==(const PropertyChanged&, const PropertyChanged&) = default;
  // PropertyChanged { name: "speed", action: ObjectAction(ObjectValue { value: 1.0 }) }
  std::string debug() const;
};

// An edit of a list-valued field; also sent on its own as a UI message.
struct CollectionAction {
  struct Add {
    ObjectValue value;
    friend bool operator==(const Add&, const Add&) = default;
  };
  struct Remove {
    usize index = 0;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  struct ItemChanged {
    usize index = 0;
    FieldAction action;
    friend bool operator==(const ItemChanged&, const ItemChanged&) = default;
  };
  using Cases = std::variant<Add, Remove, ItemChanged>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, CollectionAction>) CollectionAction(C c)  // NOLINT
      : value(std::move(c)) {}
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const CollectionAction&, const CollectionAction&) = default;
  // Add(ObjectValue { value: 1 }), Remove(3), ItemChanged { index: 0, action: ... }
  std::string debug() const;
};

inline FieldAction FieldAction::collection(CollectionAction action) {
  return FieldAction(DeepBox<CollectionAction>(std::make_unique<CollectionAction>(std::move(action))));
}
inline FieldAction FieldAction::inspectable(PropertyChanged changed) {
  return FieldAction(DeepBox<PropertyChanged>(std::make_unique<PropertyChanged>(std::move(changed))));
}
inline const CollectionAction* FieldAction::collection_action() const {
  const auto* box = std::get_if<DeepBox<CollectionAction>>(&cases_);
  return box != nullptr ? &**box : nullptr;
}
inline const PropertyChanged* FieldAction::inspectable_action() const {
  const auto* box = std::get_if<DeepBox<PropertyChanged>>(&cases_);
  return box != nullptr ? &**box : nullptr;
}

}  // namespace torvu
