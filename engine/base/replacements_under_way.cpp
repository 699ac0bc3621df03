#include "base/replacements_under_way.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vornel::files {

namespace {

struct UnderWay {
  std::atomic<bool> abandoned = false;
  std::mutex lock;  // for `in_place` alone, never across a call on a file
  std::condition_variable settled;
  int in_place = 0;
};

// Never destroyed: a writer thread may still run while the process exits.
UnderWay &under_way() {
  static UnderWay *const all = new UnderWay;
  return *all;
}

}  // namespace

bool replacements_abandoned() { return under_way().abandoned; }

void give_up_replacements(std::chrono::milliseconds wait) {
  UnderWay &all = under_way();
  all.abandoned = true;
  std::unique_lock<std::mutex> hold(all.lock);
  all.settled.wait_for(hold, wait, [&all] { return all.in_place == 0; });
}

RewriteUnderWay::RewriteUnderWay() {
  UnderWay &all = under_way();
  const std::lock_guard<std::mutex> hold(all.lock);
  ++all.in_place;
}

RewriteUnderWay::~RewriteUnderWay() {
  UnderWay &all = under_way();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (--all.in_place == 0) all.settled.notify_all();
}

}  // namespace vornel::files
