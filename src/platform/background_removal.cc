/*
 * Removes paths on up to kRemovers threads, each running remove_all over one queue shared under
 * mutex_ and changed_; where no remover started, remove() calls the function on the caller's
 * thread. The giver blocks once kQueued paths wait, removers take up to kBatch at a time and wake
 * a blocked giver, and the destructor sets stopping_, after which each remover returns only once
 * the queue is empty.
 */
#include "platform/background_removal.h"

#include <algorithm>
#include <utility>

namespace {

// A remover takes a few names at a time, so that each takes the lock once
// per few removals and the others still find some.
constexpr size_t kBatch = 8;

}  // namespace

BackgroundRemoval::BackgroundRemoval(Remove remove)
    : remove_(std::move(remove)) {
  for (QuietThread& remover : removers_)
    started_ += remover.start([this] { remove_all(); }) ? 1 : 0;
}

BackgroundRemoval::~BackgroundRemoval() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (QuietThread& remover : removers_)
    remover.join();
}

void BackgroundRemoval::remove(std::string path) {
  if (started_ == 0) {
    remove_(path);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (queued_.size() >= kQueued) {
    giver_waits_ = true;
    // Resumes only below half, 128 of 256, so the giver sleeps through a run of removals instead
    // of waking for each one.
    changed_.wait(lock, [this] { return queued_.size() < kQueued / 2; });
    giver_waits_ = false;
  }
  queued_.push_back(std::move(path));
  const bool wake = removers_waiting_ > 0;
  lock.unlock();
  if (wake)
    changed_.notify_one();
}

void BackgroundRemoval::remove_all() {
  std::vector<std::string> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++removers_waiting_;
      changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      --removers_waiting_;
      // Every path queued before stopping is removed before join returns.
      if (queued_.empty())
        return;  // stopping, and nothing left
      const size_t taken = std::min(kBatch, queued_.size());
      batch.assign(std::make_move_iterator(queued_.begin()),
                   std::make_move_iterator(queued_.begin() + taken));
      queued_.erase(queued_.begin(), queued_.begin() + taken);
      if (giver_waits_ && queued_.size() < kQueued / 2)
        changed_.notify_all();
    }
    for (const std::string& path : batch)
      remove_(path);
  }
}
