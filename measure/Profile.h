// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile: what one installation's logger is wired to, in a small JSON file shared by the
// people who read its downloads.
//
//   {"time_base_s": 2, "names": {"dc3": "Pump 3 feed", "ac1": "Generator"}}
//
// time_base_s: what one run-time count is, in seconds (a positive decimal).
// names: per input (ac1, ac2, dc1 ... dc10) a name shown beside it, one line of text, at most
// 60 characters.
// limits: per channel, limits it should stay within (Limits.h).
//
// Unknown keys are refused, so that a misspelt key cannot pass unnoticed; a syntax error is
// reported with its line and column, an error of meaning with the key's path.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "measure/Channels.h"
#include "measure/JsonReadError.h"
#include "measure/Limits.h"
#include "measure/TimeBase.h"

namespace kx470::measure {

struct Profile {
    std::optional<TimeBase> timeBase;
    std::array<std::string, kInputCount> names;  // by input; empty where none is given
    Limits limits;                               // in the channels' order, each sound (LimitProblem)

    // An input's name, or none.
    std::optional<std::string> NameOf(std::size_t input) const {
        return names[input].empty() ? std::nullopt : std::optional<std::string>(names[input]);
    }
};

struct ProfileRead {
    std::optional<Profile> profile;
    JsonReadError error;  // when there is no profile
};

// A profile from its text; nameForMessages is the file's name as the user gave it.
ProfileRead ParseProfile(std::string_view text, const std::string& nameForMessages);
// A profile from a file (at most 1 MiB).
ProfileRead ReadProfile(const std::string& path);

}  // namespace kx470::measure
