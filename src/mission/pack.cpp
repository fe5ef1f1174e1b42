/*
 * Stores mission scripts as enciphered, length-prefixed streams in a compound file and reads them
 * back. Loading goes through the candidate paths in order, settles on the first file that opens
 * and deciphers the named stream. Building checks the whole list, writes the streams, closes the
 * file and then compares it with the input through the same ReadPackScript that loading uses. Both
 * directions share one cipher object.
 */
#include "mission/pack.h"

#include <set>

#include "mission/gost_local.h"
#include "mission/pack_key_local.h"
#include "platform/file.h"
#include "platform/system.h"

namespace {

// Built on the first call and then reused. Enciphering and deciphering must use the same key,
// boxes and schedule, or existing packs become unreadable.
const gost::BlockCipher& PackCipher() {
  static const gost::BlockCipher cipher(pack_key::kKey, pack_key::kSboxes, gost::KeySchedule::Pack);
  return cipher;
}

}  // namespace

void EncipherPackPayload(std::span<std::uint8_t> payload) { gost::Encipher(PackCipher(), payload); }

void DecipherPackPayload(std::span<std::uint8_t> payload) { gost::Decipher(PackCipher(), payload); }

HRESULT ReadPackScript(StoreStorage* root, std::string_view name, std::string& script) {
  script.clear();
  StoreHandles h;
  if (!h.OpenStream(root, kLevelsStorage, name)) return E_NOTFOUND;
  std::uint32_t length = 0;
  // The length is checked before the buffer is allocated, so a damaged stream cannot ask for
  // gigabytes.
  if (!StoreReadCount(h.stream, length) || length > kMaxPackScriptBytes) return E_FAIL;
  std::vector<std::uint8_t> payload(length);
  if (StoreRead(h.stream, payload.data(), length) != length) return E_FAIL;
  DecipherPackPayload(payload);
  script.assign(payload.begin(), payload.end());
  return S_OK;
}

std::string LoadPackScript(const std::string& packPath, std::string_view name) {
  return LoadPackScriptFromFirst(std::span(&packPath, 1), name);
}

std::vector<std::string> MissionPackSearchPath() {
  return DataFileCandidates(kMissionPackName);
}

std::string LoadPackScriptFromFirst(std::span<const std::string> packPaths, std::string_view name) {
  std::string script;
  OpenFirstUsable(packPaths, [&](const std::string& path, std::string& problem) {
    StoreOpenError why;
    StoreStorage* root = StoreOpenFileReadOnly(path, &why);
    if (!root) {
      problem = why.problem;
      return why.code;
    }
    // A missing stream gives E_NOTFOUND and passes without a message; the script is then empty,
    // because ReadPackScript clears it first and fills it last.
    if (ReadPackScript(root, name, script) == E_FAIL)
      DebugOutput(path + ": the stream " + std::string(name) + " is damaged\n");
    StoreCloseStorage(root);
    return S_OK;
  });
  return script;
}

std::string LoadMissionPackScript(std::string_view name) {
  return LoadPackScriptFromFirst(MissionPackSearchPath(), name);
}

HRESULT ListPackScripts(const std::string& packPath, std::vector<std::string>& names) {
  return StoreListStreams(packPath, kLevelsStorage, names) ? S_OK : E_NOTFOUND;
}

HRESULT BuildLevelPack(const std::string& packPath, std::span<const PackScript> scripts) {
  std::set<std::string> seen;
  // Checked before the file is created, so a refused list leaves an existing pack untouched. Names
  // are compared in upper case: "level1" and "LEVEL1" are duplicates.
  for (const PackScript& s : scripts)
    if (!StorePlainStreamName(s.name) || s.text.size() > kMaxPackScriptBytes ||
        !seen.insert(StoreUpperAscii(s.name)).second)
      return E_INVALIDARG;

  {
    StoreHandles h;
    StoreStorage* root = h.Add(StoreCreateFile(packPath));
    if (!root) return E_FAIL;
    StoreStorage* levels = h.Add(StoreCreateStorage(root, kLevelsStorage));
    if (!levels) return E_FAIL;
    for (const PackScript& s : scripts) {
      std::vector<std::uint8_t> payload(s.text.begin(), s.text.end());
      EncipherPackPayload(payload);
      h.stream = StoreOpenOrCreateStream(levels, s.name);
      const bool written = h.stream && StoreWriteCount(h.stream, static_cast<std::uint32_t>(payload.size())) &&
                           StoreWrite(h.stream, payload.data(), payload.size()) == payload.size();
      StoreCloseStream(h.stream);
      if (!written) return E_FAIL;
    }
  }
  // Closing the root wrote the file, and that cannot report failure: read it back.
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(packPath));
  if (!root) return E_FAIL;
  std::string script;
  for (const PackScript& s : scripts)
    if (FAILED(ReadPackScript(root, s.name, script)) || script != s.text) return E_FAIL;
  return S_OK;
}
