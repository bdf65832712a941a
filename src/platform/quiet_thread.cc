#include "platform/quiet_thread.h"

#include <signal.h>

#include <utility>

namespace {

// Opening, closing and removing files need little: sanitizers included,
// a tenth of this.
constexpr size_t kStackSize = 512 * 1024;

}  // namespace

bool QuietThread::start(std::function<void()> work) {
  if (running_)
    return false;
  work_ = std::move(work);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0)
    return false;
  ::pthread_attr_setstacksize(&attributes, kStackSize);
  // The thread starts with the mask of the one that makes it.
  sigset_t stops, old;
  sigemptyset(&stops);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&stops, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &stops, &old);
  running_ = ::pthread_create(&thread_, &attributes, run, this) == 0;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::pthread_attr_destroy(&attributes);
  return running_;
}

void QuietThread::join() {
  if (running_)
    ::pthread_join(thread_, nullptr);
  running_ = false;
}

void* QuietThread::run(void* self) {
  static_cast<QuietThread*>(self)->work_();
  return nullptr;
}
