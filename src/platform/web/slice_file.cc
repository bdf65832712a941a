#include "platform/web/slice_file.h"

#include <emscripten.h>

// Positions travel as doubles, which hold every offset up to 2^53 exactly.
// The worker reads the slice at once where it can; where it cannot (a
// worker of a page from disk, in WebKit, may read no Blob) the page reads
// it, and the module sleeps until it comes: Asyncify unwinds the stack and
// rewinds it when the worker calls `done`.
EM_JS(double, read_slice,
      (unsigned bank, double position, void* buffer, double length), {
        return Asyncify.handleSleep(function(done) {
          Module["readSlice"](bank, position, buffer, length, done, Asyncify);
        });
      });

ReadStatus SliceFile::read_at(uint64_t position, void* buffer, size_t length) {
  double copied = read_slice(bank_, static_cast<double>(position), buffer,
                             static_cast<double>(length));
  if (copied < 0)
    return ReadStatus::failed;
  return copied < static_cast<double>(length) ? ReadStatus::end_of_file
                                              : ReadStatus::ok;
}
