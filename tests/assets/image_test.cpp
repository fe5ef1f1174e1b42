/*
 * Checks the image decoder with small TGA, DDS and BMP files that are built in memory, so the
 * pixels a test expects are known before decoding. Tests of valid files go through Decode, which
 * expects success, and compare a level's RGBA bytes with the source picture, with hand-worked
 * values or with ImageMagick's output for the same file. Tests of damaged files and bad options
 * call DecodeImage directly, because the exact error code matters there. The tests share no state,
 * and those that need ImageMagick skip or drop that comparison when it gives no result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "assets/image.h"
#include "assets/image_files.h"
#include "support/run_program.h"

namespace {

using namespace image_files;

// Runs ImageMagick's convert on the file given on its standard input and returns what it
// writes; nothing when convert is not installed or fails.
std::optional<std::vector<std::uint8_t>> Convert(const Bytes& input, const std::string& inputKind) {
  // TGA files keep their origin as a property; -auto-orient applies it to the pixels.
  const test_support::ProgramRun run = test_support::RunProgram(
      {"convert", inputKind + ":-[0]", "-auto-orient", "-depth", "8", "rgba:-"}, {.quietErrors = true}, input);
  if (run.exitCode != 0) return std::nullopt;
  // The rgba: output has no header and holds four 8-bit channels per pixel, so it lines up byte
  // for byte with ImageLevel::rgba.
  return std::vector<std::uint8_t>(run.out.begin(), run.out.end());
}

Image Decode(const Bytes& file, const ImageOptions& options = {}) {
  Image image;
  // ASSERT macros work only in functions returning void, so a failed decode is recorded here and
  // the image is still returned as DecodeImage left it.
  EXPECT_EQ(DecodeImage(file, options, image), S_OK);
  return image;
}

// Largest difference of any channel between a decoded level and reference pixels.
int MaxDifference(const ImageLevel& level, const std::vector<std::uint8_t>& reference) {
  // The loop below covers just the common prefix, so without this check a level of the wrong size
  // could still report a difference of 0.
  EXPECT_EQ(level.rgba.size(), reference.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(level.rgba.size(), reference.size()); ++i)
    worst = std::max(worst, std::abs(int(level.rgba[i]) - int(reference[i])));
  return worst;
}

// Works on its own copy, so the caller's picture keeps its alpha. Gives the expected pixels for
// formats that store no alpha, which decode as 255.
Picture Opaque(Picture p) {
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

// The colour is packed with red in the top byte and alpha in the lowest. The shifts run 24, 16, 8,
// 0, so 0xFF0000FF is pushed as 255, 0, 0, 255, opaque red.
Picture Uniform(int width, int height, std::uint32_t rgba) {
  Picture p{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    for (int k = 0; k < 4; ++k) p.rgba.push_back(static_cast<std::uint8_t>(rgba >> (24 - 8 * k)));
  return p;
}

TEST(ImageTga, EveryLayoutDecodesToThePictureTopRowFirst) {
  const Picture picture = TestPicture(7, 5);
  // The first eight entries pair both depths with all settings of the next two flags; the last two
  // add the fourth flag. Each layout stores the same picture, so one expected result serves for
  // all.
  const TgaLayout layouts[] = {
      {32, false, false, false}, {32, false, true, false}, {32, true, false, false},
      {32, true, true, false},   {24, false, false, false}, {24, false, true, false},
      {24, true, false, false},  {24, true, true, false},  {32, false, false, true},
      {24, true, true, true},
  };
  for (const TgaLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.bits << " bits, rle " << layout.rle << ", top-down "
                                    << layout.topDown << ", right-to-left " << layout.rightToLeft);
    const Bytes file = MakeTga(picture, layout);
    const Image image = Decode(file);
    // The sides differ, so a decoder that swapped width and height would fail here. ASSERT stops
    // the test before levels[0] is read from a wrong image.
    ASSERT_EQ(image.width, 7);
    ASSERT_EQ(image.height, 5);
    const Picture expected = layout.bits == 24 ? Opaque(picture) : picture;
    EXPECT_EQ(MaxDifference(image.levels[0], expected.rgba), 0);
  }
}

TEST(ImageTga, AgreesWithImageMagick) {
  const Picture picture = TestPicture(9, 6);
  for (const TgaLayout& layout : {TgaLayout{32, true, false, false}, TgaLayout{24, false, true, false},
                                  TgaLayout{32, false, true, true}, TgaLayout{24, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << layout.bits << " bits, rle " << layout.rle << ", top-down "
                                    << layout.topDown << ", right-to-left " << layout.rightToLeft);
    const Bytes file = MakeTga(picture, layout);
    const std::optional<std::vector<std::uint8_t>> reference = Convert(file, "tga");
    // GTEST_SKIP returns from the whole test, so the first layout without a reference ends the
    // loop as well.
    if (!reference) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(MaxDifference(Decode(file).levels[0], *reference), 0);
  }
}

TEST(ImageTga, ColourMappedAndGreyImagesDecode) {
  // 4 × 3 top-down, run-length encoded indices into a palette of red, green, blue, black.
  Bytes mapped;
  for (unsigned v : {0, 1, 9, 0, 0, 4, 0, 24, 0, 0, 0, 0, 4, 0, 3, 0, 8, 0x20}) Put8(mapped, v);
  for (unsigned v : {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}) Put8(mapped, v);  // B G R entries
  for (unsigned v : {0x83, 1, 0x03, 0, 1, 2, 3, 0x83, 2}) Put8(mapped, v);
  const std::uint32_t r = 0xFF0000FF, g = 0x00FF00FF, b = 0x0000FFFF, k = 0x000000FF;
  std::vector<std::uint8_t> mappedPixels;
  // The indices expand to entry 1 four times, entries 0 to 3 once each, then entry 2 four times: 4
  // + 4 + 4 = 12 pixels for the 4 × 3 image.
  for (std::uint32_t px : {g, g, g, g, r, g, b, k, b, b, b, b})
    for (int i = 0; i < 4; ++i) mappedPixels.push_back(std::uint8_t(px >> (24 - 8 * i)));

  // 3 × 2 grey, bottom row first.
  Bytes grey;
  for (unsigned v : {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0}) Put8(grey, v);
  for (unsigned v : {10, 20, 30, 40, 50, 60}) Put8(grey, v);
  std::vector<std::uint8_t> greyPixels;
  // The file starts with 10, 20, 30 as the bottom row, so the decoded image must start with 40,
  // 50, 60. A grey value fills red, green and blue, and alpha becomes 255.
  for (unsigned v : {40, 50, 60, 10, 20, 30})
    for (unsigned c : {v, v, v, 255u}) greyPixels.push_back(std::uint8_t(c));

  for (const auto& [file, expected] : {std::pair{mapped, mappedPixels}, std::pair{grey, greyPixels}}) {
    const Image image = Decode(file);
    ASSERT_FALSE(image.levels.empty());
    EXPECT_EQ(image.levels[0].rgba, expected);
    // The hand-written pixels have already been checked, so a missing convert drops only this
    // second opinion and does not skip the test.
    if (const auto reference = Convert(file, "tga")) {
      EXPECT_EQ(*reference, expected);
    }
  }
}

TEST(ImageDds, BlockCompressedLevelsMatchTheirColours) {
  // Flat 4 × 4 blocks of colours that 5:6:5 holds exactly survive compression unchanged.
  Picture picture = Uniform(8, 8, 0xFF0000FF);
  const std::uint32_t corners[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x000000FF};
  // The index picks one corner colour per 4 × 4 block: pixel (5, 2) gives 0 * 2 + 1 = 1, green,
  // and pixel (1, 6) gives 1 * 2 + 0 = 2, blue.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 4; ++k)
        picture.At(x, y)[k] = static_cast<std::uint8_t>(corners[(y / 4) * 2 + x / 4] >> (24 - 8 * k));
  for (const DdsFormat& format : {kDxt1, kDxt3, kDxt5}) {
    const Image image = Decode(MakeDds({picture}, format));
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(MaxDifference(image.levels[0], picture.rgba), 0);
  }
}

TEST(ImageDds, BlockCompressedAgreesWithImageMagick) {
  // Gradients make the decoders interpolate; rounding of the in-between colours may differ
  // by a step between decoders.
  Picture picture = TestPicture(12, 10);
  // A height of 10 is not a multiple of four, so the last row of blocks is only half used.
  for (const DdsFormat& format : {kDxt1, kDxt5}) {
    // DXT1 would turn pixels with low alpha into transparent black, so it gets an opaque picture;
    // DXT5 keeps the alpha gradient.
    const Bytes file = MakeDds({format.fourCC == kDxt1.fourCC ? Opaque(picture) : picture}, format);
    const std::optional<std::vector<std::uint8_t>> reference = Convert(file, "dds");
    if (!reference) GTEST_SKIP() << "ImageMagick's convert is not available";
    // Both decoders read the same compressed file, so what compression loses does not count here.
    // The tolerance of 3 covers only their different rounding.
    EXPECT_LE(MaxDifference(Decode(file).levels[0], *reference), 3);
  }
}

TEST(ImageDds, PartialBlocksAndDxt1TransparencyDecode) {
  // 6 × 3 leaves partly used blocks; DXT1 keeps pixels with alpha below one half transparent.
  Picture picture = Uniform(6, 3, 0x0000FFFF);
  // This last pixel lies in the second block, of which only columns 4 and 5 and rows 0 to 2 belong
  // to the image.
  picture.At(5, 2)[3] = 0;
  const Image image = Decode(MakeDds({picture}, kDxt1));
  ASSERT_EQ(image.levels[0].width, 6);
  ASSERT_EQ(image.levels[0].height, 3);
  picture.At(5, 2)[2] = 0;  // transparent DXT1 pixels are transparent black
  EXPECT_EQ(MaxDifference(image.levels[0], picture.rgba), 0);
}

TEST(ImageDds, UncompressedFormatsScaleEveryChannelToEightBits) {
  struct Case {
    const char* name;
    DdsFormat format;
    std::uint32_t stored;    // the pixel as the file holds it
    std::uint32_t expected;  // RGBA
  };
  // Narrow channels must stretch to the full range. In A4R4G4B4, 0x8F04 holds alpha 8, red 15,
  // green 0 and blue 4; times 17 that is 0x88, 0xFF, 0x00 and 0x44, so RGBA 0xFF004488. Formats
  // without an alpha mask give 255, even when the unused byte holds 0x80 as in X8R8G8B8, and L8
  // copies its one value to all three colours.
  const Case cases[] = {
      {"A8R8G8B8", kA8R8G8B8, 0x80112233, 0x11223380},
      {"X8R8G8B8", kX8R8G8B8, 0x80112233, 0x112233FF},
      {"R5G6B5", {kDdpfRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0}, 0xF81F, 0xFF00FFFF},
      {"A1R5G5B5", {kDdpfRgb | kDdpfAlphaPixels, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}, 0x03E0, 0x00FF0000},
      {"A4R4G4B4", {kDdpfRgb | kDdpfAlphaPixels, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F04, 0xFF004488},
      {"R8G8B8", {kDdpfRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, 0x445566, 0x445566FF},
      {"A8B8G8R8", {kDdpfRgb | kDdpfAlphaPixels, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x01020304, 0x04030201},
      {"L8", {kDdpfLuminance, 0, 8, 0xFF, 0, 0, 0}, 0x7F, 0x7F7F7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = DdsHeader(1, 1, 1, c.format);
    // Writes the pixel low byte first, in as many bytes as the format uses: 0xF81F at 16 bits
    // becomes 0x1F, 0xF8.
    for (std::uint32_t k = 0; k < c.format.bitCount / 8; ++k) Put8(file, (c.stored >> (8 * k)) & 0xFF);
    const Image image = Decode(file);
    ASSERT_EQ(image.levels.size(), 1u);
    const std::vector<std::uint8_t> expected = {
        std::uint8_t(c.expected >> 24), std::uint8_t(c.expected >> 16), std::uint8_t(c.expected >> 8),
        std::uint8_t(c.expected)};
    EXPECT_EQ(image.levels[0].rgba, expected);
  }
}

TEST(ImageDds, OwnMipLevelsAreUsedAndMissingOnesFiltered) {
  // Level 1 differs from the average of level 0, so a generated level would show.
  const std::vector<Picture> levels = {Uniform(8, 8, 0xFF0000FF), Uniform(4, 4, 0x00FF00FF)};
  const Image image = Decode(MakeDds(levels, kA8R8G8B8));
  ASSERT_EQ(image.levels.size(), 4u);
  EXPECT_EQ(image.levels[1].rgba, levels[1].rgba);
  // The missing levels must be filtered from the file's last level, which is green. Filtering from
  // level 0 would make them red.
  EXPECT_EQ(image.levels[2].rgba, Uniform(2, 2, 0x00FF00FF).rgba);
  EXPECT_EQ(image.levels[3].rgba, Uniform(1, 1, 0x00FF00FF).rgba);
}

TEST(ImageMips, ChainSizesFollowTheLimits) {
  struct Case {
    int width, height, mipLevels, maxSize;
    std::vector<std::pair<int, int>> sizes;
  };
  // A level count of 0 asks for the full chain, and too large a count stops at 1 × 1. Sides halve
  // rounding down but stay at least 1, so 5 × 3 goes to 2 × 1. With a maximum size of 4, 16 × 8
  // starts at 4 × 2, and levels are counted from there.
  const Case cases[] = {
      {1, 1, 0, kMaxImageSize, {{1, 1}}},
      {4, 4, 0, kMaxImageSize, {{4, 4}, {2, 2}, {1, 1}}},
      {16, 4, 0, kMaxImageSize, {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
      {5, 3, 0, kMaxImageSize, {{5, 3}, {2, 1}, {1, 1}}},
      {16, 16, 2, kMaxImageSize, {{16, 16}, {8, 8}}},
      {16, 16, 9, kMaxImageSize, {{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
      {16, 8, 0, 4, {{4, 2}, {2, 1}, {1, 1}}},
      {16, 8, 1, 4, {{4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " levels " << c.mipLevels
                                    << " max " << c.maxSize);
    ImageOptions options;
    options.mipLevels = c.mipLevels;
    options.maxSize = c.maxSize;
    const Image image = Decode(MakeTga(TestPicture(c.width, c.height), {}), options);
    // Must stop the test on a mismatch, since the loop below indexes the decoded levels by the
    // expected count.
    ASSERT_EQ(image.levels.size(), c.sizes.size());
    EXPECT_EQ(image.width, c.sizes[0].first);
    EXPECT_EQ(image.height, c.sizes[0].second);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(image.levels[i].width, c.sizes[i].first);
      EXPECT_EQ(image.levels[i].height, c.sizes[i].second);
      EXPECT_EQ(image.levels[i].rgba.size(), std::size_t(c.sizes[i].first * c.sizes[i].second * 4));
    }
  }
}

TEST(ImageMips, BoxFilterAveragesFourPixelsRounded) {
  Picture picture = Uniform(2, 2, 0);
  // The red values add up to 306, more than a byte holds, so a sum kept in eight bits would show.
  // Their average of 76.5 must round up to 77, 0x4D.
  const std::uint32_t pixels[] = {0x10203040, 0x11213141, 0x12223242, 0xFF000001};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) picture.rgba[i * 4 + k] = std::uint8_t(pixels[i] >> (24 - 8 * k));
  const Image image = Decode(MakeTga(picture, {32, false, true, false}));
  ASSERT_EQ(image.levels.size(), 2u);
  // (0x10+0x11+0x12+0xFF+2)/4 = 0x4D, (0x20+0x21+0x22+0+2)/4 = 0x19, ...
  EXPECT_EQ(image.levels[1].rgba, (std::vector<std::uint8_t>{0x4D, 0x19, 0x25, 0x31}));
}

TEST(ImageColourKey, OnlyOpaqueBlackBecomesTransparentAndMipsFilterTheKeyedPixels) {
  Picture picture = Uniform(2, 2, 0xFFFFFFFF);
  // The length is given explicitly because the colour bytes contain zeros, which would end an
  // ordinary string copy.
  std::memcpy(picture.At(1, 1), "\0\0\0\xFF", 4);  // opaque black: keyed
  std::memcpy(picture.At(0, 1), "\x01\0\0\xFF", 4);  // nearly black: kept
  ImageOptions keyed;
  keyed.colourKey = kOpaqueBlackKey;

  // At 24 bits the file has no alpha, so the key must match against the 255 that decoding fills
  // in.
  for (int bits : {24, 32}) {
    const Bytes file = MakeTga(picture, {bits, false, false, false});
    const Image plain = Decode(file);
    EXPECT_EQ(MaxDifference(plain.levels[0], picture.rgba), 0);
    // The key has to be applied before the smaller levels are filtered. Applied afterwards, the
    // black pixel would still count with alpha 255 and level 1 would get alpha 255 instead of 191.
    const Image image = Decode(file, keyed);
    Picture expected = picture;
    std::memset(expected.At(1, 1), 0, 4);
    EXPECT_EQ(MaxDifference(image.levels[0], expected.rgba), 0);
    // (255 + 1 + 255 + 0 + 2) / 4 and so on: the keyed pixel counts as transparent black.
    EXPECT_EQ(image.levels[1].rgba, (std::vector<std::uint8_t>{128, 128, 128, 191}));
  }

  // Black that is not opaque is not the key; in DDS files the key applies just the same.
  Picture translucent = Uniform(4, 4, 0x00000080);
  EXPECT_EQ(Decode(MakeTga(translucent, {}), keyed).levels[0].rgba, translucent.rgba);
  // The file's black is opaque once decoded, so the whole level turns into transparent black.
  const Image dds = Decode(MakeDds({Uniform(4, 4, 0x000000FF)}, kDxt1), keyed);
  EXPECT_EQ(dds.levels[0].rgba, Uniform(4, 4, 0).rgba);
}

TEST(ImageDamaged, EveryBrokenFileFailsAndLeavesTheImageEmpty) {
  // These three files are valid, and nearly all cases below change or cut one of them, so a
  // failure comes from that single damage.
  const Bytes tga = MakeTga(TestPicture(8, 4), {});
  const Bytes rle = MakeTga(TestPicture(8, 4), {32, true, false, false});
  const Bytes dds = MakeDds({TestPicture(8, 8), TestPicture(4, 4), TestPicture(2, 2)}, kDxt5);
  // Takes the file by value and overwrites bytes from the given offset on, so the original stays
  // intact for the next case. The offset and values must lie inside the file.
  const auto with = [](Bytes file, std::size_t at, std::vector<unsigned> values) {
    for (unsigned v : values) file[at++] = static_cast<std::byte>(v);
    return file;
  };
  const auto cut = [](Bytes file, std::size_t size) {
    file.resize(size);
    return file;
  };
  struct Case {
    const char* name;
    Bytes file;
    HRESULT expected;
  };
  // Damaged files give E_FAIL, DDS kinds that the decoder does not handle give E_NOTIMPL, and an
  // empty input gives E_INVALIDARG. Several cases sit just past a limit: bytes 0x01, 0x20 make a
  // width of 8193 where 8192 is allowed, and 5 levels are one more than the 8, 4, 2, 1 chain of an
  // 8 × 8 image.
  const Case cases[] = {
      {"empty", {}, E_INVALIDARG},
      {"tga header cut", cut(tga, 17), E_FAIL},
      {"tga unknown type", with(tga, 2, {4}), E_FAIL},
      {"tga zero width", with(tga, 12, {0, 0}), E_FAIL},
      {"tga wider than the limit", with(tga, 12, {0x01, 0x20}), E_FAIL},
      {"tga odd pixel depth", with(tga, 16, {20}), E_FAIL},
      {"tga pixels cut", cut(tga, tga.size() - 1), E_FAIL},
      {"tga id runs past the end", with(tga, 0, {255}), E_FAIL},
      {"tga run-length packets cut", cut(rle, rle.size() - 1), E_FAIL},
      {"tga run-length header only", cut(rle, 18), E_FAIL},
      {"tga colour map on true colour", with(tga, 1, {1}), E_FAIL},
      {"tga colour map without entries", with(tga, 1, {1, 1, 0, 0, 0, 0, 24, 0, 0, 0, 0, 8, 0, 4, 0, 8}), E_FAIL},
      {"tga colour map past the end", with(tga, 1, {1, 1, 0, 0, 0xFF, 0xFF, 32, 0, 0, 0, 0, 8, 0, 4, 0, 8}), E_FAIL},
      {"dds header cut", cut(dds, 127), E_FAIL},
      {"dds wrong header size", with(dds, 4, {123}), E_FAIL},
      {"dds zero height", with(dds, 12, {0, 0, 0, 0}), E_FAIL},
      {"dds huge width", with(dds, 16, {0xFF, 0xFF, 0xFF, 0xFF}), E_FAIL},
      {"dds wider than the limit", with(dds, 16, {0x01, 0x20, 0, 0}), E_FAIL},
      {"dds more levels than the chain", with(dds, 28, {5}), E_FAIL},
      {"dds last level cut", cut(dds, dds.size() - 1), E_FAIL},
      {"dds unknown compression", with(dds, 84, {'A', 'T', 'I', '2'}), E_NOTIMPL},
      {"dds cube map", with(dds, 113, {0x02}), E_NOTIMPL},
      {"dds volume", with(dds, 114, {0x20}), E_NOTIMPL},
      {"dds no pixel format", with(dds, 80, {0, 0, 0, 0}), E_NOTIMPL},
      {"dds odd bit count", with(with(dds, 80, {0x40, 0, 0, 0}), 88, {12}), E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    // Stale contents go in first, so the checks below prove that a failing DecodeImage clears its
    // output and does not merely leave it alone.
    image.width = 99;
    image.levels.resize(1);
    EXPECT_EQ(DecodeImage(c.file, {}, image), c.expected);
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.levels.empty());
  }
}

TEST(ImageDamaged, HugeClaimedSizesFailWithoutReadingPastTheFile) {
  // 8192 × 8192 is allowed, but the file must then hold the pixels it promises.
  Bytes dds = DdsHeader(8192, 8192, 14, kDxt1);
  // Level 0 alone would need 2048 × 2048 blocks of 8 bytes, 32 MiB, but only 1024 bytes follow the
  // header.
  dds.resize(dds.size() + 1024);
  Bytes tga = MakeTga(TestPicture(2, 2), {32, true, false, false});
  // Sets width and height to 0x2000, 8192, low byte first, while the run-length data still covers
  // only 2 × 2 pixels.
  tga[12] = std::byte{0x00}, tga[13] = std::byte{0x20}, tga[14] = std::byte{0x00}, tga[15] = std::byte{0x20};
  for (const Bytes& file : {dds, tga}) {
    Image image;
    EXPECT_EQ(DecodeImage(file, {}, image), E_FAIL);
  }
}

// An uncompressed bitmap of the picture, colours opaque; rows padded to four bytes.
Bytes MakeBmp(const Picture& p, int bits, bool topDown) {
  // Rounds the row up to a multiple of four: 5 pixels at 24 bits take 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const std::size_t stride = (static_cast<std::size_t>(p.width) * (bits / 8) + 3) & ~std::size_t{3};
  // The vector starts out zeroed, so row padding and the header fields not set below are 0.
  Bytes file(54 + stride * p.height);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = std::byte(value >> (8 * i));
  };
  file[0] = std::byte{'B'}, file[1] = std::byte{'M'};
  put(2, std::uint32_t(file.size()), 4);
  // Pixels start right after the 14-byte file header and the 40-byte info header.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(p.width), 4);
  // A negative height marks rows stored top first. The conversion keeps its two's complement bits,
  // so -3 is written as 0xFFFFFFFD.
  put(22, std::uint32_t(topDown ? -p.height : p.height), 4);
  put(26, 1, 2);
  put(28, std::uint32_t(bits), 2);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Bottom-up files begin with the last picture row: at height 3, file row 0 takes picture row
      // 2.
      const std::uint8_t* c = p.At(x, topDown ? y : p.height - 1 - y);
      const std::size_t at = 54 + stride * y + std::size_t(x) * (bits / 8);
      // Colours are stored blue, green, red. At 32 bits the fourth byte stays 0, yet the decoded
      // pixel is expected to be opaque, so the decoder must not take that byte as alpha.
      file[at] = std::byte{c[2]}, file[at + 1] = std::byte{c[1]}, file[at + 2] = std::byte{c[0]};
    }
  return file;
}

TEST(ImageBmp, UncompressedBitmapsDecodeTopRowFirstAndAgreeWithImageMagick) {
  // Width 5 makes the 24-bit rows need padding.
  const Picture picture = Opaque(TestPicture(5, 3));
  for (auto [bits, topDown] : {std::pair{24, false}, std::pair{24, true}, std::pair{32, false}}) {
    SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
    const Bytes file = MakeBmp(picture, bits, topDown);
    const Image image = Decode(file);
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.levels[0].rgba, picture.rgba);
    if (const auto reference = Convert(file, "bmp")) {
      EXPECT_EQ(MaxDifference(image.levels[0], *reference), 0);
    }
  }
}

TEST(ImageBmp, DamagedBitmapsFail) {
  // Four pixels at 24 bits fill 12 bytes with no padding, so the file is 54 + 48 = 102 bytes and
  // dropping its last byte loses real pixel data.
  const Bytes good = MakeBmp(Opaque(TestPicture(4, 4)), 24, false);
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = std::byte{value};
    return b;
  };
  // Each patch changes one byte of a little-endian field: 0xF0 at offset 10 moves the pixel start
  // from 54 to 240, past the 102 bytes, and 0x7F at offset 21 is the top byte of the width.
  const Bytes cases[] = {
      Bytes(good.begin(), good.end() - 1),  // last row cut short
      Bytes(good.begin(), good.begin() + 40),
      with(28, 8),     // palette images are not read
      with(30, 1),     // run-length compression
      with(10, 0xF0),  // pixels start beyond the file
      with(21, 0x7F),  // width in the billions
      with(18, 0),     // zero width
  };
  for (const Bytes& file : cases) {
    Image image;
    EXPECT_EQ(DecodeImage(file, {}, image), E_FAIL);
    EXPECT_TRUE(image.levels.empty());
  }
}

TEST(ImageOptionsCheck, BadOptionsAreRefused) {
  // The file itself is valid, so E_INVALIDARG can only come from the options. A level count of 0
  // is allowed and means the full chain, but a maximum size of 0 is refused.
  const Bytes file = MakeTga(TestPicture(2, 2), {});
  Image image;
  ImageOptions negativeLevels;
  negativeLevels.mipLevels = -1;
  EXPECT_EQ(DecodeImage(file, negativeLevels, image), E_INVALIDARG);
  ImageOptions noSize;
  noSize.maxSize = 0;
  EXPECT_EQ(DecodeImage(file, noSize, image), E_INVALIDARG);
}

}  // namespace
