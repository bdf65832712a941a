#ifndef VONTRALE_PLATFORM_FILE_SYSTEM_H_
#define VONTRALE_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The file and directory work the tool needs, behind interfaces so that the
// tests can substitute failures. Each system's folder (posix/, win32/)
// implements them, and console.h; nothing else in the code depends on the
// system.

enum class ReadStatus {
  ok,           // every byte asked for was read
  end_of_file,  // the file ended before the last byte asked for
  failed,       // the system reported an error
};

// A bank opened for reading. Reads are positioned: nothing keeps a current
// position between them.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The size of the file when it was opened.
  virtual uint64_t size() const = 0;
  virtual ReadStatus read_at(uint64_t position, void* buffer,
                             size_t length) = 0;
  // Tells that the bytes from `position` up to `end` are about to be read
  // in no particular order. A disk serves them fastest read in sequence, so
  // the platform may read them in first, in large steps.
  virtual void expect_scattered_reads(uint64_t /*position*/, uint64_t /*end*/) {
  }
};

struct ConstBuffer {
  const void* data;
  size_t size;
};

// A sample file being written. Short writes are retried; a false result
// means the system refused to take every byte, or the run was interrupted.
// Until it is closed, the file is not under its name in a usable state:
// closing puts it there whole, discarding leaves the name as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes the buffers one after another, in one system call where it can.
  virtual bool write(const ConstBuffer* buffers, size_t count) = 0;
  // Closes the file and puts it under its name, replacing the file that
  // bore it. False when the system reports that what was written may not
  // have reached the file, or the old file cannot be replaced; the file is
  // then discarded.
  virtual bool close() = 0;
  // Removes what was written: the name is left as it was before, absent or
  // bearing the old file. The destructor discards a file not yet closed.
  virtual void discard() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading; null when it cannot be opened or is
  // not a regular file (a directory, a device, a pipe).
  virtual std::unique_ptr<InputFile> open_input(const std::string& path) = 0;
  // Creates the file `name`. Into an empty place it is written under its
  // name; where a file of that name exists already (or a link, a pipe), the
  // new one is written under a temporary name beside it, and closing it
  // renames it over the old one, so the old file stays whole until then and
  // nothing is written through a link. Null when the creation fails, and
  // always for a directory or a file that open_input opened: a bank is never
  // replaced by its own samples.
  virtual std::unique_ptr<OutputFile> create_output(
      const std::string& name) = 0;
  // Makes a directory; true also when something of that name exists already,
  // so entering it is what tells whether it is a usable directory.
  virtual bool make_directory(const std::string& name) = 0;
  virtual bool change_directory(const std::string& path) = 0;
  // Whether the user has asked the run to stop: an interrupt, a hang-up or
  // a termination (a console event on Windows).
  virtual bool interrupted() const { return false; }
};

// The file system of the machine the tool runs on. From then on the
// requests to stop are caught, for interrupted() to report, and a reader of
// standard output that goes away no longer ends the process.
std::unique_ptr<FileSystem> make_native_file_system();

// How the platform spells paths: where the file name in `path` begins, after
// the directory part. The directory part, separator included, is what to
// enter to reach the file's directory.
size_t file_name_start(const std::string& path);

#endif  // VONTRALE_PLATFORM_FILE_SYSTEM_H_
