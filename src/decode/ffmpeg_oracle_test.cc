// The decoder against an independent one: ffmpeg makes a sound in each
// format, the tool's own 44-byte header goes in front of its data, and
// ffmpeg's decoding of that file must match ours within one 16-bit step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "decode/sample_decoder.h"
#include "temp_dir.h"
#include "wav/wav_header.h"

namespace {

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool have_ffmpeg() {
  static const bool found = !VONTRALE_EMULATED && run("ffmpeg -version");
  return found;
}

// The 16 bytes of the "fmt " chunk, with the real tag, and the "data"
// chunk of a WAV file.
bool split_wav(const Bytes& file, Bytes* format, Bytes* data) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string id(file.begin() + at, file.begin() + at + 4);
    const uint32_t size = load_u32_le(file.data() + at + 4);
    const size_t body = at + 8;
    if (body + size > file.size())
      return false;
    if (id == "fmt ") {
      format->assign(file.begin() + body, file.begin() + body + 16);
      // ffmpeg writes samples of over 16 bits as extensible: their real
      // tag begins the sub-format, which a 16-byte block cannot hold.
      if (load_u16_le(format->data()) == 0xFFFE && size >= 26) {
        (*format)[0] = file[body + 24];
        (*format)[1] = file[body + 25];
      }
    }
    if (id == "data") {
      data->assign(file.begin() + body, file.begin() + body + size);
      return format->size() == 16;
    }
    at = body + size + (size & 1);
  }
  return false;
}

std::vector<float> floats_of(const Bytes& bytes) {
  std::vector<float> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); i++) {
    const uint32_t bits = load_u32_le(bytes.data() + 4 * i);
    std::memcpy(&values[i], &bits, 4);
  }
  return values;
}

std::vector<float> our_decoding(const Bytes& format_bytes, const Bytes& data,
                                uint64_t* planned) {
  DecodePlan plan;
  const WavFormat format = read_wav_format(format_bytes.data());
  EXPECT_EQ(
      plan_decoding(format, static_cast<uint32_t>(data.size()), data.data(),
                    std::min(data.size(), kFloatSniffBytes), &plan),
      DecodeStatus::ok);
  *planned = plan.frames;
  SampleDecoder decoder(plan);
  std::vector<float> frames;
  // In pieces of a few blocks, as the page decodes.
  const size_t piece = 5 * size_t{plan.block_bytes};
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t length = std::min(piece, data.size() - at);
    std::vector<float> out(decoder.frames_for(length) * plan.channels);
    out.resize(decoder.decode(data.data() + at, length, out.data()) *
               plan.channels);
    frames.insert(frames.end(), out.begin(), out.end());
  }
  return frames;
}

TEST(FfmpegOracle, EveryFormatMonoAndStereoDecodesAsFfmpegDecodesIt) {
  if (!have_ffmpeg())
    GTEST_SKIP() << "ffmpeg is not installed (Debian's ffmpeg), or the "
                    "suite runs under an emulator";
  const struct {
    const char* codec;
    // The tag the tool's file carries, where not ffmpeg's own: an
    // extensible block, which ffmpeg does not read from 16 bytes, is
    // checked against ffmpeg's decoding of the same data as PCM or float.
    uint16_t tag;
    // Bytes cut from the data's end, so that ADPCM's last block is short.
    size_t cut;
  } cases[] = {
      {"pcm_u8", 0, 0},         {"pcm_s16le", 0, 0},
      {"pcm_s24le", 0, 0},      {"pcm_s32le", 0, 0},
      {"pcm_f32le", 0, 0},      {"pcm_f64le", 0, 0},
      {"pcm_alaw", 0, 0},       {"pcm_mulaw", 0, 0},
      {"adpcm_ms", 0, 0},       {"adpcm_ms", 0, 301},
      {"adpcm_ima_wav", 0, 0},  {"adpcm_ima_wav", 0, 150},
      {"pcm_s16le", 0xFFFE, 0}, {"pcm_s24le", 0xFFFE, 0},
      {"pcm_s32le", 0xFFFE, 0}, {"pcm_f32le", 0xFFFE, 0},
  };
  TempDir dir;
  for (int channels = 1; channels <= 2; channels++) {
    // A sweep with noise over it: every step size of ADPCM gets used.
    const std::string voice =
        "0.6*sin(2*PI*(200+3000*t)*t)+0.2*(random(0)-0.5)";
    const std::string sound =
        channels == 1 ? voice : voice + "|0.5*sin(2*PI*330*t)";
    for (const auto& c : cases) {
      const std::string what =
          std::string(c.codec) + " x" + std::to_string(channels) + " tag " +
          std::to_string(c.tag) + " cut " + std::to_string(c.cut);
      const std::string made = dir / "made.wav";
      ASSERT_TRUE(run("ffmpeg -y -v error -f lavfi -i \"aevalsrc='" + sound +
                      "':s=22050:d=0.4\" -c:a " + c.codec + " " + made))
          << what;
      Bytes format, data;
      ASSERT_TRUE(split_wav(read_file(made), &format, &data)) << what;
      data.resize(data.size() - c.cut);
      // The tool's file, and the one ffmpeg is given.
      const WavHeader header =
          make_wav_header(format.data(), static_cast<uint32_t>(data.size()));
      Bytes tool(header.bytes, header.bytes + kWavHeaderSize);
      tool.insert(tool.end(), data.begin(), data.end());
      ASSERT_TRUE(write_file(dir / "tool.wav", tool)) << what;
      uint64_t planned = 0;
      if (c.tag != 0) {
        format[0] = static_cast<unsigned char>(c.tag);
        format[1] = static_cast<unsigned char>(c.tag >> 8);
      }
      const std::vector<float> ours = our_decoding(format, data, &planned);
      ASSERT_TRUE(run("ffmpeg -y -v error -i " + dir / "tool.wav" +
                      " -f f32le " + dir / "ffmpeg.f32"))
          << what;
      const std::vector<float> theirs =
          floats_of(read_file(dir / "ffmpeg.f32"));
      ASSERT_EQ(ours.size(), theirs.size()) << what;
      EXPECT_EQ(planned * channels, ours.size()) << what;
      size_t off = 0;
      for (size_t i = 0; i < ours.size(); i++)
        if (!(std::fabs(ours[i] - theirs[i]) <= 1.0f / 32768))
          off++;
      EXPECT_EQ(off, 0u) << what << ": " << off << " of " << ours.size()
                         << " samples more than a 16-bit step apart";
    }
  }
}

}  // namespace
