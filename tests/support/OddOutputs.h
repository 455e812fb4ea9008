#pragma once

// Output paths that name no plain file, made inside a test's own folder: a
// FIFO, a folder, links to them, a link loop and, where the process may make
// one, a device node that reads and writes like /dev/null. A reader is kept
// on every FIFO so that a writer opening one never waits.
#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace VRO::test {

struct OddOutput
{
    std::string name;
    QString path;
    const char *kind; // what the refusal calls it
};

class OddOutputs
{
public:
    explicit OddOutputs(const QString &folder)
    {
        QDir().mkpath(folder);
        const auto at = [&](const char *name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
        const QString fifo = at("pipe");
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0) {
            m_readers.push_back(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            m_outputs.push_back({"FIFO", fifo, "a FIFO"});
            link(fifo, at("to-pipe"), "link to a FIFO", "a FIFO");
        }
        const QString sub = at("sub");
        if (QDir().mkpath(sub)) {
            m_outputs.push_back({"folder", sub, "a folder"});
            link(sub, at("to-sub"), "link to a folder", "a folder");
        }
        link(at("loop-b"), at("loop-a"), "link loop", "symbolic links");
        link(at("loop-a"), at("loop-b"), nullptr, nullptr);
        // Major 1, minor 3 is the null device: harmless even when replaced.
        const QString device = at("null-device");
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
            m_outputs.push_back({"device", device, "a device"});
    }
    ~OddOutputs()
    {
        for (int fd : m_readers)
            if (fd >= 0)
                ::close(fd);
    }
    OddOutputs(const OddOutputs &) = delete;
    OddOutputs &operator=(const OddOutputs &) = delete;

    const std::vector<OddOutput> &all() const { return m_outputs; }

    // What a path is, without following it: its type, and a link's target.
    static std::string entry(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0)
            return "nothing";
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(name.constData(), target, sizeof target);
            return "link to " + std::string(target, length > 0 ? size_t(length) : 0);
        }
        return std::to_string(info.st_mode & S_IFMT);
    }

private:
    void link(const QString &target, const QString &at, const char *name, const char *kind)
    {
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0 && name)
            m_outputs.push_back({name, at, kind});
    }

    std::vector<OddOutput> m_outputs;
    std::vector<int> m_readers;
};

} // namespace VRO::test
