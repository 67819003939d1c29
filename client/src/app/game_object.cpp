// `Game` as an engine object: the copy of all 578 fields, and the 18 fields it saves and reflects.
#include <utility>

#include "client/app/game_struct.hpp"
#include "client/map/shader_watcher.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "client/state/saved_fields.hpp"
#include "client/ui/widget_handle_reflect.hpp"
#include "game/character/character_manager.hpp"
#include "game/player_id_reflect.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace varlen::client {

namespace game_object_cpp {

using CopyClock = std::function<Instant()>;

// Each field by its own type's copy rule; the voice registry and playback are new ones, stamped
// now: a copy reads nothing of the source's decoders or streams.
template <class T>
const T& copy_of(const T& value, const CopyClock&) {
  return value;
}
VoiceStreamRegistry copy_of(const VoiceStreamRegistry&, const CopyClock& clock) {
  return VoiceStreamRegistry(clock());
}
VoicePlayback copy_of(const VoicePlayback&, const CopyClock& clock) { return VoicePlayback(clock()); }
VoiceState copy_of(const VoiceState& voice, const CopyClock& clock) { return VoiceState(voice, clock()); }
VoiceStreams copy_of(const VoiceStreams& streams, const CopyClock& clock) {
  return VoiceStreams{.voice_decoder = VoiceStreamRegistry(clock()),
                      .voice_hud_last_active = streams.voice_hud_last_active};
}

}  // namespace game_object_cpp
using namespace game_object_cpp;

Game::Game(const Game& source, const CopyClock& clock)
    : torvu::PluginOf<Game>(source)
#define VARLEN_FIELD(number, name, ...) , name(copy_of(source.name, clock))
#include "client/state/game_handles.inc"
#undef VARLEN_FIELD
#define VARLEN_GAME_RECORD(member, type) , member(copy_of(source.member, clock))
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_RECORD
{
}

void Game::swap_fields(Game& other) noexcept {
  using std::swap;
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  swap(VARLEN_GAME_PATH(owner, name), other.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // What the records keep beside their numbered fields.
  swap(frame_stats.frames_drawn, other.frame_stats.frames_drawn);
  swap(frame_stats.crowd_pass_gate, other.frame_stats.crowd_pass_gate);
  swap(frame_stats.crowd_pose_gate, other.frame_stats.crowd_pose_gate);
  swap(roster.announced_joins, other.roster.announced_joins);
  swap(grenade.shown_detonations, other.grenade.shown_detonations);
  swap(correction.forget_predicted_ticks, other.correction.forget_predicted_ticks);
  swap(correction.pending_spectator_mode, other.correction.pending_spectator_mode);
  swap(showcases.spawned_foliage_materials, other.showcases.spawned_foliage_materials);
  swap(net_sounds.delayed_2d, other.net_sounds.delayed_2d);
  swap(tick_sounds.delayed_2d, other.tick_sounds.delayed_2d);
  swap(tick_sounds.grenade_bounces, other.tick_sounds.grenade_bounces);
  swap(fx_sounds.delayed_2d, other.fx_sounds.delayed_2d);
  swap(fx_sounds.picked, other.fx_sounds.picked);
  swap(fx_sounds.scheduled, other.fx_sounds.scheduled);
}

namespace game_object_cpp {

// One member per row of the field table, of the row's type and under its name: the saved table
// below is declared on it for its names, texts and value tables. Never made; the fields
// themselves are reached in `Game` at their rows' paths (kRowPlaces), a member of `Game` or of
// one of its records.
struct SavedFieldShapes {
#define VARLEN_GAME_FIELD(number, owner, name, ...) decltype(std::declval<Game&>().VARLEN_GAME_PATH(owner, name)) name;
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
};

// Where each row's field sits in a `Game`: `game.name` or `game.record.name`.
struct RowPlace {
  std::string_view name;
  void* (*address)(void* game);
};
constexpr RowPlace kRowPlaces[] = {
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  {#name, [](void* game) -> void* { return &static_cast<Game*>(game)->VARLEN_GAME_PATH(owner, name); }},
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
};

constexpr auto row_address(std::string_view name) {
  for (const RowPlace& place : kRowPlaces)
    if (place.name == name) return place.address;
  throw "a saved field that is no row of the field table";
}

// The saved and reflected fields, in their saved order. Found by argument-dependent lookup from
// this file only.
static constexpr auto torvu_reflect_info(torvu::ReflectTag<SavedFieldShapes>) {
  return saved_fields::table<SavedFieldShapes>();
}

using SavedShapes = torvu::RecordReflector<SavedFieldShapes>;
static_assert(SavedShapes::entries.size() == 18);

// The saved table on a `Game`: each field's texts and value table as declared, its place the row's.
constexpr auto kSavedFields = [] {
  auto entries = SavedShapes::entries;
  for (auto& entry : entries) entry.address = row_address(entry.descriptor.name);
  return entries;
}();

template <class... Decls>
torvu::VisitResult visit_saved_fields(Game& game, torvu::reflect_detail::FieldList<Decls...>,
                                      torvu::Visitor& visitor) {
  torvu::VisitResult result;
  usize i = 0;
  // Stops at the first error, which is returned unchanged.
  (void)((result = torvu::visit(kSavedFields[i].saved_name,
                                *static_cast<typename Decls::value_type*>(kSavedFields[i].address(&game)),
                                visitor),
          ++i, result.has_value()) &&
         ...);
  return result;
}
}  // namespace game_object_cpp
using namespace game_object_cpp;

torvu::VisitResult Game::visit(std::string_view name, torvu::Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Stops at the first failing field; the region is left either way.
  return visit_saved_fields(*this, SavedShapes::FieldTypes{}, region->visitor());
}

}  // namespace varlen::client

namespace torvu {

void Reflector<varlen::client::Game>::fields_ref(const varlen::client::Game& self, FieldsRefCallback f) {
  torvu::reflect_detail::list_entries(varlen::client::kSavedFields, &self, f);
}

void Reflector<varlen::client::Game>::fields_mut(varlen::client::Game& self, FieldsMutCallback f) {
  torvu::reflect_detail::list_entries_mut(varlen::client::kSavedFields, &self, f);
}

SetResult Reflector<varlen::client::Game>::set(varlen::client::Game& self, ReflectBox value) {
  if (value.type_id() != TypeId::of<varlen::client::Game>()) return std::unexpected(std::move(value));
  // The previous state goes back in the box that brought the new one.
  self.swap_fields(*static_cast<varlen::client::Game*>(value.get_mut().data()));
  return value;
}

}  // namespace torvu
