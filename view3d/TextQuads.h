#pragma once

#include "view3d/TextQuadPixels.h"

#include <QString>
#include <QVector3D>
#include <QtQuick3D/QQuick3DGeometry>
#include <QtQuick3D/QQuick3DTextureData>

namespace VRO {

// One textured quad of the 3D scene, its corners in baked space.
class TexQuadGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(QVector3D tl READ tl WRITE setTl NOTIFY cornersChanged)
    Q_PROPERTY(QVector3D tr READ tr WRITE setTr NOTIFY cornersChanged)
    Q_PROPERTY(QVector3D bl READ bl WRITE setBl NOTIFY cornersChanged)
    Q_PROPERTY(QVector3D br READ br WRITE setBr NOTIFY cornersChanged)

public:
    static constexpr int kStride = 32;

    explicit TexQuadGeometry(QQuick3DObject *parent = nullptr);

    QVector3D tl() const { return m_tl; }
    QVector3D tr() const { return m_tr; }
    QVector3D bl() const { return m_bl; }
    QVector3D br() const { return m_br; }
    void setTl(const QVector3D &v) { setCorner(m_tl, v); }
    void setTr(const QVector3D &v) { setCorner(m_tr, v); }
    void setBl(const QVector3D &v) { setCorner(m_bl, v); }
    void setBr(const QVector3D &v) { setCorner(m_br, v); }
    void rebuild();

Q_SIGNALS:
    void cornersChanged();

private:
    void setCorner(QVector3D &corner, const QVector3D &v);

    QVector3D m_tl, m_tr, m_bl, m_br;
};

// The texture of a text quad, named by a key into one process-wide image
// registry, so that images stay out of QML and quads share them. The pixels
// are taken when the key is applied: later registry changes do not reach a
// texture that already shows its image.
class TextQuadTexture : public QQuick3DTextureData
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit TextQuadTexture(QQuick3DObject *parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    void apply();
    // Times apply() ran, for tests.
    int applyCount() const { return m_applies; }

    static void registerPixels(const QString &key, const TextQuadPixels &pixels);
    static void clearRegistry();
    static int registrySize();
    // The bytes of every registered picture, for tests.
    static qsizetype registryBytes();

Q_SIGNALS:
    void keyChanged();

private:
    QString m_key;
    int m_applies = 0;
};

} // namespace VRO
