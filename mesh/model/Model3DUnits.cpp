/*
 * Estimates how many metres one unit of a model file stands for and notes what the estimate rests
 * on. FBX bytes are searched for a stated scale, first as a binary double and then as text; a glTF
 * model is parsed and judged by its largest dimension. Other formats get a fixed assumption.
 */
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/GlbMesh.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace VRO {

namespace {

// NaN fails the first comparison, so stray bytes that decode to it are rejected along with zero
// and negative numbers.
bool plausibleFactor(double value)
{
    return value >= 0.001 && value <= 100000.0;
}

// Centimetres per unit as an FBX header states it, or 0 when none is found.
double fbxUnitScaleFactor(const QByteArray &bytes)
{
    const qsizetype p = bytes.indexOf("UnitScaleFactor");
    if (p < 0)
        return 0;
    // The scan begins after the key's 15 characters; stopping at size - 9 keeps the marker and its
    // eight bytes inside the array.
    const qsizetype end = std::min(p + 111, bytes.size() - 9);
    for (qsizetype i = p + 15; i < end; ++i) {
        if (bytes[i] != 'D')
            continue;
        unsigned char raw[8];
        std::memcpy(raw, bytes.constData() + i + 1, 8);
        quint64 bits = 0;
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | raw[k];
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (plausibleFactor(value))
            return value;
    }
    static const QRegularExpression number(
        QStringLiteral("\"\\s*,\\s*(-?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)"));
    // In text such as "UnitScaleFactor", "double", "Number", "",2.54 the pattern passes over the
    // quoted fields and captures 2.54.
    const QString text = QString::fromLatin1(bytes.mid(p + 15, 160));
    const QRegularExpressionMatch match = number.match(text);
    if (match.hasMatch()) {
        bool ok = false;
        const double value = match.captured(1).toDouble(&ok);
        if (ok && plausibleFactor(value))
            return value;
    }
    return 0;
}

} // namespace

Model3DImporter::UnitGuess Model3DImporter::detectUnits(const QByteArray &bytes, const QString &format)
{
    const QString f = format.toLower();
    UnitGuess guess;
    if (f == QLatin1String("fbx")) {
        if (const double factor = fbxUnitScaleFactor(bytes); factor > 0) {
            // A stated 2.54 centimetres becomes 0.0254 metres.
            guess.metresPerUnit = factor * 0.01;
            guess.source = QStringLiteral("FBX header");
        } else {
            guess.source = QStringLiteral("assumed for FBX");
        }
        return guess;
    }
    if (f == QLatin1String("glb") || f == QLatin1String("gltf")) {
        guess.source = QStringLiteral("glTF spec");
        // Measured by the GLB reader; a JSON file keeps glTF's own unit, the metre.
        const GlbMeshData mesh = GlbMesh::parse(bytes);
        if (mesh.ok) {
            const QVector3D size = mesh.boundsMax - mesh.boundsMin;
            const double extent = std::max({double(size.x()), double(size.y()), double(size.z())});
            if (extent > 50) {
                // An extent of 180 gives 0.01, hence 1.8 metres; one of 6000 gives 0.001, hence 6
                // metres.
                guess.metresPerUnit = extent > 5000 ? 0.001 : 0.01;
                guess.source = QStringLiteral("estimated from model size");
            }
        }
        return guess;
    }
    if (f == QLatin1String("stl") || f == QLatin1String("3ds"))
        guess.metresPerUnit = 0.001;
    guess.source = QStringLiteral("assumed for %1").arg(f.toUpper());
    return guess;
}

} // namespace VRO
