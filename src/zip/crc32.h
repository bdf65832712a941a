#ifndef VONTRALE_ZIP_CRC32_H_
#define VONTRALE_ZIP_CRC32_H_

#include <cstddef>
#include <cstdint>

// The CRC-32 a zip archive keeps of each file (reflected, polynomial
// 0xEDB88320), taken on over one piece of the file after another: start
// with 0 and pass each piece's result to the next.
uint32_t crc32_update(uint32_t crc, const unsigned char* bytes, size_t length);

#endif  // VONTRALE_ZIP_CRC32_H_
