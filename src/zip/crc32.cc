#include "zip/crc32.h"

#include <array>

namespace {

// Eight tables, so that each step takes eight bytes: table k gives a
// byte's contribution from k bytes further back. A byte at a time, a
// zip's CRC costs more than reading the bank.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; bit++)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; n++)
    for (size_t k = 1; k < 8; k++)
      t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

uint32_t crc32_update(uint32_t crc, const unsigned char* bytes, size_t length) {
  uint32_t c = ~crc;
  const auto& t = kTables;
  for (; length >= 8; bytes += 8, length -= 8) {
    // Bytes assembled with shifts: the same on any host's byte order.
    const uint32_t low =
        c ^ (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
             uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
        t[4][low >> 24] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^
        t[0][bytes[7]];
  }
  for (; length > 0; bytes++, length--)
    c = t[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
  return ~c;
}
