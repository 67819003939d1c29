#pragma once

// The local prediction's records: the predicted state of one tick, and the server's state of the
// local player waiting to be reconciled.
namespace varlen::client {

struct PredictedTick {};
struct PendingReconcile {};

}  // namespace varlen::client
