#include "bank/bank_reader.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"

namespace {

constexpr uint64_t kHeaderSize = 8;  // format_id, sample_count
constexpr uint64_t kEntrySize = 4;
// format block, 2 unread bytes, data_length
constexpr uint64_t kRecordHeaderSize = kFormatBlockSize + 2 + 4;

}  // namespace

// The windows are small and fixed, whatever the bank holds, and taken
// only once something is read through them.
BankReader::BankReader(InputFile& file) : file_(file) {
  table_.capacity = kTableWindowSize;
  records_.capacity = kRecordWindowSize;
}

void BankReader::release_windows() {
  for (Window* window : {&table_, &records_}) {
    window->bytes.reset();
    window->filled = 0;
  }
  std::vector<Reach>().swap(reaches_);
  reaches_filled_ = 0;
}

BankStatus BankReader::read(uint64_t position, void* buffer, size_t length) {
  switch (file_.read_at(position, buffer, length)) {
    case ReadStatus::ok:
      return BankStatus::ok;
    case ReadStatus::end_of_file:
      // Every range is checked against the size before it is read, so the
      // file has shrunk under us: as good as a failed read.
    case ReadStatus::failed:
      break;
  }
  return BankStatus::read_failed;
}

BankStatus BankReader::locate(Window& window, uint64_t position, size_t length,
                              unsigned char* buffer,
                              const unsigned char** bytes) {
  *bytes = buffer;
  if (position < window.start ||
      position + length > window.start + window.filled) {
    if (length > window.capacity)
      return read(position, buffer, length);
    // Every range asked for lies in the file, so the refill stays in it too.
    uint64_t wanted = window.refill >= length ? window.refill : window.capacity;
    uint64_t end = std::min(window.limit, file_.size());
    window.filled = static_cast<size_t>(std::min(wanted, end - position));
    window.start = position;
    if (!window.bytes)
      window.bytes = std::make_unique<unsigned char[]>(window.capacity);
    if (read(position, window.bytes.get(), window.filled) != BankStatus::ok) {
      // The fault may lie beyond what is needed now (a bad sector under a
      // later sample): only the bytes asked for decide.
      window.filled = 0;
      return read(position, buffer, length);
    }
  }
  *bytes = window.bytes.get() + (position - window.start);
  return BankStatus::ok;
}

BankStatus BankReader::read_through(Window& window, uint64_t position,
                                    void* buffer, size_t length) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  const unsigned char* bytes;
  BankStatus status = locate(window, position, length, out, &bytes);
  if (status == BankStatus::ok && bytes != out)
    std::memcpy(out, bytes, length);
  return status;
}

BankStatus BankReader::read_header() {
  if (file_.size() < kHeaderSize)
    return BankStatus::invalid;
  unsigned char header[kHeaderSize];
  BankStatus status = read(0, header, sizeof header);
  if (status != BankStatus::ok)
    return status;
  if (load_u32_le(header) != 1)
    return BankStatus::invalid;
  sample_count_ = load_u32_le(header + 4);
  // 64-bit arithmetic: the table of 0xFFFFFFFF entries is about 16 GiB.
  uint64_t table_end = kHeaderSize + kEntrySize * sample_count_;
  if (table_end > file_.size())
    return BankStatus::invalid;
  table_.limit = table_end;
  return BankStatus::ok;
}

BankStatus BankReader::read_position(uint32_t index, uint64_t* position) {
  unsigned char entry[kEntrySize];
  BankStatus status =
      read_through(table_, kHeaderSize + kEntrySize * index, entry, kEntrySize);
  if (status == BankStatus::ok)
    *position = load_u32_le(entry);
  return status;
}

BankStatus BankReader::read_record(uint32_t index, SampleRecord* record) {
  uint64_t position = 0;
  BankStatus status = read_position(index, &position);
  if (status != BankStatus::ok)
    return status;
  if (position + kRecordHeaderSize > file_.size()) {
    return BankStatus::runs_past_end;
  }
  // The entry came through the table window unless its read failed there.
  const uint64_t entry_at = kHeaderSize + kEntrySize * index;
  Reach reach = {0, 0};
  if (entry_at >= table_.start &&
      entry_at + kEntrySize <= table_.start + table_.filled) {
    if (reaches_start_ != table_.start || reaches_filled_ != table_.filled)
      measure_reaches();
    reach = reaches_[(entry_at - table_.start) / kEntrySize];
  }
  records_.refill = reach.total;
  // A record the window holds only the beginning of is read again whole,
  // from its start, rather than its data in a read of its own.
  if (position < records_.start ||
      position + reach.own > records_.start + records_.filled) {
    records_.filled = 0;
  }
  unsigned char header[kRecordHeaderSize];
  status = read_through(records_, position, header, sizeof header);
  if (status != BankStatus::ok)
    return status;
  std::memcpy(record->format, header, kFormatBlockSize);
  record->data_length = load_u32_le(header + kFormatBlockSize + 2);
  record->data_position = position + kRecordHeaderSize;
  return BankStatus::ok;
}

bool BankReader::data_fits(const SampleRecord& record) const {
  return record.data_position + record.data_length <= file_.size();
}

bool BankReader::holds_data(const SampleRecord& record) const {
  return record.data_position >= records_.start &&
         record.data_position + record.data_length <=
             records_.start + records_.filled;
}

void BankReader::measure_reaches() {
  const size_t count = table_.filled / kEntrySize;
  std::vector<uint32_t> positions(count);
  for (size_t k = 0; k < count; ++k)
    positions[k] = load_u32_le(table_.bytes.get() + kEntrySize * k);
  std::vector<uint32_t> sorted = positions;
  std::sort(sorted.begin(), sorted.end());
  // Records out of table order are read where they lie, one by one: on a
  // cold disk they come fastest read in ahead, in sequence.
  if (!std::is_sorted(positions.begin(), positions.end()) && count > 0 &&
      sorted.front() < file_.size()) {
    file_.expect_scattered_reads(sorted.front(), file_.size());
  }
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // From the last entry back, so that a record followed by the next
  // entry's record reaches on through it.
  reaches_.assign(count, Reach{0, 0});
  for (size_t k = count; k-- > 0;) {
    const uint64_t at = positions[k];
    auto next = std::upper_bound(sorted.begin(), sorted.end(), positions[k]);
    uint64_t gap = next == sorted.end()
                       ? file_.size() - std::min<uint64_t>(at, file_.size())
                       : *next - at;
    uint64_t total = gap;
    if (k + 1 < count && positions[k + 1] == at + gap)
      total += reaches_[k + 1].total;
    const uint64_t most = records_.capacity;
    reaches_[k].own = static_cast<uint32_t>(std::min(gap, most));
    reaches_[k].total = static_cast<uint32_t>(std::min(total, most));
  }
  reaches_start_ = table_.start;
  reaches_filled_ = table_.filled;
}

BankStatus BankReader::view_data(const SampleRecord& record, uint64_t offset,
                                 size_t length, unsigned char* buffer,
                                 const unsigned char** bytes) {
  return locate(records_, record.data_position + offset, length, buffer, bytes);
}
