// The generator's file formats: 16-bit PCM WAV and Ogg Vorbis, both byte for byte the
// same on every run (the Ogg stream's serial number is fixed, not drawn at random).
#include "files.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace synth {

namespace {

// Turns float sample buffers into complete file images held in strings; nothing here touches the
// disk. The WAV side writes its header and samples through little-endian helpers, while the Ogg
// side feeds libvorbis in chunks and collects the finished pages in order. An empty string stands
// for a refused Ogg encode.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Clamping before the cast makes samples out of range saturate instead of wrapping. The scale is
// symmetric: 1.0 gives 32767 and -1.0 gives -32767.
std::int16_t ToPcm(float x) {
  const float scaled = std::round(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

std::string WavBytes(const Buffer& mono, int rate) {
  const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own first eight bytes: 22050 samples are 44100 data bytes, so
  // 44136 is stored.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * 2));
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (float x : mono) Put16(out, static_cast<std::uint16_t>(ToPcm(x)));
  return out;
}

std::string OggVorbisBytes(const std::vector<Buffer>& channels, int rate, std::uint32_t serial,
                           const std::string& title) {
  std::string out;
  vorbis_info info;
  vorbis_info_init(&info);
  // The empty list is turned away first, because channels[0] is read below for the length.
  if (channels.empty() || vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), rate, 0.45f) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
  vorbis_comment_add_tag(&comment, "ARTIST", "FLAKTON");
  vorbis_comment_add_tag(&comment, "ALBUM", "FLAKTON mission music");

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  // The three Vorbis headers must come first and in this order. Flushing them ends their page, so
  // audio starts on a fresh one as the format requires.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

  constexpr std::size_t kChunk = 4096;
  // The first channel sets the length for all, so each buffer must hold at least as many samples.
  const std::size_t frames = channels[0].size();
  ogg_packet packet;
  for (std::size_t at = 0;; at += kChunk) {
    // 10000 frames go in as 4096, 4096, 1808 and then 0. The zero pass still drains the encoder
    // before the loop ends.
    const std::size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
    if (n > 0) {
      float** input = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (std::size_t c = 0; c < channels.size(); ++c)
        std::memcpy(input[c], channels[c].data() + at, n * sizeof(float));
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) AppendPage(out, page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

  // Teardown runs in the reverse order of set-up, with the info last because the encoder state
  // refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace synth
