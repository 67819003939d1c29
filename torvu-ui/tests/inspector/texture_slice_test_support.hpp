/*
 * Supplies the inputs and the harness with which the slice tests drive a real editor widget inside
 * a UserInterface. Slices start with no field flagged as modified, so a flag seen later was set
 * after construction, and their text form compares region and margins at once but leaves out flags
 * and texture. EditorUi builds the editor, links it to the root canvas and pumps once; after that
 * a test posts messages, and pumping routes them and collects what the editor reports. Messages
 * sent straight to the interface take effect only at the next pump.
 */
#pragma once

// Shared by the texture slice tests: a 64 x 32 texture, slices made from numbers, their text, and
// a user interface holding one slice editor.
#include <gtest/gtest.h>

#include <limits>

#include "torvu-ui/text_box.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/thumb.hpp"
#include "ui_test_support.hpp"

namespace torvu::texture_slice_test {


// Shared by every texture made below, so two of them differ only as objects, which the field test
// relies on.
inline constexpr Uuid kTextureUuid = uuid_literal("7b0e2d51-3c44-4f6a-8a2e-1d9f5c6b7e30");
inline constexpr u32 kMax = std::numeric_limits<u32>::max();

// Each call creates a new texture. The buffer must match size and format: 64 * 32 pixels of 4
// bytes, 8192 in all.
inline TextureResource texture_64x32() {
  return TextureResource::new_ok(kTextureUuid, ResourceKind::Embedded,
                                 *Texture::from_bytes(TextureKind::rectangle(64, 32), TexturePixelKind::RGBA8,
                                                      std::vector<u8>(64 * 32 * 4, 200)));
}

// The margins run left, top, right, bottom, the same order in which the text form prints them.
inline TextureSlice slice_of(Rect<u32> region, u32 left = 0, u32 top = 0, u32 right = 0, u32 bottom = 0,
                      std::optional<TextureResource> texture = std::nullopt) {
  TextureSlice slice;
  slice.texture_source = std::move(texture);
  slice.texture_region = InheritableVariable<Rect<u32>>::new_non_modified(region);
  slice.left_margin = InheritableVariable<u32>::new_non_modified(left);
  slice.top_margin = InheritableVariable<u32>::new_non_modified(top);
  slice.right_margin = InheritableVariable<u32>::new_non_modified(right);
  slice.bottom_margin = InheritableVariable<u32>::new_non_modified(bottom);
  return slice;
}

inline std::string numbers(const TextureSlice& s) {
  const Rect<u32>& r = s.texture_region.get();
  return fmt::format("({}, {}, {}, {}) L{} T{} R{} B{}", r.x(), r.y(), r.w(), r.h(), s.left_margin.get(),
                     s.top_margin.get(), s.right_margin.get(), s.bottom_margin.get());
}

// A user interface holding one slice editor; everything queued is routed by `pump`, and the
// editor's Slice reports are kept.
struct EditorUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> handle;
  std::vector<TextureSlice> reported;

  explicit EditorUi(TextureSlice slice) {
    handle = TextureSliceEditorBuilder(WidgetBuilder()).with_texture_slice(std::move(slice)).build(BuildContext(ui));
    ui_test::link(ui, handle, ui.root_canvas);
    pump();
  }
  // Looked up again on each call and dereferenced unchecked, so the editor must still exist.
  TextureSliceEditor& editor() { return *ui.try_get_of_mut<TextureSliceEditor>(handle); }
  void pump() {
    // The inner loop also drains messages posted while others are handled; the further rounds give
    // layout a chance to catch up with what those messages changed.
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        const auto* slice = message->data<TextureSliceEditorMessage>();
        // The sender check leaves out requests addressed to the editor, which carry the same
        // message type.
        if (slice != nullptr && message->is_from(handle)) reported.push_back(slice->value.value);
      }
    }
  }
  glm::vec2 place(Handle<Thumb> thumb) const { return ui.node(thumb).widget().desired_local_position.get(); }
  // The order is region min, region max, inner min, inner max; tests index the result by it.
  std::vector<glm::vec2> places() {
    TextureSliceEditor& e = editor();
    return {place(e.region_min_thumb), place(e.region_max_thumb), place(e.slice_min_thumb), place(e.slice_max_thumb)};
  }
  // A whole drag of `thumb` by `offset`, as the thumb posts it.
  void drag(Handle<Thumb> thumb, glm::vec2 offset, bool complete = true) {
    const Handle<UiNode> from = thumb.transmute<UiNode>();
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragStarted{glm::vec2(1.0f, 2.0f)})));
    // Each delta counts from the start of the drag, not from the step before. For an offset of 2
    // on a margin of 5 the steps are 1 and 2 and the result is 7; adding them up would give 8.
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragDelta{offset * 0.5f})));
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragDelta{offset})));
    if (complete) ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragCompleted{})));
    pump();
  }
};

// ---- The editor ------------------------------------------------------------------------------


}  // namespace torvu::texture_slice_test
