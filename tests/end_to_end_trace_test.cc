// The tool as strace sees it on Linux: when its text reaches a terminal,
// and that it never starts a thread or a process.
#include <filesystem>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "wav/sample_extractor.h"

namespace {

const Bytes kPcm = pcm_format(2, 22050, 16);

class TracedRun : public ToolTest {
 protected:
  void SetUp() override {
    if (VONTRALE_EMULATED)
      GTEST_SKIP() << "under QEMU, strace would trace the emulator";
    ASSERT_EQ(system("strace -V >/dev/null 2>&1"), 0) << "strace is needed";
  }
  // Runs the tool on bank.sbk under strace, every thread followed, with
  // strace's own `arguments` (which calls to trace, what to pass the tool
  // alone); the trace comes back in *trace.
  RunResult traced(RunOptions options,
                   const std::vector<std::string>& arguments,
                   std::string* trace) {
    // LeakSanitizer, in a sanitized build, cannot run under ptrace.
    options.launcher = {
        "env",    "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
        "strace", "-f",
        "-o",     path("trace")};
    options.launcher.insert(options.launcher.end(), arguments.begin(),
                            arguments.end());
    RunResult result = run({"bank.sbk"}, options);
    Bytes bytes = read_file(path("trace"));
    trace->assign(bytes.begin(), bytes.end());
    return result;
  }
};

TEST_F(TracedRun, TerminalGetsProgressInFewWritesButNeverLate) {
  // Traced with strace, every thread: the banner goes out before the bank
  // is opened, the progress line before a long sample is written, and the
  // hundreds of progress lines in a few writes, not one each; the terminal
  // shows the same bytes as ever.
  BankBuilder bank;
  bank.add(kPcm, Bytes(10, 1)).add(kPcm, Bytes(kLongCopy, 2));
  for (int i = 0; i < 500; ++i)
    bank.add(kPcm, Bytes(i % 50, uint8_t(i)));
  write("bank.sbk", bank.build());
  RunOptions options;
  options.output_to_terminal = true;
  std::string trace;
  RunResult result = traced(
      options, {"-s", "100", "-e", "trace=openat,open,write,writev"}, &trace);
  EXPECT_EQ(result.exit_status, 0);
  // The terminal turns each line feed into CR LF.
  std::string shown;
  for (char c : kBanner + progress_to(502, 502) + "\n\nAll done.\n\n")
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(result.out, shown);
  size_t banner = trace.find("write(1, \"Vontrale audio files");
  size_t opened = trace.find("\"bank.sbk\"");
  size_t line = trace.find("write(1, \"progress: 1 of 502 files extracted");
  // Only the long sample's data holds a dozen bytes of 2 in a row.
  size_t long_sample = trace.find("\\2\\2\\2\\2\\2\\2\\2\\2\\2\\2\\2\\2");
  ASSERT_NE(banner, std::string::npos) << trace;
  ASSERT_NE(line, std::string::npos) << trace;
  ASSERT_NE(long_sample, std::string::npos) << trace;
  EXPECT_LT(banner, opened) << trace;
  EXPECT_LT(line, long_sample) << trace;
  size_t writes = 0;
  for (size_t at = trace.find("write(1, "); at != std::string::npos;
       at = trace.find("write(1, ", at + 1)) {
    ++writes;
  }
  // One every 30 ms at most, however slow the traced run.
  EXPECT_LT(writes, 50u) << trace;
}

TEST_F(TracedRun, HeldProgressGoesOutSoonAfterAStall) {
  // Progress is held back for at most 30 ms, on a terminal and on a pipe
  // that another program reads as it comes (`| tee`, a front end). Two
  // reads in a row stall for 200 ms each: nothing can be written during a
  // stall, but the lines held from before it must go out within the next
  // samples, not at the end of the run or when 64 KiB have built up.
  // Traced with strace, the stalls show as the shim's sleeps. Records of
  // 40 KiB: each is read in a read of its own.
  BankBuilder bank;
  for (int i = 0; i < 300; ++i)
    bank.add(kPcm, Bytes(40 * 1024, uint8_t(i)));
  write("bank.sbk", bank.build());
  for (bool terminal : {true, false}) {
    std::filesystem::remove_all(path("data_bank"));
    RunOptions options;
    options.output_to_terminal = terminal;  // otherwise a pipe
    // The shim goes into the tool alone, not into strace.
    std::string trace;
    RunResult result =
        traced(options,
               {"-E", "LD_PRELOAD=" FAULT_SHIM, "-E",
                "VONTRALE_FAULT=pread:100:delay,pread:101:delay", "-e",
                "trace=openat,write,clock_nanosleep,nanosleep"},
               &trace);
    EXPECT_EQ(result.exit_status, 0) << terminal;
    size_t stall = trace.find("nanosleep(");
    ASSERT_NE(stall, std::string::npos) << trace;
    size_t shown = trace.find("write(1, \"progress: ", stall);
    ASSERT_NE(shown, std::string::npos) << terminal << trace;
    size_t created = 0;
    for (size_t at = trace.find("openat(", stall); at < shown;
         at = trace.find("openat(", at + 1)) {
      ++created;
    }
    EXPECT_LT(created, 10u) << terminal << trace.substr(stall, 4000);
  }
}

TEST_F(TracedRun, RunsAsOneThreadAndStartsNoOther) {
  // Traced with strace: no thread and no child process, on a first run and
  // a rerun, with records out of table order (read through first) and a
  // long sample, whether standard output is a terminal or a file.
  BankBuilder bank;
  bank.add(kPcm, Bytes(kLongCopy, 2));
  for (int i = 0; i < 300; ++i)
    bank.add(kPcm, Bytes(i % 50, uint8_t(i)));
  Bytes bytes = bank.build();
  put_u32_le(bytes, 8, bank.record_position(300));
  put_u32_le(bytes, 8 + 4 * 300, bank.record_position(0));
  write("bank.sbk", bytes);
  for (bool terminal : {false, true}) {
    for (bool rerun : {false, true}) {
      if (!rerun)
        std::filesystem::remove_all(path("data_bank"));
      RunOptions options;
      options.output_to_terminal = terminal;
      std::string trace;
      RunResult result =
          traced(options, {"-e", "trace=clone,clone3,fork,vfork"}, &trace);
      EXPECT_EQ(result.exit_status, 0) << terminal << rerun;
      EXPECT_NE(trace.find("+++ exited with 0 +++"), std::string::npos)
          << trace;
      for (const char* call : {"clone", "fork"})
        EXPECT_EQ(trace.find(call), std::string::npos) << trace;
    }
  }
}

}  // namespace
