#ifndef VONTRALE_ZIP_ZIP_WRITER_H_
#define VONTRALE_ZIP_ZIP_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

// A zip archive of stored files, made front to back: each file's local
// header then its bytes, then the central directory, a record per file, then
// the end records. The writer makes only the headers and records; the
// files' bytes go between them unchanged, from wherever they are. A file's
// size and CRC-32 are known before its bytes go out, so there are no data
// descriptors. Sizes, offsets and the count that do not fit the original
// fields go in Zip64 fields, so an archive may pass 4 GiB and 65,535 files.

// When a file was last changed, as the clock on the wall read: what a zip
// keeps (MS-DOS date and time, two seconds apart, 1980 to 2107).
struct ZipTime {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct ZipFile {
  std::string name;  // UTF-8, folders separated by '/'
  uint64_t size = 0;
  uint32_t crc = 0;
  ZipTime time;
};

class ZipWriter {
 public:
  // The local header of `file`, which goes next; the file's `size` bytes go
  // straight after it. Its central record is then at central_record(). Both
  // are good until the next call.
  const std::vector<unsigned char>& add(const ZipFile& file);
  const std::vector<unsigned char>& central_record() const { return central_; }
  // The end records, which go after every file's central record.
  const std::vector<unsigned char>& finish();

 private:
  uint64_t offset_ = 0;  // where the next local header goes
  uint64_t directory_size_ = 0;
  uint64_t count_ = 0;
  std::vector<unsigned char> local_;
  std::vector<unsigned char> central_;
  std::vector<unsigned char> end_;
};

#endif  // VONTRALE_ZIP_ZIP_WRITER_H_
