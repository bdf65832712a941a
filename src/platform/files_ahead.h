#ifndef VONTRALE_PLATFORM_FILES_AHEAD_H_
#define VONTRALE_PLATFORM_FILES_AHEAD_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/quiet_thread.h"

// Creates a run's files ahead of need, in their order, on a thread of its
// own: creating a file costs a search of its directory and an inode, about
// as much as writing a small sample into it, so on a machine with two cores
// the two overlap. Files are taken in the same order; a failed creation
// stops the thread, and the caller then creates that file itself, to find
// out why, as it does when no thread can be started. At most kAhead files
// wait to be taken; stop() hands back those never taken, for the caller to
// remove.
class FilesAhead {
 public:
  struct Made {
    int handle = -1;  // what `create` returned; negative when it failed
    std::string name;
    std::string temporary;  // where `create` made it, if not under `name`
  };
  // Creates the file `name`, or one to stand in for it under the name it
  // sets in *temporary; a negative result means it failed.
  using Create =
      std::function<int(const std::string& name, std::string* temporary)>;
  using NameOf = std::function<std::string(uint32_t index)>;

  FilesAhead(uint32_t count, NameOf name_of, Create create);
  ~FilesAhead();
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // Takes the next file, made ahead, when `name` is the next name and its
  // creation succeeded; otherwise false, and nothing more is made ahead.
  bool take(const std::string& name, Made* made);
  // Stops the thread; returns the files it made that were never taken.
  std::vector<Made> stop();

  static constexpr uint32_t kAhead = 128;

 private:
  void make_all();

  const uint32_t count_;
  const NameOf name_of_;
  const Create create_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Made> ring_;  // file i in ring_[i % kAhead]
  uint32_t made_ = 0;       // files made (or failed) so far
  uint32_t taken_ = 0;      // files taken
  bool stopping_ = false;
  bool finished_ = false;  // the thread makes no more
  bool maker_waits_ = false, taker_waits_ = false;
  QuietThread maker_;
};

#endif  // VONTRALE_PLATFORM_FILES_AHEAD_H_
