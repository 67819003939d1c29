// The value family's members that are engine values (numbers, texts, rectangles, ranges,
// colours, curves), made once: each boxes its value with its reflection table. Units of their own
// that read no UI header, the vectors and the matrices apart (value_family_vectors.cpp,
// value_family_matrices.cpp), each family's tables being most of a unit's compile time; the UI
// values are in value_family_ui.cpp.
#include <filesystem>
#include <optional>
#include <string>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-math/rect.hpp"
#include "value_family_members.hpp"

namespace torvu::inspector {

#define TORVU_VALUE_OPTIONAL(T) TORVU_VALUE_MEMBER(std::optional<T>)
#define TORVU_VALUE_RECT(T) TORVU_VALUE_MEMBER(Rect<T>) TORVU_VALUE_MEMBER(std::optional<Rect<T>>)
#define TORVU_VALUE_RANGE(T) TORVU_VALUE_MEMBER(Range<T>)

TORVU_VALUE_MEMBER(bool)
TORVU_VALUE_MEMBER(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_MEMBER)
TORVU_VALUE_OPTIONAL(bool)
TORVU_VALUE_OPTIONAL(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_OPTIONAL)
TORVU_VALUE_MEMBER(std::string)
TORVU_VALUE_MEMBER(ImmutableString)
TORVU_VALUE_MEMBER(std::u32string)
TORVU_VALUE_MEMBER(std::filesystem::path)
TORVU_VALUE_MEMBER(Uuid)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RECT)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RANGE)
TORVU_VALUE_MEMBER(Color)
TORVU_VALUE_MEMBER(ColorGradient)
TORVU_VALUE_MEMBER(Curve)

}  // namespace torvu::inspector
