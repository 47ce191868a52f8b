/*
 * Builds the exception text from the path before moving it into its member; reason() looks the
 * wording up again.
 */
#include "FileError.h"

#include <cstring>

namespace kx470 {

FileError::FileError(std::string path, int errorNumber, const std::string& operation)
    : std::runtime_error(operation + " " + path + ": " + std::strerror(errorNumber)),
      m_path(std::move(path)),
      m_errno(errorNumber) {}

std::string FileError::reason() const { return std::strerror(m_errno); }

}  // namespace kx470
