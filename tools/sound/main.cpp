// flakton-sound WAVDIR MUSICDIR LIST: writes every sound effect the game embeds as a mono
// 16-bit WAV into WAVDIR, the mission music as Ogg Vorbis into MUSICDIR, and the names
// of the effects to LIST. Deterministic; files whose bytes are unchanged keep their time
// stamps, and .wav / .ogg files the generator no longer makes are removed. The LIST is
// rewritten on every run: it is the build's stamp.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "sound.h"

namespace fs = std::filesystem;

namespace {

bool SameBytes(const fs::path& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == bytes;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  if (SameBytes(path, bytes)) return true;
  const fs::path temp = path.parent_path() / ".partial";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

void RemoveOthers(const fs::path& dir, const std::string& extension, const std::set<std::string>& keep) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == extension && !keep.count(name)) fs::remove(entry.path(), ec);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: flakton-sound WAVDIR MUSICDIR LIST\n", stderr);
    return 2;
  }
  const fs::path wavDir = argv[1], musicDir = argv[2];
  std::error_code ec;
  fs::create_directories(wavDir, ec);
  fs::create_directories(musicDir, ec);
  if (!fs::is_directory(wavDir) || !fs::is_directory(musicDir)) {
    std::fputs("flakton-sound: cannot create the output folders\n", stderr);
    return 1;
  }

  // The music takes longest: it renders and encodes while the effects are made.
  auto music = std::async(std::launch::async, [] {
    std::vector<synth::Track> tracks = synth::MakeMusic();
    std::vector<std::future<std::string>> encoded;
    for (std::size_t i = 0; i < tracks.size(); ++i)
      encoded.push_back(std::async(std::launch::async, [&tracks, i] {
        return synth::OggVorbisBytes(tracks[i].channels, static_cast<int>(synth::kMusicRate),
                                     0x464C4B00u + static_cast<std::uint32_t>(i), tracks[i].title);
      }));
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < tracks.size(); ++i) files.emplace_back(tracks[i].fileName, encoded[i].get());
    return files;
  });

  bool ok = true;
  std::set<std::string> wavs;
  std::string list;
  for (const synth::Effect& effect : synth::Effects()) {
    synth::Buffer samples = effect.make();
    synth::NormalizePeak(samples, effect.peakDb);
    const std::string file = std::string(effect.name) + ".wav";
    wavs.insert(file);
    list += effect.name;
    list += '\n';
    if (!WriteFile(wavDir / file, synth::WavBytes(samples, static_cast<int>(synth::kEffectRate)))) {
      std::fprintf(stderr, "flakton-sound: cannot write %s\n", file.c_str());
      ok = false;
    }
  }
  RemoveOthers(wavDir, ".wav", wavs);

  std::set<std::string> oggs;
  for (const auto& [name, bytes] : music.get()) {
    oggs.insert(name);
    if (bytes.empty() || !WriteFile(musicDir / name, bytes)) {
      std::fprintf(stderr, "flakton-sound: cannot write %s\n", name.c_str());
      ok = false;
    }
  }
  RemoveOthers(musicDir, ".ogg", oggs);

  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << list;
  if (!out) ok = false;
  return ok ? 0 : 1;
}
