#pragma once

// The join screen's backdrop: the picture beside the map being joined and the map it was looked
// up for. The join flow writes it; the menus keep their plain background while it shows.
#include <optional>
#include <string>

#include "client/state/field_list.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UiNode;
}  // namespace torvu

namespace varlen::client {

struct LoadingBackdrop {
  using WidgetHandle = torvu::Handle<torvu::UiNode>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/loading_backdrop_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
