#pragma once

// The object types the default editor set shows as nested inspectors, in three lists (the generic
// editor widgets, the other widgets, the value records), by declaration only: a member needs no
// more of its type than its identity (the two widget families whose templates carry constraints
// of their own are included). The members are compiled once in
// src/inspector/editors/inspectable/members.cpp; inspector/editors/inspectable_members.hpp adds
// the types' own headers for the code that walks them.
#include <memory>

#include "torvu-core/type_list.hpp"
#include "torvu-core/types.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inspectable.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu {

template <NumericScalar T>
class RectEditor;
template <NumericScalar T>
class RangeEditor;
template <NumericScalar T>
class NumericUpDown;
template <class T>
class Locked;

class Border;
class Button;
class Canvas;
class Decorator;
class DropdownList;
class Expander;
class Grid;
class HotKeyEditor;
class Image;
class KeyBindingEditor;
class NinePatch;
class PathEditor;
class ProgressBar;
class ScrollBar;
class ScrollPanel;
class StackPanel;
class UuidEditor;
class VectorImage;
class WrapPanel;
class Text;
class TextBox;
class Menu;
class MenuItem;
class MessageBox;
class Popup;
class TabControl;
class ListView;
class ListViewItem;
class Tree;
class TreeRoot;
class Widget;
struct GridDimension;
struct Thickness;
struct GradientPoint;
class FormattedText;
struct Run;
class RunSet;
struct Position;
struct StylePropertyContainer;
class RcUiNodeHandle;
struct RcUiNodeHandleInner;
struct SmoothAngle;
namespace ui {
class Window;
struct EventAction;
}  // namespace ui

}  // namespace torvu

namespace torvu::inspectable_members {

// The editor widgets over a number: 68 members. Pointer-sized numbers have none.
using Scalars = TypeList<f32, f64, i8, u8, i16, u16, i32, u32, i64, u64>;
using Integers = TypeList<i8, u8, i16, u16, i32, u32, i64, u64>;
template <class T>
using VecEditor2 = VecEditor<T, 2>;
template <class T>
using VecEditor3 = VecEditor<T, 3>;
template <class T>
using VecEditor4 = VecEditor<T, 4>;
using GenericWidgets =
    type_list_concat<type_list_map<VecEditor2, Scalars>, type_list_map<VecEditor3, Scalars>,
                     type_list_map<VecEditor4, Scalars>, type_list_map<RectEditor, Scalars>,
                     type_list_map<RangeEditor, Scalars>, type_list_map<NumericUpDown, Scalars>,
                     type_list_map<BitField, Integers>>;
static_assert(GenericWidgets::size == 68);

// The toolkit's other widgets: 31 members.
using Widgets = TypeList<Border, Button, Canvas, Decorator, DropdownList, Expander, Grid, HotKeyEditor, Image,
                         KeyBindingEditor, NinePatch, PathEditor, ProgressBar, ScrollBar, ScrollPanel, StackPanel,
                         UuidEditor, VectorImage, WrapPanel, Text, TextBox, Menu, MenuItem, MessageBox, Popup,
                         TabControl, ui::Window, ListView, ListViewItem, Tree, TreeRoot>;
static_assert(Widgets::size == 31);

// Records that are no widget: 14 members. The node handle's shared record is a member of its own.
using SharedNodeHandleRecord = std::shared_ptr<Locked<RcUiNodeHandleInner>>;
using Records = TypeList<Widget, GridDimension, Thickness, GradientPoint, FormattedText, Run, RunSet, Position,
                         StylePropertyContainer, RcUiNodeHandle, SharedNodeHandleRecord,
                         RcUiNodeHandleInner, ui::EventAction, SmoothAngle>;
static_assert(Records::size == 14);

using All = type_list_concat<GenericWidgets, Widgets, Records>;

}  // namespace torvu::inspectable_members

namespace torvu {

// The same members for the compiler: X(T) for every T, group by group.
#define TORVU_INSPECTABLE_OVER_SCALARS(X, W) \
  X(W<f32>) X(W<f64>) X(W<i8>) X(W<u8>) X(W<i16>) X(W<u16>) X(W<i32>) X(W<u32>) X(W<i64>) X(W<u64>)
#define TORVU_INSPECTABLE_GENERIC_WIDGETS(X)                                      \
  TORVU_INSPECTABLE_OVER_SCALARS(X, inspectable_members::VecEditor2)              \
  TORVU_INSPECTABLE_OVER_SCALARS(X, inspectable_members::VecEditor3)              \
  TORVU_INSPECTABLE_OVER_SCALARS(X, inspectable_members::VecEditor4)              \
  TORVU_INSPECTABLE_OVER_SCALARS(X, RectEditor) TORVU_INSPECTABLE_OVER_SCALARS(X, RangeEditor) \
  TORVU_INSPECTABLE_OVER_SCALARS(X, NumericUpDown)                                \
  X(BitField<i8>) X(BitField<u8>) X(BitField<i16>) X(BitField<u16>) X(BitField<i32>) X(BitField<u32>) \
  X(BitField<i64>) X(BitField<u64>)
#define TORVU_INSPECTABLE_WIDGETS(X)                                                                          \
  X(Border) X(Button) X(Canvas) X(Decorator) X(DropdownList) X(Expander) X(Grid) X(HotKeyEditor) X(Image)    \
  X(KeyBindingEditor) X(NinePatch) X(PathEditor) X(ProgressBar) X(ScrollBar) X(ScrollPanel) X(StackPanel)    \
  X(UuidEditor) X(VectorImage) X(WrapPanel) X(Text) X(TextBox) X(Menu) X(MenuItem) X(MessageBox) X(Popup)   \
  X(TabControl) X(ui::Window) X(ListView) X(ListViewItem) X(Tree) X(TreeRoot)
#define TORVU_INSPECTABLE_RECORDS(X)                                                                       \
  X(Widget) X(GridDimension) X(Thickness) X(GradientPoint) X(FormattedText) X(Run) X(RunSet) X(Position) \
  X(StylePropertyContainer) X(RcUiNodeHandle) X(inspectable_members::SharedNodeHandleRecord)            \
  X(RcUiNodeHandleInner) X(ui::EventAction) X(SmoothAngle)

#define TORVU_INSPECTABLE_EXTERN(T) extern template class InspectablePropertyEditorDefinition<T>;
TORVU_INSPECTABLE_GENERIC_WIDGETS(TORVU_INSPECTABLE_EXTERN)
TORVU_INSPECTABLE_WIDGETS(TORVU_INSPECTABLE_EXTERN)
TORVU_INSPECTABLE_RECORDS(TORVU_INSPECTABLE_EXTERN)
#undef TORVU_INSPECTABLE_EXTERN

}  // namespace torvu
