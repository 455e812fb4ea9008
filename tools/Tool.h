#pragma once

#include "scene/data/UniqueId.h"
#include "tools/InputMap.h"

#include <QCursor>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace VRO {

class Document;
class DocumentObject;
class Viewport;
struct ChordSnap;

// An interactive tool of a drawing surface. The surface writes the fields
// below before it forwards pointer input and hands the tool world points.
class Tool : public QObject
{
    Q_OBJECT

public:
    enum Surface : int { Surface2D = 0, Surface3D = 1, SurfaceBoth = 2 };

    explicit Tool(QObject *parent = nullptr);
    ~Tool() override;

    virtual int surface() const { return Surface2D; }

    // True when the tool took the event.
    virtual bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool keyPressEvent(QKeyEvent *event, Document *document);
    virtual bool keyReleaseEvent(QKeyEvent *event, Document *document);
    virtual bool toolWheelEvent(double notches, Qt::KeyboardModifiers modifiers, Document *document);

    virtual void setSelection(const QList<DocumentObject *> &objects);
    virtual void cancelGesture(Document *document);
    virtual void onObjectAboutToBeRemoved(DocumentObject *object);
    virtual void onObjectRemoved(const UniqueId &id);

    virtual QString previewText() const { return QString(); }
    virtual QPointF previewTextPos() const { return QPointF(); }
    virtual QList<InputHint> inputHints(Qt::KeyboardModifiers modifiers) const;
    virtual QPainterPath previewPath(double zoom) const;
    virtual QPainterPath previewPath() const { return QPainterPath(); }
    virtual QLineF previewLine() const { return QLineF(); }
    virtual bool wantsDuplicateBadge() const { return false; }
    virtual QString warningForView(double zoom, const QSize &widgetSize) const;
    virtual std::optional<QCursor> toolCursor() const { return std::nullopt; }

    double viewScale = 1.0;
    QPointF cursorWorld;
    bool cursorValid = false;
    QPointF hoverWorld;
    bool hoverValid = false;
    // Forgotten when that viewport is about to be removed.
    QPointer<Viewport> hoveredViewport;
    std::function<DocumentObject *(const QPointF &)> taggablePicker;
    bool snappingEnabled = false;
    QPointF frameOrigin;
    QPointF frameXAxis{1.0, 0.0};
    QPointF frameYAxis{0.0, 1.0};
    bool frameValid = false;
    QString typedText;
    bool typedEntryActive = false;
    // The tool's SVG icon, also its layout key.
    QString iconPath;

Q_SIGNALS:
    void previewChanged();
    void objectInserted(VRO::DocumentObject *object);
    void cursorChanged();
    void errorRaised(const QString &message);
    void inputHintsChanged();
};

// Tools that outline the candidate under the cursor.
class HoverHighlightProvider
{
public:
    virtual ~HoverHighlightProvider() = default;
    virtual void setHoverObject(DocumentObject *object) = 0;
    virtual QPainterPath hoverHighlightPath() const = 0;
};

// Tools that snap onto truss chords.
class ChordSnapProvider
{
public:
    virtual ~ChordSnapProvider() = default;
    virtual const std::optional<ChordSnap> *activeChordSnap() const = 0;
};

} // namespace VRO
