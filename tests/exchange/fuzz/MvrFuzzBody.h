#pragma once

// One fuzz input through every reading path of the MVR code: as a scene
// description (whose re-written form must read again), as matrix text, and
// as the rig entry (whose re-written form must read again whole), and as an
// .mvr archive with every entry resolved and extracted. Shared by the
// libFuzzer target and the replay suite.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrRigData.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvr/MvrXmlWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void mvrFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    VRO::MvrScene scene;
    QList<QString> warnings;
    QString error;
    if (VRO::MvrXmlReader::read(bytes, scene, warnings, &error)) {
        // Whatever was read, the writer must turn into a file that reads.
        VRO::MvrScene again;
        if (!VRO::MvrXmlReader::read(VRO::MvrXmlWriter::write(scene), again, warnings, &error))
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap();
    }

    VRO::MvrMatrix m;
    if (VRO::MvrMat::parse(QString::fromUtf8(bytes), m)) {
        for (double v : m.m)
            if (!std::isfinite(v))
                __builtin_trap();
    } else if (m != VRO::MvrMat::identity()) {
        __builtin_trap();
    }

    int rejected = -1;
    const VRO::MvrRigData rig = VRO::MvrRigData::fromXml(bytes, &rejected);
    if (rejected < 0 || (rejected == 0 && !bytes.isEmpty() && rig.isEmpty() && !bytes.contains("QuilletRig")))
        __builtin_trap();
    const VRO::MvrRigData rigAgain = VRO::MvrRigData::fromXml(rig.toXml(), &rejected);
    if (rejected != 0 || rigAgain.objects.size() != rig.objects.size() || rigAgain.hangs.size() != rig.hangs.size())
        __builtin_trap();

    VRO::MvrArchiveReader archive;
    if (archive.open(bytes, &error, nullptr)) {
        QByteArray out;
        for (const QString &name : archive.entryNames()) {
            const QString found = archive.resolve(name, false);
            if (found.isEmpty() && !name.isEmpty() && name == name.trimmed())
                __builtin_trap();
            archive.read(found, out);
            archive.resolve(name, true);
        }
        archive.sceneXml();
        VRO::MvrRigData::read(archive, scene);
    }
}

} // namespace vro_fuzz
