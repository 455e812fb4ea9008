/*
 * Shows a sheet viewport as a textured outline whose picture is rendered from a source canvas or a
 * 3D capture. Changes reach `markSourceDirty`, which marks the picture stale; `renderNow` later
 * draws it, records which objects it showed and hands the result to the source canvas for storing,
 * and `adoptRetainedRender` puts such a stored picture back without drawing. `sourceObjectChanged`
 * uses the recorded ids to tell whether a change matters. Two further kinds of picture are made
 * beside the retained one, a sharper detail for the screen and pieces for print. `m_rendering` and
 * `m_detailRendering` keep renders from nesting.
 */
#include "render2d/providers/ViewportViewProvider.h"

#include "scene/data/geometry/ConvexHull.h"

#include "render2d/InkContrast.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/ViewportVisibility.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/geometry/ConvexHull.h"
#include "scene/data/geometry/WholeNumber.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/ScopeOutline.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportRenderLimit.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"

#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Longest side, in pixels, of the picture shown until a render exists.
constexpr double kPlaceholderSide = 512.0;
// These limits bound the walks up the parents and down the children, so a loop in the links ends
// the walk instead of hanging it.
constexpr int kIndexClimbLimit = 64;
constexpr int kDependencyClimbLimit = 32;
constexpr int kDependencyDepthLimit = 8;
// Goes with the viewport's id into the id of the detail's record, so the two records stay apart.
constexpr quint32 kScreenDetailRecordXor = 0x5C4EE7D1u;
// A detail magnified by more than this reads worse than a finer render.
constexpr double kCoarseDetailFactor = 1.25;

// Seventeen significant digits tell any two different doubles apart, so a key built of them
// changes with the smallest change of a value.
QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// Missing components count as 0, so an empty value and a zero vector both give "0,0,0".
QString vectorText(const QVariant &value)
{
    const QVariantList list = value.toList();
    QStringList parts;
    for (int i = 0; i < 3; ++i)
        parts.append(numberText(i < list.size() ? list.at(i).toDouble() : 0.0));
    return parts.join(QLatin1Char(','));
}

QJsonArray pointJson(const QPointF &p)
{
    return QJsonArray{p.x(), p.y()};
}

// `center` is written only when the record has one, while `snapEndpoints` is there even when it is
// empty.
QJsonObject recordMetadataObject(const Renderable2D &r, const DocumentObject *object)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), object ? object->typeName() : QString());
    o.insert(QStringLiteral("skipSnap"), r.snapExcluded);
    o.insert(QStringLiteral("skipPick"), r.isChrome || r.pickExcluded);
    o.insert(QStringLiteral("hasCenter"), r.hasCenterPoint);
    if (r.hasCenterPoint)
        o.insert(QStringLiteral("center"), pointJson(r.centerPoint));
    QJsonArray ends;
    if (r.hasSnapVertices)
        for (const QPointF &p : r.snapVertices)
            ends.append(pointJson(p));
    o.insert(QStringLiteral("snapEndpoints"), ends);
    return o;
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A record with neither stroke nor fill still counts when its projected geometry has faces or
// segments.
bool drawsSomething(const Renderable2D &r)
{
    return r.hasStroke || r.fillKind != Renderable2D::FillNone ||
           (r.projected && (!r.projected->faceIndices.isEmpty() || !r.projected->segments.isEmpty()));
}

} // namespace

ViewportSourceCanvas *ViewportViewProvider::s_constructionSourceCanvas = nullptr;
ViewportCapture3D *ViewportViewProvider::s_constructionSource3D = nullptr;

ViewportViewProvider::ViewportViewProvider(Viewport *viewport, Scene2DRenderer *renderer,
                                           ViewportSourceCanvas *sourceCanvas, ViewportCapture3D *source3D,
                                           QObject *parent)
    : SceneObject2DViewProvider(viewport, renderer, parent)
    , m_sourceCanvas(sourceCanvas)
    , m_source3D(source3D)
    , m_detail(renderer, derivedRecordId(m_objectId, kScreenDetailRecordXor))
{
    // Made with the viewport's own record, so nothing made later with the
    // same height on the sheet comes between the two.
    addExtraRecord(m_detail.recordId());
    update2DRepresentation();
    // The record is brought up to date first, so the canvas takes on a provider that is already
    // set up.
    if (m_sourceCanvas)
        m_sourceCanvas->registerViewportConsumer(this);
    if (viewport)
        connect(viewport, &Viewport::manualRenderRequested, this, [this] { requestManualRender(); });
}

ViewportViewProvider::~ViewportViewProvider()
{
    // The canvas holds the provider by a bare pointer, so it has to let go before the provider is
    // destroyed.
    if (m_sourceCanvas)
        m_sourceCanvas->unregisterViewportConsumer(this);
}

Viewport *ViewportViewProvider::viewport() const
{
    return qobject_cast<Viewport *>(m_object.data());
}

void ViewportViewProvider::touchSelf()
{
    if (m_renderer && m_object)
        m_renderer->touch(m_objectId);
}

void ViewportViewProvider::invalidateIndex()
{
    Viewport *v = viewport();
    // An index that is already stale is left alone, so the signal goes out once for each turn from
    // valid to stale.
    if (!v || v->visibleIndexStale)
        return;
    v->visibleIndexStale = true;
    Q_EMIT v->visibleObjectIndexInvalidated();
}

// A visibility override changes what the source draws without changing an object, so the tiles
// drawn before it have to be thrown away explicitly.
void ViewportViewProvider::invalidateSourceTiles()
{
    if (m_sourceCanvas && m_sourceCanvas->sourceRenderer())
        m_sourceCanvas->sourceRenderer()->invalidateAllTiles();
}

// Joins the settings the picture depends on: size, scale, camera, crop, background and visibility
// maps. The viewport's place on the sheet is left out, since moving it leaves the picture as it
// is. Changes to source objects do not show here either; they come through `sourceObjectChanged`.
// A new attribute that alters the picture has to be added to the list, or an old picture would
// pass for a current one.
QString ViewportViewProvider::renderStateKey(const Viewport *v)
{
    if (!v)
        return QString();
    auto d = [v](const char *name) { return numberText(viewportAttribute(v, name).toDouble()); };
    auto t = [v](const char *name) { return viewportAttribute(v, name).toString(); };
    auto i = [v](const char *name) { return QString::number(viewportAttribute(v, name).toLongLong()); };
    const QStringList parts{d("Width"),
                            d("Height"),
                            d("SourceScale"),
                            d("DPI"),
                            vectorText(viewportAttribute(v, "SourceCenter")),
                            t("SourceKind"),
                            t("Projection"),
                            vectorText(viewportAttribute(v, "CameraTarget")),
                            d("CameraYaw"),
                            d("CameraPitch"),
                            d("CameraDistance"),
                            i("CameraRevision"),
                            i("CropRevision"),
                            QString::number(qint32(viewportAttribute(v, "BackgroundColor").toInt())),
                            t("DesignLayerVisibility"),
                            t("ObjectTypeVisibility"),
                            t("DepartmentVisibility"),
                            t("CropShape")};
    // Over a clear white the source's ink is drawn to read on the paper
    // beneath: renders stored before, whose white texts lay white on it,
    // are keyed apart so that they are drawn again.
    const QColor background = QColor::fromRgba(QRgb(quint32(viewportAttribute(v, "BackgroundColor").toInt())));
    if (background.alpha() != 255 && InkContrast::underClear(background).isValid())
        return parts.join(QLatin1Char('|')) + QStringLiteral("|ink-on-paper");
    return parts.join(QLatin1Char('|'));
}

void ViewportViewProvider::doUpdate2DRepresentation()
{
    Viewport *v = viewport();
    if (!v)
        return;
    // While the guard is set, an update leaves the state of the render alone and cannot mark it
    // stale.
    if (!v->visibleIdsWriteGuard) {
        if (m_hasRender) {
            if (renderStateKey(v) != m_renderedStateKey)
                markSourceDirty();
        } else {
            // This also gives a viewport refused as too large another try, because the refusal had
            // cleared the dirty flag.
            markSourceDirty();
        }
    }
    const QPainterPath local = Viewport::cropOutline(v->cropEditPath());
    const QTransform t = planTransformOf(v->worldTransform());
    // The detail follows a viewport that only moved. One made for other settings would cover the
    // picture with outdated content, so it goes.
    if (m_detail.isShown()) {
        if (m_detail.stateKey() == renderStateKey(v))
            m_detail.place(t, local);
        else
            m_detail.clear();
    }
    if (Renderable2D *r = m_primaryRecord) {
        r->fillKind = m_sourceCanvas ? Renderable2D::FillTexture : Renderable2D::FillNone;
        r->setWorldPath(t.map(local));
        r->snapExcluded = true;
        if (m_sourceCanvas) {
            // The picture fills the bounding box of the crop, while the path set above keeps the
            // true outline; a round crop therefore still has a rectangular quad.
            const QRectF box = v->cropLocalBoundingRect();
            r->hasTextureQuad = true;
            r->textureQuad[0] = t.map(box.topLeft());
            r->textureQuad[1] = t.map(box.topRight());
            r->textureQuad[2] = t.map(box.bottomLeft());
            r->textureQuad[3] = t.map(box.bottomRight());
        } else {
            r->hasTextureQuad = false;
        }
    }
    // Comes last, because the placeholder takes its size from the quad set above.
    applyTheme();
}

void ViewportViewProvider::applyTheme()
{
    applyStroke(viewport());
    // The ordinary stroke is applied first, then a stale viewport gets red dashes over it, at
    // least 1.5 pixels wide.
    if (m_primaryRecord && isStale()) {
        m_primaryRecord->strokeColor = QColor(220, 45, 45);
        m_primaryRecord->strokeDash = Renderable2D::Dashed;
        m_primaryRecord->strokeWidthPx = std::max(m_primaryRecord->strokeWidthPx, 1.5);
    }
    updatePlaceholderTexture();
}

void ViewportViewProvider::updatePlaceholderTexture()
{
    Renderable2D *r = m_primaryRecord;
    // Once a real render exists its texture must not be replaced by a placeholder.
    if (!r || m_hasRender || !r->hasTextureQuad)
        return;
    // Measured on the quad, so the placeholder has the viewport's proportions: a quad of 200 by
    // 100 gives 512 by 256 pixels.
    const double w = QLineF(r->textureQuad[0], r->textureQuad[1]).length();
    const double h = QLineF(r->textureQuad[0], r->textureQuad[2]).length();
    if (w <= 1e-9 || h <= 1e-9)
        return;
    const double s = kPlaceholderSide / std::max(w, h);
    const int pw = wholeNumber<int>(w * s, Rounding::Nearest, 16, int(kPlaceholderSide), 16);
    const int ph = wholeNumber<int>(h * s, Rounding::Nearest, 16, int(kPlaceholderSide), 16);
    // With the same size and the same message, the picture in place still serves.
    if (QSize(pw, ph) == m_placeholderSize && m_tooLarge == m_placeholderTooLarge && !r->textureImage.isNull())
        return;
    m_placeholderSize = QSize(pw, ph);
    m_placeholderTooLarge = m_tooLarge;
    r->fillOpacity = 1.0;
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 238, 241));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = std::max(pw, ph) / 24.0;
    painter.setPen(QPen(QColor(220, 223, 228), u > 8.0 ? 0.35 * u : 2.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double step = u > 8.0 ? u : 8.0;
    // Each line climbs from the bottom edge to the top while moving `ph` to the right, so a start
    // at 0 would leave the upper left corner bare.
    for (double x = -ph; x < pw + ph; x += step)
        painter.drawLine(QPointF(x, ph), QPointF(x + ph, 0));
    const QString message = m_tooLarge
                                ? QStringLiteral("Too large to render automatically \u2014 click Render in Object Attributes")
                                : QStringLiteral("Rendering\u2026");
    QFont font = painter.font();
    int pixelSize = std::max(10, int(std::min(pw, ph) * 0.09));
    font.setPixelSize(pixelSize);
    const double advance = QFontMetricsF(font).horizontalAdvance(message);
    // `f` is the factor that brings the message to nine tenths of the width. A message 600 pixels
    // long in a picture 500 wide gives 0.75, and a font of 20 pixels becomes 15. A message that
    // fits already is not enlarged, and the shrinking stops at 6 pixels.
    double f = 0.9 * pw;
    if (advance > 1.0)
        f /= advance;
    if (f < 1.0) {
        pixelSize = std::max(6, int(pixelSize * f));
        font.setPixelSize(pixelSize);
    }
    painter.setFont(font);
    painter.setPen(m_tooLarge ? QColor(190, 50, 50) : QColor(120, 126, 136));
    painter.drawText(QRectF(0, 0, pw, ph), Qt::AlignCenter | Qt::TextSingleLine, message);
    painter.end();
    r->setTextureImage(image.convertToFormat(QImage::Format_RGBA8888));
}

// Covers more than a pending render: a viewport over the size limit, or one whose index of visible
// objects is absent or outdated, is stale too, while `renderNow` waits for `m_sourceDirty`.
bool ViewportViewProvider::isStale() const
{
    if (m_sourceDirty)
        return true;
    const Viewport *v = viewport();
    if (!v || m_tooLarge)
        return true;
    if (!v->visibleIndexReady)
        return true;
    return v->visibleIndexStale;
}

void ViewportViewProvider::markSourceDirty()
{
    // The state key may be unchanged although the picture is outdated, as when a source object
    // moved. The stored copy is therefore dropped instead of being left for the key to reject.
    if (m_hasRender && m_sourceCanvas)
        m_sourceCanvas->forgetViewportRender(viewportId());
    // The change may have brought the size back under the limit, so the refusal is lifted and
    // `renderNow` checks again.
    m_tooLarge = false;
    // `renderNow` assigns `m_sourceDirty` when its picture lands and would overwrite a mark made
    // meanwhile. The change is noted in a second flag, which is carried over at that point.
    if (m_rendering) {
        m_dirtiedWhileRendering = true;
    } else {
        // Further changes before the next render end here, without another repaint.
        if (m_sourceDirty)
            return;
        m_sourceDirty = true;
    }
    invalidateIndex();
    applyTheme();
    touchSelf();
}

void ViewportViewProvider::setSourceCanvas(ViewportSourceCanvas *canvas)
{
    if (canvas == m_sourceCanvas)
        return;
    // The old canvas is left before the new one is joined, and joining comes after the dirty mark,
    // so the new canvas finds a render to do. The retained picture stays on show as stale until
    // then; only the detail goes at once.
    if (m_sourceCanvas)
        m_sourceCanvas->unregisterViewportConsumer(this);
    m_sourceCanvas = canvas;
    m_detail.clear();
    m_sourceDirty = true;
    m_dirtiedWhileRendering = false;
    invalidateIndex();
    applyTheme();
    touchSelf();
    if (canvas)
        canvas->registerViewportConsumer(this);
}

// Unlike a canvas, a 3D source has no registration, so it is enough to swap the pointer and ask
// for a new render.
void ViewportViewProvider::setSource3D(ViewportCapture3D *source)
{
    if (source == m_source3D)
        return;
    m_source3D = source;
    m_sourceDirty = true;
    invalidateIndex();
    touchSelf();
}

// The stored render is forgotten while the canvas can still be reached. Dropping the pointer
// afterwards keeps the destructor from unregistering a second time.
void ViewportViewProvider::detachFromSource()
{
    if (m_sourceCanvas) {
        m_sourceCanvas->forgetViewportRender(viewportId());
        m_sourceCanvas->unregisterViewportConsumer(this);
    }
    m_sourceCanvas = nullptr;
    m_detail.clear();
}

void ViewportViewProvider::refreshCropEdit()
{
    if (!m_object)
        return;
    update2DRepresentation();
    // The update marks a render stale only when the state key differs; a crop edit asks for a new
    // one in any case.
    markSourceDirty();
}

// Draws the picture, installs it, indexes what it shows and stores it, in that order. The render
// may process events, so the members are checked again after it.
void ViewportViewProvider::renderNow()
{
    Viewport *v = viewport();
    // Turned away while another render runs, since event processing inside that one can lead back
    // here. The dirty flag stays set, so a later call tries again.
    if ((!m_sourceCanvas && !m_source3D) || !m_sourceDirty || m_rendering || m_detailRendering || !v
        || !m_primaryRecord)
        return;
    // A manual request is used up by this one attempt, whether or not it succeeds.
    const bool manual = m_manualRenderPending;
    m_manualRenderPending = false;
    if (!manual && !v->isDpiRenderable(v->dpi())) {
        // With the flag cleared, further calls return early instead of repeating the check, while
        // `m_tooLarge` keeps the viewport marked as stale. The completion signal is still sent, so
        // that a listener waiting for this viewport is not left waiting.
        m_sourceDirty = false;
        m_tooLarge = true;
        applyTheme();
        touchSelf();
        Q_EMIT renderCompleted();
        return;
    }
    // Asked for past the limit, the render is drawn at the limit: the
    // viewport's own pixels could take gigabytes and never land.
    const QSize size = withinViewportRenderLimit(v->capturePixelSize(v->dpi()));
    m_tooLarge = false;
    // Key and rectangle are taken before the render starts. If a setting changes while it runs,
    // the picture stays filed under the settings it was drawn with.
    const QString key = renderStateKey(v);
    const QRectF rect = v->sourceWorldRect();
    m_rendering = true;
    m_dirtiedWhileRendering = false;
    QList<SceneObject *> pushed;
    const bool overridden = pushOverrides(pushed);
    const QColor background = QColor::fromRgba(QRgb(quint32(v->backgroundColor())));
    const bool threeD = v->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0 && m_source3D;
    QImage image;
    if (threeD) {
        image = m_source3D->capture(v, size);
        // The capture is painted over the viewport's background. A fully transparent background
        // would add nothing, so the capture is then used as it is.
        if (!image.isNull() && background.alpha() != 0) {
            QImage composed(image.size(), QImage::Format_ARGB32_Premultiplied);
            composed.fill(background);
            QPainter painter(&composed);
            painter.drawImage(0, 0, image);
            painter.end();
            // In place, the capture let go first: one copy of the picture beside it.
            image = QImage();
            composed.convertTo(QImage::Format_RGBA8888);
            image = std::move(composed);
        }
    } else if (m_sourceCanvas) {
        // Tiles from before would still show the objects without the overrides.
        if (overridden)
            invalidateSourceTiles();
        image = m_sourceCanvas->renderViewportImage(rect, size, background);
    }
    // The provider may have lost its record while the render processed events.
    if (image.isNull() || !m_primaryRecord) {
        // A failed render takes the overrides back and leaves `m_sourceDirty` set for another
        // attempt; no completion is signalled.
        if (overridden) {
            popOverrides(pushed);
            invalidateSourceTiles();
        }
        m_rendering = false;
        return;
    }
    Renderable2D *r = m_primaryRecord;
    // A viewport with a 3D source but no canvas is set up without a texture fill, so its first
    // picture has to turn it on.
    if (r->fillKind != Renderable2D::FillTexture) {
        r->fillKind = Renderable2D::FillTexture;
        r->setWorldPath(QPainterPath(r->worldPath));
    }
    r->setTextureImage(image);
    // The detail showed the render this one replaces.
    m_detail.clear();
    m_renderedStateKey = key;
    m_hasRender = true;
    v->noteRenderedDpi(v->dpi());
    r->fillOpacity = 1.0;
    // A change reported during the render makes the new picture stale from the start. It is still
    // shown, but it is neither indexed nor stored.
    m_sourceDirty = m_dirtiedWhileRendering;
    if (!m_sourceDirty) {
        if (threeD) {
            // The ids come from the snapshot in hand, as the viewport stores
            // them (records without an object are left out).
            const Viewport::ScopeSnapshot snapshot = m_source3D->scopeSnapshot(v);
            v->setScopeSnapshot(snapshot);
            m_visibleIds.clear();
            QList<UniqueId> visible;
            for (const Viewport::ScopeRecord &record : snapshot.records) {
                if (record.objectId.isNull())
                    continue;
                m_visibleIds.insert(record.objectId);
                visible.append(record.objectId);
            }
            collectVisibleDependencies(visible);
        } else {
            updateVisibleObjectIndex();
        }
    }
    // Taken back only after the index is built, so that the index reads the source records in the
    // state the picture was drawn in.
    if (overridden) {
        popOverrides(pushed);
        invalidateSourceTiles();
    }
    // Stored under the key taken at the start and with the ids as text, so that
    // `adoptRetainedRender` can compare the one and restore the others.
    if (!m_sourceDirty && m_sourceCanvas) {
        ViewportRenderRecord record;
        record.stateKey = key;
        record.sourceRect = rect;
        for (const UniqueId &id : std::as_const(m_visibleIds))
            record.visible.insert(id.toString());
        for (const UniqueId &id : std::as_const(m_dependencyIds))
            record.deps.insert(id.toString());
        record.loadedFromFile = false;
        record.setImage(image);
        m_sourceCanvas->storeViewportRender(viewportId(), record);
    }
    touchSelf();
    applyTheme();
    // Cleared before the signal, so a listener may ask for the next render straight away.
    m_rendering = false;
    Q_EMIT renderCompleted();
}

void ViewportViewProvider::requestManualRender()
{
    // Lets one render pass the size limit. The dirty flag is set even if nothing has changed,
    // because `renderNow` does nothing without it.
    m_manualRenderPending = true;
    m_sourceDirty = true;
    m_tooLarge = false;
    invalidateIndex();
    // With a canvas the render waits for its next opportunity; without one there is no tick to
    // wait for, so it is drawn here.
    if (m_sourceCanvas)
        m_sourceCanvas->notifyViewportRenderOpportunity();
    else
        renderNow();
}

// Puts a stored picture in place of a render. Each refusal comes before the first change, so after
// false the provider is as it was and can still be rendered.
bool ViewportViewProvider::adoptRetainedRender(const ViewportRenderRecord &record)
{
    Viewport *v = viewport();
    Renderable2D *r = m_primaryRecord;
    if (!v || !r)
        return false;
    if (renderStateKey(v) != record.stateKey)
        return false;
    // A picture is taken only together with an index of what it shows. If the viewport's index is
    // not current, a record read from the file may fall back on the completed snapshot; a record
    // made by `renderNow` may not.
    const bool indexValid = v->visibleIndexReady && !v->visibleIndexStale;
    if (!indexValid && !(record.loadedFromFile && v->hasCompletedScopeSnapshot()))
        return false;
    const QImage image = record.image();
    if (image.isNull())
        return false;
    if (!indexValid) {
        // A 3D snapshot as an older version stored it holds every projected
        // vertex, megabytes a viewport: it is kept as a fresh render keeps it.
        Viewport::ScopeSnapshot snapshot = v->scopeSnapshot();
        if (v->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0)
            snapshot = ScopeOutline::printBounded(std::move(snapshot), ScopeOutline::printPixel(v));
        v->setScopeSnapshot(snapshot);
    }
    if (r->fillKind != Renderable2D::FillTexture) {
        r->fillKind = Renderable2D::FillTexture;
        r->setWorldPath(QPainterPath(r->worldPath));
    }
    r->setTextureImage(image);
    m_detail.clear();
    r->fillOpacity = 1.0;
    v->noteRenderedDpi(v->dpi());
    m_renderedStateKey = record.stateKey;
    // With the ids restored, `sourceObjectChanged` knows what the picture depends on without a
    // render. A text that gives a null id is passed over.
    m_visibleIds.clear();
    for (const QString &text : record.visible)
        if (const UniqueId id = UniqueId::fromString(text); !id.isNull())
            m_visibleIds.insert(id);
    m_dependencyIds.clear();
    for (const QString &text : record.deps)
        if (const UniqueId id = UniqueId::fromString(text); !id.isNull())
            m_dependencyIds.insert(id);
    m_hasRender = true;
    m_sourceDirty = false;
    m_tooLarge = false;
    m_dirtiedWhileRendering = false;
    applyTheme();
    touchSelf();
    return true;
}

// Draws a part of the source under the viewport's overrides and leaves the retained picture and
// its state alone. `m_sourceCanvas` must be set, which both callers check. With overrides in force
// the tiles are thrown away twice, first so that the overrides show and then so that they do not
// linger in the source canvas.
QImage ViewportViewProvider::renderBeside(const Viewport &v, const QRectF &source, const QSize &pixels)
{
    m_detailRendering = true;
    QList<SceneObject *> pushed;
    const bool overridden = pushOverrides(pushed);
    if (overridden)
        invalidateSourceTiles();
    const QImage image =
        m_sourceCanvas->renderViewportImage(source, pixels, QColor::fromRgba(QRgb(quint32(v.backgroundColor()))));
    if (overridden) {
        popOverrides(pushed);
        invalidateSourceTiles();
    }
    m_detailRendering = false;
    return image;
}

// True means that a new detail went up. False covers the other outcomes alike: the detail in place
// still serves, none is wanted, or the render has to come first or failed.
bool ViewportViewProvider::refreshScreenDetail(const CanvasCamera &camera, double pixelRatio)
{
    Viewport *v = viewport();
    if (!v || !m_primaryRecord || m_rendering || m_detailRendering)
        return false;
    const bool threeD = v->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0 && m_source3D;
    // A detail lies over a retained 2D render that is on show; without one it has nothing to
    // sharpen.
    if (!m_sourceCanvas || !m_hasRender || threeD || !m_primaryRecord->isShown()) {
        m_detail.clear();
        return false;
    }
    // A stale render keeps the detail made of it until the next one lands.
    if (m_sourceDirty || m_tooLarge)
        return false;
    const QTransform toSheet = planTransformOf(v->worldTransform());
    const std::optional<ViewportScreenDetail::Region> region =
        ViewportScreenDetail::wanted(camera, pixelRatio, toSheet, v->cropLocalBoundingRect());
    if (!region) {
        m_detail.clear();
        return false;
    }
    if (m_detail.covers(*region, m_renderedStateKey))
        return false;
    // A scale of zero or less counts as 1, which keeps the source rectangle from collapsing or
    // turning over.
    const double scale = viewportAttribute(v, "SourceScale").toDouble();
    const double s = scale > 0.0 ? scale : 1.0;
    const glm::dvec3 &c = v->sourceCenter();
    const QRectF &l = region->local;
    // From local sheet units to source units around the source centre: with scale 50 and a centre
    // at x = 1000, a region starting at 2 and 3 wide covers 1100 to 1250.
    const QRectF source(c.x + s * l.x(), c.y + s * l.y(), s * l.width(), s * l.height());
    const QImage image = renderBeside(*v, source, region->pixels);
    // A change meanwhile leaves the render stale; the next render brings its own.
    if (image.isNull() || m_sourceDirty || !m_hasRender || !m_sourceCanvas)
        return false;
    m_detail.show(image, *region, m_renderedStateKey, toSheet, Viewport::cropOutline(v->cropEditPath()));
    return true;
}

// Sets the retained picture and its corners aside, so that `printPiece` can swap finer pieces in.
// After true, `endPrintRender` has to follow to put them back. After false nothing was set aside,
// and the retained picture prints as it is.
bool ViewportViewProvider::beginPrintRender(double dpi, int maxSide)
{
    Viewport *v = viewport();
    // A render the size limit made coarser than its DPI is drawn again even
    // at that DPI: the kept render's own size decides below.
    if (!v || !m_primaryRecord || !m_sourceCanvas || !m_hasRender || m_rendering || m_detailRendering
        || !m_printSize.isEmpty() || !std::isfinite(dpi) || !(dpi > 0.0) || maxSide < 1)
        return false;
    if (v->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0 && m_source3D)
        return false;
    if (m_primaryRecord->fillKind != Renderable2D::FillTexture || !m_primaryRecord->hasTextureQuad)
        return false;
    QSize size = v->capturePixelSize(dpi);
    if (size.isEmpty())
        return false;
    // Both sides shrink in proportion: 12000 by 6000 under a limit of 8000 becomes 8000 by 4000. A
    // very thin viewport keeps at least one pixel a side.
    if (std::max(size.width(), size.height()) > maxSide)
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize kept = m_primaryRecord->textureImage.size();
    // A print picture that is larger on neither side would add no sharpness.
    if (size.width() <= kept.width() && size.height() <= kept.height())
        return false;
    m_printKept = m_primaryRecord->textureImage;
    std::copy(std::begin(m_primaryRecord->textureQuad), std::end(m_primaryRecord->textureQuad),
              std::begin(m_printQuad));
    // Identifies the picture the print left on the record. Another key found there later means
    // that a new render has landed.
    m_printKey = m_printKept.cacheKey();
    // A non-empty size marks a print as under way; the other print methods test it.
    m_printSize = size;
    m_printPiece = QRect();
    return true;
}

void ViewportViewProvider::showPrintKept()
{
    Renderable2D *r = m_primaryRecord;
    if (!r || m_printPiece.isEmpty())
        return;
    // The corners go back in either case, since those of a piece fit only that piece.
    std::copy(std::begin(m_printQuad), std::end(m_printQuad), std::begin(r->textureQuad));
    // A render that landed meanwhile stays: it is newer than the one set aside.
    if (r->textureImage.cacheKey() == m_printKey)
        r->setTextureImage(m_printKept);
    // If a newer render stayed on the record, its key differs from this one, and the next
    // `printPiece` ends the print because of it.
    m_printKey = m_printKept.cacheKey();
    m_printPiece = QRect();
    touchSelf();
}

// Puts the part of the print picture that `sheetArea` needs on the record, so the whole of it need
// not be in memory at once. `maxBytes` limits how far a piece is extended beyond the need, not the
// need itself: an area is covered even if its piece is larger than that.
void ViewportViewProvider::printPiece(const QRectF &sheetArea, qint64 maxBytes, int grid)
{
    Viewport *v = viewport();
    if (m_printSize.isEmpty() || !v || !m_primaryRecord || !m_sourceCanvas || m_rendering || m_detailRendering
        || grid < 1)
        return;
    if (m_primaryRecord->textureImage.cacheKey() != m_printKey) {
        // A render landed meanwhile: it prints as it is, whole.
        showPrintKept();
        endPrintRender();
        return;
    }
    // The whole print picture's pixels on the sheet, as the rasterizer lays
    // a texture over its corners.
    const double w = m_printSize.width();
    const double h = m_printSize.height();
    const QPolygonF pixels{QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    // `quadToQuad` needs matching corners in the same order, and `pixels` runs round the edge. The
    // stored corners run row by row, hence the swap of the last two.
    const QPolygonF corners{m_printQuad[0], m_printQuad[1], m_printQuad[3], m_printQuad[2]};
    QTransform toSheet;
    bool invertible = false;
    // A quad without area has no mapping between pixels and sheet, so the record is left as it is.
    if (!QTransform::quadToQuad(pixels, corners, toSheet))
        return;
    const QTransform toPixels = toSheet.inverted(&invertible);
    if (!invertible)
        return;
    // Two pixels beyond the area: a smoothly scaled pixel takes its
    // neighbours' colours too.
    const QRect whole(QPoint(0, 0), m_printSize);
    const QRect wanted = toPixels.mapRect(sheetArea).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(whole);
    // Rows that show nothing of the viewport need no piece of it.
    if (wanted.isEmpty()) {
        showPrintKept();
        return;
    }
    // The piece in place already reaches far enough, as when the print has moved on by a few rows.
    if (m_printPiece.contains(wanted))
        return;
    // Made of the same captures as the whole picture, on its grid, a piece
    // has the same pixels. Further rows of the grid come along the way the
    // print goes down the sheet while they fit, so the next areas find them.
    const auto down = [grid](int at) { return at / grid * grid; };
    // Rounded outwards to whole cells: with a grid of 256, wanted columns 300 to 700 become 256 to
    // 767, or end at the last column of the picture if that comes first.
    const int left = down(wanted.left());
    const int right = std::min(whole.right(), down(wanted.right()) + grid - 1);
    const int top = down(wanted.top());
    const int bottom = std::min(whole.bottom(), down(wanted.bottom()) + grid - 1);
    // Four bytes a pixel, counted in 64 bits. A piece 512 pixels wide on a grid of 256 takes
    // 524288 bytes a row of cells, so a `maxBytes` of 4194304 allows 8 rows.
    const qint64 gridRowBytes = qint64(right - left + 1) * grid * 4;
    const int gridRows =
        int(std::min<qint64>(std::max<qint64>(maxBytes, 0) / gridRowBytes, whole.height() / grid + 1));
    QRect piece(QPoint(left, top), QPoint(right, bottom));
    if (gridRows * grid > piece.height()) {
        // The sign tells whether going down the sheet also goes down the picture. In a viewport
        // turned upside down the next rows lie above, so the piece grows upwards.
        if ((toPixels.map(QPointF(0, 1)) - toPixels.map(QPointF(0, 0))).y() >= 0.0)
            piece.setBottom(std::min(whole.bottom(), top + gridRows * grid - 1));
        else
            piece.setTop(std::max(0, down(bottom) + grid - gridRows * grid));
    }
    // The piece before goes before this one is made.
    showPrintKept();
    // Source units a print pixel are taken from the whole picture, not from the piece, so all
    // pieces share one pixel grid and meet without a seam.
    const QRectF source = v->sourceWorldRect();
    const double ux = source.width() / w;
    const double uy = source.height() / h;
    const QRectF area(source.x() + piece.x() * ux, source.y() + piece.y() * uy, piece.width() * ux,
                      piece.height() * uy);
    const QImage image = renderBeside(*v, area, piece.size());
    // The render may have processed events and taken the record or the print with it.
    Renderable2D *r = m_primaryRecord;
    // The retained picture was put back before the render, so giving up here after a failed one
    // leaves it to print.
    if (image.isNull() || !r || r->fillKind != Renderable2D::FillTexture || m_printSize.isEmpty()
        || r->textureImage.cacheKey() != m_printKey)
        return;
    r->setTextureImage(image);
    const QRectF at(piece);
    // `toSheet` maps the pixels of the whole picture, so the corners of the piece land where that
    // part belongs on the sheet.
    r->textureQuad[0] = toSheet.map(at.topLeft());
    r->textureQuad[1] = toSheet.map(QPointF(at.x() + at.width(), at.y()));
    r->textureQuad[2] = toSheet.map(QPointF(at.x(), at.y() + at.height()));
    r->textureQuad[3] = toSheet.map(QPointF(at.x() + at.width(), at.y() + at.height()));
    // The key now follows the piece, so that a render landing after this is still told apart from
    // it.
    m_printKey = r->textureImage.cacheKey();
    m_printPiece = piece;
    touchSelf();
}

// Does nothing when no print is under way, so it may be called again after `printPiece` has ended
// the print itself.
void ViewportViewProvider::endPrintRender()
{
    if (m_printSize.isEmpty())
        return;
    // Has to come before the resets below, since it puts back the picture they let go.
    showPrintKept();
    m_printKept = QImage();
    m_printKey = 0;
    m_printSize = QSize();
}

// Compares pixels a local unit of the screen, the detail and the retained render. With a detail at
// 4, a screen at 6 and a render at 5 the detail goes, because 6 is more than 1.25 times 4 and the
// render is finer. With a render at 3 it stays, as the better of the two.
void ViewportViewProvider::dropCoarseScreenDetail(const CanvasCamera &camera, double pixelRatio)
{
    const Viewport *v = viewport();
    if (!v || !m_primaryRecord || !m_detail.isShown())
        return;
    const QRectF box = v->cropLocalBoundingRect();
    const double retained = box.width() > 0.0 ? m_primaryRecord->textureImage.width() / box.width() : 0.0;
    const double detail = m_detail.density();
    const double screen = ViewportScreenDetail::screenDensity(camera, pixelRatio, planTransformOf(v->worldTransform()));
    if (screen > kCoarseDetailFactor * detail && retained > detail)
        m_detail.clear();
}

// Sets this viewport's visibility factors on the source canvas's providers and lists the objects
// in `pushed`. The list has to go to `popOverrides` after the render, or the factors would stay in
// force for whatever that canvas draws next. The result is false when no override was set, which
// spares the caller the tile invalidation.
bool ViewportViewProvider::pushOverrides(QList<SceneObject *> &pushed)
{
    const Viewport *v = viewport();
    if (!v)
        return false;
    const QHash<QString, double> layers = parseViewportVisibilityMap(v->designLayerVisibility());
    const QHash<QString, double> types = parseViewportVisibilityMap(v->objectTypeVisibility());
    const QHash<QString, double> departments = parseViewportVisibilityMap(v->departmentVisibility());
    if (layers.isEmpty() && types.isEmpty() && departments.isEmpty())
        return false;
    const Document *document = v->document();
    if (!m_sourceCanvas || !document)
        return false;
    for (const std::unique_ptr<DocumentObject> &owned : document->objects()) {
        auto *o = qobject_cast<SceneObject *>(owned.get());
        if (!o || !isViewportTopLevel(o))
            continue;
        // The factors of the three axes multiply, so 0.5 for the layer and 0.5 for the type give
        // 0.25. An object for which no axis reports a factor gets no override.
        bool found = false;
        const double f = viewportAxisFactor(o->designLayerLink(), layers, &found) *
                         viewportAxisFactor(o->objectTypeLink(), types, &found) *
                         viewportAxisFactor(o->departmentLink(), departments, &found);
        if (!found)
            continue;
        if (ViewProvider *provider = m_sourceCanvas->viewProviderFor(o)) {
            provider->setVisibilityOverride(f);
            pushed.append(o);
        }
    }
    return !pushed.isEmpty();
}

void ViewportViewProvider::popOverrides(const QList<SceneObject *> &pushed)
{
    if (!m_sourceCanvas)
        return;
    // Providers are looked up again instead of being kept from `pushOverrides`, because one may
    // have gone during the render. The factor -1 takes the override back.
    for (SceneObject *o : pushed)
        if (ViewProvider *provider = m_sourceCanvas->viewProviderFor(o))
            provider->setVisibilityOverride(-1.0);
}

// Finds the top-level objects the picture shows by testing the source canvas's drawn records
// against the crop. The result goes to the viewport as a scope snapshot and into the id sets used
// by `sourceObjectChanged`. Without a document, a shown space or a source renderer the former
// index is left as it is.
void ViewportViewProvider::updateVisibleObjectIndex()
{
    Viewport *v = viewport();
    Document *document = v ? v->document() : nullptr;
    DocumentObject *container = m_sourceCanvas ? m_sourceCanvas->contentContainer() : nullptr;
    Scene2DRenderer *source = m_sourceCanvas ? m_sourceCanvas->sourceRenderer() : nullptr;
    if (!v || !document || !container || !source)
        return;

    const double s = viewportAttribute(v, "SourceScale").toDouble() > 0.0 ? viewportAttribute(v, "SourceScale").toDouble()
                                                                      : 1.0;
    const glm::dvec3 &c = v->sourceCenter();
    // The calls apply to a point in reverse order: it is scaled first, then moved to the source
    // centre.
    QTransform toSource;
    toSource.translate(c.x, c.y);
    toSource.scale(s, s);
    const QPainterPath cropSource = toSource.map(Viewport::cropOutline(v->cropEditPath()));

    const QRectF rect = v->sourceWorldRect();
    const int widgetWidth = m_sourceCanvas->widgetPixelWidth();
    const double pixelScale = rect.width() > 1e-9 && widgetWidth > 0 ? widgetWidth / rect.width() : 1.0;

    // The objects that may be listed at all. A record whose topmost parent is not among them is
    // passed over below.
    QHash<UniqueId, SceneObject *> candidates;
    for (const std::unique_ptr<DocumentObject> &owned : document->objects()) {
        auto *o = qobject_cast<SceneObject *>(owned.get());
        if (o && isViewportTopLevel(o) && container->containsMember(o))
            candidates.insert(o->id(), o);
    }

    std::vector<Renderable2D *> ordered;
    ordered.reserve(std::size_t(source->records.size()));
    for (Renderable2D *r : std::as_const(source->records))
        ordered.push_back(r);
    // Drawing order decides which record comes first for an object, and the first one with an
    // extent supplies its metadata.
    std::sort(ordered.begin(), ordered.end(),
              [](const Renderable2D *a, const Renderable2D *b) { return a->sequence < b->sequence; });

    QHash<UniqueId, QList<Renderable2D *>> contributions;
    QList<UniqueId> order;
    for (Renderable2D *r : ordered) {
        // Counts only records that leave a mark in the picture and have a path to test against the
        // crop.
        if (!r->visible || !(r->alpha() > 0.0) || !r->hasHitPath() || !drawsSomething(*r))
            continue;
        // A record that names no owner (a fresh id by default) stands for its own object.
        DocumentObject *owner = r->hitOwnerId.isNull() ? nullptr : document->objectById(r->hitOwnerId);
        if (!owner)
            owner = document->objectById(r->id);
        auto *top = qobject_cast<SceneObject *>(owner);
        if (!top)
            continue;
        // A record inside nested groups counts for the topmost one, since the index lists
        // top-level objects.
        for (int step = 0; step < kIndexClimbLimit; ++step) {
            auto *parent = qobject_cast<SceneObject *>(top->parentGroupLink().linkedObject());
            if (!parent)
                break;
            top = parent;
        }
        if (!candidates.contains(top->id()) || cropSource.isEmpty())
            continue;
        // Stroke widths are in pixels, the shapes in source units. At 800 widget pixels over 200
        // units a stroke of 2 pixels becomes 0.5 units. At one pixel a unit or fewer the width is
        // taken as it is.
        double w = r->hasStroke ? r->strokeWidthPx : 0.0;
        if (pixelScale > 1.0)
            w /= pixelScale;
        const QPainterPath outline = r->hitPath();
        QPainterPath shape = outline;
        // A texture may reach beyond the record's path, so its quad joins the shape, with the
        // first corner repeated to close it.
        if (r->hasTextureQuad)
            shape.addPolygon(QPolygonF{r->textureQuad[0], r->textureQuad[1], r->textureQuad[3], r->textureQuad[2],
                                       r->textureQuad[0]});
        if (r->hasStroke && w > 0.0) {
            QPainterPathStroker stroker;
            stroker.setWidth(w);
            shape.addPath(stroker.createStroke(outline));
        }
        // The centre of the bounds is a last test that needs no area.
        if (cropSource.intersects(shape) || cropSource.contains(shape) ||
            cropSource.contains(r->worldBounds.center())) {
            // The hash has no order of its own, so the first appearance of each object is noted
            // beside it.
            if (!contributions.contains(top->id()))
                order.append(top->id());
            contributions[top->id()].append(r);
        }
    }

    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    snapshot.sourceKind = v->sourceKind();
    snapshot.projection = viewportAttribute(v, "Projection").toString();
    snapshot.cameraRevision = viewportAttribute(v, "CameraRevision").toLongLong();
    snapshot.cropRevision = viewportAttribute(v, "CropRevision").toLongLong();
    QList<UniqueId> visible;
    for (const UniqueId &id : std::as_const(order)) {
        SceneObject *object = candidates.value(id);
        Viewport::ScopeRecord record;
        record.objectId = id;
        record.sourceContainerId = container->id();
        record.ownerId = id;
        record.instanceId = id;
        record.featureId = object->typeName();
        QJsonObject metadata;
        QJsonArray renderables;
        // The sheet reads a plan footprint only for the box and outline it
        // covers, so its hull serves: every vertex of a venue drawing would
        // make the viewport's stored row tens of megabytes.
        std::vector<QPointF> reach;
        for (Renderable2D *r : contributions.value(id)) {
            if (!r->id.isNull())
                renderables.append(r->id.toString());
            // A line along an axis has no area but is still there to be tagged.
            const QRectF b = r->worldBounds.normalized();
            if (b.width() > 0.0 || b.height() > 0.0) {
                for (const QPolygonF &polygon : r->hitPath().toSubpathPolygons())
                    reach.insert(reach.end(), polygon.cbegin(), polygon.cend());
                if (metadata.isEmpty())
                    metadata = recordMetadataObject(*r, document->objectById(r->id));
            }
        }
        record.footprint = convexHull(std::move(reach));
        // Each contributor's own snap metadata is left out: nothing reads it
        // back, and a record of a large drawing would carry one per line.
        if (!metadata.isEmpty()) {
            metadata.insert(QStringLiteral("contributors"),
                            QJsonObject{{QStringLiteral("renderables"), renderables}});
            record.metadata = compact(metadata);
        }
        snapshot.records.append(record);
        visible.append(id);
    }
    // Sorted by id, so the records are stored in the same sequence whatever the drawing order was.
    std::sort(visible.begin(), visible.end());
    std::sort(snapshot.records.begin(), snapshot.records.end(),
              [](const Viewport::ScopeRecord &a, const Viewport::ScopeRecord &b) { return a.objectId < b.objectId; });
    m_visibleIds = QSet<UniqueId>(visible.begin(), visible.end());
    collectVisibleDependencies(visible);
    // Takes the layers, types and departments of all candidates, not only of the visible ones: a
    // change there can bring an object into the picture that the index does not list. It has to
    // follow `collectVisibleDependencies`, which empties the set.
    for (SceneObject *o : std::as_const(candidates))
        for (const AttributeLink *link : {&o->designLayerLink(), &o->objectTypeLink(), &o->departmentLink()})
            if (DocumentObject *organisation = link->linkedObject())
                m_dependencyIds.insert(organisation->id());
    v->setScopeSnapshot(snapshot);
}

// Gathers the ids whose change may alter the picture: the visible objects, the children of groups
// and assets, the layer, type and department, the groups above, and the asset behind an actor. The
// former set is emptied first, even when there is no document.
void ViewportViewProvider::collectVisibleDependencies(const QList<UniqueId> &visible)
{
    m_dependencyIds.clear();
    const Viewport *v = viewport();
    const Document *document = v ? v->document() : nullptr;
    if (!document)
        return;
    std::function<void(DocumentObject *, int)> visit = [&](DocumentObject *o, int depth) {
        // An id already in the set is not entered again, which ends loops and spares shared assets
        // a second walk.
        if (!o || depth > kDependencyDepthLimit || m_dependencyIds.contains(o->id()))
            return;
        m_dependencyIds.insert(o->id());
        if (auto *asset = qobject_cast<Asset *>(o)) {
            for (DocumentObject *child : asset->childObjects().linkedObjects())
                visit(child, depth + 1);
        } else if (auto *group = qobject_cast<SceneGroup *>(o)) {
            for (DocumentObject *child : group->childrenLink().linkedObjects())
                visit(child, depth + 1);
        }
    };
    for (const UniqueId &id : visible) {
        DocumentObject *o = document->objectById(id);
        if (!o)
            continue;
        visit(o, 0);
        auto *scene = qobject_cast<SceneObject *>(o);
        if (!scene)
            continue;
        visit(scene->designLayerLink().linkedObject(), 0);
        visit(scene->objectTypeLink().linkedObject(), 0);
        visit(scene->departmentLink().linkedObject(), 0);
        DocumentObject *current = scene;
        for (int step = 0; step < kDependencyClimbLimit; ++step) {
            auto *asScene = qobject_cast<SceneObject *>(current);
            DocumentObject *parent = asScene ? asScene->parentGroupLink().linkedObject() : nullptr;
            if (!parent)
                break;
            // Parents are added by id and not visited, since their other children have no part in
            // this object.
            m_dependencyIds.insert(parent->id());
            current = parent;
        }
        if (auto *actor = qobject_cast<Actor *>(scene))
            visit(actor->assetDef().linkedObject(), 0);
    }
}

void ViewportViewProvider::sourceObjectChanged(const UniqueId &id)
{
    const Viewport *v = viewport();
    const QRectF rect = v ? v->sourceWorldRect() : QRectF();
    Document *document = v ? v->document() : nullptr;
    const auto known = [this](const UniqueId &x) { return m_visibleIds.contains(x) || m_dependencyIds.contains(x); };
    if (sourceChangeAffects(m_sourceCanvas, document, rect, known, id))
        markSourceDirty();
}

bool ViewportViewProvider::sourceChangeAffects(ViewportSourceCanvas *canvas, Document *document,
                                               const QRectF &sourceRect,
                                               const std::function<bool(const UniqueId &)> &known,
                                               const UniqueId &id)
{
    // Known ids come before any geometry: an object that has moved out of the rectangle no longer
    // overlaps it, yet the picture still shows it at its old place.
    if (known && known(id))
        return true;
    DocumentObject *o = document ? document->objectById(id) : nullptr;
    DocumentObject *container = canvas ? canvas->contentContainer() : nullptr;
    // A group is not measured. Its change counts when it belongs to the shown space, and also when
    // that space cannot be told.
    if (qobject_cast<SceneGroup *>(o))
        return canvas && container ? container->containsMember(o) : true;
    if (!canvas)
        return false;
    // Without a usable source rectangle nothing can be ruled out, so the change counts.
    if (!(sourceRect.width() > 0.0) || !(sourceRect.height() > 0.0))
        return true;
    QRectF bounds;
    Scene2DRenderer *source = canvas->sourceRenderer();
    // The drawn record gives the bounds where there is one; otherwise the object's own serve,
    // provided it lies in the shown space. An id with neither, such as that of a removed object,
    // matters only if it was known above.
    if (const Renderable2D *r = source ? source->renderable(id, false) : nullptr) {
        bounds = r->worldBounds;
    } else {
        if (!o)
            return false;
        if (container && !container->containsMember(o))
            return false;
        auto *scene = qobject_cast<SceneObject *>(o);
        if (!scene)
            return false;
        bounds = scene->worldBounds();
    }
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return false;
    const QRectF a = sourceRect.normalized();
    const QRectF b = bounds.normalized();
    // Rectangles that merely touch count as overlapping, which `QRectF::intersects` would deny.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace VRO
