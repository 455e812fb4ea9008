#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/InputMap.h"

#include <QAction>
#include <QCursor>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QMetaObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cmath>
#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace VRO {

class Document;
class DocumentObject;
class Viewport;
struct ChordSnap;

// An interactive tool: a checkable action that the views feed with world
// points after writing its per-event context below. Handlers answer whether
// they consumed the event; the views go on with their own handling if not.
class Tool : public QAction
{
    Q_OBJECT

public:
    enum Surface : int { Surface2D = 0, Surface3D = 1, SurfaceBoth = 2 };
    enum class GizmoMode : int { None = 0, Translate = 1, Rotate = 2, Scale = 3 };

    // Local (u, v) maps to origin + u * xAxis + v * yAxis.
    struct PlacementFrame
    {
        QPointF origin{0.0, 0.0};
        QPointF xAxis{1.0, 0.0};
        QPointF yAxis{0.0, 1.0};
        bool planar = true;

        double angle() const { return std::atan2(xAxis.y(), xAxis.x()); }
    };

    struct InsertionMode
    {
        QString label;
        QString iconPath;
    };

    struct NumericOption
    {
        QString key;
        QString label;
        double defaultValue = 0.0;
        bool isLength = false;
        QString tooltip;
    };

    struct BoolOption
    {
        QString key;
        QString label;
        bool defaultValue = false;
        QString tooltip;
    };

    enum TypedEntryAction : int { TypeValueAction = 10000, ApplyAction = 10001, EraseAction = 10002 };

    explicit Tool(QObject *parent = nullptr);
    ~Tool() override;

    virtual bool inDevelopment() const { return false; }
    virtual int surface() const { return Surface2D; }
    virtual int gizmoMode() const { return int(GizmoMode::None); }
    virtual QList<InsertionMode> insertionModes() const { return {}; }
    virtual QList<NumericOption> numericOptions() const { return {}; }
    virtual QList<BoolOption> boolOptions() const { return {}; }
    virtual void activate(Document *document);
    virtual void deactivate();
    virtual bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document);
    virtual bool keyPressEvent(QKeyEvent *event, Document *document);
    virtual bool keyReleaseEvent(QKeyEvent *event, Document *document);
    virtual QList<InputHint> inputHints(Qt::KeyboardModifiers held) const;
    virtual QLineF previewLine() const { return QLineF(); }
    virtual QPainterPath previewPath() const { return QPainterPath(); }
    virtual QPainterPath previewPath(double viewScale) const;
    virtual QString previewText() const { return QString(); }
    virtual QPointF previewTextPos() const { return QPointF(); }
    virtual QString warningForView(double viewScale, const QSize &viewSize) const;
    virtual std::optional<QCursor> toolCursor() const { return std::nullopt; }
    virtual bool wantsDuplicateBadge() const { return false; }
    virtual bool snapBias() const { return false; }
    virtual bool needsMouseTracking() const { return false; }
    virtual bool toolWheelEvent(double steps, Qt::KeyboardModifiers modifiers, Document *document);
    virtual bool wantsPlacementHover() const { return false; }
    virtual void onObjectRemoved(const UniqueId &id);
    virtual void onObjectAboutToBeRemoved(DocumentObject *object);
    virtual void setSelection(const QList<DocumentObject *> &objects);
    virtual void cancelGesture(Document *document);
    virtual void commitTypedValue(Document *document);
    virtual int typedValueMaxFields() const { return 1; }
    virtual bool typedValueAllowsChar(QChar) const { return false; }

    // Identity: text first, then the icon path, then the tooltip.
    void setIconPath(const QString &path);
    QString iconPath() const { return m_iconPath; }
    void buildTooltip();

    void setInsertionMode(int index);
    int insertionMode() const { return m_insertionMode; }

    // 18 pixels right of and below the point.
    QPointF readoutPos(const QPointF &world) const;
    // True, with the reason raised, while nothing new may be placed in
    // `document`: its active design layer is locked, and what landed there
    // could be neither edited nor deleted.
    bool refusesNewObjects(Document *document);

    // Typed value entry.
    bool handleTypedValueKey(QKeyEvent *event, Document *document);
    bool isTypedEntryStartKey(QKeyEvent *event) const;
    bool typedEntryActive() const { return typedEntryArmed || !typedText.isEmpty(); }
    void clearTypedValue();
    void setTypedValueText(const QString &text);
    int typedFieldCount() const;
    QString typedFieldText(int index) const;
    bool typedFieldValue(int index, double &value, bool withUnits) const;
    void appendTypedEntryHints(QList<InputHint> &hints) const;
    static const InputMap &typedEntryInputs();

    // Options: user overrides over the records' defaults.
    double numericOption(const QString &key) const;
    bool boolOption(const QString &key) const;
    void setNumericOption(const QString &key, double value);
    void setBoolOption(const QString &key, bool value);

    // Per-event context, written by the views before each handler call.
    Document *document = nullptr;
    double viewScale = 1.0;
    QPointF rawPoint{0.0, 0.0};
    QPointer<Viewport> viewportUnderCursor;
    std::function<DocumentObject *(const QPointF &)> taggableObjectAt;
    bool snappingEnabled = true;
    PlacementFrame placementFrame;
    std::optional<QPointF> cursorPoint;

    QString typedText;
    bool typedEntryArmed = false;

Q_SIGNALS:
    void previewChanged();
    void typedValueChanged(const QString &text);
    void objectInserted(VRO::DocumentObject *obj);
    void insertionModeChanged(int index);
    void numericOptionChanged(const QString &key, double value);
    void boolOptionChanged(const QString &key, bool value);
    void cursorChanged();
    void inputHintsChanged();
    // An empty message takes back the one shown.
    void errorRaised(const QString &message);

private Q_SLOTS:
    void handleObjectRemoved(const VRO::UniqueId &id);
    void handleObjectAboutToBeRemoved(VRO::DocumentObject *obj);

private:
    QString m_iconPath;
    int m_insertionMode = 0;
    QHash<QString, double> m_numericOverrides;
    QHash<QString, bool> m_boolOverrides;
    QMetaObject::Connection m_aboutToRemoveConnection;
    QMetaObject::Connection m_removedConnection;
};

// Tools that snap onto truss and pipe chords. The answer points at the
// tool's own optional snap: never null, engaged while a snap is set.
class ChordSnapProvider
{
public:
    virtual ~ChordSnapProvider() = default;
    virtual const std::optional<ChordSnap> *activeChordSnap() const = 0;
};

// Tools that highlight the object they would act on.
class HoverHighlightProvider
{
public:
    virtual ~HoverHighlightProvider() = default;
    virtual QPainterPath hoverHighlightPath() const = 0;
    virtual double hoverHighlightElevation() const { return 0.0; }
    virtual void setHoverObject(DocumentObject *object) = 0;
};

} // namespace VRO
