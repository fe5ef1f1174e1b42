// Where the music's samples come from: audio CD sectors read through libcdio's CD-DA
// interface, or audio files decoded by libsndfile. Both are read on the stream's thread.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "audio/music_local.h"

namespace {

// ---------------------------------------------------------------------------------------
// Discs.

constexpr int kCdRate = 44100;
// A raw CD sector holds 2352 bytes and a stereo frame takes 4, so this is 588 frames.
constexpr std::size_t kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;  // 16-bit stereo
// One read fetches at most 16 × 588 = 9408 frames, about 0.21 s of sound, so that the drive is not
// asked for every small block the stream wants.
constexpr long kSectorsPerRead = 16;

// The library's own warnings (short pregaps of an image and the like) are not ours to show.
void QuietCdLog(cdio_log_level_t, const char*) {}

// Streams a run of sectors, both ends included. The drive handle is borrowed: CdDisc closes it in
// its destructor, so a track must be gone before its disc is.
class CdTrack : public PcmSource {
 public:
  CdTrack(cdrom_drive_t* drive, lsn_t first, lsn_t last) : drive_(drive), next_(first), last_(last) {}
  int Channels() const override { return 2; }
  int SampleRate() const override { return kCdRate; }

  // The span is measured in samples but the result in frames. Blocks of sectors are read into
  // sectors_ and handed out piece by piece, with at_ carrying the position over to the next call.
  // The result falls short of the request only at the end of the track or when a read fails.
  std::size_t Read(std::span<std::int16_t> out) override {
    std::size_t written = 0;
    const std::size_t wanted = out.size() / 2;
    while (written < wanted) {
      if (at_ == held_) {
        if (next_ > last_) break;
        // last_ is itself part of the track, hence the + 1. A track of sectors 0 to 19 is read as
        // 16 sectors and then 4.
        const long sectors = std::min<long>(kSectorsPerRead, last_ - next_ + 1);
        sectors_.resize(static_cast<std::size_t>(sectors) * kFramesPerSector * 2);
        const long got = cdio_cddap_read(drive_, sectors_.data(), next_, sectors);
        if (got <= 0) {
          std::fprintf(stderr, "flakton: the music disc cannot be read at sector %ld\n", static_cast<long>(next_));
          // Moving past the end makes a failed read final: later calls find nothing left and
          // return 0 instead of trying the bad sector again.
          next_ = last_ + 1;
          break;
        }
        // The position advances by what was delivered, not by what was asked, so after a short
        // read the next one continues at the first sector still lacking.
        next_ += static_cast<lsn_t>(got);
        held_ = static_cast<std::size_t>(got) * kFramesPerSector;
        at_ = 0;
      }
      const std::size_t n = std::min(wanted - written, held_ - at_);
      // at_ and written count frames, and each frame is two samples, hence the doubling.
      std::copy_n(sectors_.begin() + static_cast<std::ptrdiff_t>(at_ * 2), n * 2, out.begin() + static_cast<std::ptrdiff_t>(written * 2));
      at_ += n;
      written += n;
    }
    return written;
  }

 private:
  cdrom_drive_t* drive_;
  lsn_t next_, last_;
  std::vector<std::int16_t> sectors_;
  std::size_t held_ = 0, at_ = 0;  // frames in sectors_, frames used
};

// Owns both libcdio handles and maps the player's track numbers to the disc's own.
class CdDisc : public Disc {
 public:
  // Collects the audio tracks in disc order. With a data track 1 and audio tracks 2 to 5,
  // audioTracks_ is {2, 3, 4, 5}, and OpenTrack(1) plays the disc's track 2. An unreadable table
  // of contents counts as no tracks, which also keeps the loop from running.
  CdDisc(CdIo_t* cdio, cdrom_drive_t* drive) : cdio_(cdio), drive_(drive) {
    const track_t first = cdio_get_first_track_num(cdio);
    trackCount_ = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || trackCount_ == CDIO_INVALID_TRACK) trackCount_ = 0;
    for (int t = first; t < first + trackCount_; ++t)
      if (cdio_cddap_track_audiop(drive, static_cast<track_t>(t)) == 1) audioTracks_.push_back(t);
  }
  ~CdDisc() override {
    // This form of close leaves the CdIo_t alone, so it is destroyed separately, after the drive
    // that uses it.
    cdio_cddap_close_no_free_cdio(drive_);
    cdio_destroy(cdio_);
  }
  int TrackCount() const override { return trackCount_; }
  int AudioTrackCount() const override { return static_cast<int>(audioTracks_.size()); }

  std::unique_ptr<PcmSource> OpenTrack(int n) override {
    if (n < 1 || n > AudioTrackCount()) return nullptr;
    const auto track = static_cast<track_t>(audioTracks_[static_cast<std::size_t>(n - 1)]);
    const lsn_t first = cdio_cddap_track_firstsector(drive_, track);
    const lsn_t last = cdio_cddap_track_lastsector(drive_, track);
    if (first < 0 || last < first) return nullptr;
    return std::make_unique<CdTrack>(drive_, first, last);
  }

 private:
  CdIo_t* cdio_;
  cdrom_drive_t* drive_;
  int trackCount_ = 0;
  std::vector<int> audioTracks_;  // the disc's numbers of its audio tracks
};

// ---------------------------------------------------------------------------------------
// Files.

constexpr sf_count_t kProbeFrames = 1024;

bool IsMusicFile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // std::tolower is undefined for negative values other than EOF, so a char that may be signed
  // goes through unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ogg" || ext == ".oga" || ext == ".flac" || ext == ".wav";
}

// Plays the first two channels of a file (one for a mono file) as 16-bit frames.
class FileTrack : public PcmSource {
 public:
  FileTrack(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~FileTrack() override { sf_close(file_); }
  int Channels() const override { return info_.channels == 1 ? 1 : 2; }
  int SampleRate() const override { return info_.samplerate; }

  // Decodes whole file frames into decoded_ and keeps the leading channels. For a six-channel
  // file, 1000 samples of room make 500 frames: 3000 samples are decoded and the first two of each
  // six are copied out.
  std::size_t Read(std::span<std::int16_t> out) override {
    const auto channels = static_cast<std::size_t>(Channels());
    const auto fileChannels = static_cast<std::size_t>(info_.channels);
    const std::size_t frames = out.size() / channels;
    decoded_.resize(frames * fileChannels);
    const sf_count_t got = sf_readf_short(file_, decoded_.data(), static_cast<sf_count_t>(frames));
    if (got <= 0) return 0;
    for (std::size_t f = 0; f < static_cast<std::size_t>(got); ++f)
      for (std::size_t c = 0; c < channels; ++c) out[f * channels + c] = decoded_[f * fileChannels + c];
    return static_cast<std::size_t>(got);
  }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<std::int16_t> decoded_;
};

// The file ready to stream from its start, or null with the reason.
std::unique_ptr<FileTrack> OpenFile(const std::string& path, std::string& why) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // There is no handle to ask after a failed open; with null, libsndfile reports its last error
    // that belongs to no file.
    why = sf_strerror(nullptr);
    return nullptr;
  }
  // The track takes over the handle before the checks below, so every early return closes the file
  // through its destructor.
  auto track = std::make_unique<FileTrack>(file, info);
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 8000 || info.samplerate > 192000) {
    why = "unusable format";
    return nullptr;
  }
  // A damaged body often opens fine; the first block tells.
  std::vector<std::int16_t> probe(static_cast<std::size_t>(kProbeFrames * info.channels));
  // The probe moves the read position, so the file is wound back to frame 0; otherwise playback
  // would lack its first 1024 frames.
  if (sf_readf_short(file, probe.data(), kProbeFrames) <= 0 || sf_error(file) != SF_ERR_NO_ERROR ||
      sf_seek(file, 0, SEEK_SET) != 0) {
    why = sf_error(file) != SF_ERR_NO_ERROR ? sf_strerror(file) : "no audio";
    return nullptr;
  }
  return track;
}

}  // namespace

std::unique_ptr<Disc> Disc::Open(const std::string& device) {
  // A static initialiser runs once, so the handler is installed before the first disc is opened
  // and not again on later calls.
  static const bool quiet = (cdio_log_set_handler(QuietCdLog), true);
  (void)quiet;
  // With no name given only real drives are considered; a given name may also be an image, so
  // libcdio works out the driver itself.
  CdIo_t* cdio = device.empty() ? cdio_open(nullptr, DRIVER_DEVICE) : cdio_open(device.c_str(), DRIVER_UNKNOWN);
  if (!cdio) return nullptr;
  cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (!drive) {
    cdio_destroy(cdio);
    return nullptr;
  }
  // Until CdDisc takes the handles over, each failing step has to release what the earlier ones
  // opened, the drive before the CdIo_t.
  if (cdio_cddap_open(drive) != 0) {
    cdio_cddap_close_no_free_cdio(drive);
    cdio_destroy(cdio);
    return nullptr;
  }
  return std::make_unique<CdDisc>(cdio, drive);
}

// A folder that cannot be opened gives an empty list, because the error code overload does not
// throw for it. Directory order is unspecified, so the paths are sorted; the comparison is by
// character, which puts "10.ogg" before "2.ogg".
std::vector<std::string> ListMusicFiles(const std::string& folder) {
  std::vector<std::string> candidates;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && IsMusicFile(entry.path())) candidates.push_back(entry.path().string());
  std::sort(candidates.begin(), candidates.end());
  std::vector<std::string> playable;
  for (const std::string& path : candidates) {
    std::string why;
    // The opened track is a temporary and closes again at once; only the path is kept, and
    // OpenMusicFile repeats the checks when the track is played.
    if (OpenFile(path, why)) {
      playable.push_back(path);
    } else {
      std::fprintf(stderr, "flakton: skipping the music file %s: %s\n", path.c_str(), why.c_str());
    }
  }
  return playable;
}

std::unique_ptr<PcmSource> OpenMusicFile(const std::string& path) {
  std::string why;
  std::unique_ptr<PcmSource> track = OpenFile(path, why);
  if (!track) std::fprintf(stderr, "flakton: cannot play the music file %s: %s\n", path.c_str(), why.c_str());
  return track;
}
