#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace torvu {

template <class Signature>
class FunctionRef;

namespace function_ref_detail {
// How the call passes an argument on to the callable: numbers and pointers in registers, the
// rest by reference, so that a view just built by the caller is not copied through the stack
// once more (a store-forwarding stall on every reflected answer). Decided without the type's
// definition: the operation tables name callbacks of views not yet defined.
template <class T>
using Forwarded = std::conditional_t<std::is_scalar_v<T>, T, T&&>;
}  // namespace function_ref_detail

// A non-owning reference to a callable: two pointers, no allocation. Reflection hands its
// answers to callbacks of this type ("called exactly once, before the call returns"), so the
// referenced callable only has to outlive the call it is passed to. Never store one.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
      FunctionRef(F&& f)
  noexcept  // NOLINT(google-explicit-constructor): lambdas convert implicitly
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, function_ref_detail::Forwarded<Args>... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(object), std::forward<Args>(args)...);
        }) {}

  FunctionRef(const FunctionRef&) noexcept = default;
  FunctionRef& operator=(const FunctionRef&) noexcept = default;

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, function_ref_detail::Forwarded<Args>...);
};

}  // namespace torvu
