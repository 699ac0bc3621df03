#pragma once

#include <functional>
#include <utility>

namespace vornel::kit {

// A two-way connection to one value that someone else owns: controls read
// and write through it and never keep the value themselves. GUI thread only.
template <typename T>
struct Binding {
  std::function<T()> get{};
  std::function<void(T)> set{};

  T operator()() const { return get(); }
  void write(T value) const { set(std::move(value)); }
};

using ValueBinding = Binding<double>;

}  // namespace vornel::kit
