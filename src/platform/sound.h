// Sound output on the system's audio device: PCM buffers held by the device, voices that
// play them either plain (at the listener) or placed around the listener, and music
// streams that feed themselves from a thread of their own. One device per process.
// Everything is called from the main thread; only a MusicStream's source is read on the
// stream's thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/math.h"

struct PcmFormat {
  int channels = 1;        // 1 or 2, interleaved
  int sampleRate = 22050;  // frames per second
  int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed, little-endian)
};

// Opens the default output device and makes it current. False when there is none (or
// it cannot mix); the game then runs silent.
bool OpenSoundDevice();
// Every buffer, voice and stream must be released first.
void CloseSoundDevice();
bool SoundDeviceOpen();

// Sound data copied into the device.
class SoundBuffer {
 public:
  // Null without a device, for a format the device does not take, or empty samples.
  static std::unique_ptr<SoundBuffer> Create(const PcmFormat& format,
                                             std::span<const std::byte> samples);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  std::size_t Bytes() const { return bytes_; }
  std::uint32_t id() const { return id_; }

 private:
  SoundBuffer(std::uint32_t id, std::size_t bytes) : id_(id), bytes_(bytes) {}
  std::uint32_t id_;
  std::size_t bytes_;
};

// One playing channel. A new voice is plain (it sounds at the listener, whatever the
// distance), at full gain, with no buffer.
class Voice {
 public:
  // Null without a device or when the device has no channel left.
  static std::unique_ptr<Voice> Create();
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Stops the voice and gives it the buffer (null for none). The buffer must outlive its use.
  void SetBuffer(const SoundBuffer* buffer);
  // From the start, also when it was playing.
  void Play(bool loop);
  void Stop();
  bool Playing() const;
  // Seconds into the buffer.
  double Offset() const;
  void SetGain(float gain);

  // Placed relative to the listener: full gain within minDistance, then
  // minDistance / (minDistance + rolloff × (d − minDistance)), no quieter beyond maxDistance.
  void MakePlaced(float minDistance, float maxDistance, float rolloff);
  // Listener-relative, in the game's left-handed frame: x right, y up, z ahead.
  void SetPosition(const Vector3& position);

 private:
  explicit Voice(std::uint32_t id) : id_(id) {}
  std::uint32_t id_;
};

// Pitch shift of moving sounds (1 is natural); velocities are all zero in this game.
void SetDopplerFactor(float factor);

// Interleaved 16-bit frames for a music stream, read on the stream's thread.
class PcmSource {
 public:
  virtual ~PcmSource() = default;
  virtual int Channels() const = 0;  // 1 or 2
  virtual int SampleRate() const = 0;
  // Fills out with up to out.size() / Channels() frames; the number of frames written,
  // 0 at the end (a read error ends the source too).
  virtual std::size_t Read(std::span<std::int16_t> out) = 0;
};

// A source played through a few short buffers refilled on a thread of the stream's own,
// so a track is never held whole in memory.
class MusicStream {
 public:
  // Null without a device. onEnd runs on the stream's thread once the source ran dry and
  // all of it has sounded; never after the stream was stopped.
  static std::unique_ptr<MusicStream> Start(std::unique_ptr<PcmSource> source, float gain,
                                            std::function<void()> onEnd);
  // Stops at once and waits for the thread.
  ~MusicStream();
  MusicStream(const MusicStream&) = delete;
  MusicStream& operator=(const MusicStream&) = delete;

  void SetGain(float gain);

  struct State;

 private:
  explicit MusicStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
