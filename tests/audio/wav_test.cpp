// The WAV reader: the format and samples of good files, nothing from broken ones.
#include <gtest/gtest.h>

#include "audio/wav_local.h"
#include "sound_files.h"

namespace {

// Feeds ReadWav generated tones, whole, extended or damaged, and checks which are accepted and
// what comes out. The edits rely on ToneWav's fixed layout: the format chunk starts at byte 12,
// the data chunk at 36 and the samples at 44.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

TEST(WavReader, ReadsTheFormatAndTheSamples) {
  const std::vector<std::byte> mono = sound_test::ToneWav({.seconds = 0.01, .rate = 8000});
  const std::optional<WavData> wav = ReadWav(mono);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->formatTag, 1);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->sampleRate, 8000u);
  EXPECT_EQ(wav->bitsPerSample, 16);
  // 0.01 s at 8000 Hz is 80 frames of 2 bytes each.
  EXPECT_EQ(wav->samples.size(), 160u);
  // The samples are a view into the caller's bytes, which must therefore outlive the result.
  EXPECT_EQ(wav->samples.data(), mono.data() + 44);
}

TEST(WavReader, SkipsOtherChunksWithTheirPadding) {
  std::vector<std::byte> wav = sound_test::ToneWav({.seconds = 0.01, .rate = 8000});
  // A "LIST" chunk of odd length (3 bytes and a pad byte) between the format and the data.
  const std::vector<std::byte> list = Bytes({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  // Byte 36 is where the data chunk began. Without skipping the pad byte, the reader would look
  // for it one byte early.
  wav.insert(wav.begin() + 36, list.begin(), list.end());
  const std::optional<WavData> read = ReadWav(wav);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->samples.size(), 160u);
}

TEST(WavReader, BrokenFilesGiveNothingAndAShortDataChunkIsCut) {
  const std::vector<std::byte> good = sound_test::ToneWav({.seconds = 0.01, .rate = 8000});
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the good file kept
    std::size_t at;    // a byte changed (0: none)
    int value;
    bool readable;
  };
  // Byte 16 holds the format chunk's size, lowered from 16 to 8; keeping 30 bytes cuts inside that
  // chunk, and 36 ends just before the data header.
  for (const Case c : {Case{"no RIFF", good.size(), 1, 'X', false},
                       Case{"not WAVE", good.size(), 8, 'X', false},
                       Case{"format chunk past the end", 30, 0, 0, false},
                       Case{"format chunk too small", good.size(), 16, 8, false},
                       Case{"no data chunk", 44 - 8, 0, 0, false},
                       Case{"empty", 0, 0, 0, false},
                       Case{"data cut short", 44 + 50, 0, 0, true}}) {
    std::vector<std::byte> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.at) bytes[c.at] = static_cast<std::byte>(c.value);
    const std::optional<WavData> wav = ReadWav(bytes);
    EXPECT_EQ(wav.has_value(), c.readable) << c.what;
    if (wav) {
      // 94 bytes kept less the 44 before the samples, though the header still promises 160.
      EXPECT_EQ(wav->samples.size(), 50u) << c.what;
    }
  }
}

}  // namespace
