#include "platform/background_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A terminal that takes its time: what it shows, in order.
struct SlowTerminal {
  std::mutex mutex;
  std::string shown;
  BackgroundWriter::Write function() {
    return [this](const std::string& text) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard<std::mutex> lock(mutex);
      shown += text;
    };
  }
  std::string seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return shown;
  }
};

TEST(BackgroundWriter, TextArrivesWholeAndInOrder) {
  // Small pieces, and pieces larger than may wait at once: after finish(),
  // and after the writer goes, the terminal shows all of it, in order.
  const std::string large(BackgroundWriter::kMaxQueued + 7, 'x');
  for (bool then_destroy : {false, true}) {
    SlowTerminal terminal;
    std::string expected;
    {
      BackgroundWriter writer(terminal.function());
      for (int i = 0; i < 300; ++i) {
        const std::string line = "progress: " + std::to_string(i) + "\r";
        writer.write(line);
        expected += line;
        if (i % 100 == 0) {
          writer.write(large);
          expected += large;
        }
      }
      if (!then_destroy) {
        writer.finish();
        EXPECT_EQ(terminal.seen(), expected);
        writer.write("end");
        expected += "end";
      }
    }
    EXPECT_EQ(terminal.seen(), expected) << then_destroy;
  }
}

}  // namespace
