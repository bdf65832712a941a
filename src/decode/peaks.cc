/*
 * Folds decoded frames, fed in order across any number of calls, into a low and high value per
 * column. seen_ counts frames so far, which fixes each frame's column.
 */
#include "decode/peaks.h"

#include <algorithm>
#include <cmath>

Peaks::Peaks(uint32_t columns, uint64_t total_frames)
    : columns_(columns), total_(total_frames), values_(2u * columns, 0.0f) {}

void Peaks::add(const float* frames, size_t count, uint16_t channels) {
  if (columns_ == 0 || total_ == 0)
    return;
  for (size_t f = 0; f < count && seen_ < total_; f++, seen_++) {
    // With 100 columns over 8000 frames, frames 0 to 79 go to column 0 and frame 80 to column 1.
    const uint64_t column = seen_ * columns_ / total_;
    float& low = values_[2 * column];
    float& high = values_[2 * column + 1];
    for (uint16_t c = 0; c < channels; c++) {
      const float value = frames[f * channels + c];
      // Not-a-number draws nothing rather than poisoning the column.
      if (std::isnan(value))
        continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
}
