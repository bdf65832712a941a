// The functions the page's worker calls, over any number of open banks, each
// known by the number the worker gave it. Numbers go back as the core's own
// status values, and their words come from the tool's own messages.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decode/peaks.h"
#include "platform/web/slice_file.h"
#include "web/bank_session.h"
#include "words/bank_path.h"
#include "words/messages.h"
#include "zip/crc32.h"
#include "zip/zip_writer.h"

namespace {

// The worker runs one job at a time, so one of each below serves every
// bank: a sample's details, the file being read out, the frames being
// decoded.
std::map<unsigned, std::unique_ptr<BankSession>> sessions;
BankSession* session = nullptr;  // the bank of the job under way
SampleDetails details;
uint64_t wav_size = 0;
const unsigned char* piece = nullptr;
std::string name;
DecodeStatus decode_status = DecodeStatus::ok;
DecodePlan plan;
const float* frames = nullptr;
std::vector<float> peaks;
std::unique_ptr<Peaks> reducer;
std::vector<float> planar;
ZipWriter zip;
size_t zip_length = 0;

// Makes `bank` the one the next calls are about; false when it is not open.
// The bank read before lets its buffers go: a hundred open banks must not
// hold a hundred of them.
bool select(unsigned bank) {
  const auto found = sessions.find(bank);
  BankSession* chosen = found == sessions.end() ? nullptr : found->second.get();
  if (session && session != chosen)
    session->release_buffers();
  session = chosen;
  return session != nullptr;
}

}  // namespace

extern "C" {

// Opens the worker's file `bank`, of `size` bytes, as a bank: a BankStatus.
// A bank that does not open is not kept.
int decrunch_open(unsigned bank, double size) {
  auto opened = std::make_unique<BankSession>(
      std::make_unique<SliceFile>(bank, static_cast<uint64_t>(size)));
  // The bank read before lets its buffers go, as in select(): first, for
  // a bank of the same number is freed as this one takes its place.
  if (session)
    session->release_buffers();
  session = opened.get();
  sessions[bank] = std::move(opened);
  const BankStatus status = session->open();
  if (status != BankStatus::ok) {
    sessions.erase(bank);
    session = nullptr;
  }
  return static_cast<int>(status);
}

unsigned decrunch_sample_count(unsigned bank) {
  return select(bank) ? session->sample_count() : 0;
}

// Where the records of samples `first` to `first + count` lie in the bank,
// as the table gives them, 0xFFFFFFFF where a read failed (its check will
// say why); good until the next call. `count` is at most
// decrunch_listing_run().
const uint32_t* decrunch_record_positions(unsigned bank, unsigned first,
                                          unsigned count) {
  static std::vector<uint32_t> positions;
  positions.assign(count, 0xFFFFFFFF);
  if (select(bank)) {
    for (unsigned i = 0; i < count; i++) {
      uint64_t position = 0;
      if (session->record_position(first + i, &position))
        positions[i] = static_cast<uint32_t>(position);
    }
  }
  return positions.data();
}

// How many samples the page checks in the order their records lie.
unsigned decrunch_listing_run() {
  return BankSession::kListingRun;
}

// An ExtractStatus; when `done`, decrunch_details() describes the sample.
int decrunch_check(unsigned bank, unsigned index) {
  if (!select(bank))
    return static_cast<int>(ExtractStatus::read_failed);
  return static_cast<int>(session->check(index, &details));
}

// The last sample checked, laid out for the worker to read: duration (a
// double) at 0, data length at 8, sample rate at 12, bytes per second at
// 16, then 16-bit format tag, channels, block alignment and bits at 20 to
// 27; then whether it decodes (a DecodeStatus) at 28, its Encoding at 29,
// and at 30, 1 where the encoding was inferred.
const void* decrunch_details() {
  static unsigned char laid_out[32];
  const WavFormat& f = details.format;
  laid_out[28] = static_cast<unsigned char>(details.decode);
  laid_out[29] = static_cast<unsigned char>(details.plan.encoding);
  laid_out[30] = details.plan.inferred ? 1 : 0;
  std::memcpy(laid_out, &details.duration, 8);
  std::memcpy(laid_out + 8, &details.data_length, 4);
  std::memcpy(laid_out + 12, &f.sample_rate, 4);
  std::memcpy(laid_out + 16, &f.bytes_per_second, 4);
  std::memcpy(laid_out + 20, &f.tag, 2);
  std::memcpy(laid_out + 22, &f.channels, 2);
  std::memcpy(laid_out + 24, &f.block_align, 2);
  std::memcpy(laid_out + 26, &f.bits_per_sample, 2);
  return laid_out;
}

// An ExtractStatus; when `done`, the WAV file's size follows from
// decrunch_wav_size() and its bytes from decrunch_next_piece().
int decrunch_begin_wav(unsigned bank, unsigned index) {
  if (!select(bank))
    return static_cast<int>(ExtractStatus::read_failed);
  return static_cast<int>(session->begin_wav(index, &wav_size));
}

double decrunch_wav_size() {
  return static_cast<double>(wav_size);
}

// The next piece's length (0 at the end, -1 for a failed read); its bytes
// are at decrunch_piece().
long decrunch_next_piece() {
  return session ? session->next_piece(&piece) : -1;
}

const unsigned char* decrunch_piece() {
  return piece;
}

// Where the data of the file being read out lies in its bank, as a double.
double decrunch_data_position() {
  return session ? static_cast<double>(session->data_position()) : 0;
}

// The CRC-32 `crc` taken on over `length` bytes at `bytes`.
unsigned decrunch_crc32(unsigned crc, const unsigned char* bytes,
                        size_t length) {
  return crc32_update(crc, bytes, length);
}

// A zip archive, made by the worker a file at a time: each call gives the
// bytes that go next (or, for the central record, at the end), and their
// length at decrunch_zip_length().
void decrunch_zip_begin() {
  zip = ZipWriter();
}

const unsigned char* decrunch_zip_add(const char* name, double size,
                                      unsigned crc, int year, int month,
                                      int day, int hour, int minute,
                                      int second) {
  const ZipTime time{year, month, day, hour, minute, second};
  const auto& local = zip.add({name, static_cast<uint64_t>(size), crc, time});
  zip_length = local.size();
  return local.data();
}

const unsigned char* decrunch_zip_central() {
  zip_length = zip.central_record().size();
  return zip.central_record().data();
}

const unsigned char* decrunch_zip_finish() {
  const auto& end = zip.finish();
  zip_length = end.size();
  return end.data();
}

size_t decrunch_zip_length() {
  return zip_length;
}

// Why the last sample checked cannot be decoded; "" when it can.
const char* decrunch_details_failure() {
  name = decode_failure(details.decode, details.format);
  return name.c_str();
}

// An ExtractStatus; when `done`, decrunch_decode_status() tells whether
// the sample decodes, decrunch_plan() how, and decrunch_next_frames() gives
// its frames.
int decrunch_begin_decode(unsigned bank, unsigned index) {
  if (!select(bank))
    return static_cast<int>(ExtractStatus::read_failed);
  return static_cast<int>(session->begin_decode(index, &decode_status, &plan));
}

int decrunch_decode_status() {
  return static_cast<int>(decode_status);
}

// The sample being decoded: its frames (a double) at 0, sample rate at 8,
// channels at 12 (16 bits), encoding at 14, and at 15, 1 where inferred.
const void* decrunch_plan() {
  static unsigned char laid_out[16];
  const double frame_count = static_cast<double>(plan.frames);
  std::memcpy(laid_out, &frame_count, 8);
  std::memcpy(laid_out + 8, &plan.sample_rate, 4);
  std::memcpy(laid_out + 12, &plan.channels, 2);
  laid_out[14] = static_cast<unsigned char>(plan.encoding);
  laid_out[15] = plan.inferred ? 1 : 0;
  return laid_out;
}

// The next piece's frame count (0 at the end, -1 for a failed read); its
// floats are at decrunch_frames(), channel after channel, as an
// AudioBuffer holds them: each channel's go over in one copy.
long decrunch_next_frames() {
  const long count = session ? session->next_frames(&frames) : -1;
  if (count <= 0 || plan.channels == 1)
    return count;
  const size_t n = static_cast<size_t>(count);
  planar.resize(n * plan.channels);
  for (uint16_t c = 0; c < plan.channels; c++) {
    float* channel = planar.data() + c * n;
    for (size_t f = 0; f < n; f++)
      channel[f] = frames[f * plan.channels + c];
  }
  frames = planar.data();
  return count;
}

const float* decrunch_frames() {
  return frames;
}

// Begins finding the lowest and highest value of each of `columns`
// stretches of sample `index`: 0 when begun, 1 where it does not decode.
int decrunch_peaks_begin(unsigned bank, unsigned index, unsigned columns) {
  reducer.reset();
  if (!select(bank) ||
      session->begin_decode(index, &decode_status, &plan) !=
          ExtractStatus::done ||
      decode_status != DecodeStatus::ok)
    return 1;
  reducer = std::make_unique<Peaks>(columns, plan.frames);
  return 0;
}

// Decodes the next piece into the peaks: 1 while there is more, 0 when
// they are at decrunch_peak_values(), -1 for a failed read. A piece at a
// time, so that the worker can stop between two when the bank changes.
int decrunch_peaks_step() {
  const long count = session ? session->next_frames(&frames) : -1;
  if (count < 0)
    return -1;
  if (count > 0) {
    reducer->add(frames, static_cast<size_t>(count), plan.channels);
    return 1;
  }
  peaks = reducer->values();
  return 0;
}

const float* decrunch_peak_values() {
  return peaks.data();
}

// "sample0000.wav" and on, as the tool names them.
const char* decrunch_sample_name(unsigned index) {
  name = sample_file_name(index);
  return name.c_str();
}

// "data_<stem>" for a bank of this file name, or "" when the name does not
// end in ".sbk", which the tool refuses.
const char* decrunch_directory_name(const char* bank_name) {
  name = has_bank_extension(bank_name) ? locate_output(bank_name).directory_name
                                       : std::string();
  return name.c_str();
}

// The tool's words for why the bank named `bank_name` did not open: a
// BankStatus.
const char* decrunch_bank_message(int status, const char* bank_name) {
  name = bank_failure(static_cast<BankStatus>(status), bank_name);
  return name.c_str();
}

// The tool's words for why sample `index` stopped it: an ExtractStatus.
const char* decrunch_sample_message(int status, unsigned index,
                                    const char* bank_name) {
  name = extract_failure(static_cast<ExtractStatus>(status), index, bank_name,
                         sample_file_name(index));
  return name.c_str();
}

// The tool's words for a folder, `shown` as the page names it, that could
// not be made.
const char* decrunch_directory_message(const char* shown) {
  name = directory_failure(shown);
  return name.c_str();
}

const char* decrunch_bad_extension() {
  return kBadExtension;
}

void decrunch_close(unsigned bank) {
  const auto found = sessions.find(bank);
  if (found == sessions.end())
    return;
  if (session == found->second.get())
    session = nullptr;
  sessions.erase(found);
}

}  // extern "C"
