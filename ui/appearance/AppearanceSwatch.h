#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace VRO {

class DocumentAssetStore;
class SceneObject2D;

// Previews one appearance property (stroke, fill or text colour) of one 2D
// object. The values are read when the source or the asset store is set and
// never while painting; the owner sets the source again after a change.
class AppearanceSwatch : public QWidget
{
    Q_OBJECT

public:
    enum Mode { Stroke = 0, Fill = 1, Text = 2 };

    AppearanceSwatch(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setSource(SceneObject2D *object);
    SceneObject2D *source() const;
    void setAssetStore(DocumentAssetStore *store);
    void setMixed(bool mixed);
    bool isMixed() const { return m_mixed; }
    bool isClassLinked() const { return m_classLinked; }
    QColor shownColor() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildCache();
    void rebuildClassIcon(const QColor &background);

    const Mode m_mode;
    QPointer<SceneObject2D> m_source;
    DocumentAssetStore *m_store = nullptr;
    bool m_mixed = false;
    QPen m_pen;
    double m_strokeWidth = 0.0;
    int m_fillKind = 0;
    double m_fillOpacity = 1.0;
    QColor m_color;
    QBrush m_gradient;
    QPixmap m_texture;
    QString m_textureId;
    int m_textureFit = 0;
    bool m_noFill = false;
    bool m_classLinked = false;
    QPixmap m_classIcon;
};

} // namespace VRO
