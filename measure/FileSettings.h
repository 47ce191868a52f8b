// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user decided about one log file (its time base, its clock, its marks), kept beside it in
// NAME.csv.kx470.json and never in the file itself. The settings name the file's size and
// SHA-256, and are not used for a file that no longer matches them (a later download written
// over it). Where the file's folder cannot be written (a watch folder owned by a service's
// user), they are kept under the user's data folder instead, in kx470/files/, named by the
// file's name and a hash of its full path.
//
// Written by our own JSON writer, through the one file writer (ReplaceFileWith): the same
// settings always give the same bytes, whatever the time zone; unknown keys are passed over
// when read, so that a later version's settings still load. A settings file that cannot be
// read is never written over: it is kept aside as NAME.csv.kx470.json.bad (or .bad.2, .bad.3
// ... where that is taken) before new settings are written.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/Clock.h"
#include "measure/Marks.h"
#include "measure/TimeBase.h"

namespace kx470::measure {

struct FileIdentity {
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    bool operator==(const FileIdentity&) const = default;
};

// A file's size and SHA-256, read whole. On failure none, with the system's reason in error.
std::optional<FileIdentity> IdentifyFile(const std::string& path, std::string& error);

struct FileSettings {
    std::optional<TimeBase> timeBase;
    std::optional<ClockAnchor> clock;
    // In the order they were made. Records as written: checked against the file by whoever
    // uses them (a hand-edited file may name records the file does not have).
    std::vector<Mark> marks;
    bool operator==(const FileSettings&) const = default;
};

// The bytes of a settings file for the file named csvName (its name alone, for people who look
// inside), ending in a newline.
std::string SettingsText(std::string_view csvName, const FileIdentity& identity, const FileSettings& settings);

enum class SettingsStatus {
    None,        // no settings kept for this file
    Loaded,      // settings found and used
    OtherFile,   // settings for an earlier content of the file: not used
    Unreadable,  // a settings file that is not one: not used (and not to be written over unasked)
};

struct SettingsLoad {
    SettingsStatus status = SettingsStatus::None;
    FileSettings settings;  // with Loaded
    std::string path;       // the settings file looked at, where there is one
    std::string message;    // for the status bar, with OtherFile and Unreadable
};

// The settings in text for a file of that identity; path names the settings file in messages.
SettingsLoad ParseSettings(std::string_view text, const std::string& path, const FileIdentity& identity);

struct SettingsSave {
    bool saved = false;
    std::string path;           // where they were written
    bool inDataFolder = false;  // not beside the file: its folder cannot be written
    std::string keptAs;         // where an unreadable settings file in the way was kept, if one was
    // For the status bar: an unreadable file kept aside, where the settings went when not
    // beside, or why they were not saved; empty when they went beside the file as usual.
    std::string message;
};

// Writes bytes to a path in place of what was there; ReplaceFileWith, or a stand-in in tests.
using SettingsWriter = std::function<void(const std::string& path, std::string_view bytes)>;

class SettingsStore {
public:
    // The user's data folder's kx470/ (see UserDataFolder), written through ReplaceFileWith.
    SettingsStore();
    // dataFolder: where kx470's own folder is ("" when there is none).
    SettingsStore(std::string dataFolder, SettingsWriter write);

    // NAME.csv.kx470.json beside the file.
    static std::string BesidePath(const std::string& csvPath);
    // The place under the data folder for the file at csvPath; empty without a data folder.
    std::string DataFolderPath(const std::string& csvPath) const;

    // The settings for the file at csvPath, of that identity, from beside it or from the data
    // folder (the more recently written where both match).
    SettingsLoad Load(const std::string& csvPath, const FileIdentity& identity) const;
    // Writes them beside the file, or where its folder refuses (no permission, read-only), in
    // the data folder. A file in the way that is not readable settings (ParseSettings says
    // Unreadable) is first kept aside under a name not yet taken; where none is free or it
    // cannot be moved, nothing is written.
    SettingsSave Save(const std::string& csvPath, const FileIdentity& identity, const FileSettings& settings) const;

private:
    struct Written {
        bool done = false;
        std::string keptAs;
        std::string refusal;      // the folder refused: why (the caller may go elsewhere)
        std::string failure;      // anything else, for the message
        std::string failurePath;  // the file the writer failed on, where it was the writer
    };
    Written WriteAt(const std::string& path, const FileIdentity& identity, std::string_view bytes) const;

    std::string m_dataFolder;
    SettingsWriter m_write;
};

}  // namespace kx470::measure
