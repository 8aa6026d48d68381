#pragma once
// Arrays kept under a key of a settings object (the field configuration, the
// statistics settings, an account set's settings): one way to find them, one way to
// fail when one must be there.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using ojson = nlohmann::ordered_json;

// The array under key; null when there is no object, no such key or no array under it.
const ojson* FindSettingsArray(const ojson* object, const std::string& key);
ojson* FindSettingsArray(ojson* object, const std::string& key);
inline const ojson* FindSettingsArray(const ojson& object, const std::string& key) {
  return FindSettingsArray(&object, key);
}
inline const ojson* FindSettingsArray(const std::optional<ojson>& object, const std::string& key) {
  return FindSettingsArray(object ? &*object : nullptr, key);
}
inline ojson* FindSettingsArray(std::optional<ojson>& object, const std::string& key) {
  return FindSettingsArray(object ? &*object : nullptr, key);
}

// The array that must be there: throws std::runtime_error with the caller's message when
// it is not (no object, no such key, or something else under it).
const ojson& SettingsArray(const ojson* object, const std::string& key, const std::string& message);
inline const ojson& SettingsArray(const std::optional<ojson>& object, const std::string& key,
                                  const std::string& message) {
  return SettingsArray(object ? &*object : nullptr, key, message);
}
