/*
 * Gives each enumeration edited in the inspector a compile-time editor identity and a source for
 * its reflection table, then declares its editor templates as instantiated elsewhere. Units that
 * include this header therefore refer to those members by symbol instead of compiling them again.
 * The order matters: the identity and table specialisations stand before the extern declarations,
 * since a specialisation has to be declared before anything instantiates the template for that
 * type.
 */
#pragma once

// The thirteen enumerations the default editor registry edits with `EnumPropertyEditorDefinition`:
// their editor type names and the members compiled once in
// src/inspector/editors/enumeration/members.cpp. Pulls in each enumeration's header.
#include <string_view>

#include "torvu-animation/machine/parameter.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-ui/absm/event_kind.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/inspector/value_table.hpp"
#include "torvu-ui/stretch_mode.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text_commit_mode.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

// The argument has to be a string literal, because the name is joined from adjacent literals at
// compile time. Orientation gives
// "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<torvu_ui::Orientation>". The UUID
// is obtained from that whole text, so editing a name also changes what the UUID is looked up by.
#define TORVU_ENUMERATION_EDITOR_NAME(T, argument)                                                           \
  template <>                                                                                              \
  struct EnumEditorIdentity<T> {                                                                           \
    static constexpr std::string_view type_name =                                                          \
        "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<" argument ">";                     \
    static constexpr Uuid uuid = widget_type_uuid(type_name);                                              \
  };
// The names are written by hand and need not match the C++ spelling: ui::EventKind is entered as
// "torvu_ui::absm::EventKind". Moving or renaming a C++ type leaves its editor's name as it is.
TORVU_ENUMERATION_EDITOR_NAME(HorizontalAlignment, "torvu_ui::alignment::HorizontalAlignment")
TORVU_ENUMERATION_EDITOR_NAME(VerticalAlignment, "torvu_ui::alignment::VerticalAlignment")
TORVU_ENUMERATION_EDITOR_NAME(Orientation, "torvu_ui::Orientation")
TORVU_ENUMERATION_EDITOR_NAME(CursorIcon, "torvu_ui::message::CursorIcon")
TORVU_ENUMERATION_EDITOR_NAME(WrapMode, "torvu_ui::formatted_text::WrapMode")
TORVU_ENUMERATION_EDITOR_NAME(TextCommitMode, "torvu_ui::text_box::TextCommitMode")
TORVU_ENUMERATION_EDITOR_NAME(SizeMode, "torvu_ui::grid::SizeMode")
TORVU_ENUMERATION_EDITOR_NAME(StretchMode, "torvu_ui::nine_patch::StretchMode")
TORVU_ENUMERATION_EDITOR_NAME(ui::EventKind, "torvu_ui::absm::EventKind")
TORVU_ENUMERATION_EDITOR_NAME(Brush, "torvu_ui::brush::Brush")
TORVU_ENUMERATION_EDITOR_NAME(StyleProperty, "torvu_ui::style::StyleProperty")
TORVU_ENUMERATION_EDITOR_NAME(Primitive, "torvu_ui::vector_image::Primitive")
TORVU_ENUMERATION_EDITOR_NAME(machine::Parameter, "torvu_animation::machine::parameter::Parameter")
#undef TORVU_ENUMERATION_EDITOR_NAME

template <class T>
struct EnumValueTable;
// Replaces the primary template of enumeration_impl.hpp, whose source takes the address of
// reflect_vtable<T>. The source is kept as a function pointer, so the table is fetched only when
// get() or another holder of the pointer calls it.
#define TORVU_ENUMERATION_VALUE_TABLE(T)                                            \
  template <>                                                                       \
  struct EnumValueTable<T> {                                                        \
    static constexpr const ReflectVTable* (*source)() = &inspector::value_table<T>; \
    static const ReflectVTable& get() { return *source(); }                         \
  };
// Brush and machine::Parameter get no specialisation here; the primary template serves types
// without one.
TORVU_ENUMERATION_VALUE_TABLE(CursorIcon)
TORVU_ENUMERATION_VALUE_TABLE(Orientation)
TORVU_ENUMERATION_VALUE_TABLE(HorizontalAlignment)
TORVU_ENUMERATION_VALUE_TABLE(VerticalAlignment)
TORVU_ENUMERATION_VALUE_TABLE(WrapMode)
TORVU_ENUMERATION_VALUE_TABLE(TextCommitMode)
TORVU_ENUMERATION_VALUE_TABLE(SizeMode)
TORVU_ENUMERATION_VALUE_TABLE(StretchMode)
TORVU_ENUMERATION_VALUE_TABLE(ui::EventKind)
TORVU_ENUMERATION_VALUE_TABLE(StyleProperty)
TORVU_ENUMERATION_VALUE_TABLE(Primitive)
#undef TORVU_ENUMERATION_VALUE_TABLE

// In registration order.
using EnumerationEditorValues =
    TypeList<HorizontalAlignment, VerticalAlignment, Orientation, CursorIcon, WrapMode, TextCommitMode, SizeMode,
             StretchMode, ui::EventKind, Brush, StyleProperty, Primitive, machine::Parameter>;

// Repeats the types of EnumerationEditorValues for the preprocessor, which can't walk a TypeList.
// An enumeration added to one list belongs in the other too, and needs an identity above. Unlike
// the helper macros, this one stays defined for units that include the header.
#define TORVU_ENUMERATION_EDITOR_VALUES(X)                                                                  \
  X(HorizontalAlignment)                                                                                   \
  X(VerticalAlignment)                                                                                     \
  X(Orientation) X(CursorIcon) X(WrapMode) X(TextCommitMode) X(SizeMode) X(StretchMode) X(ui::EventKind) \
      X(Brush) X(StyleProperty) X(Primitive) X(machine::Parameter)

// Instantiating a class covers its own members but not its base classes, free function templates
// or member templates, so each is named separately. Every declaration needs one matching explicit
// instantiation in the program, or uses that aren't inlined fail to link.
#define TORVU_ENUMERATION_EDITOR_EXTERN(T)                                                \
  extern template class ReflectedAs<EnumPropertyEditor<T>, Control>;                     \
  extern template class ControlOf<EnumPropertyEditor<T>, ComponentQueries::OwnTypeOnly>; \
  extern template class EnumPropertyEditor<T>;                                           \
  extern template class EnumPropertyEditorDefinition<T>;                                 \
  extern template const EnumDefinitionType& enum_definition_type<T>();                   \
  extern template Handle<UiNode> EnumPropertyEditorBuilder::build<T>(                    \
      BuildContext&, const EnumPropertyEditorDefinition<T>&, const T&, f32, std::string_view, bool) &&;
// Expands to six declarations for each of thirteen types, 78 in all.
TORVU_ENUMERATION_EDITOR_VALUES(TORVU_ENUMERATION_EDITOR_EXTERN)
#undef TORVU_ENUMERATION_EDITOR_EXTERN

// The thirteen editor widget types, for the checks that walk every widget type.
using EnumPropertyEditorTypes = type_list_map<EnumPropertyEditor, EnumerationEditorValues>;

}  // namespace torvu
