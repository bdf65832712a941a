#ifndef VONTRALE_TESTS_FAKE_FILE_SYSTEM_H_
#define VONTRALE_TESTS_FAKE_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank_builder.h"
#include "platform/file_system.h"

// A bank in memory. Bytes past `bytes` up to `size` read as zeros, so a
// test can place a record beyond 4 GiB without a 4 GiB buffer.
struct FakeBank {
  std::map<uint64_t, Bytes> regions;
  uint64_t size = 0;
  // Reads that touch this position or beyond fail as an I/O error would.
  uint64_t fail_reads_from = UINT64_MAX;
  uint64_t reads = 0;       // read_at calls so far
  uint64_t bytes_read = 0;  // and the bytes they asked for
  // Where the largest read asked for its bytes to go.
  uintptr_t largest_read_buffer = 0;
  size_t largest_read = 0;
  // The spans the reader said it would read in no order: (from, to).
  std::vector<std::pair<uint64_t, uint64_t>> scattered_spans;

  static FakeBank of(const Bytes& bytes);
  void put(uint64_t position, const Bytes& bytes);
};

// A file system in memory that records what the code did and fails where a
// test tells it to. Paths are joined as text; the current directory starts
// empty.
class FakeFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
  bool make_directory(const std::string& name) override;
  bool change_directory(const std::string& path) override;
  bool interrupted() const override;

  std::map<std::string, FakeBank> banks;
  // By path from the first directory: a file is there once it is closed.
  std::map<std::string, Bytes> files;
  std::set<std::string> directories;
  std::string current_directory;
  std::vector<size_t> write_calls;  // bytes handed to each write

  // Faults.
  std::set<std::string> refuse_create;     // bare names
  std::set<std::string> refuse_directory;  // paths not to make or enter
  size_t write_budget = SIZE_MAX;          // bytes accepted before writes fail
  bool fail_close = false;
  // A request to stop, once this many writes have been made.
  size_t interrupt_after_writes = SIZE_MAX;
  size_t discarded = 0;  // files discarded after a failure

 private:
  std::string join(const std::string& name) const;
};

#endif  // VONTRALE_TESTS_FAKE_FILE_SYSTEM_H_
