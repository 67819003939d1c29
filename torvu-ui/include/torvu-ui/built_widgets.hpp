#pragma once

// The widget types of the toolkit built so far, by type: what the widget registry registers
// (those whose identity row says registered) and what the boilerplate checks walk. Include it
// only where every widget type is wanted; it pulls in every widget header.
#include "torvu-core/type_list.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/animation/player.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/color/bars.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/color/picker.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/file_browser/dialog.hpp"
#include "torvu-ui/file_browser/field.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/navigation.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/progress_bar.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/screen.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/search_bar.hpp"
#include "torvu-ui/selector.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/toggle_button.hpp"
#include "torvu-ui/tree.hpp"
#include "torvu-ui/uuid_editor.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

using BuiltWidgetTypes = type_list_concat<
    TypeList<ui::AbsmEventProvider, ui::AnimationBlendingStateMachine, ui::AnimationPlayer, Border, Button,
             Canvas, CheckBox, Decorator, DropdownList, Expander, FileSelector, Grid, Image, KeyBindingEditor,
             HotKeyEditor, ListView, MessageBox, NavigationLayer, NinePatch, PathEditor, Popup, ProgressBar,
             Screen, ScrollBar, ScrollPanel, ScrollViewer, SearchBar, Selector, StackPanel, WrapPanel, Text,
             TextBox, Thumb, ToggleButton, UuidEditor, VectorImage, torvu::ui::Window, NumericUpDown<i8>,
             NumericUpDown<u8>, NumericUpDown<i16>, NumericUpDown<u16>, NumericUpDown<i32>, NumericUpDown<u32>,
             NumericUpDown<i64>, NumericUpDown<u64>, NumericUpDown<isize>, NumericUpDown<usize>,
             NumericUpDown<f32>, NumericUpDown<f64>, Menu, MenuItem, ContextMenu, Tree, TreeRoot,
             ListViewItem, TabControl, Tile, DockingManager, FileBrowser, FileSelectorField, ItemContextMenu,
             FolderNameDialog, HueBar, AlphaBar,
             SaturationBrightnessField, ColorPicker, ColorField, ColorGradientField, ColorGradientEditor,
             ColorPointsCanvas, ColorPoint, curve::CurveEditor, Inspector, InheritablePropertyEditor,
             StyledPropertyEditor, StyledPropertySelector, ArrayEditor, TextureSliceEditor, TextureSliceEditorWindow,
             TextureSliceFieldEditor>,
    VecEditorTypes, MatrixEditorTypes, RangeEditorTypes, RectEditorTypes, BitFieldTypes, EnumPropertyEditorTypes,
    CollectionEditorTypes>;

}  // namespace torvu
