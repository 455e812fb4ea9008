#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

namespace VRO {

// Model files to binary glTF through Assimp, in memory.
class AssimpConverter
{
public:
    AssimpConverter() = delete;

    // Empty when the bytes cannot be read, hold no mesh, or export fails.
    static QByteArray toGlb(const QByteArray &bytes, const QString &formatHint, double scale);

    // Assimp keeps process-wide state (its logger); every use goes through
    // this one lock.
    static std::mutex &lock();
};

} // namespace VRO
