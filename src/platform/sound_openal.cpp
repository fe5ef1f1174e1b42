// The sound device on OpenAL Soft. OpenAL is right-handed with -z ahead; the game is
// left-handed with +z ahead, so z changes sign on the way in.
#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound.h"

namespace {

// Wraps OpenAL objects in owning classes on one device and context, shared through these two
// globals, which are both set or both null between calls. PCM goes into a SoundBuffer once and a
// Voice plays it by id, while a MusicStream runs a loop that keeps a short queue of buffers filled
// from its PcmSource. The device must be open before anything is created, and the destructors skip
// their OpenAL calls once it is closed.
ALCdevice* g_device = nullptr;
ALCcontext* g_context = nullptr;

ALenum AlFormat(const PcmFormat& format) {
  if (format.channels == 1 && format.bitsPerSample == 8) return AL_FORMAT_MONO8;
  if (format.channels == 1 && format.bitsPerSample == 16) return AL_FORMAT_MONO16;
  if (format.channels == 2 && format.bitsPerSample == 8) return AL_FORMAT_STEREO8;
  if (format.channels == 2 && format.bitsPerSample == 16) return AL_FORMAT_STEREO16;
  return AL_NONE;
}

// A relative position of zero keeps the source on the listener wherever that is, and a rolloff of
// 0 takes distance out of the gain.
void SetPlain(ALuint source) {
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0);
}

}  // namespace

bool OpenSoundDevice() {
  if (g_device) return true;
  g_device = alcOpenDevice(nullptr);
  if (!g_device) return false;
  g_context = alcCreateContext(g_device, nullptr);
  if (!g_context || !alcMakeContextCurrent(g_context)) {
    if (g_context) alcDestroyContext(g_context);
    alcCloseDevice(g_device);
    g_context = nullptr;
    g_device = nullptr;
    return false;
  }
  // Distances as the game's 3D sounds expect them: full gain inside the minimum distance,
  // inverse falloff scaled by the rolloff, no further fall beyond the maximum.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return true;
}

void CloseSoundDevice() {
  if (!g_device) return;
  // The context has to stop being current before it is destroyed, and be destroyed before its
  // device closes.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(g_context);
  alcCloseDevice(g_device);
  g_context = nullptr;
  g_device = nullptr;
}

bool SoundDeviceOpen() { return g_device != nullptr; }

void SetDopplerFactor(float factor) {
  if (g_device) alDopplerFactor(factor);
}

std::unique_ptr<SoundBuffer> SoundBuffer::Create(const PcmFormat& format,
                                                 std::span<const std::byte> samples) {
  const ALenum alFormat = AlFormat(format);
  // 16-bit stereo gives 2 × 16 / 8 = 4. An unsupported format can give 0 here, but the AL_NONE
  // test below returns before the modulo divides by it.
  const std::size_t frameBytes = static_cast<std::size_t>(format.channels * format.bitsPerSample / 8);
  if (!g_device || alFormat == AL_NONE || format.sampleRate <= 0 || samples.size() < frameBytes ||
      samples.size() > 0x7FFFFFFF)
    return nullptr;
  // Drops a trailing partial frame, since OpenAL refuses a size that is not whole frames: 1003
  // bytes of 16-bit stereo become 1000.
  const std::size_t bytes = samples.size() - samples.size() % frameBytes;
  // Reading the error also clears it, so an old one is not blamed on the calls below.
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alBufferData(id, alFormat, samples.data(), static_cast<ALsizei>(bytes), format.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return nullptr;
  }
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(id, bytes));
}

SoundBuffer::~SoundBuffer() {
  if (g_device) alDeleteBuffers(1, &id_);
}

std::unique_ptr<Voice> Voice::Create() {
  if (!g_device) return nullptr;
  alGetError();
  ALuint id = 0;
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  SetPlain(id);
  return std::unique_ptr<Voice>(new Voice(id));
}

Voice::~Voice() {
  if (!g_device) return;
  alSourceStop(id_);
  alDeleteSources(1, &id_);
}

void Voice::SetBuffer(const SoundBuffer* buffer) {
  // OpenAL refuses to change the buffer of a source that is playing or paused.
  alSourceStop(id_);
  alSourcei(id_, AL_BUFFER, buffer ? static_cast<ALint>(buffer->id()) : 0);
}

void Voice::Play(bool loop) {
  alSourcei(id_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourceRewind(id_);
  alSourcePlay(id_);
}

void Voice::Stop() { alSourceStop(id_); }

bool Voice::Playing() const {
  ALint state = AL_STOPPED;
  alGetSourcei(id_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

double Voice::Offset() const {
  ALfloat seconds = 0;
  alGetSourcef(id_, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void Voice::SetGain(float gain) { alSourcef(id_, AL_GAIN, gain); }

// Replaces the zero rolloff from SetPlain. With distances 10 and 50 and rolloff 1, a sound 30 away
// has gain 10 / (10 + 20) = 1/3, and from 50 on it stays at 10 / 50 = 0.2.
void Voice::MakePlaced(float minDistance, float maxDistance, float rolloff) {
  alSourcei(id_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(id_, AL_REFERENCE_DISTANCE, minDistance);
  alSourcef(id_, AL_MAX_DISTANCE, maxDistance);
  alSourcef(id_, AL_ROLLOFF_FACTOR, rolloff);
}

void Voice::SetPosition(const Vector3& p) { alSource3f(id_, AL_POSITION, p.x, p.y, -p.z); }

// ---------------------------------------------------------------------------------------
// Music streams.

namespace {

// Four buffers of a quarter second queue about one second of sound, and the thread looks about six
// times while one buffer plays.
constexpr int kStreamBuffers = 4;
constexpr double kStreamBufferSeconds = 0.25;
constexpr auto kRefillInterval = std::chrono::milliseconds(40);

}  // namespace

// The thread keeps a raw pointer to this object, so it must stay at one address until the thread
// is joined. The lock guards stopping; sourceDry and chunk belong to the thread once it runs.
struct MusicStream::State {
  std::unique_ptr<PcmSource> source;
  std::function<void()> onEnd;
  ALuint voice = 0;
  std::array<ALuint, kStreamBuffers> buffers{};
  std::vector<std::int16_t> chunk;
  ALenum format = AL_NONE;
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  bool sourceDry = false;
  std::thread thread;

  // One buffer's worth from the source; false when it gave nothing more.
  bool Fill(ALuint buffer) {
    if (sourceDry) return false;
    const std::size_t channels = static_cast<std::size_t>(source->Channels());
    std::size_t frames = 0;
    const std::size_t wanted = chunk.size() / channels;
    // Read may return less than asked, so short reads are gathered until the chunk is full. Only
    // the end of the source leaves a buffer partly filled.
    while (frames < wanted) {
      const std::size_t got = source->Read(std::span(chunk).subspan(frames * channels));
      if (got == 0) {
        sourceDry = true;
        break;
      }
      frames += got;
    }
    if (frames == 0) return false;
    alBufferData(buffer, format, chunk.data(), static_cast<ALsizei>(frames * channels * 2),
                 source->SampleRate());
    alSourceQueueBuffers(voice, 1, &buffer);
    return true;
  }

  void Run() {
    for (ALuint buffer : buffers)
      if (!Fill(buffer)) break;
    alSourcePlay(voice);
    std::unique_lock guard(lock);
    while (!stopping) {
      // Waiting releases the lock, which lets the destructor set stopping. It is held again during
      // a refill, so the destructor waits for that pass to finish.
      wake.wait_for(guard, kRefillInterval);
      if (stopping) break;
      ALint processed = 0;
      alGetSourcei(voice, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice, 1, &buffer);
        Fill(buffer);
      }
      // Counted after the refills, so zero means the source had nothing more to give. An empty
      // source also gets here after the first wait, and onEnd still runs.
      ALint queued = 0, state = AL_STOPPED;
      alGetSourcei(voice, AL_BUFFERS_QUEUED, &queued);
      alGetSourcei(voice, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING) continue;
      if (queued > 0) {
        alSourcePlay(voice);  // ran dry before the refill came: go on
        continue;
      }
      // Everything has sounded. The owner may stop (and join) us from onEnd's message.
      guard.unlock();
      // Called without the lock, which the destructor needs. onEnd must not destroy the stream on
      // this thread, because a thread cannot join itself.
      if (onEnd) onEnd();
      return;
    }
  }
};

MusicStream::MusicStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<MusicStream> MusicStream::Start(std::unique_ptr<PcmSource> source, float gain,
                                                std::function<void()> onEnd) {
  if (!g_device || !source) return nullptr;
  auto state = std::make_unique<State>();
  state->format = AlFormat({source->Channels(), source->SampleRate(), 16});
  if (state->format == AL_NONE || source->SampleRate() <= 0) return nullptr;
  alGetError();
  alGenSources(1, &state->voice);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alGenBuffers(kStreamBuffers, state->buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &state->voice);
    return nullptr;
  }
  SetPlain(state->voice);
  alSourcef(state->voice, AL_GAIN, gain);
  // The rate and channels are read before source is moved away below. At 22050 Hz this is 5512
  // frames, or 11024 samples in stereo.
  const auto framesPerBuffer = static_cast<std::size_t>(source->SampleRate() * kStreamBufferSeconds);
  state->chunk.resize(framesPerBuffer * static_cast<std::size_t>(source->Channels()));
  state->source = std::move(source);
  state->onEnd = std::move(onEnd);
  State* running = state.get();
  // Started last, because Run uses the voice, buffers, chunk and source at once.
  state->thread = std::thread([running] { running->Run(); });
  return std::unique_ptr<MusicStream>(new MusicStream(std::move(state)));
}

MusicStream::~MusicStream() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // Joined before the voice and buffers are deleted, as the thread still uses them, and even with
  // the device closed, since destroying a joinable std::thread ends the program.
  if (state_->thread.joinable()) state_->thread.join();
  if (!g_device) return;
  alSourceStop(state_->voice);
  // Detaching empties the queue; OpenAL will not delete buffers still attached to a source.
  alSourcei(state_->voice, AL_BUFFER, 0);
  alDeleteSources(1, &state_->voice);
  alDeleteBuffers(kStreamBuffers, state_->buffers.data());
}

void MusicStream::SetGain(float gain) { alSourcef(state_->voice, AL_GAIN, gain); }
