#pragma once
// Working storage kept per thread and reused from call to call, so that a hot path grows its
// lists once instead of allocating them on every call. One caller at a time holds a thread's
// storage: a call that comes back in while it is held (a reader's callback that starts another
// read, say) gets a hold without it and does without, or with storage of its own.
//
//   ThreadScratchHold<PoseLists> hold;   // one storage per type and thread
//   if (!hold.held()) return;
//   PoseLists& lists = hold.get();
#include "util/fault.hpp"

namespace brisklume {

template <class T>
class ThreadScratchHold {
 public:
  ThreadScratchHold() : slot_(thread_slot()), held_(!slot_.busy) {
    if (held_) slot_.busy = true;
  }
  ~ThreadScratchHold() {
    if (held_) slot_.busy = false;
  }
  ThreadScratchHold(const ThreadScratchHold&) = delete;
  ThreadScratchHold& operator=(const ThreadScratchHold&) = delete;

  // False while an outer hold on the same thread has the storage.
  bool held() const { return held_; }

  // The thread's storage, as the last holder left it (Fault unless held).
  T& get() {
    check(held_, "thread scratch used without holding it");
    return slot_.value;
  }

 private:
  struct Slot {
    T value{};
    bool busy = false;
  };

  static Slot& thread_slot() {
    thread_local Slot slot;
    return slot;
  }

  Slot& slot_;
  bool held_;
};

}  // namespace brisklume
