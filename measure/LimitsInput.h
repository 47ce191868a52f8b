// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile's "limits" read from its JSON (see Limits.h for the keys). Inside this folder only,
// as it compiles nlohmann's header.

#include <string>

#include "measure/JsonInput.h"
#include "measure/Limits.h"

namespace kx470::measure {

// The limits of a profile's "limits" value, in the channels' order; path is its key's path.
// Throws JsonMeaningError with the offending key's path.
Limits ReadLimits(const nlohmann::json& value, const std::string& path);

}  // namespace kx470::measure
