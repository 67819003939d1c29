#pragma once

// The operations that start every one-shot game sound: a play-once `Sound` node on the
// "Gameplay" bus, mixed by its class and registered with the tracker. Positional sounds too
// quiet to hear are not started, and the others are muffled by the walls in the way. A value
// that would poison the mix (non-finite, a gain outside [0, 4], a pitch not above 0, a
// positional `Ui` sound) stops the program.
#include <string_view>

#include <glm/vec3.hpp>

#include "client/audio/sound_class.hpp"
#include "torvu-impl/scene/sound/sound.hpp"

namespace torvu {
class ResourceManager;
}

namespace varlen::client {

// Stops the program when `value`, labelled `label` ("reverb.wet_l", "spawn_3d.gain", ...), is
// not finite.
void check_audio_f32(std::string_view label, game::f32 value);

torvu::Handle<torvu::Node> spawn_2d(torvu::Graph& graph, SoundTracker& tracker, SoundClass value,
                                    torvu::SoundBufferResource buffer, game::f32 gain);
// Nothing is created when the sound would be inaudible at the listener.
void spawn_3d(torvu::Graph& graph, SoundTracker& tracker, SoundClass value, torvu::SoundBufferResource buffer,
              glm::vec3 position, game::f32 gain, game::f64 pitch);

// The same for a sound file, at its loudness gain.
torvu::Handle<torvu::Node> play_2d(torvu::Graph& graph, SoundTracker& tracker,
                                   const torvu::ResourceManager& resources, SoundClass value,
                                   std::string_view path);
void play_3d(torvu::Graph& graph, SoundTracker& tracker, const torvu::ResourceManager& resources,
             SoundClass value, std::string_view path, glm::vec3 position);

// A burning fire's loop at `position`, an `Ambience` sound muffled as it starts; none when the
// file is missing.
torvu::Handle<torvu::Node> play_fire_loop(torvu::Graph& graph, SoundTracker& tracker,
                                          const torvu::ResourceManager& resources, std::string_view path,
                                          glm::vec3 position);

}  // namespace varlen::client
