/*
 * Runs run_decrunch against an in-memory file system and a console that captures everything
 * printed, then checks the exact output text, the exit status and which files were written. Tests
 * use the three-sample bank at sounds/sfx.sbk or add their own, and tests that loop over cases
 * clear the captured text between runs.
 */
#include "cli/driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "bank_builder.h"
#include "fake_file_system.h"

// The driver against a file system in memory, for the failures that a bank
// on a real disk cannot be made to show. The end-to-end tests cover the rest.

namespace {

const char kProgress1of2[] = "progress: 1 of 2 files extracted ...\r";

// Must match the driver's banner byte for byte; after_banner() checks it and strips it off.
const char kBanner[] =
    "Vontrale audio files decruncher by the decrunch developers, "
    "dev@example.org,\n\nusage: vontrale_decrunch.exe "
    "some_sample_file.sbk\n\n";

class CapturingConsole final : public Console {
 public:
  void print(const std::string& text) override { text_ += text; }
  // Each flush records how much text had been printed by then, so a test can check where output
  // was sent out.
  void flush() override { flushed_at_.push_back(text_.size()); }
  std::string text_;
  std::vector<size_t> flushed_at_;  // how much had been printed
};

// Counts calls across the whole test binary, so a test that uses no_memory_for_the_second must
// reset it first; the second call gets no buffer.
int allocations;
std::unique_ptr<unsigned char[]> no_memory_for_the_second(size_t size) {
  return ++allocations == 2 ? nullptr : allocate_copy_buffer(size);
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three samples sharing one PCM format, each with one byte of data.
    Bytes format = pcm_format(1, 8000, 8);
    file_system_.banks["sounds/sfx.sbk"] = FakeBank::of(BankBuilder()
                                                            .add(format, {1})
                                                            .add(format, {2})
                                                            .add(format, {3})
                                                            .build());
  }
  int run(BufferAllocator allocate = allocate_copy_buffer) {
    return run_decrunch({"sounds/sfx.sbk"}, file_system_, console_, allocate);
  }
  std::string after_banner() {
    EXPECT_EQ(console_.text_.substr(0, sizeof kBanner - 1), kBanner);
    return console_.text_.substr(sizeof kBanner - 1);
  }
  size_t file_size(const std::string& name) {
    auto file = file_system_.files.find("sounds/data_sfx/" + name);
    // An absent file reads as size 0.
    return file == file_system_.files.end() ? 0 : file->second.size();
  }

  FakeFileSystem file_system_;
  CapturingConsole console_;
};

TEST_F(DriverTest, Succeeds) {
  EXPECT_EQ(run(), 0);
  // The banner's first line fits an 80-column console without wrapping.
  EXPECT_LE(console_.text_.find('\n'), 79u);
  EXPECT_EQ(after_banner(),
            "progress: 1 of 3 files extracted ...\r"
            "progress: 2 of 3 files extracted ...\r"
            "progress: 3 of 3 files extracted ...\r"
            "\n\nAll done.\n\n");
  EXPECT_EQ(file_system_.directories,
            (std::set<std::string>{"sounds/data_sfx"}));
  // 45 bytes: the 44-byte header that an empty sample's file has in CountsAndIndicesPrintUnsigned,
  // plus one data byte.
  EXPECT_EQ(file_size("sample0002.wav"), 45u);
}

TEST_F(DriverTest, UnreadableBank) {
  const struct {
    uint64_t fail_reads_from;
    const char* progress;
  } cases[] = {
      {0, ""},                                         // the header
      {50, "progress: 1 of 3 files extracted ...\r"},  // sample 1's record
  };
  for (const auto& c : cases) {
    console_.text_.clear();
    file_system_.banks["sounds/sfx.sbk"].fail_reads_from = c.fail_reads_from;
    // Both cases exit 1, the status a failed read gets whether it hits the header or a sample's
    // record.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(after_banner(), std::string(c.progress) +
                                  "Error - can't read sample file "
                                  "\"sounds/sfx.sbk\"!\n\n");
  }
}

TEST_F(DriverTest, NoMemoryStopsTheRun) {
  // Reset, so the refusal falls on sample 1 and sample 0 is written whole.
  allocations = 0;
  EXPECT_EQ(run(no_memory_for_the_second), 4);
  EXPECT_EQ(after_banner(),
            "progress: 1 of 3 files extracted ...\r"
            "Error - can't allocate memory!\n\n");
  EXPECT_EQ(file_size("sample0000.wav"), 45u);
  for (const char* absent : {"sample0001.wav", "sample0002.wav"})
    EXPECT_EQ(
        file_system_.files.count(std::string("sounds/data_sfx/") + absent), 0u)
        << absent;
}

TEST_F(DriverTest, RequestToStopEndsTheRunWithoutAMessage) {
  // Each small sample is one write: a request after the first stops the
  // run before the second, and one after the last before "All done".
  for (size_t writes : {1, 3}) {
    console_.text_.clear();
    file_system_.files.clear();
    file_system_.write_calls.clear();
    file_system_.current_directory.clear();
    // After 1 write, the check before sample 1 sees the request; after 3, the check after the loop
    // does, so all three files exist.
    file_system_.interrupt_after_writes = writes;
    EXPECT_EQ(run(), kExitInterrupted);
    EXPECT_EQ(after_banner(), writes == 1
                                  ? "progress: 1 of 3 files extracted ...\r"
                                  : "progress: 1 of 3 files extracted ...\r"
                                    "progress: 2 of 3 files extracted ...\r"
                                    "progress: 3 of 3 files extracted ...\r");
    EXPECT_EQ(file_system_.files.size(), writes);
  }
}

TEST_F(DriverTest, MessagesAndProgressBeforeALongSampleGoOutAtOnce) {
  const Bytes format = pcm_format(1, 8000, 8);
  file_system_.banks["sounds/long.sbk"] = FakeBank::of(
      BankBuilder().add(format, {1}).add(format, Bytes(kLongCopy, 2)).build());
  EXPECT_EQ(run_decrunch({"sounds/long.sbk"}, file_system_, console_), 0);
  const size_t banner = sizeof kBanner - 1;
  const size_t first_line = banner + std::string(kProgress1of2).size();
  // Three flushes: the banner, the first progress line before the long second sample, and the end;
  // the short first sample triggers none of its own.
  EXPECT_EQ(console_.flushed_at_,
            (std::vector<size_t>{banner, first_line, console_.text_.size()}));
}

TEST_F(DriverTest, FailedWriteOrCloseStopsTheRun) {
  for (bool fail_close : {false, true}) {
    console_.text_.clear();
    file_system_.files.clear();
    file_system_.current_directory.clear();
    // 45 + 44 lets through the first file, 45 bytes, and the second's 44-byte header, so its data
    // write fails; with close failing instead, the first file fails before any progress line.
    file_system_.write_budget = fail_close ? SIZE_MAX : 45 + 44;
    file_system_.fail_close = fail_close;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(
        after_banner(),
        std::string(fail_close ? ""
                               : "progress: 1 of 3 files extracted ...\r") +
            "Error - can't write output file \"" +
            (fail_close ? "sample0000.wav" : "sample0001.wav") + "\"!\n\n");
  }
}

TEST_F(DriverTest, OutputDirectoryThatCannotBeMadeOrEntered) {
  // Each refused path fails one of: entering the bank's directory, making
  // data_sfx, entering it.
  const struct {
    const char* bank;
    const char* refused;
    const char* shown;
  } cases[] = {
      {"sounds/sfx.sbk", "sounds", "sounds/data_sfx"},
      {"sounds/sfx.sbk", "sounds/data_sfx", "sounds/data_sfx"},
      {"sfx.sbk", "data_sfx", "data_sfx"},
  };
  for (const auto& c : cases) {
    // A fresh file system per case, so one case's refused directory does not reach the next.
    FakeFileSystem file_system;
    file_system.banks[c.bank] = file_system_.banks["sounds/sfx.sbk"];
    file_system.refuse_directory.insert(c.refused);
    console_.text_.clear();
    // Every case exits 3 and names the directory as the bank path places it, relative to where the
    // run started.
    EXPECT_EQ(run_decrunch({c.bank}, file_system, console_), 3);
    EXPECT_EQ(after_banner(), std::string("Error - can't create output "
                                          "directory \"") +
                                  c.shown + "\"!\n\n");
    EXPECT_TRUE(file_system.files.empty());
  }
}

TEST_F(DriverTest, CountsAndIndicesPrintUnsigned) {
  // 0x80000001 samples: the table alone is 8 GiB, read as zeros past the
  // first entries. Sample 0 is the header read as a record, with length 0;
  // sample 1's record, at 4, has the length 0xFFFFFFFF at 22.
  const uint32_t count = 0x80000001;
  Bytes head;
  for (uint32_t value : {1u, count, 0u, 4u, 0u, 0xFFFF0000u, 0x0000FFFFu}) {
    append_u32_le(head, value);
  }
  FakeBank bank = FakeBank::of(head);
  // Gives the bank the size its table needs without holding 8 GiB, so the header passes and the
  // run reaches the samples.
  bank.size = 8 + 4 * uint64_t{count};
  file_system_.banks["big.sbk"] = bank;
  EXPECT_EQ(run_decrunch({"big.sbk"}, file_system_, console_), 2);
  EXPECT_EQ(after_banner(),
            "progress: 1 of 2147483649 files extracted ...\r"
            "Error - invalid file format, sample 1 is too large for a WAV "
            "file!\n\n");
  // Sample 0 has length 0, so its file is the 44-byte header alone.
  EXPECT_EQ(file_system_.files["data_big/sample0000.wav"].size(), 44u);
}

}  // namespace
