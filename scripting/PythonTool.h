#pragma once

// A canvas tool written in Python: the native tool the toolbox and views
// drive, forwarding events, previews and typed values to the Python object.
#include "scripting/Python.h"
#include "scene/data/rig/ChordSnapRecord.h"
#include "tools/Tool.h"

#include <QLineF>
#include <QPainterPath>

#include <memory>
#include <optional>

namespace VRO {
class RigMemberCache;
}

namespace VRO::Scripting {

class VRO_PY_EXPORT PythonTool : public Tool, public ChordSnapProvider
{
    Q_OBJECT
public:
    // Takes a new reference to the instance and reads its class attributes
    // once; a Python error there propagates. GUI thread, interpreter running.
    PythonTool(pybind11::handle instance, QObject *parent = nullptr);
    ~PythonTool() override;

    int surface() const override { return surfaceKind; }
    QList<InsertionMode> insertionModes() const override { return modes; }
    QList<NumericOption> numericOptions() const override { return numericOpts; }
    QList<BoolOption> boolOptions() const override { return boolOpts; }
    void activate(Document *document) override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QLineF previewLine() const override;
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;
    QString warningForView(double viewScale, const QSize &viewSize) const override;
    bool needsMouseTracking() const override { return mouseTracking; }
    void cancelGesture(Document *document) override;
    void commitTypedValue(Document *document) override;
    int typedValueMaxFields() const override { return std::max(1, maxTypedFields); }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &currentChord; }

    bool isLive() const;
    // Drops every reference to Python and the hooks on the instance.
    void releasePython();
    // Handler calls in progress: teardown must not destroy the tool under them.
    int runningHandlers() const { return handlerDepth; }
    QString toolsetName() const { return toolset; }
    void markPreviewDirty();

private:
    friend struct PythonToolAccess;
    pybind11::object makeMouseEvent(const QPointF &point, QMouseEvent *event) const;
    void reportPyError(pybind11::error_already_set &error);
    bool dispatchMouse(const char *handler, const QPointF &point, QMouseEvent *event, Document *document,
                       bool mutating);
    // Calls the handler as one "Tool: <name>" step under the run guard when it
    // changes the document; false (reported) when it failed.
    bool callHandler(Document *document, bool mutating, const std::function<pybind11::object()> &call,
                     pybind11::object *result);
    bool callInOpenEdit(Document *document, const std::function<pybind11::object()> &call, pybind11::object *result);
    void callSimple(const char *handler);
    void updateChordSnap(const QPointF &point, Document *document);
    void ensurePreview() const;
    pybind11::object instance() const;

    PyObject *pyObject = nullptr; // a strong reference while live
    int surfaceKind = Surface2D;
    QList<InsertionMode> modes;
    QList<NumericOption> numericOpts;
    QList<BoolOption> boolOpts;
    QString toolset;
    int maxTypedFields = 0;
    bool chordSnapEnabled = false;
    bool chordSideTop = false;
    bool mouseTracking = true;
    mutable bool previewDirty = true;
    mutable QPainterPath cachedPath;
    mutable QLineF cachedLine;
    mutable QString cachedText;
    mutable QPointF cachedTextPos;
    mutable bool cachedTextPlaced = false; // the preview said where its readout stands
    std::optional<ChordSnap> currentChord;
    std::unique_ptr<RigMemberCache> rigCache;
    int handlerDepth = 0;
};

namespace tools {
// Registered script tools.
VRO_PY_EXPORT int count();
// The adapter registered under the id; null when there is none.
VRO_PY_EXPORT PythonTool *find(const QString &id);
VRO_PY_EXPORT void clearAll(bool notifyHost);
VRO_PY_EXPORT void removeForPlugin(const QString &pluginId);
} // namespace tools

} // namespace VRO::Scripting
