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

    // Empty when the bytes cannot be read, hold no mesh, or export fails,
    // with the reason in error when given. The format is the one the bytes
    // hold (the hint only where they have no signature). glTF is read here
    // after its bounded check; every other format in the model converter
    // program, where a crash or a model without bounds is only a failure.
    // An OBJ's material files are read only from materialFolder, when given.
    static QByteArray toGlb(const QByteArray &bytes, const QString &formatHint, double scale,
                            QString *error = nullptr, const QString &materialFolder = QString());
    // The conversion itself, in this process: what the converter program
    // runs. Files the model names are read only as plain files directly in
    // materialFolder (none when it is empty), of bounded size.
    static QByteArray toGlbHere(const QByteArray &bytes, const QString &formatHint, double scale,
                                const QString &materialFolder, QString *error);
    static constexpr qint64 kMaxMaterialFileBytes = 16 << 20;

    // Assimp keeps process-wide state (its logger); every use goes through
    // this one lock.
    static std::mutex &lock();
};

} // namespace VRO
