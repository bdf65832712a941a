#ifndef VONTRALE_PLATFORM_REMOVAL_THREAD_H_
#define VONTRALE_PLATFORM_REMOVAL_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Removes files on threads of their own, several at once. On a disk that
// discards the blocks of a removed file, a removal waits for the device,
// longer than writing a small file takes: the files replaced on a rerun are
// removed while the next ones are written. At most kQueued wait; the
// destructor removes them all before it returns.
class RemovalThread {
 public:
  using Remove = std::function<void(const std::string& path)>;

  explicit RemovalThread(Remove remove);
  ~RemovalThread();
  RemovalThread(const RemovalThread&) = delete;
  RemovalThread& operator=(const RemovalThread&) = delete;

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
  std::vector<std::thread> removers_;
};

#endif  // VONTRALE_PLATFORM_REMOVAL_THREAD_H_
