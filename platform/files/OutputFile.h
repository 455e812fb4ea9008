// Writing an output whole: bytes go into a new file beside the target, which
// replaces the target only once every byte reached the disk. A target that
// is not a plain file (a device, a FIFO, a folder, a socket) is refused and
// left as it was; a symbolic link is followed to the file it names.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QIODevice;

namespace VRO::files {

// Why `path` cannot take an output, empty when it can: a new name, or a plain
// file (through symbolic links).
std::string outputRefusal(const std::string &path);
QString outputRefusal(const QString &path);

class OutputFile
{
public:
    explicit OutputFile(std::string path);
    ~OutputFile(); // an uncommitted temporary file is removed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the target and makes the temporary file; false with error().
    bool open();
    // The temporary file's descriptor and path while open.
    int handle() const { return m_fd; }
    const std::string &temporaryPath() const { return m_temporary; }
    // Syncs and closes the temporary file and renames it onto the target,
    // checked again; false with error(), the temporary file removed.
    bool commit();
    void discard();
    const std::string &error() const { return m_error; }

private:
    bool fail(const std::string &why);

    std::string m_path;
    std::string m_target; // m_path with its links followed
    std::string m_temporary;
    std::string m_error;
    int m_fd = -1;
};

// The Qt form: `write` fills the device; true when the output was replaced.
// `opened` tells a refused or unwritable target from a failed write.
bool writeOutputFile(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error = nullptr,
                     bool *opened = nullptr);

} // namespace VRO::files
