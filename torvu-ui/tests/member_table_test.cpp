// The member tables of the user interface, its style, and the animation types as instantiated
// for widgets: the widget instances answer exactly the names of the scene ones.
#include <gtest/gtest.h>

#include <memory>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/layer.hpp"
#include "torvu-animation/machine/machine.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/animation/player.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::ui_member_table_test {
namespace {
using namespace field_rows;

// The interface needs a screen size to be constructed, so it gets a factory of its own, while the
// other rows use make<T>.
ReflectBox user_interface() { return ReflectBox(std::make_unique<UserInterface>(glm::vec2(320.0f, 200.0f))); }

TEST(UiMemberTables, TheUserInterfaceAndItsStyleConform) {
  // Each row pairs a type with a factory and the member names it must answer. The last list holds
  // names it must refuse, among them spellings in another case: style is a member and Style is
  // not, so lookup is case-sensitive.
  const TypeRow rows[] = {
      {"UserInterface",
       &user_interface,
       {{"screen_size"},      {"nodes"},         {"visual_debug"},
        {"root_canvas"},      {"picked_node"},   {"prev_picked_node"},
        {"captured_node"},    {"keyboard_focus_node"}, {"cursor_position"},
        {"style"},            {"stack"},         {"picking_stack"},
        {"drag_context"},     {"mouse_state"},   {"keyboard_modifiers"},
        {"cursor_icon"},      {"double_click_time_slice"}, {"tooltip_appear_delay"},
        {"standard_material"}, {"render_target"}, {"render_mode"},
        {"need_render"},      {"user_data"}},
       {},
       {"pool", "root", "Style", "keyboard_focus"}},
      {"Style", &make<Style>, {{"parent"}, {"properties"}}, {}, {"Parent", "values"}},
  };
  check_rows(rows);
}

using H = Handle<UiNode>;

// The animation types are instantiated here with handles to widgets. Renaming or adding a member
// in the shared templates therefore shows up in this table too.
TEST(UiMemberTables, WidgetAnimationsAnswerTheNamesOfTheSceneOnes) {
  // A layer exposes its name, weight and mask; its states and entry state are listed as refused,
  // in both spellings given. The layer mask row leaves out the refused names and checks the
  // accepted one.
  const TypeRow rows[] = {
      {"Animation",
       &make<UiAnimation>,
       {{"name"},
        {"tracks_data"},
        {"track_bindings"},
        {"time_position"},
        {"time_slice"},
        {"speed"},
        {"looped"},
        {"enabled"},
        {"signals"},
        {"root_motion_settings"},
        {"max_event_capacity"}},
       {},
       {"Name", "tracks"}},
      {"MachineLayer", &make<UiMachineLayer>, {{"name"}, {"weight"}, {"mask"}}, {},
       {"States", "ActiveState", "states", "entry_state"}},
      {"Machine", &make<UiMachine>, {{"parameters"}, {"layers"}}, {}, {"final_pose"}},
      {"LayerMask", &make<machine::LayerMask<H>>, {{"excluded_bones"}}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::ui_member_table_test
