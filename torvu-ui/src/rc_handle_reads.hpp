#pragma once

// The shared widget handles read through one visitor, listed so that a failed read can let them
// go without removing anything: their handles are the failed file's and may name live nodes of
// the interface that is kept.
#include <memory>
#include <vector>

#include "torvu-ui/rc_handle.hpp"

namespace torvu {

// Forgets the record's sender and handle: its release then removes nothing and says nothing.
void detach_sender(RcUiNodeHandleInner& record);

// Put on a reading visitor's blackboard; every shared record read through it is listed.
struct RcUiNodeHandleReads {
  std::vector<std::weak_ptr<Locked<RcUiNodeHandleInner>>> records;

  // Detaches every listed record still alive (for all its holders).
  void detach_all();
};

}  // namespace torvu
