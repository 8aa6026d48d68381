/*
 * Finds an array under a key of a JSON object, giving null for a missing object, a missing key or
 * a value that is not an array, with a throwing form for arrays that must be present.
 */
#include "core/settings/settings_array.h"

#include <stdexcept>

const ojson* FindSettingsArray(const ojson* object, const std::string& key) {
  if (!object || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it != object->end() && it->is_array() ? &*it : nullptr;
}

ojson* FindSettingsArray(ojson* object, const std::string& key) {
  // The non-const overload reuses the const lookup; casting the result back is sound here because
  // the object that was passed in was not const.
  return const_cast<ojson*>(FindSettingsArray(static_cast<const ojson*>(object), key));
}

const ojson& SettingsArray(const ojson* object, const std::string& key, const std::string& message) {
  const ojson* array = FindSettingsArray(object, key);
  if (!array) throw std::runtime_error(message);
  return *array;
}
