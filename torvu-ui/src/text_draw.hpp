#pragma once

// The glyph passes shared by the text widget and the text box: shadows beneath, then the text,
// consecutive glyphs of one brush, font, page and height in one command.
#include <glm/vec2.hpp>

namespace torvu {

class DrawingContext;
class FormattedText;
class Widget;

// Every glyph rectangle is moved by `shift` (the text box's scroll).
void draw_text_glyphs(DrawingContext& ctx, const Widget& widget, const FormattedText& text, glm::vec2 shift);

}  // namespace torvu
