#pragma once

#include <QByteArray>
#include <QString>

namespace VRO {

// Qt's external mesh converter, run as a separate process.
class BalsamConverter
{
public:
    BalsamConverter() = delete;

    struct Result
    {
        bool success = false;
        QString error;
        QString qmlPath;
    };

    // A conversion that runs longer than this is stopped and fails.
    static constexpr int kTimeoutMs = 120000;

    // Looked up once per process; empty, with a warning, when not found.
    static QString executablePath();
    static Result convert(const QByteArray &bytes, const QString &format, const QString &outputDir);
};

// A relative path that stays inside the folder it is joined to: not empty,
// not absolute, no ".." part, no drive or backslash tricks.
bool isContainedRelativePath(const QString &path);
// A part key of a converted model: "meshes/<name>.mesh", the name without
// "/", "\" or "..".
bool isPartMeshKey(const QString &key);

} // namespace VRO
