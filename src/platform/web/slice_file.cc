#include "platform/web/slice_file.h"

#include <emscripten.h>

// Positions travel as doubles, which hold every offset up to 2^53 exactly.
EM_JS(double, read_slice, (double position, void* buffer, double length),
      { return Module["readSlice"](position, buffer, length); });

ReadStatus SliceFile::read_at(uint64_t position, void* buffer, size_t length) {
  double copied = read_slice(static_cast<double>(position), buffer,
                             static_cast<double>(length));
  if (copied < 0)
    return ReadStatus::failed;
  return copied < static_cast<double>(length) ? ReadStatus::end_of_file
                                              : ReadStatus::ok;
}
