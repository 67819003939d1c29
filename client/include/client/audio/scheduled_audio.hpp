#pragma once

// Sounds scheduled for later points in time (reload steps and other sequences).
namespace varlen::client {

struct ScheduledAudio {};

}  // namespace varlen::client
