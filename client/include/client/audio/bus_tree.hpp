#pragma once

// The client's buses under the primary bus of a scene's sound context.
namespace torvu::sound {
class AudioBusGraph;
}

namespace varlen::client {

// Appends the limiter to the primary bus's effects, then adds "Gameplay" (a 22 kHz low-pass),
// "Reverb" (gain 4.5: the stereo reverb, a 100 Hz high-pass and a 6 kHz low-pass) and "Ambient"
// under it, in this order.
void build_client_bus_tree(torvu::sound::AudioBusGraph& graph);

}  // namespace varlen::client
