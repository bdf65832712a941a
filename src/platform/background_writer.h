#ifndef VONTRALE_PLATFORM_BACKGROUND_WRITER_H_
#define VONTRALE_PLATFORM_BACKGROUND_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "platform/quiet_thread.h"

// Writes text, in the order given, on a thread of its own. A terminal takes
// its text slowly, a few milliseconds for the progress lines of a large
// bank, and the work it reports goes on meanwhile. At most kMaxQueued bytes
// wait, so that a slow terminal holds the work back instead of memory
// growing. Where no thread can be started, the text is written at once.
class BackgroundWriter {
 public:
  // Writes all of `text`, or gives up on what cannot be written.
  using Write = std::function<void(const std::string& text)>;

  explicit BackgroundWriter(Write write);
  ~BackgroundWriter();  // writes what waits, then ends
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void write(const std::string& text);
  // Waits until everything given has been written.
  void finish();

  static constexpr size_t kMaxQueued = 1 << 20;

 private:
  void write_all();

  const Write write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string queued_;
  bool writing_ = false;  // the thread holds text it is writing
  bool stopping_ = false;
  bool started_ = false;
  QuietThread writer_;
};

#endif  // VONTRALE_PLATFORM_BACKGROUND_WRITER_H_
