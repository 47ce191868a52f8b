#pragma once
// The error raised when a file that was opened cannot be written or closed. It carries the path
// and the system's reason so that whoever catches it can tell the user what happened.

#include <stdexcept>
#include <string>

namespace kx470 {

class FileError : public std::runtime_error {
public:
    FileError(std::string path, int errorNumber, const std::string& operation);

    const std::string& path() const { return m_path; }
    int errorNumber() const { return m_errno; }
    // The system's wording of the cause, e.g. "No space left on device".
    std::string reason() const;

private:
    std::string m_path;
    int m_errno;
};

}  // namespace kx470
