#pragma once
// The settings texts of a fresh database: what a stored setting that cannot be used is
// replaced by for the run. They are read from the schema script the program carries, so
// they are always exactly what the delivered file holds.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using ojson = nlohmann::ordered_json;

// The window title a fresh database carries (enciphered in `s_t` by the seed tool).
inline constexpr const char* kDeliveredTitle = "Tarvex 进出库单据管理";

// The schema script that builds the delivered database, as the build carried it in.
std::string_view DeliveredSchemaSql();

// The text a fresh database holds in the column of the settings row `jy_sys`; empty
// when it holds none. Throws when the carried script cannot be run (a broken build).
const std::string& DeliveredSettingsText(const std::string& column);

// The same text parsed; none for an empty text.
std::optional<ojson> DeliveredSettings(const std::string& column);

// Whether a field configuration can serve the lists and editors: an object whose
// "stitles", "cktitles" and "rktitles" each hold at least one field object, and whose
// saved statistics, where there are any, are arrays.
bool FieldConfigShapeOk(const ojson& setjson);

// Whether a print template can be handed on: an object with "v_module".
bool TemplateShapeOk(const ojson& mob);
