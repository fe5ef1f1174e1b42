// The mission pack "levels.dat": a compound file whose storage "Levels" holds one stream
// per mission script, named like the script ("LEVEL103"). A stream is the script's
// length L (32-bit little-endian) and then L bytes, of which the complete 8-byte blocks
// are enciphered (GOST 28147-89 with feedback, the pack's own key and boxes).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/compound.h"

inline constexpr const char* kMissionPackName = "levels.dat";
inline constexpr const char* kLevelsStorage = "Levels";
// No mission script comes near this; a larger L marks a damaged stream.
inline constexpr std::uint32_t kMaxPackScriptBytes = 4u << 20;

// In place, the complete 8-byte blocks only.
void EncipherPackPayload(std::span<std::uint8_t> payload);
void DecipherPackPayload(std::span<std::uint8_t> payload);

// The deciphered script of the named stream. E_NOTFOUND when the storage or the stream
// is missing, E_FAIL when the stream is damaged (shorter than its L, or L too large).
HRESULT ReadPackScript(StoreStorage* root, std::string_view name, std::string& script);

// The script from the pack file at packPath, opened read-only; empty when the pack, the
// storage or the stream is missing or damaged.
std::string LoadPackScript(const std::string& packPath, std::string_view name);

// Where the game looks for the pack, in order: the working directory, then the data
// folder. The first pack that opens is used, whether or not it holds the script; one that
// is there but does not open (damaged, not a file) is reported on standard error and
// passed over.
std::vector<std::string> MissionPackSearchPath();
std::string LoadPackScriptFromFirst(std::span<const std::string> packPaths, std::string_view name);
std::string LoadMissionPackScript(std::string_view name);

// The names of the streams in the pack's "Levels" storage, in the pack's order.
HRESULT ListPackScripts(const std::string& packPath, std::vector<std::string>& names);

struct PackScript {
  std::string name;  // stream name, 1 to 31 characters
  std::string text;
};
// Writes a new pack at packPath (replacing any) holding the scripts. E_INVALIDARG when a
// name is not a stream name, two names differ only in letter case, or a script is
// longer than kMaxPackScriptBytes.
HRESULT BuildLevelPack(const std::string& packPath, std::span<const PackScript> scripts);
