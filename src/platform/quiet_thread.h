#ifndef VONTRALE_PLATFORM_QUIET_THREAD_H_
#define VONTRALE_PLATFORM_QUIET_THREAD_H_

#include <pthread.h>

#include <functional>

// A POSIX thread for the file work done beside the main one. It never
// takes the requests to stop (an interrupt, a hang-up, a termination),
// which must interrupt the main thread's writes instead, and it runs on a
// small stack, so that it costs little of an address-space limit.
class QuietThread {
 public:
  QuietThread() = default;
  ~QuietThread() { join(); }
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;

  // Starts `work`; false when the system refuses another thread (a limit
  // on threads or on address space), and nothing runs then.
  bool start(std::function<void()> work);
  // Waits for the work to end, if it was started.
  void join();

 private:
  static void* run(void* self);

  std::function<void()> work_;
  pthread_t thread_{};
  bool running_ = false;
};

#endif  // VONTRALE_PLATFORM_QUIET_THREAD_H_
