#pragma once

// Pieces of the synthetic MVR scene of the round-trip self-test, open to
// tests of their bytes.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace VRO {
struct MvrMatrix;
struct MvrScene;
}

namespace VRO::mvrsynthetic {

// The scene identifier of an element key: the same in every run.
QString uid(const char *key);
// Appends the four bytes of `value`, least significant first.
void appendU32(QByteArray &out, quint32 value);
// A complete binary glTF holding the triangle (0,0,0), (a,0,0), (0,b,c).
QByteArray makeTriangleGlb(float a, float b, float c);
// The test fixture type's archive; empty when it cannot be built.
QByteArray makeGdtf();
// The known scene, its first fixture placed at `firstFixture`.
MvrScene buildSyntheticScene(const MvrMatrix &firstFixture);
// Writes `scene` to `path` as an archive whose description uses the other
// forms the reader must accept; false with the reason in `error`, and no
// file, on failure.
bool writeSyntheticMvr(const QString &path, const MvrScene &scene, const QByteArray &gdtf,
                       const QHash<QString, QByteArray> &models, QString *error);

} // namespace VRO::mvrsynthetic
