#pragma once

// A named pipe for tests of readers that must refuse one: the read runs on a
// thread of its own, and should it block on the pipe after all, a writer
// opens and closes the pipe so the read ends and the check fails, instead of
// the suite hanging.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO::test {

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

template <typename Read>
auto boundedBesidePipe(const QString &pipe, Read read, int seconds = 20)
{
    auto running = std::async(std::launch::async, read);
    if (running.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "the read blocked on " << pipe.toStdString();
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return running.get();
}

} // namespace VRO::test
