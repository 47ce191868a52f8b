// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/FileError.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include "logfile/WindowsFiles.h"
#endif

namespace kx470 {
namespace {

// Builds the text of a save error from the failed step, the path and the system's error number,
// and keeps all three so that the reason can be worded again later.
const char* StepText(FileStep step) {
    switch (step) {
        case FileStep::Create: return "Cannot create";
        case FileStep::Write: return "Cannot write";
        case FileStep::Flush: return "Cannot flush";
        case FileStep::Replace: return "Cannot replace";
    }
    // Reached only by a value outside the enumerators.
    return "Cannot write";
}

std::string ReasonText(FileStep step, int errorNumber) {
    // A refused lock says only "temporarily unavailable"; the user needs to know why.
    if (step == FileStep::Create && (errorNumber == EWOULDBLOCK || errorNumber == EAGAIN)) {
        return "another program is writing to it";
    }
    return SystemErrorText(errorNumber);
}

}  // namespace

// The base class is initialised first, so path is still whole for the message and is moved from
// only afterwards.
FileError::FileError(std::string path, FileStep step, int errorNumber)
    : std::runtime_error(std::string(StepText(step)) + " " + path + ": " + ReasonText(step, errorNumber)),
      m_path(std::move(path)),
      m_step(step),
      m_errno(errorNumber) {}

std::string SystemErrorText(int errorNumber) {
#if defined(_WIN32)
    return PosixErrorText(errorNumber);
#else
    return std::strerror(errorNumber);
#endif
}

FileError::FileError(std::string path, FileStep step, int errorNumber, std::string reason)
    : std::runtime_error(std::string(StepText(step)) + " " + path + ": " + reason),
      m_path(std::move(path)),
      m_step(step),
      m_errno(errorNumber),
      m_reason(std::move(reason)) {}

std::string FileError::reason() const { return m_reason.empty() ? ReasonText(m_step, m_errno) : m_reason; }

}  // namespace kx470
