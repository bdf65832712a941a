// GoogleTest's Notification, for the win32 thread model of mingw-w64, whose
// C++ library has no std::mutex or std::condition_variable. Force-included
// ahead of GoogleTest's headers in the Windows build; the tool is built with
// that thread model so that it links no pthread emulation.
#ifndef VONTRALE_TESTS_GTEST_WIN32_NOTIFICATION_H_
#define VONTRALE_TESTS_GTEST_WIN32_NOTIFICATION_H_

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace internal
}  // namespace testing

#endif  // VONTRALE_TESTS_GTEST_WIN32_NOTIFICATION_H_
