#include "platform/files/OutputFile.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO::files {

namespace {

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

std::string systemError(const char *what, const std::string &path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The name the output lands on: `path` with its symbolic links followed, the
// way a rename onto the link would not. Empty with `why` set when the chain
// is too long or unreadable.
std::string followLinks(const std::string &path, std::string &why)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string link(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) {
            why = systemError("cannot read the link", current);
            return {};
        }
        link.resize(size_t(length));
        current = !link.empty() && link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    why = path + ": too many levels of symbolic links";
    return {};
}

// Empty when `target` (links followed) is a new name or a plain file. What
// cannot be looked at (a missing folder, one that is a file) is left to the
// writing to fail on with its own error.
std::string refusalOfTarget(const std::string &shown, const std::string &target)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
        return {};
    if (S_ISREG(info.st_mode))
        return {};
    return shown + " is " + kindOf(info.st_mode) + ", not a plain file";
}

std::string encoded(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

std::string outputRefusal(const std::string &path)
{
    if (path.empty())
        return "no output path";
    std::string why;
    const std::string target = followLinks(path, why);
    return target.empty() ? why : refusalOfTarget(path, target);
}

QString outputRefusal(const QString &path)
{
    return QFile::decodeName(outputRefusal(encoded(path)).c_str());
}

OutputFile::OutputFile(std::string path) : m_path(std::move(path)) {}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(const std::string &why)
{
    m_error = why;
    discard();
    return false;
}

bool OutputFile::open()
{
    discard();
    m_error.clear();
    if (m_path.empty())
        return fail("no output path");
    std::string why;
    m_target = followLinks(m_path, why);
    if (m_target.empty())
        return fail(why);
    if (std::string refused = refusalOfTarget(m_path, m_target); !refused.empty())
        return fail(refused);

    struct stat existing {};
    const bool replacing = ::stat(m_target.c_str(), &existing) == 0;
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t(seed()) << 32) ^ seed() ^ std::uint64_t(::getpid()));
    const std::string stem = folderOf(m_target) + "/." + nameOf(m_target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        const std::string candidate = stem + suffix;
        // The process's umask applies to a new output as to any new file.
        m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = candidate;
            break;
        }
        if (errno != EEXIST)
            return fail(systemError("cannot create a file beside", m_path));
    }
    if (m_fd < 0)
        return fail("cannot create a file beside " + m_path);
    // A replaced file keeps its permissions.
    if (replacing && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
        return fail(systemError("cannot set the permissions of", m_temporary));
    return true;
}

bool OutputFile::commit()
{
    if (m_fd < 0)
        return fail(m_error.empty() ? std::string("the output is not open") : m_error);
    // A full disk may show itself only here.
    if (::fsync(m_fd) != 0)
        return fail(systemError("cannot write", m_path));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(systemError("cannot write", m_path));
    // What became of the target meanwhile decides again.
    if (std::string refused = refusalOfTarget(m_path, m_target); !refused.empty())
        return fail(refused);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return fail(systemError("cannot replace", m_path));
    m_temporary.clear();
    return true;
}

void OutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool writeOutputFile(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error, bool *opened)
{
    OutputFile output(encoded(path));
    auto fail = [&](const std::string &why) {
        if (error)
            *error = QFile::decodeName(why.c_str());
        return false;
    };
    if (opened)
        *opened = false;
    if (!output.open())
        return fail(output.error());
    if (opened)
        *opened = true;
    QFile file;
    if (!file.open(output.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return fail("cannot write " + output.temporaryPath());
    const bool written = write(file) && file.flush() && file.error() == QFileDevice::NoError;
    const std::string why = file.error() == QFileDevice::NoError ? std::string() : file.errorString().toStdString();
    file.close();
    if (!written) {
        output.discard();
        return fail("cannot write " + encoded(path) + (why.empty() ? std::string() : ": " + why));
    }
    if (!output.commit())
        return fail(output.error());
    return true;
}

} // namespace VRO::files
