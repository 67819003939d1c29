/*
 * Keeps a sound context behind a replaceable native implementation. A process-wide atomic factory
 * pointer supplies that object, and a context constructed while no factory is set starts with
 * `native_` empty, so the factory has to be set before contexts are built or read. Visiting stores
 * a presence flag, followed by the native data when there is any.
 */
#include "torvu-impl/scene/sound_context.hpp"

#include <array>
#include <atomic>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

namespace sound_context_cpp {
std::atomic<NativeSoundContextFactory> native_factory{nullptr};
}

SoundContext::SoundContext() {
  if (const NativeSoundContextFactory factory = sound_context_cpp::native_factory.load()) native_ = factory();
}

void SoundContext::set_native_factory(NativeSoundContextFactory factory) {
  sound_context_cpp::native_factory.store(factory);
}

VisitResult SoundContext::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  auto native_region = visitor.enter_region("Native");
  if (!native_region) return std::unexpected(std::move(native_region).error());
  auto state = visitor.enter_region("State");
  if (!state) return std::unexpected(std::move(state).error());
  u8 is_some = native_ ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  if (!visitor.is_reading()) return is_some != 0 ? native_->visit("Data", visitor) : VisitResult{};
  if (is_some == 0) {
    native_.reset();
    return {};
  }
  const NativeSoundContextFactory factory = sound_context_cpp::native_factory.load();
  // With no factory set, the stored data is left unread, the visit succeeds and `native_` stays as
  // it was.
  if (factory == nullptr) return {};
  std::shared_ptr<NativeSoundContext> fresh = factory();
  // The data goes into a fresh object first, so a failed read returns here and leaves the current
  // `native_` in place.
  TORVU_VISIT_TRY(fresh->visit("Data", visitor));
  native_ = std::move(fresh);
  return {};
}

std::string SoundContext::debug(bool alternate) const {
  const std::array<debug_text::Field, 1> fields{{{"native", native_ ? native_->debug(alternate) : "None"}}};
  return debug_text::struct_text("SoundContext", fields, alternate);
}

}  // namespace torvu
