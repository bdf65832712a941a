/*
 * Implements the fixture's helpers. run() starts the tool built as DECRUNCH_EXE in the test's
 * TempDir and passes every result through checked(). checked() records a failure on a timeout, a
 * signal, any standard-error text, or output that text_from_output rejects. The other helpers
 * write banks, ready data_bank for first runs and reruns, and compare what the tool left in
 * data_bank with the WAV files BankBuilder predicts.
 */
#include "tool_fixture.h"

#include <filesystem>

#include "wav/wav_header.h"

RunResult ToolTest::run(const std::vector<std::string>& arguments,
                        RunOptions options) {
  // An empty working_directory means the test's own directory, so relative arguments such as
  // "bank.sbk" resolve there.
  if (options.working_directory.empty())
    options.working_directory = dir_.path();
  return checked(run_program(DECRUNCH_EXE, arguments, options));
}

RunResult ToolTest::checked(RunResult result) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(text_from_output(result.out, &result.out))
      << "not what a text stream writes: " << result.out;
  return result;
}

std::string ToolTest::after_banner(const RunResult& result) {
  const std::string banner = kBanner;
  EXPECT_EQ(result.out.substr(0, banner.size()), banner);
  // The min keeps substr in range when the output is shorter than the banner, which would
  // otherwise throw; the EXPECT above already flags that case.
  return result.out.substr(std::min(banner.size(), result.out.size()));
}

void ToolTest::write(const std::string& name, const Bytes& bytes) {
  ASSERT_TRUE(write_file(path(name), bytes)) << name;
}

void ToolTest::make_directory(const std::string& name) {
  ASSERT_TRUE(std::filesystem::create_directory(native_path(path(name))))
      << name;
}

void ToolTest::expect_samples(const std::string& directory,
                              const BankBuilder& bank) {
  std::vector<std::string> names =
      sample_names(static_cast<uint32_t>(bank.size()));
  // The ASSERT returns on a mismatch, so names[i] below is read only when exactly bank.size()
  // files exist.
  ASSERT_EQ(list_directory(directory), names) << directory;
  for (uint32_t i = 0; i < bank.size(); ++i) {
    EXPECT_EQ(read_file(directory + "/" + names[i]), bank.wav(i)) << names[i];
  }
}

void ToolTest::expect_stopped_at(uint32_t index, uint32_t count,
                                 const BankBuilder* old,
                                 const std::string& what) {
  // A first run leaves only samples 0 to index-1, while a rerun leaves all count files. For
  // example, index 1 and count 3 expect one name on a first run and all three on a rerun.
  EXPECT_EQ(list_directory(path("data_bank")),
            sample_names(old != nullptr ? count : index))
      << what;
  if (old != nullptr) {
    EXPECT_EQ(read_file(path("data_bank/" + sample_file_name(index))),
              old->wav(index))
        << what;
  }
}

BankBuilder ToolTest::three_samples() {
  const Bytes pcm = pcm_format(1, 8000, 8);
  const Bytes other = {0x55, 0,    2, 0, 0x44, 0xac, 0,  0,
                       0x10, 0xb1, 2, 0, 4,    0,    16, 0};  // tag 0x55
  BankBuilder bank;
  bank.add(pcm, {1, 2, 3}).add(other, {}).add(pcm, Bytes(3000, 0x7f));
  return bank;
}

BankBuilder ToolTest::two_samples() {
  const Bytes pcm = pcm_format(2, 22050, 16);
  BankBuilder bank;
  bank.add(pcm, Bytes(40, 0x41)).add(pcm, Bytes(40, 0x42));
  return bank;
}

void ToolTest::prepare_bank(const BankBuilder& fresh, const BankBuilder* old) {
  // Clearing data_bank first keeps files from an earlier call out of the comparison.
  std::filesystem::remove_all(native_path(path("data_bank")));
  if (old != nullptr) {
    write("bank.sbk", old->build());
    // The old bank is unpacked by a real run, then the same file name is overwritten with fresh,
    // so the test's own run meets existing files.
    ASSERT_EQ(run({"bank.sbk"}).exit_status, 0);
  }
  write("bank.sbk", fresh.build());
}

std::vector<std::string> ToolTest::sample_names(uint32_t count) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i)
    names.push_back(sample_file_name(i));
  return names;
}

std::string ToolTest::progress(uint32_t done, uint32_t count) {
  return "progress: " + std::to_string(done) + " of " + std::to_string(count) +
         " files extracted ...\r";
}

std::string ToolTest::progress_to(uint32_t done, uint32_t count) {
  std::string lines;
  // Counting from 1 makes progress_to(0, n) empty; progress_to(2, 3) is the "1 of 3" and "2 of 3"
  // lines, each ending in a carriage return.
  for (uint32_t i = 1; i <= done; ++i)
    lines += progress(i, count);
  return lines;
}
