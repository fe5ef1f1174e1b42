// Inside the sound layer: the music player's ties to the rest of it, and its sources.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/sound.h"

// The music stream goes before the device it plays on.
void StopMusicForShutdown();

// An audio CD (or a CUE/TOC image of one): its audio tracks, numbered from 1.
class Disc {
 public:
  // Null when there is no such disc (or no drive).
  static std::unique_ptr<Disc> Open(const std::string& device);
  virtual ~Disc() = default;
  // All tracks on the disc, data tracks included.
  virtual int TrackCount() const = 0;
  virtual int AudioTrackCount() const = 0;
  // Streams audio track n (1-based); null when it cannot be read.
  virtual std::unique_ptr<PcmSource> OpenTrack(int n) = 0;
};

// The readable audio files of a folder in name order; the others with a line on stderr.
std::vector<std::string> ListMusicFiles(const std::string& folder);
// Streams an audio file; null when it cannot be read.
std::unique_ptr<PcmSource> OpenMusicFile(const std::string& path);
