// An OBJ's material library is read only as a plain file of bounded size
// directly beside the model: a path elsewhere, a FIFO, a link or a huge file
// is never opened, and the model converts without it.
#include "GlbMaterials.h"
#include "HostileModels.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/InProcessConverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VRO;
using namespace vro_test;

namespace {

// A FIFO that counts the readers that opened it: a writer waits in open()
// for each one, so that none blocks for ever.
class WatchedFifo
{
public:
    explicit WatchedFifo(const QString &path)
        : path(QFile::encodeName(path))
    {
        made = ::mkfifo(this->path.constData(), 0600) == 0;
        if (!made)
            return;
        watcher = std::thread([this] {
            while (true) {
                // Returns once a reader has opened the other end.
                const int fd = ::open(this->path.constData(), O_WRONLY | O_CLOEXEC);
                if (stop.load()) {
                    if (fd >= 0)
                        ::close(fd);
                    return;
                }
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
            }
        });
    }
    ~WatchedFifo()
    {
        if (!watcher.joinable())
            return;
        stop = true;
        // A reader of our own lets the waiting open() return.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        watcher.join();
        if (fd >= 0)
            ::close(fd);
    }
    bool made = false;
    std::atomic<int> opened{0};

private:
    QByteArray path;
    std::atomic<bool> stop{false};
    std::thread watcher;
};

// Whether anything opened the file since the watch began.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        valid = fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    ~OpenWatch() { ::close(fd); }
    bool opened() const
    {
        char buffer[4096];
        return ::read(fd, buffer, sizeof buffer) > 0;
    }
    bool valid = false;

private:
    int fd = -1;
};

QByteArray cubeNaming(const QByteArray &library)
{
    return "mtllib " + library + "\nusemtl red\n" + modelFixture("cube.obj");
}

TEST(ModelMaterialFiles, NoMaterialLibraryOutsideThePlainFilesBesideTheModelIsOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath("model"), outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(model) && QDir().mkpath(outside));
    WatchedFifo away(outside + "/away.mtl"), beside(model + "/fifo.mtl");
    ASSERT_TRUE(away.made && beside.made);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/away.mtl").constData(),
                        QFile::encodeName(model + "/link.mtl").constData()),
              0);
    {
        QFile big(model + "/big.mtl");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(64) << 20)); // sparse: no disk used
    }
    const OpenWatch bigOpened(model + "/big.mtl");
    ASSERT_TRUE(bigOpened.valid);

    struct Case
    {
        const char *what;
        QByteArray library;
        QString folder;
    };
    const Case cases[] = {
        {"an absolute path", QFile::encodeName(outside + "/away.mtl"), QString()},
        {"an absolute path, with a folder", QFile::encodeName(outside + "/away.mtl"), model},
        {"a path up and out", "../outside/away.mtl", model},
        {"a path below", "sub/../../outside/away.mtl", model},
        {"a FIFO beside", "fifo.mtl", model},
        {"a link beside to elsewhere", "link.mtl", model},
        {"a huge file beside", "big.mtl", model},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        const QByteArray glb =
            AssimpConverter::toGlb(cubeNaming(c.library), QStringLiteral("obj"), 1.0, &why, c.folder);
        EXPECT_FALSE(glb.isEmpty()) << why.toStdString();
        EXPECT_FALSE(glbHasRed(glb));
    }
    // The component converter gets the model alone in a folder of its own.
    const InProcessConverter::Result r = InProcessConverter::convert(
        cubeNaming(QFile::encodeName(outside + "/away.mtl")), QStringLiteral("obj"), dir.filePath("component"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(away.opened.load(), 0);
    EXPECT_EQ(beside.opened.load(), 0);
    EXPECT_FALSE(bigOpened.opened());
}

TEST(ModelMaterialFiles, AMaterialLibraryBesideTheModelIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile library(dir.filePath("cube.mtl"));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write("newmtl red\nKd 1 0 0\n");
    library.close();
    QString why;
    const QByteArray glb = AssimpConverter::toGlb(cubeNaming("cube.mtl"), QStringLiteral("obj"), 1.0, &why, dir.path());
    ASSERT_FALSE(glb.isEmpty()) << why.toStdString();
    EXPECT_TRUE(glbHasRed(glb));
    // Without the folder the same model converts without it.
    EXPECT_FALSE(glbHasRed(AssimpConverter::toGlb(cubeNaming("cube.mtl"), QStringLiteral("obj"), 1.0)));
}

} // namespace
