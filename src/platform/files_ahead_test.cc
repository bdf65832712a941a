#include "platform/files_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::string name_of(uint32_t index) {
  return "f" + std::to_string(index);
}

// Hands out handles 0, 1, 2 ... in the order it is called, and fails the
// file named `failing`. Each file stands under a temporary name of its own.
struct Creator {
  std::string failing;
  std::atomic<int> created{0};
  FilesAhead::Create function() {
    return [this](const std::string& name, std::string* temporary) {
      *temporary = "." + name;
      return name == failing ? -1 : created++;
    };
  }
};

// The handle of the file taken, or -1.
int take(FilesAhead& ahead, const std::string& name) {
  FilesAhead::Made made;
  if (!ahead.take(name, &made))
    return -1;
  EXPECT_EQ(made.name, name);
  EXPECT_EQ(made.temporary, "." + name);
  return made.handle;
}

TEST(FilesAhead, FilesComeInOrderAndNoneIsLost) {
  // Taking all, some, or none: every file made is either taken, in order,
  // or handed back by stop(), and never more than kAhead wait.
  for (uint32_t taking : {0u, 1u, 300u, 1000u}) {
    Creator creator;
    std::vector<int> handles;
    FilesAhead ahead(1000, name_of, creator.function());
    for (uint32_t i = 0; i < taking; ++i)
      handles.push_back(take(ahead, name_of(i)));
    std::vector<FilesAhead::Made> left = ahead.stop();
    for (uint32_t i = 0; i < taking; ++i)
      ASSERT_EQ(handles[i], static_cast<int>(i)) << taking;
    EXPECT_LE(left.size(), FilesAhead::kAhead) << taking;
    for (size_t k = 0; k < left.size(); ++k) {
      EXPECT_EQ(left[k].handle, static_cast<int>(taking + k)) << taking;
      EXPECT_EQ(left[k].name, name_of(static_cast<uint32_t>(taking + k)));
    }
    EXPECT_EQ(creator.created, static_cast<int>(taking + left.size()))
        << taking;
    EXPECT_TRUE(ahead.stop().empty());
  }
}

TEST(FilesAhead, FailedCreationStopsTheMaking) {
  Creator creator;
  creator.failing = name_of(5);
  FilesAhead ahead(1000, name_of, creator.function());
  for (uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(take(ahead, name_of(i)), static_cast<int>(i));
  // The caller creates the failing file itself, to find out why.
  EXPECT_LT(take(ahead, name_of(5)), 0);
  EXPECT_LT(take(ahead, name_of(6)), 0);
  EXPECT_TRUE(ahead.stop().empty());
  EXPECT_EQ(creator.created, 5);
}

TEST(FilesAhead, NameOutOfOrderIsNotGivenAnotherFile) {
  Creator creator;
  FilesAhead ahead(10, name_of, creator.function());
  EXPECT_EQ(take(ahead, name_of(0)), 0);
  EXPECT_LT(take(ahead, name_of(2)), 0);
  EXPECT_LT(take(ahead, "other"), 0);
  // What was made from file 1 on is handed back, file 1 among it.
  std::vector<FilesAhead::Made> left = ahead.stop();
  EXPECT_EQ(creator.created, static_cast<int>(1 + left.size()));
  if (!left.empty()) {
    EXPECT_EQ(left.front().name, name_of(1));
  }
}

TEST(FilesAhead, TakingPastTheLastFileGivesNothing) {
  Creator creator;
  FilesAhead ahead(2, name_of, creator.function());
  EXPECT_EQ(take(ahead, name_of(0)), 0);
  EXPECT_EQ(take(ahead, name_of(1)), 1);
  EXPECT_LT(take(ahead, name_of(2)), 0);
  EXPECT_TRUE(ahead.stop().empty());
}

}  // namespace
