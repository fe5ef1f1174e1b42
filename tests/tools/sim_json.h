// Reading flakton-sim's JSON in tests: the few values they check, found by their keys.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {

// The integer after the first `"key": ` of a JSON text; -1 when there is none.
inline long JsonInteger(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size() + 4, nullptr, 10);
}

// The missions of a --campaign result, one JSON object text each.
inline std::vector<std::string> CampaignEntries(const std::string& json) {
  std::vector<std::string> entries;
  for (std::size_t at = json.find("{\"mission\""); at != std::string::npos; at = json.find("{\"mission\"", at + 1))
    entries.push_back(json.substr(at, json.find('}', at) - at + 1));
  return entries;
}

}  // namespace test_support
