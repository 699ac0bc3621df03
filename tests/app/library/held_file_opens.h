#pragma once

// A seam for the tests of reads shared between threads: this test program
// defines open, open64 and pthread_cond_wait itself, so that a test can hold
// the first read of a file inside its open and see each thread that asks for
// the file either open it too or begin to wait for the first.

#include <string>

namespace vornel::test {

// From its making until its end, holds the first open of the file at `path`
// (on any thread) until letGo(), and counts every open of it.
class HeldFileOpens {
 public:
  explicit HeldFileOpens(std::string path);
  ~HeldFileOpens();
  HeldFileOpens(const HeldFileOpens &) = delete;
  HeldFileOpens &operator=(const HeldFileOpens &) = delete;

  // Said on a thread before it asks for the file: its first open of the
  // file, or its first wait on a condition variable, counts as its arrival.
  static void asking();

  void awaitFirstOpen() const;
  // Until `askers` threads that said they ask have arrived.
  void awaitArrivals(int askers) const;
  void letGo();
  int opens() const;
};

}  // namespace vornel::test
