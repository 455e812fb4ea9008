#pragma once

#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportScreenDetail.h"

#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

namespace VRO {

class Document;
class SceneObject;
class Viewport;
struct CanvasCamera;
struct ViewportRenderRecord;

// A sheet viewport: its crop outline filled with the last render of its
// source (or a placeholder), with what decides whether that render is still
// current, the rendering itself, stored renders, and the index of what the
// render shows.
class ViewportViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    ViewportViewProvider(Viewport *viewport, Scene2DRenderer *renderer, ViewportSourceCanvas *sourceCanvas,
                         ViewportCapture3D *source3D, QObject *parent = nullptr);
    ~ViewportViewProvider() override;

    UniqueId viewportId() const { return m_objectId; }
    void setSourceCanvas(ViewportSourceCanvas *canvas);
    void setSource3D(ViewportCapture3D *source);
    void detachFromSource();

    void markSourceDirty();
    bool isStale() const;
    void refreshCropEdit();
    static QString renderStateKey(const Viewport *viewport);

    void doUpdate2DRepresentation() override;
    void updatePlaceholderTexture();

    void renderNow();
    void requestManualRender();
    bool adoptRetainedRender(const ViewportRenderRecord &record);
    bool pushOverrides(QList<SceneObject *> &pushed);
    void popOverrides(const QList<SceneObject *> &pushed);

    void updateVisibleObjectIndex();
    void collectVisibleDependencies(const QList<UniqueId> &visible);
    void sourceObjectChanged(const UniqueId &id);
    static bool sourceChangeAffects(ViewportSourceCanvas *canvas, Document *document, const QRectF &sourceRect,
                                    const std::function<bool(const UniqueId &)> &known, const UniqueId &id);

    // Makes the detail of what the screen of `camera` shows of a current 2D
    // render, at its pixels, unless the shown one holds it; true when one
    // was made. Off screen, or without a render to show, the detail goes.
    bool refreshScreenDetail(const CanvasCamera &camera, double pixelRatio);
    // While the view zooms in past a detail made for a wider view, the
    // retained render may hold more: the detail then gives way to it until
    // the view settles.
    void dropCoarseScreenDetail(const CanvasCamera &camera, double pixelRatio);
    void dropScreenDetail() { m_detail.clear(); }
    // For a print at `dpi` pixels an inch of paper: a plan seen through a
    // viewport whose render is coarser is drawn again at the print's own
    // pixels (at most `maxSide` a side), so its small texts print as black
    // as its large ones; true when it will be. The print's picture is made
    // a piece at a time by printPiece; endPrintRender puts the retained
    // render back.
    bool beginPrintRender(double dpi, int maxSide);
    // Draws the piece of the print's picture that the sheet area
    // `sheetArea` shows, unless the piece drawn holds it; the one before goes
    // first, and an area showing nothing of the viewport holds none. The
    // piece follows the source's capture grid of `grid` pixels a side, and
    // takes further rows of it while it stays within `maxBytes`.
    void printPiece(const QRectF &sheetArea, qint64 maxBytes, int grid);
    void endPrintRender();
    // The whole print picture the pieces are cut from; empty outside a
    // print that draws the viewport again.
    QSize printSize() const { return m_printSize; }
    const ViewportScreenDetail &screenDetail() const { return m_detail; }

    // The sources a provider made by the view provider factory starts with;
    // the sheet canvas sets them around the factory call, as it does the
    // asset store.
    static ViewportSourceCanvas *s_constructionSourceCanvas;
    static ViewportCapture3D *s_constructionSource3D;

    ViewportSourceCanvas *sourceCanvas() const { return m_sourceCanvas; }
    const QSet<UniqueId> &visibleIds() const { return m_visibleIds; }
    const QSet<UniqueId> &dependencyIds() const { return m_dependencyIds; }
    bool isSourceDirty() const { return m_sourceDirty; }
    bool isTooLarge() const { return m_tooLarge; }
    bool hasRender() const { return m_hasRender; }
    const QString &renderedStateKey() const { return m_renderedStateKey; }

Q_SIGNALS:
    void renderCompleted();

public Q_SLOTS:
    void applyTheme() override;

private:
    Viewport *viewport() const;
    void invalidateIndex();
    void touchSelf();
    void invalidateSourceTiles();
    // `source` of the plan of `v` at `pixels`, with the viewport's
    // visibility overrides, beside the retained render (a screen detail or
    // a print's).
    QImage renderBeside(const Viewport &v, const QRectF &source, const QSize &pixels);

    ViewportSourceCanvas *m_sourceCanvas = nullptr;
    ViewportCapture3D *m_source3D = nullptr;
    QSet<UniqueId> m_visibleIds;
    QSet<UniqueId> m_dependencyIds;
    bool m_sourceDirty = true;
    bool m_tooLarge = false;
    bool m_rendering = false;
    bool m_dirtiedWhileRendering = false;
    bool m_manualRenderPending = false;
    bool m_hasRender = false;
    QString m_renderedStateKey;
    QSize m_placeholderSize{-1, -1};
    bool m_placeholderTooLarge = false;
    bool m_detailRendering = false;
    ViewportScreenDetail m_detail;
    // Restores the whole picture's corners and the retained render a
    // print set aside.
    void showPrintKept();

    // The retained render a print set aside with the corners it spans, the
    // texture the print put in its place, and the print's piece in hand (in
    // the whole print picture's pixels).
    QImage m_printKept;
    QPointF m_printQuad[4];
    qint64 m_printKey = 0;
    QSize m_printSize;
    QRect m_printPiece;
};

} // namespace VRO
