/*
 * Builds the vertex data of a text quad from its four corners and fills its texture from a
 * process-wide registry of encoded pictures. A picture has to be registered under its key before a
 * texture applies that key, since apply() reads the registry once and does not watch it. Geometry
 * and texture are independent here: the one is rebuilt on each corner write, the other on a key
 * change.
 */
#include "view3d/TextQuads.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace VRO {

namespace {

// Null until the first registerPixels(), so readers test the pointer before using it.
std::unique_ptr<QHash<QString, TextQuadPixels>> &registry()
{
    static std::unique_ptr<QHash<QString, TextQuadPixels>> images;
    return images;
}

} // namespace

TexQuadGeometry::TexQuadGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    rebuild();
}

void TexQuadGeometry::setCorner(QVector3D &corner, const QVector3D &v)
{
    // No comparison: the scene writes a corner only when it means a rebuild.
    corner = v;
    rebuild();
    Q_EMIT cornersChanged();
}

void TexQuadGeometry::rebuild()
{
    // The cross product of the top and left edges faces the way the triangles wind. With
    // coinciding corners, as at construction, it is a zero vector.
    const QVector3D n = QVector3D::crossProduct(m_tr - m_tl, m_bl - m_tl).normalized();
    const QVector3D corners[4] = {m_tl, m_tr, m_bl, m_br};
    // Texture data starts at its top row, which the scene samples at v = 0.
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    float v[4 * 8];
    // The bounds start from a real corner; starting from zero would stretch them to the origin.
    QVector3D lo = corners[0], hi = corners[0];
    for (int i = 0; i < 4; ++i) {
        const QVector3D &c = corners[i];
        float *o = v + i * 8;
        o[0] = c.x(), o[1] = c.y(), o[2] = c.z();
        o[3] = n.x(), o[4] = n.y(), o[5] = n.z();
        o[6] = uv[i][0], o[7] = uv[i][1];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    // The two triangles, tl-tr-bl and tr-br-bl, share the tr-bl diagonal and wind the same way, so
    // both face the same side.
    static constexpr quint32 idx[6] = {0, 1, 2, 1, 3, 2};
    // Drops the attributes of the previous build, which would otherwise be added again on each
    // rebuild.
    clear();
    setStride(kStride);
    setBounds(lo, hi);
    setPrimitiveType(PrimitiveType::Triangles);
    // Offsets are in bytes: three position floats end at 12, three normal floats at 24, and two
    // texture floats at 32, which is kStride.
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 24, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    setVertexData(QByteArray(reinterpret_cast<const char *>(v), sizeof(v)));
    setIndexData(QByteArray(reinterpret_cast<const char *>(idx), sizeof(idx)));
    update();
}

TextQuadTexture::TextQuadTexture(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
}

void TextQuadTexture::setKey(const QString &key)
{
    // Setting the same key again does not pick up a picture registered since; that takes a direct
    // apply().
    if (key == m_key)
        return;
    m_key = key;
    apply();
    Q_EMIT keyChanged();
}

void TextQuadTexture::apply()
{
    ++m_applies;
    const auto &images = registry();
    const auto it = images ? images->constFind(m_key) : QHash<QString, TextQuadPixels>::const_iterator();
    // An unknown key or an empty picture gives one fully transparent pixel, so the texture still
    // has valid data.
    if (!images || it == images->constEnd() || it->isNull()) {
        setSize(QSize(1, 1));
        setFormat(Format::RGBA8);
        setTextureData(QByteArray(4, '\0'));
        return;
    }
    setSize(it->size);
    setFormat(Format::RGBA8);
    setHasTransparency(true);
    // The byte array is implicitly shared, not copied, and stays alive here after the registry is
    // cleared.
    setTextureData(it->bytes);
}

void TextQuadTexture::registerPixels(const QString &key, const TextQuadPixels &pixels)
{
    auto &images = registry();
    if (!images)
        images = std::make_unique<QHash<QString, TextQuadPixels>>();
    // A key already present has its picture replaced.
    images->insert(key, pixels);
}

void TextQuadTexture::clearRegistry()
{
    if (auto &images = registry())
        images->clear();
}

int TextQuadTexture::registrySize()
{
    const auto &images = registry();
    return images ? int(images->size()) : 0;
}

qsizetype TextQuadTexture::registryBytes()
{
    qsizetype bytes = 0;
    if (const auto &images = registry())
        for (const TextQuadPixels &pixels : std::as_const(*images))
            bytes += pixels.bytes.size();
    return bytes;
}

} // namespace VRO
