#pragma once

namespace vornel::kit {

// Stores the value and emits the owner's change signal; a value equal to the
// one held changes nothing and notifies nobody. True when it changed.
template <class Owner, class T>
bool assignNotifying(Owner &owner, T &field, const T &value, void (Owner::*changed)()) {
  if (field == value) return false;
  field = value;
  emit(owner.*changed)();
  return true;
}

}  // namespace vornel::kit
