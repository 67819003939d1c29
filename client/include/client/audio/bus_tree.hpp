#pragma once

// The client's buses under the primary bus of a scene's sound context.
namespace torvu::sound {
class AudioBusGraph;
class SoundContext;
}  // namespace torvu::sound

namespace varlen::client {

// Appends the limiter to the primary bus's effects, then adds "Gameplay" (a 22 kHz low-pass),
// "Reverb" (gain 4.5: the stereo reverb, a 100 Hz high-pass and a 6 kHz low-pass) and "Ambient"
// under it, in this order.
// Without these buses no game sound is mixed: every one-shot plays on "Gameplay".
void build_client_bus_tree(torvu::sound::AudioBusGraph& graph);
// The same on a context's bus graph, under its lock.
void build_client_bus_tree(const torvu::sound::SoundContext& context);

}  // namespace varlen::client
