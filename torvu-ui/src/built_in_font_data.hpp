/*
 * Pairs each font's byte array with its size and hands the two out as a read-only span.
 */
#pragma once

// The bytes of the four built-in fonts, generated at build time (see torvu-ui/CMakeLists.txt).
#include <cstddef>
#include <span>

#include "torvu-core/types.hpp"

namespace torvu::built_in_font_data {

// The array has no bound here, so sizeof cannot give its length; the size constant has to come
// with it.
extern const unsigned char kRegular[];
extern const std::size_t kRegularSize;
extern const unsigned char kBold[];
extern const std::size_t kBoldSize;
extern const unsigned char kItalic[];
extern const std::size_t kItalicSize;
extern const unsigned char kBoldItalic[];
extern const std::size_t kBoldItalicSize;

// The span points at the array itself, with no copy.
inline std::span<const u8> regular() { return {kRegular, kRegularSize}; }
inline std::span<const u8> bold() { return {kBold, kBoldSize}; }
inline std::span<const u8> italic() { return {kItalic, kItalicSize}; }
inline std::span<const u8> bold_italic() { return {kBoldItalic, kBoldItalicSize}; }

}  // namespace torvu::built_in_font_data
