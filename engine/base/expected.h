#pragma once

#include <utility>
#include <variant>

namespace vornel {

// A value or the error that prevented it: the engine's one result type, a
// stand-in for std::expected until the build moves to C++23. Errors travel
// as values up to the C boundary, where they become the answer's texts.
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  // The error, where the value type could also be built from it.
  static Expected failure(E error) { return Expected(std::in_place_index<1>, std::move(error)); }

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T &value() & { return std::get<0>(state_); }
  const T &value() const & { return std::get<0>(state_); }
  T &&value() && { return std::get<0>(std::move(state_)); }
  T &operator*() & { return value(); }
  const T &operator*() const & { return value(); }
  T &&operator*() && { return std::move(*this).value(); }
  T *operator->() { return &value(); }
  const T *operator->() const { return &value(); }

  E &error() & { return std::get<1>(state_); }
  const E &error() const & { return std::get<1>(state_); }

 private:
  template <std::size_t I, class V>
  Expected(std::in_place_index_t<I> index, V &&v) : state_(index, std::forward<V>(v)) {}

  std::variant<T, E> state_;
};

}  // namespace vornel
