#pragma once

// Writing the readable text notation.
//
// The pretty layout puts every item of a list, map or record on its own line, indented one
// level deeper than the bracket and followed by a comma (the last one too); the closing
// bracket stands on its own line at the outer level; empty brackets are written "()", "[]",
// "{}". Tuples, Some(...) and variant values stay on the line they start on, and what they
// hold is laid out at that line's level. No line break follows the final bracket.
#include <expected>
#include <string>
#include <string_view>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/notation/value.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// The default is the layout of every file the engine writes in the notation: line feeds,
// four spaces per level, one space after each colon, no record names, escaped texts.
struct PrettyConfig {
  std::string new_line = "\n";
  std::string indentor = "    ";
  std::string separator = " ";  // after each colon
  bool struct_names = false;    // write type names before records
  // Escape control, non-printable and combining characters; when false only the quote
  // and the backslash are escaped and everything else is written as it is.
  bool escape_strings = true;
  bool compact = false;  // everything on one line, items separated by "," alone
  // Values nested deeper than this are an error (as on reading).
  usize depth_limit = 128;

  // One line, no spaces: (a:1,b:[1,2]).
  static PrettyConfig compact_form();
};

std::expected<std::string, NotationError> write_notation_value(const NotationValue& value,
                                                               const PrettyConfig& config = {});

// Appends `text` as a quoted string literal with the writer's escapes; invalid UTF-8 is an
// error (InvalidText) and appends nothing.
std::expected<void, NotationError> append_notation_string(std::string& out, std::string_view text);

// A text between double quotes with the writer's escapes, for messages: never fails, bytes
// that are not UTF-8 are shown as \xNN.
std::string notation_quoted(std::string_view text);

// True for a name that can stand before parentheses or as a field: [A-Za-z_][A-Za-z0-9_]*.
bool is_notation_identifier(std::string_view name);

}  // namespace torvu
