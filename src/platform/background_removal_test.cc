#include "platform/background_removal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

TEST(BackgroundRemoval, EverythingGivenIsRemovedOnceBeforeItGoes) {
  // More than can wait at once, each removal slow enough that the giver
  // has to wait for room, and none removed twice.
  for (size_t count : {size_t{0}, size_t{1}, BackgroundRemoval::kQueued * 3}) {
    std::mutex mutex;
    std::multiset<std::string> removed;
    {
      BackgroundRemoval removal([&](const std::string& path) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::lock_guard<std::mutex> lock(mutex);
        removed.insert(path);
      });
      for (size_t i = 0; i < count; ++i)
        removal.remove("f" + std::to_string(i));
    }
    ASSERT_EQ(removed.size(), count);
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(removed.count("f" + std::to_string(i)), 1u) << i;
  }
}

}  // namespace
