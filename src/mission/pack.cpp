#include "mission/pack.h"

#include <set>

#include "mission/gost.h"
#include "mission/pack_key.h"
#include "platform/system.h"

namespace {

const gost::BlockCipher& PackCipher() {
  static const gost::BlockCipher cipher(pack_key::kKey, pack_key::kSboxes, gost::KeySchedule::Pack);
  return cipher;
}

// Closes whatever store handles it holds when it goes, in reverse order of opening.
class Handles {
 public:
  ~Handles() {
    StoreCloseStream(stream);
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) StoreCloseStorage(*it);
  }
  StoreStorage* Add(StoreStorage* s) {
    if (s) storages.push_back(s);
    return s;
  }
  std::vector<StoreStorage*> storages;
  StoreStream* stream = nullptr;
};

// Pack stream names are plain printable ASCII, so letter case folds simply.
bool ValidScriptName(std::string_view name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || c == '!') return false;
  return true;
}

std::string UpperAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void EncipherPackPayload(std::span<std::uint8_t> payload) { gost::Encipher(PackCipher(), payload); }

void DecipherPackPayload(std::span<std::uint8_t> payload) { gost::Decipher(PackCipher(), payload); }

HRESULT ReadPackScript(StoreStorage* root, std::string_view name, std::string& script) {
  script.clear();
  Handles h;
  StoreStorage* levels = h.Add(StoreOpenStorage(root, kLevelsStorage));
  if (!levels) return E_NOTFOUND;
  h.stream = StoreOpenStream(levels, name);
  if (!h.stream) return E_NOTFOUND;

  std::uint8_t header[4];
  if (StoreRead(h.stream, header, sizeof header) != sizeof header) return E_FAIL;
  const std::uint32_t length = static_cast<std::uint32_t>(header[0]) | header[1] << 8 |
                               header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  // The stored length must fit in the stream and in what a script can be.
  if (length > kMaxPackScriptBytes || length > StoreStreamSize(h.stream) - sizeof header)
    return E_FAIL;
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
  return {kMissionPackName, DataDirectory() + "/" + kMissionPackName};
}

std::string LoadPackScriptFromFirst(std::span<const std::string> packPaths, std::string_view name) {
  for (const std::string& path : packPaths) {
    StoreStorage* root = StoreOpenFileReadOnly(path);
    if (!root) continue;
    std::string script;
    if (ReadPackScript(root, name, script) == E_FAIL)
      DebugOutput(path + ": the stream " + std::string(name) + " is damaged\n");
    StoreCloseStorage(root);
    return script;
  }
  return {};
}

std::string LoadMissionPackScript(std::string_view name) {
  return LoadPackScriptFromFirst(MissionPackSearchPath(), name);
}

HRESULT ListPackScripts(const std::string& packPath, std::vector<std::string>& names) {
  names.clear();
  Handles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(packPath));
  if (!root) return E_NOTFOUND;
  StoreStorage* levels = h.Add(StoreOpenStorage(root, kLevelsStorage));
  if (!levels) return E_NOTFOUND;
  for (const StoreElement& e : StoreList(levels))
    if (!e.storage) names.push_back(e.name);
  return S_OK;
}

HRESULT BuildLevelPack(const std::string& packPath, std::span<const PackScript> scripts) {
  std::set<std::string> seen;
  for (const PackScript& s : scripts)
    if (!ValidScriptName(s.name) || s.text.size() > kMaxPackScriptBytes ||
        !seen.insert(UpperAscii(s.name)).second)
      return E_INVALIDARG;

  {
    Handles h;
    StoreStorage* root = h.Add(StoreCreateFile(packPath));
    if (!root) return E_FAIL;
    StoreStorage* levels = h.Add(StoreCreateStorage(root, kLevelsStorage));
    if (!levels) return E_FAIL;
    for (const PackScript& s : scripts) {
      const auto length = static_cast<std::uint32_t>(s.text.size());
      std::vector<std::uint8_t> bytes = {
          static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
      bytes.insert(bytes.end(), s.text.begin(), s.text.end());
      EncipherPackPayload(std::span(bytes).subspan(4));
      h.stream = StoreOpenOrCreateStream(levels, s.name);
      const bool written =
          h.stream && StoreWrite(h.stream, bytes.data(), bytes.size()) == bytes.size();
      StoreCloseStream(h.stream);
      if (!written) return E_FAIL;
    }
  }
  // Closing the root wrote the file, and that cannot report failure: read it back.
  StoreStorage* root = StoreOpenFileReadOnly(packPath);
  bool same = root != nullptr;
  for (const PackScript& s : scripts) {
    std::string script;
    same = same && SUCCEEDED(ReadPackScript(root, s.name, script)) && script == s.text;
  }
  StoreCloseStorage(root);
  return same ? S_OK : E_FAIL;
}
