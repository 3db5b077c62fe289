#pragma once

// The JSON value type declared without nlohmann/json itself (its forward
// header), with `Failure` and `Result` (tabulon/json_failure.hpp). A record's
// header that declares JSON hooks of its own needs only the latter (see
// tabulon/json.hpp); code that writes or reads JSON includes tabulon/json.hpp.

#include <nlohmann/json_fwd.hpp>

#include "tabulon/json_failure.hpp"

namespace tabulon::json {

/// @addtogroup forms
/// @{

/// A JSON value (nlohmann::json; complete in tabulon/json.hpp).
using Json = nlohmann::json;

/// @}

}  // namespace tabulon::json
