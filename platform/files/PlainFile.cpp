#include "platform/files/PlainFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO::Files {

namespace {

class Descriptor
{
public:
    Descriptor() = default;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

PlainRead fromErrno(int error)
{
    return error == ENOENT || error == ENOTDIR ? PlainRead::Missing : PlainRead::CannotOpen;
}

PlainRead openPlain(const char *path, std::size_t cap, Descriptor &file, std::size_t *size)
{
    if (!path || !*path)
        return PlainRead::Missing;
    struct stat info {};
    // Looked at before the open, since opening some devices already does
    // something; and again on what was opened, for a swap in between.
    if (::stat(path, &info) != 0)
        return fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return PlainRead::NotPlainFile;
    // Non-blocking, so a pipe put in the file's place cannot hold the open.
    do
        file.fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0)
        return fromErrno(errno);
    if (::fstat(file.fd, &info) != 0)
        return PlainRead::ReadError;
    if (!S_ISREG(info.st_mode))
        return PlainRead::NotPlainFile;
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return PlainRead::ReadError;
    if (info.st_size < 0 || std::uintmax_t(info.st_size) > cap)
        return PlainRead::TooLarge;
    *size = std::size_t(info.st_size);
    return PlainRead::Ok;
}

// Reads into `buffer` after its first `start` bytes. The size the file states
// only sizes the buffer: a file that grows is read up to one byte past the cap,
// which tells it apart from one that fits.
template <typename Buffer>
PlainRead readInto(const char *path, std::size_t cap, Buffer &buffer, std::size_t start)
{
    Descriptor file;
    std::size_t stated = 0;
    if (const PlainRead status = openPlain(path, cap, file, &stated); status != PlainRead::Ok)
        return status;
    const std::size_t limit = cap < std::numeric_limits<std::size_t>::max() ? cap + 1 : cap;
    const std::size_t headroom = std::numeric_limits<std::size_t>::max() - start;
    if (limit > headroom || limit > std::size_t(std::numeric_limits<qsizetype>::max()))
        return PlainRead::TooLarge;
    try {
        std::size_t room = std::min(stated + 1, limit);
        buffer.resize(decltype(buffer.size())(start + room));
        std::size_t got = 0;
        while (true) {
            if (got == room) {
                if (room >= limit)
                    break;
                room = std::min(limit, room + std::max<std::size_t>(room, 1 << 16));
                buffer.resize(decltype(buffer.size())(start + room));
            }
            const ssize_t n = ::read(file.fd, buffer.data() + start + got, room - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                buffer.resize(decltype(buffer.size())(start));
                return PlainRead::ReadError;
            }
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        buffer.resize(decltype(buffer.size())(got > cap ? start : start + got));
        if (got > cap)
            return PlainRead::TooLarge;
    } catch (const std::bad_alloc &) {
        buffer.resize(decltype(buffer.size())(start));
        return PlainRead::OutOfMemory;
    }
    return PlainRead::Ok;
}

std::size_t capOf(qint64 cap)
{
    return cap < 0 ? 0 : std::size_t(cap);
}

QString translated(const char *text)
{
    return QCoreApplication::translate("VRO::Files", text);
}

} // namespace

PlainRead checkPlainFile(const char *path, std::size_t cap)
{
    Descriptor file;
    std::size_t size = 0;
    return openPlain(path, cap, file, &size);
}

PlainRead readPlainFile(const char *path, std::size_t cap, std::string &out)
{
    return readInto(path, cap, out, out.size());
}

PlainRead checkPlainFile(const QString &path, qint64 cap)
{
    return path.isEmpty() ? PlainRead::Missing : checkPlainFile(QFile::encodeName(path).constData(), capOf(cap));
}

PlainRead readPlainFile(const QString &path, qint64 cap, QByteArray *bytes)
{
    bytes->clear();
    if (path.isEmpty())
        return PlainRead::Missing;
    return readInto(QFile::encodeName(path).constData(), capOf(cap), *bytes, 0);
}

const char *plainReadReason(PlainRead status)
{
    switch (status) {
    case PlainRead::Ok:
        return "";
    case PlainRead::Missing:
        return "there is no such file";
    case PlainRead::NotPlainFile:
        return "it is not a plain file (a folder, pipe or device)";
    case PlainRead::TooLarge:
        return "it is too large";
    case PlainRead::CannotOpen:
        return "it could not be opened";
    case PlainRead::ReadError:
        return "it could not be read";
    case PlainRead::OutOfMemory:
        return "there is not enough memory to read it";
    }
    return "";
}

QString plainReadReason(PlainRead status, qint64 cap)
{
    if (status == PlainRead::TooLarge)
        return translated("it is larger than %1")
            .arg(QLocale::c().formattedDataSize(cap, 0, QLocale::DataSizeTraditionalFormat));
    return translated(plainReadReason(status));
}

QString plainReadMessage(PlainRead status, const QString &name, qint64 cap)
{
    if (status == PlainRead::Ok)
        return {};
    return translated("%1 was not read: %2.").arg(name, plainReadReason(status, cap));
}

QString cannotRead(PlainRead status, const QString &path, qint64 cap)
{
    const QString line = QStringLiteral("cannot read ") + path;
    if (status == PlainRead::Ok || status == PlainRead::Missing || status == PlainRead::CannotOpen)
        return line;
    return line + QStringLiteral(": ") + plainReadReason(status, cap);
}

} // namespace VRO::Files
