// The music: a small sequencer over a bass, a pad, a plucked arpeggio, a lead, drums, a
// delay and a reverb. Each song is a row of data: tempo, key, the chord of each bar, a
// melody written a sixteenth per character, and its sections by the parts they use.
#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "sound.h"

namespace synth {

namespace {

// Renders songs from table data into float buffers. A Sequencer sizes three stereo buses from the
// sections, then walks the bars in order while each instrument adds its notes to the dry bus and,
// for some, to the sends. The delay and reverb then work on the sends, and the sum goes through a
// saturator. The instruments share one random generator, so the order of the notes decides which
// noise each gets. The mission songs render on a thread each and are faded and levelled, while the
// looping tune carries its tails round to its start.
enum Part : unsigned {
  DRUMS = 1,
  BASS = 2,
  PAD = 4,
  ARP = 8,
  LEAD = 16,
  LEAD_HIGH = 32,  // the lead an octave up with a third below it
  HALFTIME = 64,   // drums and bass at half the pace
};

// parts is a mask of Part flags. Sections play in order, and their bars add up to the song's
// length.
struct Section {
  int bars;
  unsigned parts;
};

// Melody steps: '1'..'9' scale degrees from the tonic an octave above the root ('8' and
// '9' the octave's first two), 'a'..'g' degrees in the octave below, '-' holds, '.' rests.
struct Song {
  const char* fileName;
  const char* title;
  float bpm;
  int root;  // MIDI note of the tonic in the bass register
  bool major;
  std::vector<int> chords;           // zero-based scale degree of each bar's chord, cycled
  std::vector<const char*> melody;   // one bar of 16 steps each, cycled over the lead's bars
  std::vector<Section> sections;
  // Starts the random stream behind the pads' phases, the plucks and the drum noise, so a row
  // renders the same way each time.
  std::uint32_t seed;
};

// Semitones above the tonic for the seven degrees; Note() folds a degree into 0..6 before it looks
// here.
constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

// Built on the first call and only read afterwards, which lets the render threads share it.
const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = {
      {"01 Coastal Battery.ogg", "Coastal Battery", 124, 50, false,
       {0, 5, 2, 6, 0, 5, 3, 4},
       {"5-----4-3---1---", "3-----4-5---4-3-", "3-----2-1---2-3-", "2-----1-7-------",
        "5-----8-7---5---", "4-----5-6---5-4-", "4-----3-2---3-4-", "5-------7-6-5-4-"},
       {{4, PAD | ARP}, {8, PAD | ARP | BASS | DRUMS}, {8, PAD | BASS | DRUMS | LEAD},
        {4, PAD | ARP | BASS | HALFTIME}, {8, PAD | ARP | BASS | DRUMS | LEAD_HIGH},
        {8, PAD | ARP | BASS | DRUMS | LEAD}, {4, PAD | ARP}},
       11},
      {"02 Dust and Thunder.ogg", "Dust and Thunder", 136, 52, false,
       {0, 0, 5, 6, 0, 3, 4, 4},
       {"1-1-3-1-5-4-3-1-", "1-1-3-1-7-6-5-4-", "3-3-5-3-8-7-6-5-", "4-4-6-4-9-8-7-6-",
        "5---3---1---3---", "4---6---8---6---", "5---7---9---7---", "5-----------...."},
       {{4, DRUMS | BASS}, {8, DRUMS | BASS | ARP}, {8, DRUMS | BASS | PAD | LEAD},
        {8, DRUMS | BASS | ARP | HALFTIME}, {8, DRUMS | BASS | PAD | ARP | LEAD_HIGH},
        {8, DRUMS | BASS | PAD | LEAD}, {4, PAD | ARP}},
       22},
      {"03 Lights over the Ice.ogg", "Lights over the Ice", 96, 45, false,
       {0, 5, 2, 6, 3, 0, 4, 0},
       {"5-------3-------", "6-------5---3---", "5-------7---8---", "7-----------5---",
        "4-------6-------", "3-------1-------", "2-------7-------", "1---------------"},
       {{4, PAD}, {8, PAD | ARP}, {8, PAD | ARP | BASS | HALFTIME | DRUMS | LEAD},
        {8, PAD | ARP | BASS | DRUMS}, {8, PAD | ARP | BASS | HALFTIME | DRUMS | LEAD_HIGH},
        {4, PAD | ARP}},
       33},
  };
  return songs;
}

// The two sections make 16 bars, about 34.3 seconds at 112 bpm. The second starts the melody
// again, an octave up.
const Song kAboutSong = {"", "About", 112, 53, true,
                         {0, 4, 5, 3},
                         {"1-3-5-3-8---5---", "7-5-2-5-7---5---", "6-5-3-5-6---8---",
                          "8-7-6-4-5---4-3-", "1-3-5-3-8---9---", "7-5-2-5-7---8-7-",
                          "6-8-9-8-6---5---", "4-----5-6---7---"},
                         {{8, PAD | ARP | BASS | DRUMS | LEAD}, {8, PAD | ARP | BASS | DRUMS | LEAD_HIGH}},
                         44};

// Equal-power gains for a pan from -1 (left) to 1 (right).
struct Pan {
  // The centre gives about 0.707 on both sides. pan must stay within -1 to 1, or one of the roots
  // gets a negative number.
  explicit Pan(float pan) : left(std::sqrt(0.5f * (1 - pan))), right(std::sqrt(0.5f * (1 + pan))) {}
  float left, right;
};

const Pan kCentre(0);

struct Stereo {
  Buffer left, right;
  bool wrap;
  // at counts samples from the song's start and must not be negative. In a buffer of 1000 samples,
  // position 1003 lands on 3 when wrapping and is dropped otherwise.
  void Add(long at, float sample, const Pan& pan) {
    const long size = static_cast<long>(left.size());
    if (wrap) {
      at %= size;
    } else if (at >= size) {
      return;
    }
    left[static_cast<std::size_t>(at)] += sample * pan.left;
    right[static_cast<std::size_t>(at)] += sample * pan.right;
  }
};

class Sequencer {
 public:
  Sequencer(const Song& song, float rate, bool loop) : song_(song), rate_(rate), rng_(song.seed) {
    // Seconds per sixteenth: at 120 bpm a beat lasts 0.5 s and a step 0.125 s.
    step_ = 60.0f / song.bpm / 4;
    int bars = 0;
    for (const Section& s : song.sections) bars += s.bars;
    // A song that ends gets three more seconds for its last notes and echoes. A loop gets none,
    // since extra time would leave a gap before it starts again.
    const float tail = loop ? 0 : 3.0f;
    const auto n = static_cast<std::size_t>((bars * 16 * step_ + tail) * rate);
    // The buses share one length and one wrap flag, so Render() can mix them index by index.
    for (Stereo* s : {&dry_, &reverbSend_, &delaySend_}) *s = {Buffer(n), Buffer(n), loop};
  }

  std::vector<Buffer> Render() {
    int bar = 0;
    for (const Section& section : song_.sections) {
      // bar counts on through the whole song while b restarts in each section: the chords follow
      // the first, the melody and the drum fills the second.
      for (int b = 0; b < section.bars; ++b, ++bar) Bar(section, bar, b);
    }
    // Both effects need the finished sends, so they run only after the last bar has been written.
    Delay();
    Reverb();
    std::vector<Buffer> out = {dry_.left, dry_.right};
    for (std::size_t i = 0; i < out[0].size(); ++i) {
      out[0][i] = Saturate(1.4f * (out[0][i] + delaySend_.left[i] + reverbSend_.left[i]));
      out[1][i] = Saturate(1.4f * (out[1][i] + delaySend_.right[i] + reverbSend_.right[i]));
    }
    return out;
  }

 private:
  // Folds any degree, negative ones included, into 0..6 and turns the rest into octaves. With root
  // 50 in minor, degree -2 in octave 3 becomes degree 5 one octave lower: 50 + 24 + 8 = 82.
  int Note(int degree, int octave) const {
    const auto& scale = song_.major ? kMajor : kMinor;
    const int d = ((degree % 7) + 7) % 7;
    const int octaves = (degree - d) / 7;
    return song_.root + 12 * (octave + octaves) + scale[static_cast<std::size_t>(d)];
  }
  // Each position is worked out from the song's start instead of by adding up rounded step
  // lengths, so rounding does not pile up from bar to bar.
  long At(int bar, float steps) const {
    return static_cast<long>(std::lround((bar * 16 + steps) * step_ * rate_));
  }

  void Bar(const Section& section, int bar, int barInSection) {
    const int chord = song_.chords[static_cast<std::size_t>(bar) % song_.chords.size()];
    // Thirds stacked within the scale, so the key decides whether a chord is major or minor. Chord
    // 5 over root 50 in minor takes degrees 5, 7 and 9: notes 70, 74 and 77.
    const std::array<int, 3> triad = {Note(chord, 1), Note(chord + 2, 1), Note(chord + 4, 1)};
    const bool half = section.parts & HALFTIME;
    // The pan i - 1 puts the three chord notes left, centre and right.
    if (section.parts & PAD)
      for (int i = 0; i < 3; ++i) Pad(At(bar, 0), 16 * step_, MidiHz(static_cast<float>(triad[i])), i - 1.0f);
    if (section.parts & ARP) {
      // Values 0 to 2 play the triad an octave up and 3 to 5 two octaves up; 4 is the middle note
      // plus 24 semitones.
      constexpr std::array<int, 16> order = {0, 1, 2, 3, 4, 5, 4, 3, 1, 2, 3, 4, 5, 4, 3, 2};
      for (int s = 0; s < 16; ++s) {
        const int k = order[static_cast<std::size_t>(s)];
        const int note = triad[static_cast<std::size_t>(k % 3)] + 12 * (k / 3 + 1);
        Pluck(At(bar, static_cast<float>(s)), MidiHz(static_cast<float>(note)), s % 4 == 0 ? 0.9f : 0.6f,
              s % 2 ? 0.5f : -0.5f);
      }
    }
    if (section.parts & BASS) {
      // Chords from zero-based degree 4 upwards drop an octave to keep the bass low: over root 50
      // in minor, chord 5 would be 58 and plays as 46.
      const int root = Note(chord, 0) - (chord > 3 ? 12 : 0);
      for (int s = 0; s < 16; s += half ? 4 : 2) {
        // The last eighth of each half bar jumps up an octave. Half time plays quarters and stays
        // on the root.
        const bool up = !half && (s == 6 || s == 14);
        Bass(At(bar, static_cast<float>(s)), (half ? 3.5f : 1.6f) * step_, MidiHz(static_cast<float>(root + (up ? 12 : 0))),
             s % 8 == 0 ? 1.0f : 0.8f);
      }
    }
    if (section.parts & DRUMS) {
      // Each pattern needs 16 characters, one per sixteenth, because the loop below indexes them
      // by step.
      const char* kick = half ? "x.........x....." : "x.......x.x.....";
      const char* snare = half ? "........x......." : "....x.......x...";
      const char* hat = half ? "x...x...x...x..." : "x.x.x.x.x.x.x.x.";
      for (int s = 0; s < 16; ++s) {
        const long at = At(bar, static_cast<float>(s));
        if (kick[s] == 'x') Kick(at);
        if (snare[s] == 'x') Snare(at);
        // The off-beat hats are the louder ones; the half-time pattern has only the softer ones on
        // the beat.
        if (hat[s] == 'x') Hat(at, s % 4 == 2 ? 0.5f : 0.32f);
      }
      // A fill into every fourth bar's successor.
      if (barInSection % 4 == 3 && !half)
        for (int s : {13, 14, 15}) Snare(At(bar, static_cast<float>(s)), 0.55f);
    }
    if (section.parts & (LEAD | LEAD_HIGH)) Melody(section, bar, barInSection);
  }

  // Rows are picked by the bar within the section, so each lead section opens with the first row
  // of the melody.
  void Melody(const Section& section, int bar, int barInSection) {
    const char* steps = song_.melody[static_cast<std::size_t>(barInSection) % song_.melody.size()];
    const bool high = section.parts & LEAD_HIGH;
    for (int s = 0; s < 16; ++s) {
      const char c = steps[s];
      int degree;
      int octave;
      if (c >= '1' && c <= '9') {
        degree = c - '1', octave = 2;
      } else if (c >= 'a' && c <= 'g') {
        degree = c - 'a', octave = 1;
      } else {
        // Rests start nothing, and neither do dashes: those after a note were already counted in
        // its length, and one that opens a bar does not carry over the last bar's note.
        continue;
      }
      // "5-----4-" gives lengths 6 and 2. A note stops at the bar line at the latest, and the 0.92
      // below lets its release begin just before the next note.
      int length = 1;
      while (s + length < 16 && steps[s + length] == '-') ++length;
      const float seconds = static_cast<float>(length) * step_ * 0.92f;
      const long at = At(bar, static_cast<float>(s));
      Lead(at, seconds, MidiHz(static_cast<float>(Note(degree, octave + (high ? 1 : 0)))), 0.8f, 0.1f);
      // Two scale steps down keep the second voice in key, so the interval is a major or a minor
      // third depending on the degree.
      if (high) Lead(at, seconds, MidiHz(static_cast<float>(Note(degree - 2, octave + 1))), 0.45f, -0.3f);
    }
  }

  // Instruments. Each renders one note into the dry mix and its sends.

  void Bass(long at, float seconds, float hz, float velocity) {
    // The extra 0.05 s leaves room for the release, which begins at seconds; without it the note
    // would be cut off.
    const auto n = static_cast<long>((seconds + 0.05f) * rate_);
    Biquad filter = Biquad::LowPass(rate_, 800, 1.1f);
    float phase = 0;
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      // The filter is recomputed every 32 samples rather than at each one, which saves work.
      // Velocity scales the sweep too, so softer notes are also duller.
      if (i % 32 == 0) filter.Retune(Biquad::LowPass(rate_, 160 + 1300 * Decay(t, 0.08f) * velocity, 1.1f));
      phase += hz / rate_;
      // Keeps the phase within one cycle, so 2 * phase - 1 is a sawtooth between -1 and 1.
      phase -= std::floor(phase);
      const float env = Strike(t, 0.004f, 0.5f) * (t > seconds ? Decay(t - seconds, 0.015f) : 1.0f);
      dry_.Add(at + i, 0.32f * velocity * env * filter(2 * phase - 1), kCentre);
    }
  }

  void Pad(long at, float seconds, float hz, float pan) {
    const auto n = static_cast<long>((seconds + 0.7f) * rate_);
    // Random starting phases keep the three detuned saws from lining up at each note's start. They
    // come from the shared generator, so drawing more or fewer here changes the noise of later
    // notes.
    std::array<float, 3> phase = {rng_.Uniform(), rng_.Uniform(), rng_.Uniform()};
    constexpr std::array<float, 3> detune = {0.9959f, 1.0f, 1.0041f};
    OnePole a(rate_, 1300), b(rate_, 1300);
    // The reverb send gets the mirrored pan, so a pad on the left is answered from the right.
    const Pan side(pan * 0.6f), opposite(-pan * 0.6f);
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      float x = 0;
      for (std::size_t v = 0; v < 3; ++v) {
        phase[v] += hz * detune[v] / rate_;
        phase[v] -= std::floor(phase[v]);
        x += 2 * phase[v] - 1;
      }
      // A slow fade in over 0.35 s and a release past the bar line make one chord overlap the
      // next.
      const float env = Clamp01(t / 0.35f) * (t > seconds ? Decay(t - seconds, 0.25f) : 1.0f);
      const float y = 0.045f * env * b(a(x));
      dry_.Add(at + i, y, side);
      reverbSend_.Add(at + i, 0.6f * y, opposite);
    }
  }

  // A Karplus-Strong string: a delay line one period long is filled with softened noise and read
  // round and round, while averaging neighbours wears the high partials away first. At 44100 Hz, a
  // 440 Hz note has a line of 100 samples.
  void Pluck(long at, float hz, float velocity, float panning) {
    const Pan pan(panning);
    // At least two samples, so that line[next] is a different element from line[k].
    const auto period = std::max<std::size_t>(2, static_cast<std::size_t>(rate_ / hz));
    Buffer line(period);
    OnePole soften(rate_, 3000);
    for (float& x : line) x = soften(rng_.Noise());
    const auto n = static_cast<long>(0.5f * rate_);
    std::size_t k = 0;
    for (long i = 0; i < n; ++i) {
      const std::size_t next = (k + 1) % period;
      const float y = line[k];
      // Twice 0.4985 is 0.997, just below 1, so the string loses a little energy on each round
      // instead of ringing on.
      line[k] = 0.4985f * (line[k] + line[next]);
      k = next;
      const float t = static_cast<float>(i) / rate_;
      const float out = 0.09f * velocity * y * Decay(t, 0.35f);
      dry_.Add(at + i, out, pan);
      reverbSend_.Add(at + i, 0.4f * out, pan);
    }
  }

  void Lead(long at, float seconds, float hz, float velocity, float panning) {
    const Pan pan(panning);
    const auto n = static_cast<long>((seconds + 0.12f) * rate_);
    float phase = 0, phase2 = 0;
    OnePole a(rate_, 2600), b(rate_, 3200);
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      // The vibrato sets in after 0.12 s and reaches its full depth of 0.4 percent at 0.37 s, so
      // short notes stay almost straight.
      const float vibrato = 1 + 0.004f * Clamp01((t - 0.12f) * 4) * std::sin(kTwoPi * 5.5f * t);
      phase += hz * vibrato / rate_;
      phase -= std::floor(phase);
      phase2 += hz * 1.003f * vibrato / rate_;
      phase2 -= std::floor(phase2);
      // A pulse that is high for 35 percent of its cycle, over a saw tuned 0.3 percent sharp; the
      // small difference makes the two beat slowly.
      const float x = (phase < 0.35f ? 1.0f : -1.0f) * 0.7f + (2 * phase2 - 1) * 0.4f;
      const float env = Strike(t, 0.012f, 1.2f) * (t > seconds ? Decay(t - seconds, 0.04f) : 1.0f);
      const float y = 0.11f * velocity * env * b(a(x));
      dry_.Add(at + i, y, pan);
      delaySend_.Add(at + i, 0.35f * y, pan);
      reverbSend_.Add(at + i, 0.35f * y, pan);
    }
  }

  void Kick(long at) {
    const auto n = static_cast<long>(0.4f * rate_);
    float phase = 0;
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      // Adding up the frequency sample by sample lets the pitch fall towards 48 Hz without a jump
      // in the sine.
      phase += (48 + 110 * Decay(t, 0.035f)) / rate_;
      // The noise fades to nothing within 2 ms, so the click ends without a step of its own.
      const float click = t < 0.002f ? rng_.Noise() * (1 - t / 0.002f) * 0.3f : 0;
      dry_.Add(at + i, 0.5f * Decay(t, 0.22f) * std::sin(kTwoPi * phase) + click, kCentre);
    }
  }

  void Snare(long at, float velocity = 1.0f) {
    const auto n = static_cast<long>(0.3f * rate_);
    Biquad body = Biquad::BandPass(rate_, 1900, 0.8f);
    Biquad sizzle = Biquad::HighPass(rate_, 5000);
    const Pan right(0.1f), left(-0.1f);
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      // One noise sample feeds both filters, so the body and the sizzle belong to the same hit.
      const float noise = rng_.Noise();
      const float y = velocity * (0.5f * body(noise) * Decay(t, 0.09f) + 0.18f * sizzle(noise) * Decay(t, 0.05f) +
                                  0.25f * std::sin(kTwoPi * 185 * t) * Decay(t, 0.06f));
      dry_.Add(at + i, y, right);
      reverbSend_.Add(at + i, 0.3f * y, left);
    }
  }

  void Hat(long at, float velocity) {
    // At 80 ms a hat is over before the next, as eighths in the fastest song are about 0.22 s
    // apart.
    const auto n = static_cast<long>(0.08f * rate_);
    Biquad filter = Biquad::HighPass(rate_, 7000);
    const Pan pan(0.35f);
    for (long i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate_;
      dry_.Add(at + i, 0.3f * velocity * filter(rng_.Noise()) * Decay(t, 0.022f), pan);
    }
  }

  // Ping-pong echo a dotted eighth apart. In a loop it runs twice round so the echoes of
  // the last bars fall on the first.
  void Delay() {
    // Three sixteenths in samples: at 124 bpm and 44100 Hz, about 16004.
    const auto d = static_cast<std::size_t>(3 * step_ * rate_);
    const std::size_t n = delaySend_.left.size();
    if (d == 0 || d >= n) return;
    Buffer in(n), outL(n), outR(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = 0.5f * (delaySend_.left[i] + delaySend_.right[i]);
    const int passes = dry_.wrap ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (std::size_t i = dry_.wrap ? 0 : d; i < n; ++i) {
        // Looks d samples back, round the end in a loop. A song that ends starts at i = d, so
        // there j never wraps.
        const std::size_t j = (i + n - d) % n;
        // One hit comes back on the left after d at 0.6, on the right after 2d at 0.27 and on the
        // left after 3d at about 0.12.
        outL[i] = 0.6f * in[j] + 0.45f * outR[j];
        outR[i] = 0.45f * outL[j];
      }
    delaySend_.left = std::move(outL);
    delaySend_.right = std::move(outR);
  }

  // Four damped combs and two all-passes per channel, the right one slightly longer.
  void Reverb() {
    // The lengths below are in samples at 44100 Hz; scaling keeps their timing at other rates, so
    // 1557 becomes 778 at 22050 Hz.
    const float scale = rate_ / 44100;
    for (int channel = 0; channel < 2; ++channel) {
      Buffer& send = channel ? reverbSend_.right : reverbSend_.left;
      const std::size_t n = send.size();
      Buffer wet(n);
      const int passes = dry_.wrap ? 2 : 1;
      for (int comb : {1557, 1617, 1491, 1422}) {
        const auto d = static_cast<std::size_t>((comb + 23 * channel) * scale);
        Buffer line(d);
        float damp = 0;
        std::size_t k = 0;
        for (int pass = 0; pass < passes; ++pass)
          for (std::size_t i = 0; i < n; ++i) {
            const float y = line[k];
            // A low-pass inside the feedback path, so the high frequencies of the tail die away
            // sooner than the low ones.
            damp += 0.35f * (y - damp);
            line[k] = send[i] + 0.8f * damp;
            k = (k + 1) % d;
            // In a loop, the first pass only fills the line with the ringing of the last bars. The
            // second is kept and starts as if the song had already played once.
            if (pass == passes - 1) wet[i] += 0.25f * y;
          }
      }
      for (int allpass : {556, 225}) {
        const auto d = static_cast<std::size_t>((allpass + 23 * channel) * scale);
        Buffer line(d);
        std::size_t k = 0;
        for (int pass = 0; pass < passes; ++pass)
          for (std::size_t i = 0; i < n; ++i) {
            const float stored = line[k];
            const float in = wet[i];
            line[k] = in + 0.5f * stored;
            // wet is both input and output here, so the warm-up pass must leave it untouched for
            // the second pass to read.
            if (pass == passes - 1) wet[i] = stored - 0.5f * in;
            k = (k + 1) % d;
          }
      }
      // Replaced only now, because all four combs read the original send.
      send = wet;
    }
  }

  // Held by reference, so the song must outlive the sequencer; the rows passed in are static.
  const Song& song_;
  float rate_;
  Rng rng_;
  float step_;
  Stereo dry_, reverbSend_, delaySend_;
};

}  // namespace

std::vector<Track> MakeMusic() {
  const auto& songs = Songs();
  // Sized before the threads start, so each can write to its own element without a lock and no
  // reference moves. The joins come before tracks is returned.
  std::vector<Track> tracks(songs.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < songs.size(); ++i)
    workers.emplace_back([&, i] {
      Track& track = tracks[i];
      track.fileName = songs[i].fileName;
      track.title = songs[i].title;
      track.channels = Sequencer(songs[i], kMusicRate, false).Render();
      // The three seconds match the tail that the constructor adds, so the two lengths belong
      // together.
      for (Buffer& channel : track.channels) FadeOut(channel, kMusicRate, 3.0f);
      // One peak for both channels keeps the stereo balance. It is taken after the fade, and a
      // silent track keeps a scale of 1 instead of dividing by zero.
      float peak = 0;
      for (const Buffer& channel : track.channels)
        for (float x : channel) peak = std::max(peak, std::abs(x));
      const float scale = peak > 0 ? 0.89f / peak : 1.0f;  // -1 dB
      for (Buffer& channel : track.channels)
        for (float& x : channel) x *= scale;
    });
  for (std::thread& w : workers) w.join();
  return tracks;
}

Buffer MakeAboutTune() {
  std::vector<Buffer> stereo = Sequencer(kAboutSong, kEffectRate, true).Render();
  Buffer mono(stereo[0].size());
  // Averaging keeps the sum within the range of the two channels. There is no fade as in
  // MakeMusic(), since that would break the join of the loop.
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[0][i] + stereo[1][i]);
  return mono;
}

}  // namespace synth
