// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Profile.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "measure/JsonInput.h"
#include "measure/LimitsInput.h"

namespace kx470::measure {
namespace {

// Builds a Profile from JSON text and returns it, or else the error that stopped the read.
// ReadProfile loads a file's text and passes it to ParseProfile, which looks each top-level key up
// in the ProfileKeys table and calls the reader found there. The readers fill one local Profile
// and throw JsonMeaningError for a bad value, which ParseProfile catches and turns into a path and
// a message. The profile reaches the result only after the last key, so a failed read never hands
// out a half-filled one.
constexpr std::size_t kMaxProfileBytes = 1 << 20;
constexpr std::size_t kMaxNameCharacters = 60;

using KeyReader = std::function<void(const nlohmann::json& value, const std::string& path, Profile& profile)>;

void ReadTimeBase(const nlohmann::json& value, const std::string& path, Profile& profile) {
    const std::optional<std::string> decimal = DecimalText(value);
    if (!decimal) throw JsonMeaningError(path, "must be a number of seconds, such as 2 or 2.5");
    TimeBaseParse parsed = ParseTimeBase(*decimal);
    if (!parsed.value) throw JsonMeaningError(path, parsed.error);
    profile.timeBase = parsed.value;
}

void ReadNames(const nlohmann::json& value, const std::string& path, Profile& profile) {
    if (!value.is_object())
        throw JsonMeaningError(path, "must be an object of names by input, such as {\"dc3\": \"Pump 3 feed\"}");
    for (const auto& [key, name] : value.items()) {
        const std::string at = KeyPath(path, key);
        std::optional<std::size_t> input = InputByName(key);
        // The key must match the table's own spelling even when InputByName finds an input for it,
        // so two keys cannot fill the same slot.
        if (!input || kInputs[*input].name != key) throw JsonMeaningError(at, "not an input (ac1, ac2, dc1 ... dc10)");
        if (!name.is_string()) throw JsonMeaningError(at, "must be text");
        const std::string text = name.get<std::string>();
        bool control = false;
        const std::size_t characters = CountCharacters(text, control);
        // True for "" as well as for spaces alone. An empty entry in names means that no name was
        // given (NameOf relies on it), so one must not come from the file.
        if (text.find_first_not_of(' ') == std::string::npos) throw JsonMeaningError(at, "must not be empty");
        if (control) throw JsonMeaningError(at, "must be one line of text, without control characters");
        if (characters > kMaxNameCharacters) {
            throw JsonMeaningError(at, "is longer than " + std::to_string(kMaxNameCharacters) + " characters");
        }
        profile.names[*input] = text;
    }
}

// The keys a profile may have, in the order the documentation lists them.
const std::vector<std::pair<std::string_view, KeyReader>>& ProfileKeys() {
    // Built once, on the first call. A new key needs only a row here: ParseProfile and the list in
    // its error message both work from this table.
    static const std::vector<std::pair<std::string_view, KeyReader>> keys{
        {"time_base_s", ReadTimeBase},
        {"names", ReadNames},
        {"limits", [](const nlohmann::json& value, const std::string& path,
                      Profile& profile) { profile.limits = ReadLimits(value, path); }},
    };
    return keys;
}

std::string KnownKeys() {
    std::string list;
    for (const auto& [key, reader] : ProfileKeys()) list += (list.empty() ? "" : ", ") + std::string(key);
    return list;
}

}  // namespace

ProfileRead ParseProfile(std::string_view text, const std::string& nameForMessages) {
    ProfileRead result;
    // Set before anything can fail, and left set on success too: callers tell the outcome by
    // whether profile has a value.
    result.error.file = nameForMessages;
    const std::optional<nlohmann::json> document = ParseJsonDocument(text, result.error);
    if (!document) return result;
    if (!document->is_object()) {
        result.error.what = "a profile is a JSON object, such as {\"time_base_s\": 2}";
        return result;
    }
    Profile profile;
    try {
        for (const auto& [key, value] : document->items()) {
            const auto& keys = ProfileKeys();
            const auto known = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
            if (known == keys.end()) throw JsonMeaningError(key, "not a key of a profile (" + KnownKeys() + ")");
            // At the top level the key is itself the path; the readers extend it with KeyPath for
            // what lies below.
            known->second(value, key, profile);
        }
    } catch (const JsonMeaningError& e) {
        result.error.path = e.path;
        result.error.what = e.what();
        return result;
    }
    result.profile = std::move(profile);
    return result;
}

ProfileRead ReadProfile(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = ReadSmallFile(path, kMaxProfileBytes, error);
    // Tests whether the file was read, not whether it has content: an empty file goes on to the
    // JSON parser.
    if (!text) {
        ProfileRead result;
        result.error.file = path;
        result.error.what = error;
        return result;
    }
    return ParseProfile(*text, path);
}

}  // namespace kx470::measure
