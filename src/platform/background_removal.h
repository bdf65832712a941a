#ifndef VONTRALE_PLATFORM_BACKGROUND_REMOVAL_H_
#define VONTRALE_PLATFORM_BACKGROUND_REMOVAL_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/quiet_thread.h"

// Removes files on threads of their own, several at once. On a disk that
// discards the blocks of a removed file, a removal waits for the device,
// longer than writing a small file takes: the files replaced on a rerun are
// removed while the next ones are written. At most kQueued wait; the
// destructor removes them all before it returns.
class BackgroundRemoval {
 public:
  using Remove = std::function<void(const std::string& path)>;

  explicit BackgroundRemoval(Remove remove);
  ~BackgroundRemoval();
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

  void remove(std::string path);

  static constexpr size_t kQueued = 256;
  // Removals wait for the device, not the processor: several at once.
  static constexpr size_t kRemovers = 4;

 private:
  void remove_all();

  const Remove remove_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> queued_;
  bool stopping_ = false;
  size_t removers_waiting_ = 0;
  bool giver_waits_ = false;
  QuietThread removers_[kRemovers];
  size_t started_ = 0;  // removers running
};

#endif  // VONTRALE_PLATFORM_BACKGROUND_REMOVAL_H_
