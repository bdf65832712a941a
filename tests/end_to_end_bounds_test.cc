// Whatever a bank claims, the tool's memory stays small: a length read from
// the bank is never what it asks memory for.
#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>

#include "tool_fixture.h"

namespace {

using Bounds = ToolTest;

// Sanitizers reserve terabytes of address space and double the memory in
// use, so these bounds mean nothing under them.
constexpr bool kSanitized = VONTRALE_SANITIZED;
// Under QEMU, the limits and the peak memory are the emulator's.
constexpr bool kEmulated = VONTRALE_EMULATED;

TEST_F(Bounds, HugeClaimsInATinyBankEndAtOnceInLittleMemory) {
  if (kSanitized || kEmulated)
    GTEST_SKIP() << "address-space limits apply to the tool alone only "
                    "natively and unsanitized";
  Bytes one_record = bank_header(1, 1);
  append_u32_le(one_record, 12);
  Bytes huge_length = one_record;
  Bytes past_end = one_record;
  for (Bytes* bank : {&huge_length, &past_end}) {
    bank->insert(bank->end(), 18, 0);
    append_u32_le(*bank, bank == &huge_length ? 0xFFFFFFFF : 0xFFFFFF00);
  }
  const std::string sample_0 = "Error - invalid file format, sample 0 ";
  const struct {
    const char* what;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"0xFFFFFFFF samples", bank_header(1, 0xFFFFFFFF),
       "Error - invalid file format!\n\n"},
      {"length 0xFFFFFFFF", huge_length,
       sample_0 + "is too large for a WAV file!\n\n"},
      {"length 0xFFFFFF00", past_end,
       sample_0 + "runs past the end of the file!\n\n"},
  };
  RunOptions options;
  options.address_space_limit = 100000 * 1024LL;  // ulimit -v 100000
  for (const auto& c : cases) {
    write("bank.sbk", c.bytes);
    RunResult result = run({"bank.sbk"}, options);
    EXPECT_EQ(result.exit_status, 2) << c.what;
    EXPECT_EQ(after_banner(result), c.message) << c.what;
  }
}

// The least address space, in steps of 64 KiB, under which the tool gets
// as far as its first progress line on "bank.sbk"; 0 if 64 MiB is not
// enough.
long long least_address_space_for_first_sample(const std::string& dir) {
  const long long step = 64 * 1024;
  long long low = 0, high = 1024 * step;  // reaching it fails at low, not high
  auto reaches = [&](long long limit) {
    RunOptions options;
    options.working_directory = dir;
    options.address_space_limit = limit;
    RunResult result = run_program(DECRUNCH_EXE, {"bank.sbk"}, options);
    return result.out.find("progress: 1 of") != std::string::npos;
  };
  if (!reaches(high))
    return 0;
  while (high - low > step) {
    long long middle = (low + high) / 2 / step * step;
    (reaches(middle) ? high : low) = middle;
  }
  return high;
}

TEST_F(Bounds, NoMemoryForACopyBufferLeavesNoFile) {
  if (kSanitized || kEmulated)
    GTEST_SKIP() << "address-space limits apply to the tool alone only "
                    "natively and unsanitized";
  // Sample 1 needs a copy buffer of a MiB; given just enough address space
  // for sample 0, the tool has none for it. Its file must not be left
  // holding a header that claims 4 MiB of data.
  const Bytes pcm = pcm_format(1, 8000, 8);
  BankBuilder fresh;
  fresh.add(pcm, {1, 2, 3}).add(pcm, Bytes(4 << 20, 0x11)).add(pcm, {4});
  BankBuilder old;
  old.add(pcm, {9}).add(pcm, {8, 8}).add(pcm, {7, 7, 7});
  for (const BankBuilder* before : {static_cast<BankBuilder*>(nullptr), &old}) {
    const std::string what = before ? "rerun" : "first run";
    prepare_bank(fresh, before);
    long long limit = least_address_space_for_first_sample(dir_.path());
    ASSERT_GT(limit, 0) << what;
    // The probes left sample 0's file, and on a first run sample 1's name
    // must be free again.
    prepare_bank(fresh, before);
    RunOptions options;
    options.address_space_limit = limit;
    RunResult result = run({"bank.sbk"}, options);
    EXPECT_EQ(result.exit_status, 4) << what << ", limit " << limit;
    EXPECT_EQ(after_banner(result),
              progress(1, 3) + "Error - can't allocate memory!\n\n")
        << what;
    expect_stopped_at(1, 3, before, what);
    if (before == nullptr) {
      EXPECT_EQ(read_file(path("data_bank/sample0000.wav")), fresh.wav(0));
    }
  }
}

// `directory` if its file system has room for `count` small files, a page
// and an inode each, with a margin; empty if not.
std::string room_for_files(uint64_t count, const std::string& directory) {
  struct statvfs space;
  if (statvfs(directory.c_str(), &space) != 0)
    return "";
  const uint64_t bytes = uint64_t{space.f_bavail} * space.f_frsize;
  const uint64_t needed = (count + count / 8) * 4096 + (64 << 20);
  // A file system that reports no inode count has no fixed number of them.
  const bool inodes = space.f_files == 0 || space.f_favail > count + count / 8;
  return bytes >= needed && inodes ? directory : "";
}

TEST_F(Bounds, MillionEntriesSharingOneRecordStayUnder8MiB) {
  if (kSanitized || kEmulated)
    GTEST_SKIP() << "the peak memory is the tool's alone only natively and "
                    "unsanitized";
  ASSERT_EQ(system("/usr/bin/time --version >/dev/null 2>&1"), 0)
      << "GNU time is needed";
  const uint32_t count = 1000000;
  Bytes bank = bank_header(1, count);
  const uint32_t record = 8 + 4 * count;
  for (uint32_t i = 0; i < count; ++i)
    append_u32_le(bank, record);
  const Bytes data = {1, 2, 3, 4, 5};
  const Bytes record_part = record_bytes(pcm_format(1, 8000, 8), data);
  bank.insert(bank.end(), record_part.begin(), record_part.end());
  // A million files come and go ten times faster in memory than on disk,
  // but they take a page each: about 4 GiB, which a small /dev/shm (64 MiB
  // in a container) lacks. Then the disk serves.
  std::string parent = room_for_files(count, "/dev/shm");
  const std::string disk =
      std::filesystem::path(dir_.path()).parent_path().string();
  if (parent.empty())
    parent = room_for_files(count, disk);
  if (parent.empty()) {
    GTEST_SKIP() << "neither /dev/shm nor " << disk << " has room for " << count
                 << " files";
  }
  TempDir where(parent);
  ASSERT_TRUE(write_file(where / "bank.sbk", bank));
  // GNU time's own footprint is what the tool starts from: a child forked
  // from the test would inherit the test's peak.
  RunOptions options;
  options.working_directory = where.path();
  options.launcher = {"/usr/bin/time", "-f", "%M", "-o", path("peak")};
  options.time_limit_seconds = 300;  // a million files, on a disk too
  RunResult result = run({"bank.sbk"}, options);
  const std::string printed = after_banner(result);
  ASSERT_EQ(result.exit_status, 0)  // with the tool's last words
      << printed.substr(printed.rfind('\r') + 1);
  EXPECT_NE(result.out.find(progress(count, count) + "\n\nAll done.\n\n"),
            std::string::npos);
  Bytes peak = read_file(path("peak"));
  const std::string peak_text(peak.begin(), peak.end());
  char* end = nullptr;
  long peak_kib = std::strtol(peak_text.c_str(), &end, 10);
  ASSERT_NE(end, peak_text.c_str()) << "GNU time wrote: " << peak_text;
  EXPECT_LT(peak_kib, 8 * 1024);
  size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(where / "data_bank")) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, count);
  EXPECT_EQ(read_file(where / "data_bank/sample999999.wav"),
            wav_file(pcm_format(1, 8000, 8), data));
}

}  // namespace
