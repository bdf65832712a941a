#include "zip/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Eight tables, so that each step takes eight bytes: table k gives a
// byte's contribution from k bytes further back. A byte at a time, a
// zip's CRC costs more than reading the bank.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; bit++)
      c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; n++)
    for (size_t k = 1; k < 8; k++)
      t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr Tables kTables = make_tables();

// The product of two polynomials modulo the CRC's, bits reflected as the
// CRC keeps them (x^0 is the top bit).
constexpr uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit)
      product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^n modulo the CRC's polynomial.
constexpr uint32_t power_of_x(uint64_t n) {
  uint32_t result = 1u << 31;  // x^0
  uint32_t square = 1u << 30;  // x^1
  for (; n != 0; n >>= 1) {
    if (n & 1)
      result = multiply(result, square);
    square = multiply(square, square);
  }
  return result;
}

// A block is taken as three lanes side by side, each with a CRC of its
// own, and those are joined after: one CRC's steps wait on each other, and
// three keep the processor busy (twice as fast in WebAssembly). Moving a
// lane's CRC past the next lane's bytes is a product with x^(8 * kLane).
constexpr size_t kLane = 4096;
constexpr uint32_t kPastLane = power_of_x(8 * kLane);

inline uint32_t step(uint32_t c, const unsigned char* bytes) {
  const auto& t = kTables;
  // Bytes assembled with shifts: the same on any host's byte order.
  const uint32_t low =
      c ^ (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
           uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
  return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
         t[4][low >> 24] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^
         t[0][bytes[7]];
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const unsigned char* bytes, size_t length) {
  uint32_t c = ~crc;
  for (; length >= 3 * kLane; bytes += 3 * kLane, length -= 3 * kLane) {
    uint32_t second = 0;
    uint32_t third = 0;
    for (size_t at = 0; at < kLane; at += 8) {
      c = step(c, bytes + at);
      second = step(second, bytes + kLane + at);
      third = step(third, bytes + 2 * kLane + at);
    }
    c = multiply(multiply(c, kPastLane) ^ second, kPastLane) ^ third;
  }
  for (; length >= 8; bytes += 8, length -= 8)
    c = step(c, bytes);
  for (; length > 0; bytes++, length--)
    c = kTables[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
  return ~c;
}
