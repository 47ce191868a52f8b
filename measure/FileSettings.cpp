// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/FileSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "measure/JsonInput.h"
#include "measure/JsonWriter.h"
#include "measure/Sha256.h"
#include "measure/System.h"

namespace kx470::measure {
namespace {

namespace fs = std::filesystem;

// Keeps a CSV file's settings (time base, clock, marks) in a JSON file tied to the CSV's content
// by size and SHA-256. A caller gets that identity from IdentifyFile and passes it to the store's
// Load and Save. Save makes the text with SettingsText and writes it through WriteAt, first beside
// the CSV file and, where permission is refused, in the data folder. Load looks in both places and
// has ParseSettings check the identity before SettingsOf takes any value. The store itself holds
// only its folder and its writer.
constexpr std::string_view kFormat = "kx470 file settings";
constexpr long long kVersion = 1;
// Read whole; a save that would be larger is refused, so that what is saved can be read back.
constexpr std::size_t kMaxSettingsBytes = 16 << 20;
// Bounds the search in WriteAt for a free name to keep an unreadable settings file under: ".bad",
// then ".bad.2" up to ".bad.100".
constexpr int kMaxBadNames = 100;

// Used for writing and for reading back, so the two cannot drift apart. Any source but Hand is
// written as "mtime", so a new ClockSource needs its own text here and its own branch in
// SettingsOf.
std::string_view SourceKey(ClockSource source) { return source == ClockSource::Hand ? "hand" : "mtime"; }

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

// A record number from 1 at key of a mark, as an index.
std::size_t MarkRecord(const nlohmann::json& mark, const char* key, const std::string& path) {
    // Records count from 1 in the file and from 0 in memory: 1 becomes index 0. Refusing 0 first
    // keeps the unsigned subtraction from wrapping round. Negative and fractional numbers are not
    // unsigned ones and are refused here too.
    const auto it = mark.find(key);
    if (it == mark.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() < 1) {
        throw JsonMeaningError(KeyPath(path, key), "must be a record number from 1");
    }
    return static_cast<std::size_t>(it->get<std::uint64_t>() - 1);
}

Mark MarkOf(const nlohmann::json& mark, std::size_t index) {
    const std::string path = "marks[" + std::to_string(index) + "]";
    if (!mark.is_object()) throw JsonMeaningError(path, "must be an object");
    Mark m;
    m.first = MarkRecord(mark, "first", path);
    m.last = MarkRecord(mark, "last", path);
    // A mark of a single record, with first equal to last, is allowed.
    if (m.last < m.first) throw JsonMeaningError(KeyPath(path, "last"), "is before its first record");
    if (const auto note = mark.find("note"); note != mark.end()) {
        if (!note->is_string()) throw JsonMeaningError(KeyPath(path, "note"), "must be text");
        m.note = note->get<std::string>();
    }
    return m;
}

// The settings' values, or a JsonMeaningError.
FileSettings SettingsOf(const nlohmann::json& document) {
    // Each key is optional, and a missing one leaves its setting unset. A key that is there but
    // wrong throws, and the caller then gets none of the settings, not even those already read.
    FileSettings settings;
    if (const auto it = document.find("time_base_s"); it != document.end()) {
        const std::optional<std::string> decimal = DecimalText(*it);
        if (!decimal) throw JsonMeaningError("time_base_s", "must be a number of seconds");
        TimeBaseParse parsed = ParseTimeBase(*decimal);
        if (!parsed.value) throw JsonMeaningError("time_base_s", parsed.error);
        settings.timeBase = parsed.value;
    }
    if (const auto it = document.find("clock"); it != document.end()) {
        const nlohmann::json& clock = *it;
        if (!clock.is_object()) throw JsonMeaningError("clock", "must be an object");
        const auto record = clock.find("record");
        if (record == clock.end() || !record->is_number_unsigned() || record->get<std::uint64_t>() < 1) {
            throw JsonMeaningError("clock.record", "must be a record number from 1");
        }
        const auto time = clock.find("time");
        if (time == clock.end() || !time->is_string()) throw JsonMeaningError("clock.time", "must be text");
        InstantParse instant = ParseIsoInstant(time->get<std::string>());
        if (!instant.value) throw JsonMeaningError("clock.time", instant.error);
        const auto source = clock.find("source");
        // A missing source, or one that is not text, becomes the empty string, which matches
        // neither key below and so ends in the same error as an unknown word.
        const std::string sourceText = source != clock.end() && source->is_string() ? source->get<std::string>() : "";
        ClockAnchor anchor;
        anchor.record = static_cast<std::size_t>(record->get<std::uint64_t>() - 1);
        anchor.instant = *instant.value;
        if (sourceText == SourceKey(ClockSource::Hand)) {
            anchor.source = ClockSource::Hand;
        } else if (sourceText == SourceKey(ClockSource::FileModificationTime)) {
            anchor.source = ClockSource::FileModificationTime;
        } else {
            throw JsonMeaningError("clock.source", "must be \"hand\" or \"mtime\"");
        }
        settings.clock = anchor;
    }
    if (const auto it = document.find("marks"); it != document.end()) {
        if (!it->is_array()) throw JsonMeaningError("marks", "must be a list of marks");
        for (std::size_t i = 0; i < it->size(); ++i) settings.marks.push_back(MarkOf((*it)[i], i));
    }
    return settings;
}

// Messages for the status bar, one after the other.
void AddTo(std::string& message, const std::string& part) { message += (message.empty() ? "" : "; ") + part; }

// Tells "may not write here", for which Save turns to the data folder, from other errors such as a
// full disk, for which it gives up.
bool IsPermissionRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

// Size and hash come from the same pass over the bytes, so they describe the same content. The
// file is read in blocks of 64 KiB, so its size does not matter for memory. On failure error holds
// the system's reason and no identity is returned.
std::optional<FileIdentity> IdentifyFile(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    Sha256 hash;
    FileIdentity identity;
    std::vector<char> block(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        hash.Update(block.data(), got);
        identity.size += got;
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart. errno is copied
    // before fclose, which may change it.
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(reason);
        return std::nullopt;
    }
    identity.sha256 = HexOf(hash.Finish());
    return identity;
}

// Settings that are not set are left out, matching SettingsOf, which leaves a setting unset when
// its key is missing. The first five keys are always written; ParseSettings refuses a file without
// the format, size or sha256.
std::string SettingsText(std::string_view csvName, const FileIdentity& identity, const FileSettings& settings) {
    JsonObject object;
    object.String("format", kFormat)
        .Number("version", kVersion)
        .String("file", csvName)
        .Number("size", static_cast<long long>(identity.size))
        .String("sha256", identity.sha256);
    if (settings.timeBase) object.Raw("time_base_s", settings.timeBase->SecondsText());
    if (settings.clock) {
        JsonObject clock;
        // Back to counting from 1, the reverse of the subtraction in SettingsOf.
        clock.Number("record", static_cast<long long>(settings.clock->record) + 1)
            .String("time", FormatIsoUtc(settings.clock->instant))
            .String("source", SourceKey(settings.clock->source));
        object.Raw("clock", clock.Text());
    }
    if (!settings.marks.empty()) object.Raw("marks", MarksJson(settings.marks));
    return object.Text() + "\n";
}

// Checks in the order format, identity, values, and returns at the first that fails. The status
// matters beyond the message: WriteAt moves an Unreadable file aside before writing but lets an
// OtherFile one be replaced, so a new refusal must choose between them with that in mind.
SettingsLoad ParseSettings(std::string_view text, const std::string& path, const FileIdentity& identity) {
    SettingsLoad load;
    load.path = path;
    JsonReadError error;
    error.file = path;
    const auto refuse = [&](SettingsStatus status, std::string why) {
        load.status = status;
        load.message = std::move(why);
        return load;
    };
    const std::optional<nlohmann::json> document = ParseJsonDocument(text, error);
    if (!document) return refuse(SettingsStatus::Unreadable, error.message() + "; its settings are not used");
    const auto format = document->is_object() ? document->find("format") : document->end();
    if (!document->is_object() || format == document->end() || !format->is_string() ||
        format->get<std::string>() != kFormat) {
        return refuse(SettingsStatus::Unreadable, path + " holds no kx470 file settings; they are not used");
    }
    const auto size = document->find("size");
    const auto sha = document->find("sha256");
    if (size == document->end() || !size->is_number_unsigned() || sha == document->end() || !sha->is_string()) {
        return refuse(SettingsStatus::Unreadable,
                      path + " does not say which file it is for; its settings are not used");
    }
    if (size->get<std::uint64_t>() != identity.size || sha->get<std::string>() != identity.sha256) {
        return refuse(SettingsStatus::OtherFile,
                      path +
                          " was made for an earlier content of the file (its size or SHA-256 differs); its settings "
                          "are not used");
    }
    try {
        // load.settings is assigned only once SettingsOf has returned, so a throw leaves it as it
        // was.
        load.settings = SettingsOf(*document);
    } catch (const JsonMeaningError& e) {
        error.path = e.path;
        error.what = e.what();
        return refuse(SettingsStatus::Unreadable, error.message() + "; its settings are not used");
    }
    load.status = SettingsStatus::Loaded;
    return load;
}

// Without a user data folder the store gets an empty one, which makes DataFolderPath return an
// empty path and leaves the place beside the CSV file as the only one.
SettingsStore::SettingsStore()
    : SettingsStore(UserDataFolder().empty() ? "" : UserDataFolder() + "/kx470", ReplaceFileWith) {}

// Takes the folder and the writer from outside. write must report failure by throwing FileError:
// WriteAt catches nothing else and takes a normal return as saved.
SettingsStore::SettingsStore(std::string dataFolder, SettingsWriter write)
    : m_dataFolder(std::move(dataFolder)), m_write(std::move(write)) {}

std::string SettingsStore::BesidePath(const std::string& csvPath) { return csvPath + ".kx470.json"; }

// The name carries a hash of the full path, so that a/log.csv and b/log.csv get different files in
// the one folder. Load and Save both find the file through this method; a change to how the name
// is made would leave settings already kept there unfound.
std::string SettingsStore::DataFolderPath(const std::string& csvPath) const {
    if (m_dataFolder.empty()) return {};
    std::error_code ec;
    // Resolves links and relative parts as far as the path exists, so that different spellings of
    // one file give the same hash. If that fails, the path is only tidied as text.
    fs::path full = fs::weakly_canonical(fs::absolute(csvPath, ec), ec);
    if (ec) full = fs::absolute(csvPath, ec).lexically_normal();
    const std::string pathHash = Sha256Hex(full.generic_string()).substr(0, 16);
    return (fs::path(m_dataFolder) / "files" / (NameOf(csvPath) + "-" + pathHash + ".kx470.json")).string();
}

// Both places can hold settings, since a save beside the CSV file does not remove a copy that an
// earlier save put in the data folder. Of those that load, the one written later wins.
SettingsLoad SettingsStore::Load(const std::string& csvPath, const FileIdentity& identity) const {
    SettingsLoad chosen;
    fs::file_time_type chosenTime{};
    SettingsLoad refused;
    for (const std::string& path : {BesidePath(csvPath), DataFolderPath(csvPath)}) {
        std::error_code ec;
        if (path.empty() || !fs::exists(path, ec)) continue;
        std::string error;
        const std::optional<std::string> text = ReadSmallFile(path, kMaxSettingsBytes, error);
        SettingsLoad load;
        if (text) {
            load = ParseSettings(*text, path, identity);
        } else {
            load.status = SettingsStatus::Unreadable;
            load.path = path;
            load.message = path + ": " + error + "; its settings are not used";
        }
        if (load.status != SettingsStatus::Loaded) {
            // Only the first refusal is kept, and it is returned only when neither place loads; a
            // refused file is not reported while the other one is good.
            if (refused.status == SettingsStatus::None) refused = std::move(load);
            continue;
        }
        const fs::file_time_type written = fs::last_write_time(path, ec);
        // Strictly later, so with equal times the file beside the CSV, which is looked at first,
        // stays chosen.
        if (chosen.status == SettingsStatus::None || written > chosenTime) {
            chosen = std::move(load);
            chosenTime = written;
        }
    }
    return chosen.status == SettingsStatus::Loaded ? chosen : refused;
}

// Writes one settings file and sorts the outcome: done, a refusal (no permission, so Save may try
// elsewhere) or a failure (Save stops). An unreadable file already at path is first moved aside,
// not overwritten. keptAs can be set with any outcome, because the move comes before the write.
SettingsStore::Written SettingsStore::WriteAt(const std::string& path, const FileIdentity& identity,
                                              std::string_view bytes) const {
    Written w;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::string error;
        const std::optional<std::string> text = ReadSmallFile(path, kMaxSettingsBytes, error);
        // A file that cannot be read at all, or is larger than the limit, is treated like one that
        // does not parse.
        if (!text || ParseSettings(*text, path, identity).status == SettingsStatus::Unreadable) {
            bool moved = false;
            for (int n = 1; n <= kMaxBadNames && !moved; ++n) {
                const std::string aside = path + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
                const int reason = MoveWithoutReplacing(path, aside);
                // The name is taken; as the move replaces nothing, earlier files kept aside
                // survive and the next number is tried.
                if (reason == EEXIST) continue;
                if (reason == ENOENT) break;  // gone meanwhile: nothing is in the way
                if (IsPermissionRefusal(reason)) {
                    w.refusal = std::strerror(reason);
                    return w;
                }
                if (reason != 0) {
                    w.failure =
                        path + " cannot be read and could not be kept aside as " + aside + ": " + std::strerror(reason);
                    return w;
                }
                w.keptAs = aside;
                moved = true;
            }
            // Reached without a move either when the names ran out or when the file vanished. The
            // second look tells them apart: a vanished file leaves the way free for the write.
            if (!moved && fs::exists(path, ec)) {
                w.failure = path + " cannot be read, and every name to keep it under (" + path + ".bad to .bad." +
                            std::to_string(kMaxBadNames) + ") is taken";
                return w;
            }
        }
    }
    try {
        m_write(path, bytes);
        w.done = true;
    } catch (const FileError& e) {
        // A permission error counts as a refusal only if nothing was created; otherwise it is a
        // failure, and Save does not go on to the data folder.
        if (e.nothingCreated() && IsPermissionRefusal(e.errorNumber())) {
            w.refusal = e.reason();
        } else {
            w.failure = e.reason();
            w.failurePath = e.path();
        }
    }
    return w;
}

SettingsSave SettingsStore::Save(const std::string& csvPath, const FileIdentity& identity,
                                 const FileSettings& settings) const {
    const std::string bytes = SettingsText(NameOf(csvPath), identity, settings);
    const std::string notSaved = "the settings for " + NameOf(csvPath) + " were not saved: ";
    SettingsSave save;
    save.path = BesidePath(csvPath);
    // Tested before anything is moved or written, so a refused save leaves the files as they were.
    if (bytes.size() > kMaxSettingsBytes) {
        save.message =
            notSaved + "they would be larger than " + std::to_string(kMaxSettingsBytes) + " bytes (too many marks)";
        return save;
    }
    const auto kept = [&save](const Written& w, const std::string& path) {
        if (w.keptAs.empty()) return;
        save.keptAs = w.keptAs;
        AddTo(save.message, path + " could not be read: it is kept as " + w.keptAs);
    };
    const Written beside = WriteAt(save.path, identity, bytes);
    // Called before the outcome is looked at, so that a moved file is reported even when the write
    // then failed.
    kept(beside, save.path);
    if (beside.done) {
        save.saved = true;
        return save;
    }
    // Only a refusal goes on to the data folder; a failure ends the save here.
    if (!beside.failure.empty()) {
        AddTo(save.message, notSaved + beside.failure);
        return save;
    }
    save.path = DataFolderPath(csvPath);
    if (save.path.empty()) {
        AddTo(save.message, notSaved + "its folder cannot be written (" + beside.refusal +
                                ") and there is no data folder (" + kUserDataVariable + " is not set)");
        return save;
    }
    std::error_code ec;
    // Needed on the first save there, as the "files" folder may not exist yet; an existing one is
    // no error.
    fs::create_directories(fs::path(save.path).parent_path(), ec);
    if (ec) {
        AddTo(save.message, notSaved + fs::path(save.path).parent_path().string() + ": " + ec.message());
        return save;
    }
    const Written data = WriteAt(save.path, identity, bytes);
    kept(data, save.path);
    if (!data.done) {
        // An empty failure means that permission was refused here too. An empty failurePath means
        // that the failure came from moving a file aside, and its text already names the path, so
        // none is put in front.
        const std::string why = data.failure.empty()       ? save.path + ": " + data.refusal
                                : data.failurePath.empty() ? data.failure
                                                           : data.failurePath + ": " + data.failure;
        AddTo(save.message, notSaved + why);
        return save;
    }
    save.saved = true;
    save.inDataFolder = true;
    // A message goes with a successful save here, so callers must go by saved, not by an empty
    // message.
    AddTo(save.message, "the folder of " + NameOf(csvPath) + " cannot be written (" + beside.refusal +
                            "): its settings are kept in " + save.path);
    return save;
}

}  // namespace kx470::measure
