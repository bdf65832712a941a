// Writes a zip archive the way the page puts one together: each file's
// CRC-32 taken first, then its local header from the zip writer, its bytes,
// and at the end the central records and the end records. The readers'
// test checks the archives with readers this project did not write.
//
// usage: write_test_zip OUT.zip NAME:SIZE...
// File k (from 0) holds bytes (k + i) mod 256 at each position i; a NAME
// of "@N" stands for N empty files named empty00000 and on.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zip/crc32.h"
#include "zip/zip_writer.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// File k's bytes, a block at a time, to `use`.
template <typename Use>
void each_block(uint64_t k, uint64_t size, Use use) {
  if (size == 0)
    return;
  std::vector<unsigned char> pattern((size < kBlock ? size : kBlock) + 256);
  for (size_t i = 0; i < pattern.size(); i++)
    pattern[i] = static_cast<unsigned char>(k + i);
  for (uint64_t done = 0; done < size; done += kBlock) {
    const size_t n = size - done < kBlock ? size - done : kBlock;
    use(pattern.data() + done % 256, n);
  }
}

bool put(std::FILE* out, const std::vector<unsigned char>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: write_test_zip OUT.zip NAME:SIZE...\n");
    return 2;
  }
  std::vector<ZipFile> files;
  for (int a = 2; a < argc; a++) {
    const std::string spec = argv[a];
    if (spec[0] == '@') {
      const long count = std::strtol(spec.c_str() + 1, nullptr, 10);
      for (long n = 0; n < count; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "empty%05ld", n);
        files.push_back({name, 0, 0, {}});
      }
      continue;
    }
    const size_t colon = spec.rfind(':');
    files.push_back({spec.substr(0, colon),
                     std::strtoull(spec.c_str() + colon + 1, nullptr, 10), 0,
                     ZipTime{2026, 12, 13, 7, 30, 58}});
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out)
    return 1;
  ZipWriter writer;
  std::vector<unsigned char> directory;
  bool ok = true;
  for (size_t k = 0; k < files.size(); k++) {
    ZipFile& file = files[k];
    each_block(k, file.size, [&](const unsigned char* bytes, size_t n) {
      file.crc = crc32_update(file.crc, bytes, n);
    });
    ok = ok && put(out, writer.add(file));
    const auto& central = writer.central_record();
    directory.insert(directory.end(), central.begin(), central.end());
    each_block(k, file.size, [&](const unsigned char* bytes, size_t n) {
      ok = ok && std::fwrite(bytes, 1, n, out) == n;
    });
  }
  ok = ok && put(out, directory) && put(out, writer.finish());
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
