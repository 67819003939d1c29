#include "client/config/settings.hpp"

#include <fstream>
#include <sstream>

#include "game/json.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace {

template <class E>
void read_choice(const game::json::Value& object, std::string_view key, E& out,
                 std::initializer_list<std::pair<std::string_view, E>> names) {
  const game::json::Value* value = object.find(key);
  if (value == nullptr || value->kind() != game::json::Value::Kind::String) return;
  for (const auto& [name, choice] : names)
    if (value->as_string() == name) out = choice;
}

void read_optional_text(const game::json::Value& object, std::string_view key,
                        std::optional<std::string>& out) {
  const game::json::Value* value = object.find(key);
  if (value != nullptr && value->kind() == game::json::Value::Kind::String) out = value->as_string();
}

}  // namespace

GameSettings GameSettings::load() {
  GameSettings settings;
  std::ifstream file("settings.json", std::ios::binary);
  if (!file) return settings;
  std::stringstream text;
  text << file.rdbuf();
  auto parsed = game::json::parse(text.str());
  if (!parsed || parsed->kind() != game::json::Value::Kind::Object) {
    VLOG_WARN("client::settings", "settings.json is not a settings object; using the defaults");
    return settings;
  }
  const game::json::Value& object = *parsed;
  // A key the file lacks keeps its absent-key value; the window mode's differs from its default.
  settings.window_mode = WindowMode::Windowed;
  if (const auto* resolution = object.find("resolution");
      resolution != nullptr && resolution->kind() == game::json::Value::Kind::Array &&
      resolution->as_array().size() == 2) {
    auto w = game::json::read_u32(resolution->as_array()[0]);
    auto h = game::json::read_u32(resolution->as_array()[1]);
    if (w && h) settings.resolution = {*w, *h};
  }
  read_choice(object, "window_mode", settings.window_mode,
              {{"Windowed", WindowMode::Windowed},
               {"Borderless", WindowMode::Borderless},
               {"Exclusive", WindowMode::Exclusive}});
  if (const auto* index = object.find("monitor_index"); index != nullptr && !index->is_null()) {
    if (auto v = game::json::read_u32(*index)) settings.monitor_index = *v;
  }
  if (const auto* cap = object.find("fps_cap"); cap != nullptr) {
    if (auto v = game::json::read_u32(*cap)) settings.fps_cap = *v;
  }
  read_choice(object, "vsync", settings.vsync,
              {{"Off", VsyncMode::Off}, {"On", VsyncMode::On}, {"Adaptive", VsyncMode::Adaptive}});
  if (const auto* fxaa = object.find("fxaa"); fxaa != nullptr) {
    if (auto v = game::json::read_bool(*fxaa)) settings.fxaa = *v;
  }
  if (const auto* volume = object.find("master_volume"); volume != nullptr) {
    if (auto v = game::json::read_f32(*volume)) settings.master_volume = *v;
  }
  read_optional_text(object, "voice_input_device", settings.voice_input_device);
  read_optional_text(object, "audio_output_device", settings.audio_output_device);
  VLOG_INFO("client::settings", "Loaded settings from {}", "settings.json");
  return settings;
}

}  // namespace varlen::client
