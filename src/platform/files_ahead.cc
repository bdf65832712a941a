#include "platform/files_ahead.h"

#include <utility>

namespace {

// The thread sleeps while kAhead files wait, until three quarters of them
// have been taken; the taker, once it has had to wait, until half are
// ready. So the two wake each other once per many files, not once per file,
// and whichever is slower never waits.
constexpr uint32_t kWakeMaker = FilesAhead::kAhead / 4;
constexpr uint32_t kWakeTaker = FilesAhead::kAhead / 2;

}  // namespace

FilesAhead::FilesAhead(uint32_t count, NameOf name_of, Create create)
    : count_(count),
      name_of_(std::move(name_of)),
      create_(std::move(create)),
      ring_(kAhead) {
  if (!maker_.start([this] { make_all(); }))
    finished_ = true;  // nothing is made ahead
}

FilesAhead::~FilesAhead() {
  stop();
}

void FilesAhead::make_all() {
  for (uint32_t index = 0; index < count_; ++index) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (made_ - taken_ == kAhead) {
        maker_waits_ = true;
        changed_.wait(
            lock, [this] { return stopping_ || made_ - taken_ <= kWakeMaker; });
        maker_waits_ = false;
      }
      if (stopping_)
        break;
    }
    Made made;
    made.name = name_of_(index);
    made.handle = create_(made.name, &made.temporary);
    const bool failed = made.handle < 0;
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ring_[index % kAhead] = std::move(made);
      ++made_;
      wake = taker_waits_ && made_ - taken_ >= kWakeTaker;
    }
    // Woken outside the lock, so that the taker does not wake into it.
    if (wake)
      changed_.notify_all();
    if (failed)
      break;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

bool FilesAhead::take(const std::string& name, Made* made) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (made_ == taken_ && !finished_) {
    taker_waits_ = true;
    changed_.wait(lock,
                  [this] { return finished_ || made_ - taken_ >= kWakeTaker; });
    taker_waits_ = false;
  }
  if (made_ == taken_)
    return false;
  Made& next = ring_[taken_ % kAhead];
  if (next.name != name || next.handle < 0)
    return false;
  ++taken_;
  const bool wake = maker_waits_ && made_ - taken_ <= kWakeMaker;
  *made = std::move(next);
  next.handle = -1;
  lock.unlock();
  if (wake)
    changed_.notify_all();
  return true;
}

std::vector<FilesAhead::Made> FilesAhead::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  maker_.join();
  std::vector<Made> left;
  for (; taken_ < made_; ++taken_) {
    Made& made = ring_[taken_ % kAhead];
    if (made.handle >= 0)
      left.push_back(std::move(made));
  }
  return left;
}
