// The music player: which tracks there are, which one plays, and the stream playing it.
#include "audio/music.h"

#include <memory>

#include "audio/music_local.h"
#include "core/random.h"
#include "platform/file.h"
#include "platform/system.h"

namespace {

// Volumes run from 0 to this value, which GainOf maps to a gain of 1.0; 32768 comes out at about
// 0.5.
constexpr std::int32_t kFullVolume = 65535;

struct Player {
  bool open = false;
  // Set by OpenCd and kept by CloseCd, so a later PlayCdTrack reopens with the same places instead
  // of the defaults.
  bool placesGiven = false;
  MusicPlaces places;
  std::unique_ptr<Disc> disc;       // the tracks' source when it has audio tracks
  std::vector<std::string> files;   // else these
  std::int32_t trackCount = 0;
  std::int32_t currentTrack = 1;
  bool playing = false;
  std::int32_t volume = kFullVolume;
  std::unique_ptr<MusicStream> stream;
  LPARAM serial = 0;  // which play a finished notice belongs to
};
Player g_player;

float GainOf(std::int32_t volume) { return static_cast<float>(volume) / kFullVolume; }

// Tracks count from 1 in both sources, so track 1 is files[0].
std::unique_ptr<PcmSource> OpenTrack(std::int32_t track) {
  if (g_player.disc) return g_player.disc->OpenTrack(track);
  if (track < 1 || track > static_cast<std::int32_t>(g_player.files.size())) return nullptr;
  return OpenMusicFile(g_player.files[static_cast<std::size_t>(track - 1)]);
}

}  // namespace

MusicPlaces DefaultMusicPlaces() { return {"", {"music", DataDirectory() + "/music"}}; }

void OpenCd(const MusicPlaces& places) {
  if (g_player.open) return;
  g_player.places = places;
  g_player.placesGiven = true;
  g_player.trackCount = 0;
  g_player.files.clear();
  g_player.disc = Disc::Open(places.disc);
  // A data disc has a single track: no music from it.
  if (g_player.disc && g_player.disc->TrackCount() > 1 && g_player.disc->AudioTrackCount() > 0) {
    g_player.trackCount = g_player.disc->AudioTrackCount();
  } else {
    // OpenTrack prefers the disc whenever one is held, so it must be dropped before the files can
    // be used.
    g_player.disc.reset();
    // The first folder that holds any music wins; folders are not merged.
    for (const std::string& folder : places.folders) {
      g_player.files = ListMusicFiles(folder);
      if (!g_player.files.empty()) break;
    }
    g_player.trackCount = static_cast<std::int32_t>(g_player.files.size());
  }
  // With no tracks the player stays closed, so the next PlayCdTrack searches again.
  g_player.open = g_player.trackCount > 0;
}

HRESULT PlayCdTrack(Window& window, std::int32_t track, bool random) {
  if (!g_player.open) OpenCd(g_player.placesGiven ? g_player.places : DefaultMusicPlaces());
  if (g_player.playing) StopCd();
  // Having no music at all counts as success, not as an error.
  if (g_player.trackCount == 0) return S_OK;
  if (random) track = 1 + Random15() % g_player.trackCount;
  // This also loops the playlist: after track 12 of 12, HandleMusicNotice asks for 13 and gets 1.
  if (track < 1 || track > g_player.trackCount) track = 1;
  const LPARAM serial = ++g_player.serial;
  Window* notify = &window;
  // The callback only posts a message; the next track is started from HandleMusicNotice. It keeps
  // a bare pointer, so the window must outlive the stream.
  g_player.stream = MusicStream::Start(OpenTrack(track), GainOf(g_player.volume),
                                       [notify, serial] { notify->Post(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, serial); });
  if (!g_player.stream) {
    CloseCd();
    return E_FAIL;
  }
  g_player.currentTrack = track;
  g_player.playing = true;
  return S_OK;
}

void StopCd() {
  g_player.playing = false;
  g_player.stream.reset();
  // A finished notice may already be posted; the new serial makes HandleMusicNotice ignore it, so
  // a stopped track doesn't start the next one.
  ++g_player.serial;
}

void CloseCd() {
  StopCd();
  g_player.open = false;
  g_player.disc.reset();
  g_player.files.clear();
  g_player.trackCount = 0;
}

std::int32_t SetCdVolume(std::int32_t volume) {
  const std::int32_t previous = g_player.volume;
  // The clamped value is stored even when nothing plays, and the next stream starts with it.
  g_player.volume = volume < 0 ? 0 : (volume > kFullVolume ? kFullVolume : volume);
  if (g_player.stream) g_player.stream->SetGain(GainOf(g_player.volume));
  return previous;
}

void HandleMusicNotice(Window& window, WPARAM notice, LPARAM serial, bool random) {
  if (serial != g_player.serial) return;
  if (notice == MCI_NOTIFY_SUCCESSFUL && g_player.open) {
    PlayCdTrack(window, g_player.currentTrack + 1, random);
  } else if (notice == MCI_NOTIFY_FAILURE) {
    StopCd();
  }
}

std::int32_t CdTrackCount() { return g_player.trackCount; }
std::int32_t CurrentCdTrack() { return g_player.currentTrack; }
bool CdPlaying() { return g_player.playing; }

void StopMusicForShutdown() { StopCd(); }
