#pragma once

// The definitions of leaf values edited by one ready-made widget each: flags, texts, characters,
// paths, UUIDs, key bindings, colours, colour gradients and curves. All share one shape,
// `LeafPropertyEditorDefinition<Spec>`, whose parameter is a small recipe struct per value type:
// it names the value type, builds the widget, makes its value request and accepts its reports;
// the recipes and the instances are in leaf.cpp.
#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

template <class Spec>
class LeafPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override;
  TypeId value_type_id() const override;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;
};

namespace leaf_editors {
struct BoolSpec;
struct StringSpec;
struct ImmutableStringSpec;
struct Utf32StringSpec;
struct CharSpec;
struct PathSpec;
struct UuidSpec;
struct KeyBindingSpec;
struct ColorSpec;
struct ColorGradientSpec;
struct CurveSpec;
}  // namespace leaf_editors

using BoolPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::BoolSpec>;
using StringPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::StringSpec>;
using ImmutableStringPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::ImmutableStringSpec>;
using Utf32StringPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::Utf32StringSpec>;
using CharPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::CharSpec>;
using PathPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::PathSpec>;
using UuidPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::UuidSpec>;
using KeyBindingPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::KeyBindingSpec>;
using ColorPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::ColorSpec>;
using ColorGradientPropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::ColorGradientSpec>;
using CurvePropertyEditorDefinition = LeafPropertyEditorDefinition<leaf_editors::CurveSpec>;

extern template class LeafPropertyEditorDefinition<leaf_editors::BoolSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::StringSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::ImmutableStringSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::Utf32StringSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::CharSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::PathSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::UuidSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::KeyBindingSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::ColorSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::ColorGradientSpec>;
extern template class LeafPropertyEditorDefinition<leaf_editors::CurveSpec>;

// Inserts one of each leaf definition.
void register_leaf_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
