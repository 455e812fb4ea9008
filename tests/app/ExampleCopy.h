#pragma once

// The shipped example project copied into a suite's own folder, writable,
// so a suite may open and change it without touching the program's file.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace VRO::test {

// The copy's path, or an empty text when it could not be made.
inline QString copyOfTheExample(const QTemporaryDir &dir)
{
    static const QString shipped = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");
    const QString path = dir.filePath(QStringLiteral("Example.VRO"));
    if (!dir.isValid() || !QFile::copy(shipped, path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace VRO::test
