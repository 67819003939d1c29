/*
 * Words each pool error as a sentence for people, choosing the text by the error's kind.
 */
#include "torvu-core/pool/pool_error.hpp"

#include <fmt/format.h>

namespace torvu {

// The kind also decides which value may be read: index() for InvalidIndex, generation() for
// InvalidGeneration, and the whole handle_ for the others. A new kind has to say here which of
// them it carries.
std::string PoolError::to_string() const {
  switch (kind_) {
    case Kind::InvalidIndex:
      return fmt::format("The index {} of the handle is invalid and does not point to any object!", index());
    case Kind::InvalidGeneration:
      return fmt::format(
          "The generation {} of the handle is invalid! It means that the object at the handle was freed and "
          "it "
          "position was taken by some other object.",
          generation());
    case Kind::WrongType:
      return fmt::format("The type of the object at the handle {} is different from what was requested!",
                         handle_);
    case Kind::NoObject:
      return fmt::format("There's no object at {} handle.", handle_);
    case Kind::NoSuchComponent:
      return fmt::format("An object at {} handle does not have such component.", handle_);
    case Kind::AlreadyBorrowedMutably:
      return fmt::format(
          "An object at {} handle cannot be borrowed immutably, because it is already borrowed mutably.",
          handle_);
    case Kind::AlreadyBorrowedImmutably:
      return fmt::format(
          "An object at {} handle cannot be borrowed mutably, because it is already borrowed immutably.",
          handle_);
    case Kind::InvalidDependentHandle:
      return fmt::format("Unable to fetch the dependent object by handle {}, because the handle is invalid!",
                         handle_);
  }
  // Reached only when kind_ matches no case, and the text is then empty. The switch has no
  // default, so a compiler can warn about an enumerator left out.
  return {};
}

}  // namespace torvu
