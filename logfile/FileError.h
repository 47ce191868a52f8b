// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error a CSV save reports, whatever went wrong: it carries the path, the step that
// failed and the system's reason, so that whoever catches it can tell the user what happened
// and whether anything was created at all.

#include <stdexcept>
#include <string>

namespace kx470 {

enum class FileStep {
    Create,   // the file could not be created (or another program holds it): nothing was written
    Write,    // writing failed; an earlier file of that name is untouched
    Flush,    // the data could not be brought to stable storage
    Replace,  // the finished file could not take the place of the old one
};

class FileError : public std::runtime_error {
public:
    FileError(std::string path, FileStep step, int errorNumber);
    // With the reason in words, where the system's wording of errorNumber would not say it
    // ("is not a regular file", "no free name in /srv/loggers").
    FileError(std::string path, FileStep step, int errorNumber, std::string reason);

    const std::string& path() const { return m_path; }
    FileStep step() const { return m_step; }
    int errorNumber() const { return m_errno; }
    // True when nothing could be created, as opposed to a failure part way.
    bool nothingCreated() const { return m_step == FileStep::Create; }
    // The system's wording of the cause, e.g. "No space left on device".
    std::string reason() const;

private:
    std::string m_path;
    FileStep m_step;
    int m_errno;
    std::string m_reason;  // empty: the system's wording of m_errno
};

// The system's wording of an errno value ("No space left on device"), the same on every system
// the programs run on.
std::string SystemErrorText(int errorNumber);

}  // namespace kx470
