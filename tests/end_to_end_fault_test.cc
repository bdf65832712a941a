// The real tool on a failing disk: a shim loaded with LD_PRELOAD fails one
// chosen system call, and each failure must give its message and status,
// leave the files before it complete, and never a byte out of place.
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "tool_fixture.h"
#include "wav/wav_header.h"

namespace {

class FaultTest : public ToolTest {
 protected:
  void SetUp() override {
    if (VONTRALE_EMULATED)
      GTEST_SKIP() << "a static program run by QEMU never loads the shim";
  }
  static RunOptions with_fault(const std::string& fault) {
    RunOptions options;
    options.launcher = {
        "env", "LD_PRELOAD=" FAULT_SHIM, "VONTRALE_FAULT=" + fault,
        // A sanitized tool must let the shim load first.
        "ASAN_OPTIONS=verify_asan_link_order=0:abort_on_error=1"};
    return options;
  }
  RunResult run_with_fault(const std::string& fault, const std::string& bank) {
    return run({bank}, with_fault(fault));
  }
  // The same for a run the fault ends by a signal, which run() refuses.
  RunResult run_ended_by(const std::string& fault) {
    RunOptions options = with_fault(fault);
    options.working_directory = dir_.path();
    return run_program(DECRUNCH_EXE, {"bank.sbk"}, options);
  }
};

// Three samples too large for the reader's window: each one's data is read
// on its own.
BankBuilder three_large_samples() {
  BankBuilder bank;
  for (unsigned char fill : {0x10, 0x20, 0x30})
    bank.add(pcm_format(1, 8000, 8), Bytes(100 * 1024 + fill, fill));
  return bank;
}

TEST_F(FaultTest, EachFailingCallGivesItsMessageAndKeepsEarlierFiles) {
  const std::string cant_read =
      "Error - can't read sample file \"bank.sbk\"!\n\n";
  const std::string cant_write =
      "Error - can't write output file \"sample0001.wav\"!\n\n";
  const std::string all_done = "\n\nAll done.\n\n";
  const struct {
    const char* fault;
    int status;
    std::string after_progress;  // what follows the progress lines
    uint32_t complete;           // samples done before the failure
  } cases[] = {
      // Reads: the header (8 bytes), a table window, then for each sample
      // a window from its record on, and its data, too large for the
      // window, straight into the copy buffer. Each sample is written,
      // header and data, with one writev.
      {"pread:1", 1, cant_read, 0},
      {"pread:5+", 1, cant_read, 1},
      // A failed read-ahead of the table or of a record: the bytes needed
      // are read alone, and it goes on.
      {"pread:2", 0, all_done, 3},
      {"pread:3", 0, all_done, 3},
      {"pread:4", 1, cant_read, 0},
      // A bank that gets shorter while it is read: a read gives nothing,
      // once or from then on, and the run must end, not wait for more.
      {"pread:4:eof", 1, cant_read, 0},
      {"pread:5+:eof", 1, cant_read, 1},
      {"writev:2", 3, cant_write, 1},
      {"writev:2+", 3, cant_write, 1},
      {"close:2", 3, cant_write, 1},
      // A short write is finished by the next.
      {"writev:2:short", 0, all_done, 3},
      {"writev:1+:short", 0, all_done, 3},
  };
  const BankBuilder bank = three_large_samples();
  for (const auto& c : cases) {
    write("bank.sbk", bank.build());
    std::filesystem::remove_all(path("data_bank"));
    RunResult result = run_with_fault(c.fault, "bank.sbk");
    EXPECT_EQ(result.exit_status, c.status) << c.fault;
    EXPECT_EQ(after_banner(result),
              progress_to(c.complete, 3) + c.after_progress)
        << c.fault;
    for (uint32_t i = 0; i < c.complete; ++i) {
      EXPECT_EQ(read_file(path("data_bank/" + sample_file_name(i))),
                bank.wav(i))
          << c.fault << " " << i;
    }
    // The failing sample leaves no file, half-written or temporary.
    if (c.status != 0) {
      EXPECT_EQ(list_directory(path("data_bank")), sample_names(c.complete))
          << c.fault;
    }
  }
}

TEST_F(FaultTest, LargeSampleIsWrittenWholeWhateverItsWritesTake) {
  // A sample larger than the copy buffer goes out a piece at a time: the
  // header with the first MiB, then a MiB a write. A write that takes half
  // is finished by the next; one that fails leaves no file.
  BankBuilder bank;
  Bytes data((size_t{3} << 20) + 1);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i % 251);
  bank.add(pcm_format(2, 44100, 16), data);
  write("big.sbk", bank.build());
  for (const char* fault :
       {"writev:1:short", "writev:2:short", "writev:4:short", "writev:3"}) {
    std::filesystem::remove_all(path("data_big"));
    RunResult result = run_with_fault(fault, "big.sbk");
    const bool fails = std::string(fault) == "writev:3";
    EXPECT_EQ(result.exit_status, fails ? 3 : 0) << fault;
    if (fails) {
      EXPECT_TRUE(list_directory(path("data_big")).empty()) << fault;
    } else {
      EXPECT_EQ(read_file(path("data_big/sample0000.wav")), bank.wav(0))
          << fault;
    }
  }
}

// A small sample, then one large enough to be written in several pieces,
// filled with `fill` so that two runs' files differ.
BankBuilder small_and_large(unsigned char fill) {
  BankBuilder bank;
  bank.add(pcm_format(1, 8000, 8), Bytes(100, fill))
      .add(pcm_format(2, 44100, 16), Bytes((size_t{3} << 20) + 1, fill));
  return bank;
}

TEST_F(FaultTest, SignalsEndTheRunCleanlyOnFirstRunAndRerun) {
  // A third sample, which the run never reaches.
  const auto three_samples = [](unsigned char fill) {
    BankBuilder bank = small_and_large(fill);
    bank.add(pcm_format(1, 8000, 8), Bytes(10, fill));
    return bank;
  };
  const BankBuilder old = three_samples(0x11);
  const BankBuilder fresh = three_samples(0x22);
  const struct {
    const char* name;
    int number;
  } signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
  for (const auto& s : signals) {
    for (bool rerun : {false, true}) {
      prepare_bank(fresh, rerun ? &old : nullptr);
      // The second sample's first write (of two) is interrupted.
      RunResult result = run_ended_by(std::string("writev:2:") + s.name);
      const std::string what = std::string(s.name) + (rerun ? " rerun" : "");
      // Ended by the signal itself, after writing out what it held back.
      EXPECT_EQ(result.signal, s.number) << what;
      EXPECT_EQ(result.exit_status, -1) << what;
      EXPECT_EQ(result.out, kBanner + progress_to(1, 3)) << what;
      // The first sample is new; the others are the old files or none, and
      // nothing temporary is left.
      expect_stopped_at(1, 3, rerun ? &old : nullptr, what);
      EXPECT_EQ(read_file(path("data_bank/sample0000.wav")), fresh.wav(0));
    }
  }
}

TEST_F(FaultTest, KillAtAnyMomentLeavesAtMostOneUnfinishedFile) {
  // SIGKILL, as from the OOM killer or `timeout -s KILL`, cannot be caught:
  // what the run leaves is what the files held at that moment. A first run
  // leaves the samples before it whole and the one being written perhaps
  // cut short; a rerun leaves every name holding a whole file, old or new,
  // and at most one temporary beside them.
  const auto four_samples = [](unsigned char fill) {
    BankBuilder bank = small_and_large(fill);
    bank.add(pcm_format(1, 8000, 8), Bytes(10, fill))
        .add(pcm_format(1, 8000, 8), Bytes(20, fill));
    return bank;
  };
  const BankBuilder old = four_samples(0x11);
  const BankBuilder fresh = four_samples(0x22);
  const struct {
    const char* fault;
    bool rerun;
    uint32_t whole;   // the leading samples whole and new
    bool unfinished;  // a first run: the next one cut short
  } cases[] = {
      // Writes: one for each small sample, four for the large second one.
      {"writev:1:KILL", false, 0, true},
      {"writev:3:KILL", false, 1, true},
      {"writev:6:KILL", false, 2, true},
      {"close:2:KILL", false, 2, false},
      {"writev:1:KILL", true, 0, false},
      {"writev:3:KILL", true, 1, false},
      {"close:2:KILL", true, 1, false},
      // The new file has taken the name; the old one is not yet removed.
      {"rename:2:KILL", true, 2, false},
  };
  for (const auto& c : cases) {
    prepare_bank(fresh, c.rerun ? &old : nullptr);
    RunResult result = run_ended_by(c.fault);
    const std::string what = std::string(c.fault) + (c.rerun ? " rerun" : "");
    EXPECT_EQ(result.signal, SIGKILL) << what;
    std::vector<std::string> names = list_directory(path("data_bank"));
    std::vector<std::string> samples, others;
    for (const std::string& name : names)
      (name[0] == '.' ? others : samples).push_back(name);
    if (!c.rerun) {
      EXPECT_EQ(samples, sample_names(c.whole + c.unfinished)) << what;
      EXPECT_TRUE(others.empty()) << what;
    } else {
      EXPECT_EQ(samples, sample_names(4)) << what;
      EXPECT_LE(others.size(), 1u) << what;
      for (const std::string& other : others)
        EXPECT_EQ(other.rfind(".sample", 0), 0u) << what << " " << other;
    }
    for (uint32_t i = 0; i < samples.size(); ++i) {
      const Bytes bytes = read_file(path("data_bank/" + samples[i]));
      if (i < c.whole) {
        EXPECT_EQ(bytes, fresh.wav(i)) << what << " " << i;
      } else if (c.rerun) {
        EXPECT_EQ(bytes, old.wav(i)) << what << " " << i;
      } else {
        // Cut short: a beginning of the new file, never the whole of it.
        const Bytes whole = fresh.wav(i);
        EXPECT_LT(bytes.size(), whole.size()) << what;
        EXPECT_EQ(bytes, Bytes(whole.begin(), whole.begin() + bytes.size()))
            << what;
      }
    }
  }
}

TEST_F(FaultTest, FullDiskAndFileSizeLimitKeepTheOldFile) {
  const BankBuilder old = small_and_large(0x11);
  const BankBuilder fresh = small_and_large(0x22);
  const std::string cant_write =
      "Error - can't write output file \"sample0001.wav\"!\n\n";
  for (bool size_limit : {false, true}) {
    for (bool rerun : {false, true}) {
      prepare_bank(fresh, rerun ? &old : nullptr);
      // A disk that fills up during the second sample, or a limit of 1 MiB.
      RunOptions options = with_fault(size_limit ? "" : "writev:3+");
      if (size_limit)
        options.file_size_limit = 1 << 20;
      RunResult result = run({"bank.sbk"}, options);
      const std::string what =
          std::string(size_limit ? "limit" : "full") + (rerun ? " rerun" : "");
      EXPECT_EQ(result.exit_status, 3) << what;
      EXPECT_EQ(after_banner(result), progress_to(1, 2) + cant_write) << what;
      expect_stopped_at(1, 2, rerun ? &old : nullptr, what);
    }
  }
}

TEST_F(FaultTest, FailedRenameKeepsTheOldFile) {
  const BankBuilder old = small_and_large(0x11);
  write("bank.sbk", old.build());
  ASSERT_EQ(run({"bank.sbk"}).exit_status, 0);
  write("bank.sbk", small_and_large(0x22).build());
  RunResult result = run_with_fault("rename:2", "bank.sbk");
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result),
            progress_to(1, 2) +
                "Error - can't write output file \"sample0001.wav\"!\n\n");
  expect_stopped_at(1, 2, &old, "rename");
}

}  // namespace
