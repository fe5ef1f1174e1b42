// The music: a disc of numbered tracks played one after the other or at random, at its own
// volume. The tracks come from an audio CD in the drive when it has any, else from the
// audio files (Ogg Vorbis, FLAC, WAV) of the first music folder that holds some, in name
// order. A track streams from its source while it plays; its end comes back as the window
// message MM_MCINOTIFY, which the window procedure hands to HandleMusicNotice. The
// system's mixer is never touched. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/window.h"

struct MusicPlaces {
  std::string disc;                  // a CD device or a CUE/TOC image; empty: the default drive
  std::vector<std::string> folders;  // searched in order when the disc has no audio tracks
};
// The drive, then ./music, then the data folder's music/.
MusicPlaces DefaultMusicPlaces();

// Finds the tracks. A disc counts only with more than one track (a data disc has one);
// its audio tracks are then numbered from 1. Files that cannot be read are skipped with a
// line on standard error. Nothing found leaves the player closed, to look again at the
// next play.
void OpenCd(const MusicPlaces& places = DefaultMusicPlaces());
// Plays track t (1-based), or with random a track drawn from the game's generator; a
// number past the last track starts again at 1. Returns 0 (also when there are no tracks),
// or a failure after which the player is closed.
HRESULT PlayCdTrack(Window& window, std::int32_t track, bool random);
void StopCd();
void CloseCd();
// 0..65535, the music's own gain; returns the previous value.
std::int32_t SetCdVolume(std::int32_t volume);
// The finished notice plays the next track (at random with random set); a failure stops.
// Notices of a track that was stopped or replaced since are ignored.
void HandleMusicNotice(Window& window, WPARAM notice, LPARAM serial, bool random);

std::int32_t CdTrackCount();
std::int32_t CurrentCdTrack();
bool CdPlaying();
