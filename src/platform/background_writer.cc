/*
 * Appends each text to one queued string, which a single thread hands whole to the write function,
 * so order is kept; where that thread did not start, write() writes at once. writing_ covers text
 * held outside the lock, so finish() waits for both an empty queue and an idle thread.
 */
#include "platform/background_writer.h"

#include <utility>

BackgroundWriter::BackgroundWriter(Write write) : write_(std::move(write)) {
  started_ = writer_.start([this] { write_all(); });
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void BackgroundWriter::write(const std::string& text) {
  if (!started_) {
    write_(text);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A text larger than kMaxQueued still goes in whole once the queue is below that limit.
    changed_.wait(lock, [this] { return queued_.size() < kMaxQueued; });
    queued_ += text;
  }
  changed_.notify_all();
}

void BackgroundWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void BackgroundWriter::write_all() {
  std::string text;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writing_ = false;
      changed_.notify_all();
      changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      if (queued_.empty())
        return;  // stopping, and nothing left
      text.clear();
      text.swap(queued_);
      writing_ = true;
    }
    changed_.notify_all();
    write_(text);
  }
}
