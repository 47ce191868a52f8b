// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watching a folder for files that land in it and a file for its next version, as the viewer's
// Follow Folder and Reload Automatically do. Both watch the folder (QFileSystemWatcher), since
// a file replaced atomically is a new file renamed over the name, which a watch on the old file
// does not see; the file itself is watched too, for a file that grows in place. They look only
// once changes have stopped for kSettleMs, so that a burst of writes is one look.

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <map>
#include <string>

#include "viewer/FileStamp.h"

namespace kx470::viewer {

class SettledWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 150;
    explicit SettledWatch(QObject* parent = nullptr);
    // The paths to watch, again after each change (a watch on a replaced file ends with it).
    void Watch(const QStringList& paths);
    void Stop();
    bool Watching() const { return !m_paths.isEmpty(); }

signals:
    void settled();

private:
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    QStringList m_paths;
};

// Follow Folder: tells of each log file that lands in a folder (a name ListLogFolder lists, that
// was not there or now names another file), the newest of a burst.
class FolderFollower : public QObject {
    Q_OBJECT
public:
    explicit FolderFollower(QObject* parent = nullptr);
    // Starts following; what is in the folder now is known and not told. Returns an empty
    // string, or the reason the folder cannot be read.
    std::string Follow(const std::string& folder);
    void Stop();
    bool Following() const { return m_watch.Watching(); }
    const std::string& Folder() const { return m_folder; }

signals:
    // The newest file that landed (by modification time, else by name), as the bytes of its path.
    void landed(const QByteArray& path);

private:
    void Look();
    std::map<std::string, FileStamp> Listing(std::string* error) const;

    SettledWatch m_watch;
    std::string m_folder;
    std::map<std::string, FileStamp> m_known;
};

// Reload Automatically: tells when a file's name points to another file (an atomic replace) or
// the file changed (it grew), and when it is gone.
class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(QObject* parent = nullptr);
    // Watches the file as it is now.
    void Watch(const std::string& file);
    void Stop();
    bool Watching() const { return m_watch.Watching(); }
    const std::string& File() const { return m_file; }

signals:
    void changed();
    void removed();

private:
    void Look();

    SettledWatch m_watch;
    std::string m_file;
    FileStamp m_stamp;
};

}  // namespace kx470::viewer
