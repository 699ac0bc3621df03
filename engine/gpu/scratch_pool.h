#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vornel::gpu {

// Scratch objects for the bands of a parallel pass. A band leases one for
// its duration and gives it back, so concurrent bands (nested ones too)
// never share an object, while later bands reuse what earlier ones grew.
// The pool holds at most as many objects as bands ever ran at once.
template <class T>
class ScratchPool {
 public:
  class Lease {
   public:
    Lease(ScratchPool &pool, std::unique_ptr<T> item) : pool_(pool), item_(std::move(item)) {}
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    ~Lease() { pool_.give_back(std::move(item_)); }

    T &operator*() const { return *item_; }
    T *operator->() const { return item_.get(); }

   private:
    ScratchPool &pool_;
    std::unique_ptr<T> item_;
  };

  Lease lease() {
    {
      std::lock_guard guard(lock_);
      if (!idle_.empty()) {
        std::unique_ptr<T> item = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(item));
      }
    }
    return Lease(*this, std::make_unique<T>());
  }

 private:
  void give_back(std::unique_ptr<T> item) {
    std::lock_guard guard(lock_);
    idle_.push_back(std::move(item));
  }

  std::mutex lock_;
  std::vector<std::unique_ptr<T>> idle_;
};

}  // namespace vornel::gpu
