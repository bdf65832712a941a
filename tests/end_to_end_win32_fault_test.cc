// The Windows tool on a failing disk, with a locked old file, and stopped
// by Ctrl-C: vontrale_decrunch_faults.exe fails the Windows call a test
// names, and each failure must give its message and status, and leave no
// partial or temporary file behind.
#include <windows.h>

#include <filesystem>
#include <sstream>

#include "tool_fixture.h"
#include "wav/wav_header.h"

namespace {

class Win32FaultTest : public ToolTest {
 protected:
  // Runs the faulty tool on `bank` with VONTRALE_FAULT set to `fault`.
  RunResult run_with_fault(const std::string& fault, const std::string& bank) {
    SetEnvironmentVariableA("VONTRALE_FAULT", fault.c_str());
    RunOptions options;
    options.working_directory = dir_.path();
    RunResult result = run_program(FAULTY_DECRUNCH_EXE, {bank}, options);
    SetEnvironmentVariableA("VONTRALE_FAULT", nullptr);
    EXPECT_FALSE(result.timed_out) << fault;
    EXPECT_TRUE(text_from_output(result.out, &result.out)) << fault;
    return result;
  }
  // Three samples larger than the reader's read-ahead, filled with `fill`.
  static BankBuilder large_samples(unsigned char fill) {
    BankBuilder bank;
    for (int i = 0; i < 3; ++i)
      bank.add(pcm_format(1, 8000, 8), Bytes(100 * 1024 + i, fill));
    return bank;
  }
};

TEST_F(Win32FaultTest, EachFailingCallGivesItsMessageAndLeavesNoPartialFile) {
  const std::string cant_read =
      "Error - can't read sample file \"bank.sbk\"!\n\n";
  const auto cant = [](const char* what, int index) {
    return std::string("Error - can't ") + what + " output file \"" +
           sample_file_name(index) + "\"!\n\n";
  };
  const struct {
    const char* fault;
    int status;
    std::string message;
    uint32_t complete;  // samples done before the failure
  } cases[] = {
      // The bank's header, then a record and its data, read by piece.
      {"ReadFile:1", 1, cant_read, 0},
      {"ReadFile:5+", 1, cant_read, 1},
      // The first CreateFileW opens the bank.
      {"CreateFileW:2", 3, cant("create", 0), 0},
      {"CreateFileW:3", 3, cant("create", 1), 1},
      {"WriteFile:1+", 3, cant("write", 0), 0},
      {"WriteFile:3", 3, cant("write", 1), 1},
      {"CloseHandle:2", 3, cant("write", 1), 1},
  };
  const BankBuilder bank = large_samples(0x33);
  write("bank.sbk", bank.build());
  for (const auto& c : cases) {
    std::filesystem::remove_all(path("data_bank"));
    RunResult result = run_with_fault(c.fault, "bank.sbk");
    EXPECT_EQ(result.exit_status, c.status) << c.fault;
    EXPECT_EQ(after_banner(result), progress_to(c.complete, 3) + c.message)
        << c.fault;
    EXPECT_EQ(list_directory(path("data_bank")), sample_names(c.complete))
        << c.fault;
    for (uint32_t i = 0; i < c.complete; ++i) {
      EXPECT_EQ(read_file(path("data_bank/" + sample_file_name(i))),
                bank.wav(i))
          << c.fault;
    }
  }
}

TEST_F(Win32FaultTest, ShortWritesAreFinishedByTheNext) {
  // WriteFile may take less than it was given and still succeed: the rest
  // must follow, or the file comes out short under a run that says "All
  // done". Each sample is written as its header, then its data.
  const BankBuilder bank = large_samples(0x44);
  write("bank.sbk", bank.build());
  for (const char* fault :
       {"WriteFile:2:short", "WriteFile:3:short", "WriteFile:1+:short"}) {
    std::filesystem::remove_all(path("data_bank"));
    RunResult result = run_with_fault(fault, "bank.sbk");
    EXPECT_EQ(result.exit_status, 0) << fault;
    EXPECT_EQ(after_banner(result), progress_to(3, 3) + "\n\nAll done.\n\n")
        << fault;
    expect_samples(path("data_bank"), bank);
  }
}

TEST_F(Win32FaultTest, RerunReplacesByRenamingAndKeepsALockedOldFile) {
  const BankBuilder old = large_samples(0x11);
  const BankBuilder fresh = large_samples(0x22);
  write("bank.sbk", old.build());
  ASSERT_EQ(run({"bank.sbk"}).exit_status, 0);
  // A failed rename, or a file another program holds open without letting
  // it be deleted: the old file stays whole.
  write("bank.sbk", fresh.build());
  RunResult result = run_with_fault("MoveFileExW:2", "bank.sbk");
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result),
            progress_to(1, 3) +
                "Error - can't write output file \"sample0001.wav\"!\n\n");
  expect_stopped_at(1, 3, &old, "failed rename");
  EXPECT_EQ(read_file(path("data_bank/sample0000.wav")), fresh.wav(0));

  HANDLE held = CreateFileW(
      native_path(path("data_bank/sample0002.wav")).wstring().c_str(),
      GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  result = run({"bank.sbk"});
  CloseHandle(held);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result),
            progress_to(2, 3) +
                "Error - can't write output file \"sample0002.wav\"!\n\n");
  expect_stopped_at(2, 3, &old, "held old file");
  EXPECT_EQ(read_file(path("data_bank/sample0001.wav")), fresh.wav(1));

  // Once it is free, the rerun replaces it.
  ASSERT_EQ(run({"bank.sbk"}).exit_status, 0);
  expect_samples(path("data_bank"), fresh);
}

TEST_F(Win32FaultTest, CtrlCAndCtrlBreakEndTheRunCleanly) {
  const BankBuilder old = large_samples(0x11);
  const BankBuilder fresh = large_samples(0x22);
  for (const char* event : {"CTRL_C", "CTRL_BREAK"}) {
    for (bool rerun : {false, true}) {
      prepare_bank(fresh, rerun ? &old : nullptr);
      // During the second sample's first write.
      RunResult result =
          run_with_fault(std::string("WriteFile:3:") + event, "bank.sbk");
      const std::string what = std::string(event) + (rerun ? " rerun" : "");
      // STATUS_CONTROL_C_EXIT, as Windows ends a program on Ctrl-C, after
      // writing out what was held back.
      EXPECT_EQ(static_cast<unsigned>(result.signal), 0xC000013Au) << what;
      EXPECT_EQ(result.out, kBanner + progress_to(1, 3)) << what;
      expect_stopped_at(1, 3, rerun ? &old : nullptr, what);
      EXPECT_EQ(read_file(path("data_bank/sample0000.wav")), fresh.wav(0));
    }
  }
}

TEST_F(Win32FaultTest, ReadThroughReadsAScatteredBankOnceInSequence) {
  // Records out of table order are read where they lie; first, the tool
  // reads the bank from its lowest record to its end once, piece after
  // piece, so that a cold disk or a network share serves it in sequence.
  BankBuilder bank;
  for (int i = 0; i < 4; ++i)
    bank.add(pcm_format(1, 8000, 8), Bytes(300 * 1024 + i, uint8_t(i)));
  Bytes bytes = bank.build();
  put_u32_le(bytes, 8, bank.record_position(3));  // the last record first
  put_u32_le(bytes, 8 + 4 * 3, bank.record_position(0));
  write("bank.sbk", bytes);
  const std::string log = path("reads.log");
  SetEnvironmentVariableA("VONTRALE_READ_THROUGH_LOG", log.c_str());
  RunResult result = run_with_fault("", "bank.sbk");
  SetEnvironmentVariableA("VONTRALE_READ_THROUGH_LOG", nullptr);
  EXPECT_EQ(result.exit_status, 0);
  for (uint32_t i : {0u, 1u, 2u, 3u}) {
    const size_t source = i == 0 ? 3 : i == 3 ? 0 : i;
    EXPECT_EQ(read_file(path("data_bank/" + sample_file_name(i))),
              bank.wav(source))
        << i;
  }
  Bytes text = read_file(log);
  std::istringstream lines(std::string(text.begin(), text.end()));
  uint64_t expected = bank.record_position(0), at = 0, length = 0;
  size_t reads = 0;
  while (lines >> at >> length) {
    EXPECT_EQ(at, expected) << "read " << reads;
    expected = at + length;
    ++reads;
  }
  EXPECT_GE(reads, 4u);
  EXPECT_EQ(expected, bytes.size());
}

}  // namespace
