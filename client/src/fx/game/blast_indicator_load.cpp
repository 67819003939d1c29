// The effects' own resources, made once as embedded resources: the blast indicator's shader and
// its two-shell sphere, and the white emission texture.
#include "client/fx/game/frame_effects.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/state/shown/effects_state.hpp"

namespace varlen::client {

void load_blast_indicator(EffectsState& effects) {
  effects.blast_indicator_shader = make_blast_indicator_shader();
  effects.blast_indicator_surface = make_blast_indicator_surface();
}

void load_emission_texture(EffectsState& effects) { effects.vfx_emission_tex = build_white_emission_texture(); }

}  // namespace varlen::client
