#include "base/put_right_listener.h"

#include <mutex>

namespace vornel::files {

namespace {

struct Listener {
  std::mutex lock;  // never held while the listener runs
  std::function<void(const std::string &photo)> told;
};

Listener &listener() {
  // Never destroyed: a writer thread may still settle a photo while the
  // process exits.
  static Listener *const one = new Listener;
  return *one;
}

}  // namespace

void set_put_right_listener(std::function<void(const std::string &photo)> told) {
  Listener &one = listener();
  const std::lock_guard<std::mutex> hold(one.lock);
  one.told = std::move(told);
}

void tell_put_right(const std::string &photo) {
  std::function<void(const std::string &photo)> told;
  {
    Listener &one = listener();
    const std::lock_guard<std::mutex> hold(one.lock);
    told = one.told;
  }
  if (told) told(photo);
}

}  // namespace vornel::files
