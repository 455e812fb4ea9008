#pragma once

// Pieces of the synthetic MVR scene of the round-trip self-test, open to
// tests of their bytes.

#include <QByteArray>
#include <QString>

namespace VRO::mvrsynthetic {

// The scene identifier of an element key: the same in every run.
QString uid(const char *key);
// Appends the four bytes of `value`, least significant first.
void appendU32(QByteArray &out, quint32 value);
// A complete binary glTF holding the triangle (0,0,0), (a,0,0), (0,b,c).
QByteArray makeTriangleGlb(float a, float b, float c);
// The test fixture type's archive; empty when it cannot be built.
QByteArray makeGdtf();

} // namespace VRO::mvrsynthetic
