// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/RecentFiles.h"

#include <QStringList>

#include <algorithm>

#include "viewer/Channels.h"

namespace kx470::viewer {

namespace {

// Keeps a list of files in QSettings, the last one put first, each with its name and, where there
// is one, the view it was shown with. No copy is held between calls: List reads the stored array
// anew, and Put, Update and Forget change what it returns and hand the result to Save, which
// writes the whole array again. The order in the array is thus the order of the list, and whatever
// List passes over is gone after the next Save.
QSettings Settings() { return QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")); }
const QString kGroup = QStringLiteral("recent");

QStringList ChannelNames(const render::ChannelSet& shown) {
    QStringList names;
    for (std::size_t c = 0; c < shown.size(); ++c) {
        if (shown.test(c)) names << ChannelName(c);
    }
    return names;
}

// Goes through the channels rather than the names, so a stored name that matches no channel is
// dropped and a channel not named is off.
render::ChannelSet ChannelsNamed(const QStringList& names) {
    render::ChannelSet shown;
    for (std::size_t c = 0; c < shown.size(); ++c) shown.set(c, names.contains(ChannelName(c)));
    return shown;
}

// An absent key gives an invalid QVariant and so no record, which keeps a cursor that was never
// set apart from one on record 0.
std::optional<std::size_t> Record(const QVariant& value) {
    bool ok = false;
    const qulonglong record = value.toULongLong(&ok);
    return ok && value.isValid() ? std::optional<std::size_t>(static_cast<std::size_t>(record)) : std::nullopt;
}

// The cast gives QVariant one fixed integer type, whatever std::size_t is on the platform.
QVariant RecordValue(std::size_t record) { return static_cast<qulonglong>(record); }

}  // namespace

std::vector<RecentFile> RecentFiles::List() const {
    QSettings s = Settings();
    std::vector<RecentFile> files;
    const int n = s.beginReadArray(kGroup);
    // The limit counts entries kept, not entries read: one skipped for its empty name takes no
    // place.
    for (int i = 0; i < n && files.size() < kMost; ++i) {
        s.setArrayIndex(i);
        RecentFile file;
        file.name = s.value(QStringLiteral("name")).toByteArray().toStdString();
        if (file.name.empty()) continue;
        // Save writes x0 only for a file with a view, so this key alone tells whether there is
        // one.
        if (s.contains(QStringLiteral("x0"))) {
            ViewState v;
            v.axis = s.value(QStringLiteral("axis")).toString() == QLatin1String("record") ? plot::XAxis::Record
                                                                                           : plot::XAxis::RunTime;
            v.x0 = s.value(QStringLiteral("x0")).toDouble();
            v.x1 = s.value(QStringLiteral("x1")).toDouble();
            v.firstRecord = Record(s.value(QStringLiteral("firstRecord"))).value_or(0);
            v.lastRecord = Record(s.value(QStringLiteral("lastRecord"))).value_or(0);
            v.wholeFile = s.value(QStringLiteral("wholeFile")).toBool();
            v.shown = ChannelsNamed(s.value(QStringLiteral("channels")).toStringList());
            v.cursorA = Record(s.value(QStringLiteral("cursorA")));
            v.cursorB = Record(s.value(QStringLiteral("cursorB")));
            file.view = v;
        }
        files.push_back(std::move(file));
    }
    s.endArray();
    return files;
}

void RecentFiles::Save(const std::vector<RecentFile>& files) const {
    QSettings s = Settings();
    // Without this, keys of the former array would survive: an entry now without cursor B would
    // read back the cursor of the file that had its index before.
    s.remove(kGroup);
    s.beginWriteArray(kGroup, static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        const RecentFile& file = files[i];
        s.setValue(QStringLiteral("name"), QByteArray::fromStdString(file.name));
        if (!file.view) continue;
        const ViewState& v = *file.view;
        s.setValue(QStringLiteral("axis"),
                   v.axis == plot::XAxis::Record ? QStringLiteral("record") : QStringLiteral("runtime"));
        s.setValue(QStringLiteral("x0"), v.x0);
        s.setValue(QStringLiteral("x1"), v.x1);
        s.setValue(QStringLiteral("firstRecord"), RecordValue(v.firstRecord));
        s.setValue(QStringLiteral("lastRecord"), RecordValue(v.lastRecord));
        s.setValue(QStringLiteral("wholeFile"), v.wholeFile);
        s.setValue(QStringLiteral("channels"), ChannelNames(v.shown));
        if (v.cursorA) s.setValue(QStringLiteral("cursorA"), RecordValue(*v.cursorA));
        if (v.cursorB) s.setValue(QStringLiteral("cursorB"), RecordValue(*v.cursorB));
    }
    s.endArray();
}

std::optional<RecentFile> RecentFiles::Find(const std::string& name) const {
    for (RecentFile& file : List()) {
        if (file.name == name) return std::move(file);
    }
    return std::nullopt;
}

// Taking out the entry of the same name first keeps names unique and moves a known file to the
// front. The cut then drops entries from the end.
void RecentFiles::Put(const RecentFile& file) {
    std::vector<RecentFile> files = List();
    std::erase_if(files, [&](const RecentFile& f) { return f.name == file.name; });
    files.insert(files.begin(), file);
    if (files.size() > kMost) files.resize(kMost);
    Save(files);
}

// Replaces the entry where it stands, so the order stays; a name not in the list is not added.
void RecentFiles::Update(const RecentFile& file) {
    std::vector<RecentFile> files = List();
    const auto it = std::find_if(files.begin(), files.end(), [&](const RecentFile& f) { return f.name == file.name; });
    if (it == files.end()) return;
    *it = file;
    Save(files);
}

void RecentFiles::Forget(const std::string& name) {
    std::vector<RecentFile> files = List();
    if (std::erase_if(files, [&](const RecentFile& f) { return f.name == name; }) != 0) Save(files);
}

}  // namespace kx470::viewer
