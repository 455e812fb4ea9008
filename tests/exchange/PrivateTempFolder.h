#pragma once

// The temporary folder (TMPDIR) of one test pointed into a folder of its own
// for as long as the object lives: suites running side by side would
// otherwise see each other's worker files there.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace vro_test {

class PrivateTempFolder
{
public:
    explicit PrivateTempFolder(const QTemporaryDir &dir) : m_saved(qgetenv("TMPDIR"))
    {
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
    }
    ~PrivateTempFolder()
    {
        if (m_saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

private:
    QByteArray m_saved;
};

} // namespace vro_test
