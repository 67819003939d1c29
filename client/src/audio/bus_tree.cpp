/*
 * Builds the client's mixing tree: a limiter on the root bus, and the Gameplay, Reverb and Ambient
 * buses as its direct children.
 */
#include "client/audio/bus_tree.hpp"

#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client {

void build_client_bus_tree(torvu::sound::AudioBusGraph& graph) {
  namespace snd = torvu::sound;
  // Sits on the root, where the child buses come together, so it acts on the whole mix and not on
  // single buses.
  snd::LimiterEffect limiter;
  limiter.set_input_gain_lin(1.0f);
  limiter.set_threshold_db(-3.0f);
  limiter.set_ratio(20.0f);
  limiter.set_knee_db(6.0f);
  limiter.set_attack_secs(0.0003f);
  limiter.set_release_secs(0.01f);
  limiter.set_makeup_db(0.0f);
  graph.try_get_bus_mut(graph.root)->effects.emplace_back(std::move(limiter));

  snd::AudioBus gameplay("Gameplay");
  gameplay.effects.emplace_back(snd::LowPassFilterEffect(22000.0f, 1.0f, 0.5f));
  graph.add_bus(std::move(gameplay), graph.root);

  // The effects are appended in processing order: the two filters come after the reverb and so
  // narrow its output to roughly 100 Hz to 6 kHz.
  snd::AudioBus reverb("Reverb");
  reverb.gain = 4.5f;
  reverb.effects.emplace_back(snd::StereoReverb());
  reverb.effects.emplace_back(snd::HighPassFilterEffect(100.0f, 1.0f, 0.5f));
  reverb.effects.emplace_back(snd::LowPassFilterEffect(6000.0f, 1.0f, 0.5f));
  graph.add_bus(std::move(reverb), graph.root);

  graph.add_bus(snd::AudioBus("Ambient"), graph.root);
}

void build_client_bus_tree(const torvu::sound::SoundContext& context) {
  // The temporary returned by state() lives until this full expression ends, so it is held while
  // the whole tree is built.
  build_client_bus_tree(context.state()->bus_graph);
}

}  // namespace varlen::client
