// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/FolderWatch.h"

#include <QFile>
#include <QFileInfo>

#include <tuple>

#include "logfile/LogFolder.h"

namespace kx470::viewer {

namespace {

QString TextOf(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

}  // namespace

SettledWatch::SettledWatch(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_timer, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_timer, qOverload<>(&QTimer::start));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Watch(m_paths);
        emit settled();
    });
}

void SettledWatch::Watch(const QStringList& paths) {
    m_paths = paths;
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : paths) {
        if (!watched.contains(path) && QFileInfo::exists(path)) m_watcher.addPath(path);
    }
}

void SettledWatch::Stop() {
    m_timer.stop();
    m_paths.clear();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty()) m_watcher.removePaths(watched);
}

FolderFollower::FolderFollower(QObject* parent) : QObject(parent) {
    connect(&m_watch, &SettledWatch::settled, this, &FolderFollower::Look);
}

std::map<std::string, FileStamp> FolderFollower::Listing(std::string* error) const {
    const LogFolderListing listing = ListLogFolder(m_folder);
    if (error) *error = listing.error;
    std::map<std::string, FileStamp> files;
    for (const std::string& name : listing.names) {
        const std::string path = PathInFolder(m_folder, name);
        files[path] = StampOf(path);
    }
    return files;
}

std::string FolderFollower::Follow(const std::string& folder) {
    Stop();
    m_folder = folder;
    std::string error;
    m_known = Listing(&error);
    if (!error.empty()) return error;
    m_watch.Watch({TextOf(folder)});
    return {};
}

void FolderFollower::Stop() {
    m_watch.Stop();
    m_known.clear();
}

void FolderFollower::Look() {
    std::map<std::string, FileStamp> now = Listing(nullptr);
    const std::string* newest = nullptr;
    const FileStamp* newestStamp = nullptr;
    for (const auto& [path, stamp] : now) {
        const auto known = m_known.find(path);
        if (!stamp.exists || (known != m_known.end() && known->second.SameFile(stamp))) continue;
        if (!newest || std::tie(stamp.modifiedNs, path) > std::tie(newestStamp->modifiedNs, *newest)) {
            newest = &path;
            newestStamp = &stamp;
        }
    }
    const QByteArray landedPath = newest ? QByteArray::fromStdString(*newest) : QByteArray();
    m_known = std::move(now);
    if (!landedPath.isEmpty()) emit landed(landedPath);
}

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    connect(&m_watch, &SettledWatch::settled, this, &FileWatch::Look);
}

void FileWatch::Watch(const std::string& file) {
    m_file = file;
    m_stamp = StampOf(file);
    const QString path = TextOf(file);
    m_watch.Watch({QFileInfo(path).absolutePath(), path});
}

void FileWatch::Stop() { m_watch.Stop(); }

void FileWatch::Look() {
    const FileStamp now = StampOf(m_file);
    if (now == m_stamp) return;
    const bool wasThere = m_stamp.exists;
    m_stamp = now;
    if (!now.exists) {
        if (wasThere) emit removed();
        return;
    }
    emit changed();
}

}  // namespace kx470::viewer
