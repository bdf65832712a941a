#ifndef VONTRALE_DECODE_PEAKS_H_
#define VONTRALE_DECODE_PEAKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// A waveform as it is drawn: the lowest and highest sample, over every
// channel, in each of `columns` equal stretches of a sample's frames. Fed
// the decoded frames in order, a piece at a time, at their full rate, so
// that nothing between two columns' points is lost.
class Peaks {
 public:
  Peaks(uint32_t columns, uint64_t total_frames);

  void add(const float* frames, size_t count, uint16_t channels);

  // min, max for each column in turn; 0, 0 where no frame fell.
  const std::vector<float>& values() const { return values_; }

 private:
  uint32_t columns_;
  uint64_t total_;
  uint64_t seen_ = 0;
  std::vector<float> values_;
};

#endif  // VONTRALE_DECODE_PEAKS_H_
