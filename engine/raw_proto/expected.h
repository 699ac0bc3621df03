#pragma once

#include <utility>
#include <variant>

namespace vornel::raw_proto {

// A value or the failure that prevented it; failures travel as values.
template <class T, class E>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T &value() { return std::get<0>(state_); }
  const T &value() const { return std::get<0>(state_); }
  E &error() { return std::get<1>(state_); }
  const E &error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace vornel::raw_proto
