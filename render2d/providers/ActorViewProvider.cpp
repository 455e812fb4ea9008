/*
 * Flattens an actor's asset into local pieces and draws one child record per piece, plus a main
 * record around them. An update first connects to the assets the content reaches, then takes the
 * pieces from a cache keyed by asset id, building them on a miss, and maps them through the
 * actor's world transform. Last come z, stacking group, visibility and opacity. The pieces are
 * shared between actors, so block colour and texture images are filled in per actor when the
 * records are written.
 */
#include "render2d/providers/ActorViewProvider.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/TextLayout.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/geometry/WholeNumber.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace VRO {

namespace {

// Levels 0 to 8 are walked, and a nested actor or a group takes one level each. The limit also
// ends the flattening of an asset that contains an actor of itself.
constexpr int kDepthLimit = 9;
constexpr double kMaxBaseFontPx = 192.0;
constexpr double kMaxImageSide = 4096.0;

// One drawable piece in the space of the outermost asset. All actors of that asset share it, so it
// must not hold anything that depends on one actor.
struct LocalChild
{
    QTransform transform;
    QPainterPath path;
    // 0 is no fill, 1 a solid colour, 2 the image in fillImage, 3 the texture named by textureKey,
    // with fillColor as the fallback.
    int fillKind = 0;
    QColor fillColor;
    double fillOpacity = 1.0;
    QImage fillImage;
    // A key and not an image, because decoding needs a provider's asset store and the piece is
    // shared between providers.
    QString textureKey;
    bool hasStroke = false;
    QColor strokeColor;
    // Set when the stroke takes the outermost actor's block colour. That colour is not known while
    // flattening, so strokeColor stays unset.
    bool usesBlockColor = false;
    double strokeWidthPx = 1.0;
    int strokeStyle = 0;
    bool isText = false;
    QImage glyphImage;
    QRectF glyphRect{0.0, 0.0, 0.0, 0.0};
    bool textHasBackground = false;
};

struct AssetLocalGeom
{
    QList<LocalChild> children;
};

// Shared by all providers. Entries sit behind shared pointers, so a provider still reading one
// keeps it alive when it is removed from the cache.
QHash<UniqueId, std::shared_ptr<const AssetLocalGeom>> &assetGeomCache()
{
    static QHash<UniqueId, std::shared_ptr<const AssetLocalGeom>> cache;
    return cache;
}

// Ids of assets whose cache entry was already dropped in this event loop turn; see onAssetChanged.
QSet<UniqueId> &assetsInvalidatedThisTurn()
{
    static QSet<UniqueId> ids;
    return ids;
}

// Holds only images that decoded, as RGBA8888. A failure is not remembered, so the next rebuild
// tries that key again.
QHash<QString, QImage> &textureDecodeCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

qint64 s_flattenCount = 0;

// Reads the int as 0xAARRGGBB, so 0x80FF0000 is red at half alpha. fromRgba is needed because the
// QColor constructor that takes a QRgb ignores alpha.
QColor argb(int value)
{
    return QColor::fromRgba(QRgb(quint32(value)));
}

Asset *assetOf(const Actor *actor)
{
    return actor ? qobject_cast<Asset *>(actor->assetDef().linkedObject()) : nullptr;
}

// Lays the text out in a document and paints it to an image that covers rect in the text's local
// units. Widths are divided by f on the way into the layout and sizes multiplied by f on the way
// out. A null image means there is nothing to draw, and rect is then unchanged.
QImage bakeTextGlyphImage(const TextObject *text, QRectF &rect)
{
    const double size = text->fontSize() > 0.0 ? text->fontSize() : 12.0;
    const double f = TextLayout::textCanvasFactor(text);
    UnlinkedTextDocument document;
    document.setDocumentMargin(0.0);
    document.setDefaultFont(TextLayout::objectFont(*text, size));
    static const Qt::Alignment k_alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QTextOption option = document.defaultTextOption();
    option.setAlignment(k_alignments[std::clamp(text->alignment(), 0, 2)]);
    TextLayout::setTabStep(option, size);
    document.setDefaultTextOption(option);
    // setHtml replaces the content, so the object's character format and the pixel sizes are
    // applied after it, and the document's size is read only once they have changed the layout.
    document.setHtml(text->richText());
    // A width of -1 turns wrapping off.
    document.setTextWidth(text->width() > 0.0 ? text->width() / f : -1.0);
    TextLayout::mergeObjectCharFormat(document, *text);
    TextLayout::applyScenePixelSizes(document, size);

    const QSizeF laidOut = document.size();
    const double textHeight = laidOut.height() * f;
    const double w = text->width() > 0.0 ? text->width() : laidOut.width() * f;
    // Gives 0, 0.5 or 1. With a fixed height of 100 and text 40 high, anchor 1 offsets the content
    // by 30 inside the box. Without a fixed height, anchor 2 shifts the box itself by -40 in y.
    const double a = std::clamp(text->verticalAnchor(), 0, 2) * 0.5;
    double shift = 0.0;
    double contentOffset = 0.0;
    double h = 0.0;
    if (text->height() > 0.0) {
        if (!(w > 0.0))
            return QImage();
        contentOffset = a * (text->height() - textHeight);
        h = text->height();
    } else {
        if (!(textHeight > 0.0) || !(w > 0.0))
            return QImage();
        shift = -a * textHeight;
        h = textHeight;
    }
    rect = QRectF(text->topLeft().x, text->topLeft().y + shift, std::max(1.0, w), std::max(1.0, h));
    const double rw = rect.width();
    const double rh = rect.height();

    // Image pixels per local unit, which the limits below can only lower. With f = 1 and no cut
    // from the font limit, a box 10240 wide gets s = 4096 / 10240 = 0.4. Height uses the same s,
    // so the text keeps its proportions.
    double s = 1.0 / f;
    const double baseFont = size * TextLayout::kUnitsPerPoint * f;
    if (baseFont > 0.0 && kMaxBaseFontPx / baseFont < s)
        s = kMaxBaseFontPx / baseFont;
    if (rw * s > kMaxImageSide && kMaxImageSide / rw < s)
        s = kMaxImageSide / rw;
    if (rh * s > kMaxImageSide && kMaxImageSide / rh < s)
        s = kMaxImageSide / rh;
    const int iw = wholeNumber<int>(rw * s, Rounding::Up, 1, int(kMaxImageSide), 1);
    const int ih = wholeNumber<int>(rh * s, Rounding::Up, 1, int(kMaxImageSide), 1);
    QImage image(iw, ih, QImage::Format_RGBA8888);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    const Appearance2D &appearance = text->appearance();
    if (appearance.isClosed.value() && appearance.fillType.value() == Appearance2D::Solid) {
        QColor background = argb(appearance.fillColor.value());
        background.setAlphaF(float(background.alphaF() * std::clamp(appearance.fillOpacity.value(), 0.0, 1.0)));
        if (background.alpha() >= 1)
            image.fill(background);
    }
    TextLayout::paintIntoImage(image, document, s, contentOffset, f, argb(text->textColor()));
    return image;
}

const ObjectType *objectTypeOf(const SceneObject *object)
{
    return qobject_cast<const ObjectType *>(object->objectTypeLink().linkedObject());
}

// `parentTransform` already places the group or asset an item belongs to, so
// each piece adds only its own local placement.
void buildLocalChildren(const std::vector<DocumentObject *> &items, const QTransform &parentTransform,
                        QList<LocalChild> &out, int depth, const QColor &blockColor, bool inheritFromTop)
{
    // blockColor is used only where inheritFromTop is false; the outermost call passes an invalid
    // colour together with true.
    if (depth >= kDepthLimit)
        return;
    for (DocumentObject *item : items) {
        if (!item)
            continue;
        if (auto *actor = qobject_cast<Actor *>(item)) {
            Asset *asset = assetOf(actor);
            if (!asset)
                continue;
            // QTransform maps row vectors, so the left factor applies first: the nested actor's
            // own placement, then that of its parent.
            const QTransform t = buildActorLocalTransform(actor) * parentTransform;
            // A nested actor with its own colour ends the inheritance below it. If it is red and
            // holds an actor that inherits, inheriting strokes in there are red whatever the
            // outermost actor's colour.
            const QColor colour = actor->blockColorInherited() ? blockColor : argb(actor->blockColor());
            const bool inherit = inheritFromTop && actor->blockColorInherited();
            buildLocalChildren(asset->childObjects().linkedObjects(), t, out, depth + 1, colour, inherit);
            continue;
        }
        if (auto *group = qobject_cast<SceneGroup *>(item)) {
            const QTransform t = buildGroupLocalTransform(group) * parentTransform;
            buildLocalChildren(group->childrenLink().linkedObjects(), t, out, depth + 1, blockColor, inheritFromTop);
            continue;
        }
        if (auto *text = qobject_cast<TextObject *>(item)) {
            QRectF rect;
            const QImage image = bakeTextGlyphImage(text, rect);
            if (image.isNull() || !(rect.width() > 0.0) || !(rect.height() > 0.0))
                continue;
            const Appearance2D &a = text->appearance();
            LocalChild piece;
            piece.transform = planTransformOf(text->localTransform()) * parentTransform;
            piece.isText = true;
            piece.glyphImage = image;
            piece.glyphRect = rect;
            // The fill opacity is already in the baked background pixels; applying it again here
            // would fade the glyphs too.
            piece.fillOpacity = 1.0;
            piece.textHasBackground = a.isClosed.value() && a.fillType.value() == Appearance2D::Solid &&
                                      qAlpha(QRgb(quint32(a.fillColor.value()))) > 0 && a.fillOpacity.value() > 0.0;
            out.append(std::move(piece));
            continue;
        }
        auto *shape = qobject_cast<SceneObject2D *>(item);
        if (!shape)
            continue;
        const QPainterPath path = buildPathForObject(shape);
        if (path.isEmpty())
            continue;
        const Appearance2D &a = shape->appearance();
        const ObjectType *type = objectTypeOf(shape);
        LocalChild piece;
        piece.transform = planTransformOf(shape->localTransform()) * parentTransform;
        piece.path = path;
        piece.hasStroke = a.strokeWidth.value() > 0.0;
        // The class colour wins over inheritance, and inheritance over the shape's own colour. A
        // shape that asks for the class colour but has no object type falls through to the other
        // two.
        if (a.useClassStrokeColor.value() && type)
            piece.strokeColor = argb(type->strokeColour());
        else if (a.strokeInherited.value()) {
            if (inheritFromTop)
                piece.usesBlockColor = true;
            else
                piece.strokeColor = blockColor;
        } else
            piece.strokeColor = argb(a.strokeColor.value());
        piece.strokeWidthPx = SceneObject2DViewProvider::strokeWidthPx(a.strokeWidth.value());
        piece.strokeStyle = strokeDashForStyle(a.strokeStyle.value());
        if (isFillableShape(shape)) {
            const int fillType = a.fillType.value();
            piece.fillOpacity = a.fillOpacity.value();
            // The class fill colour counts only for a solid fill. Under a gradient or texture,
            // fillColor is the fallback and comes from the shape.
            piece.fillColor = a.useClassFillColor.value() && type && fillType == Appearance2D::Solid
                                  ? argb(type->fillColour())
                                  : argb(a.fillColor.value());
            if (fillType == Appearance2D::Gradient) {
                const GradientSpec spec = GradientSpec::fromJson(a.fillGradient.value());
                if (!spec.stops.isEmpty()) {
                    const QImage baked = SceneObject2DViewProvider::bakeGradientImage(spec);
                    if (!baked.isNull()) {
                        piece.fillKind = 2;
                        piece.fillImage = baked;
                    }
                }
            } else if (fillType == Appearance2D::Texture && !a.fillTextureId.value().isEmpty()) {
                piece.fillKind = 3;
                piece.textureKey = a.fillTextureId.value();
            }
            // A gradient without stops, one that could not be baked and a texture fill without a
            // key all arrive here with kind 0 and become solid. Shapes that cannot be filled keep
            // 0.
            if (piece.fillKind == 0)
                piece.fillKind = 1;
        }
        out.append(std::move(piece));
    }
}

// Lists the assets reached through actors and groups, so that changes in nested assets are
// noticed. An asset already listed is not entered again, which drops duplicates and ends cycles.
void collectReferencedAssetsInItems(const std::vector<DocumentObject *> &items, QList<Asset *> &assets, int depth)
{
    if (depth >= kDepthLimit)
        return;
    for (DocumentObject *item : items) {
        if (!item)
            continue;
        if (auto *actor = qobject_cast<Actor *>(item)) {
            Asset *asset = assetOf(actor);
            if (!asset || assets.contains(asset))
                continue;
            assets.append(asset);
            if (depth != kDepthLimit - 1)
                collectReferencedAssetsInItems(asset->childObjects().linkedObjects(), assets, depth + 1);
        } else if (auto *group = qobject_cast<SceneGroup *>(item)) {
            collectReferencedAssetsInItems(group->childrenLink().linkedObjects(), assets, depth + 1);
        }
    }
}

// Returns a null image when there is no store, no such asset or no decodable data; the caller then
// draws the solid colour. An image already cached is returned even without a store.
QImage textureFor(const QString &key, const DocumentAssetStore *store)
{
    QHash<QString, QImage> &cache = textureDecodeCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (!store)
        return QImage();
    const std::shared_ptr<ImageAsset> asset = store->asset<ImageAsset>(key);
    if (!asset)
        return QImage();
    QImage image = decodeRasterImage(asset->data);
    if (image.isNull())
        return QImage();
    image = image.convertToFormat(QImage::Format_RGBA8888);
    cache.insert(key, image);
    return image;
}

} // namespace

ActorViewProvider::ActorViewProvider(Actor *actor, Scene2DRenderer *renderer, QObject *parent)
    : ViewProvider(actor, parent)
{
    // Has to be in place before the first update below, which already decodes textures;
    // setAssetStore could only supply it afterwards.
    m_assetStore = s_constructionAssetStore;
    m_renderer = renderer;
    if (m_renderer && actor)
        update2DRepresentation();
}

// Removes this actor's records but leaves the shared caches alone, as other actors may draw from
// them.
ActorViewProvider::~ActorViewProvider()
{
    for (const QMetaObject::Connection &c : std::as_const(m_assetConnections))
        disconnect(c);
    if (!m_renderer)
        return;
    for (const UniqueId &id : std::as_const(m_childIds))
        m_renderer->remove(id);
    if (!m_objectId.isNull())
        m_renderer->remove(m_objectId);
}

Actor *ActorViewProvider::actor() const
{
    return qobject_cast<Actor *>(m_object.data());
}

QList<Asset *> ActorViewProvider::watchedAssets() const
{
    QList<Asset *> assets;
    for (const QPointer<Asset> &asset : m_watchedAssets)
        if (asset)
            assets.append(asset.data());
    return assets;
}

void ActorViewProvider::invalidateGeometryCache()
{
    assetGeomCache().clear();
    textureDecodeCache().clear();
}

qint64 ActorViewProvider::flattenCount()
{
    return s_flattenCount;
}

void ActorViewProvider::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return;
    m_assetStore = store;
    update2DRepresentation();
}

// The order matters: rebuildChildRenderables may create records, and these get their z, stacking
// group, visibility and opacity only from applyDesignLayerObjectTypeUpdate.
void ActorViewProvider::update2DRepresentation()
{
    if (!m_renderer || !actor())
        return;
    refreshAssetWatches();
    rebuildChildRenderables();
    applyDesignLayerObjectTypeUpdate();
    m_renderer->touch(m_objectId);
}

void ActorViewProvider::refreshAssetWatches()
{
    // Through the handles: a destroyed asset's connections are already gone.
    for (const QMetaObject::Connection &c : std::as_const(m_assetConnections))
        disconnect(c);
    m_assetConnections.clear();
    m_watchedAssets.clear();
    m_currentAsset = assetOf(actor());
    if (!m_currentAsset)
        return;
    // The asset itself goes in first, so content that leads back to it does not connect it twice.
    QList<Asset *> assets{m_currentAsset.data()};
    // The content itself is level 0 of the same walk.
    collectReferencedAssetsInItems(m_currentAsset->childObjects().linkedObjects(), assets, 0);
    for (Asset *asset : std::as_const(assets)) {
        m_watchedAssets.append(asset);
        m_assetConnections.append(
            connect(asset, &DocumentObject::objectChanged, this, &ActorViewProvider::onAssetChanged));
    }
}

// Drops the actor's own asset from the cache even when a nested one sent the signal, since nested
// content is flattened into it. With five actors of one asset, the first handler drops and
// rebuilds the entry, and the other four find the id in the set and reuse the new geometry.
void ActorViewProvider::onAssetChanged()
{
    if (Asset *asset = assetOf(actor())) {
        const UniqueId id = asset->id();
        if (!assetsInvalidatedThisTurn().contains(id)) {
            assetGeomCache().remove(id);
            assetsInvalidatedThisTurn().insert(id);
            // Runs once control is back in the event loop. It captures only the id, so it does not
            // need this provider to be alive.
            QTimer::singleShot(0, [id] { assetsInvalidatedThisTurn().remove(id); });
        }
    }
    update2DRepresentation();
}

void ActorViewProvider::rebuildChildRenderables()
{
    Actor *a = actor();
    if (!m_renderer || !a)
        return;
    std::shared_ptr<const AssetLocalGeom> geometry;
    if (Asset *asset = assetOf(a)) {
        auto &cache = assetGeomCache();
        const auto it = cache.constFind(asset->id());
        if (it != cache.constEnd()) {
            geometry = *it;
        } else {
            auto built = std::make_shared<AssetLocalGeom>();
            buildLocalChildren(asset->childObjects().linkedObjects(), QTransform(), built->children, 0, QColor(),
                               true);
            ++s_flattenCount;
            geometry = built;
            cache.insert(asset->id(), geometry);
        }
    }
    const qsizetype n = geometry ? geometry->children.size() : 0;
    // Child ids come from the object id and the position, so with an equal count the same records
    // are written over. With a different count they are removed first, or surplus ones would stay
    // on the canvas.
    if (n != m_childIds.size())
        clearChildRenderables();

    const Transform3D world = a->worldTransform();
    const QTransform actorTransform = planTransformOf(world);
    const QColor blockColour = argb(a->blockColor());
    QPainterPath united;
    QList<UniqueId> newIds;
    newIds.reserve(n);
    for (qsizetype k = 1; k <= n; ++k) {
        const LocalChild &piece = geometry->children.at(k - 1);
        const UniqueId id = derivedRecordId(m_objectId, quint32(k));
        Renderable2D *r = m_renderer->renderable(id, true);
        newIds.append(id);
        // The record may have drawn a text before; without this reset a path would keep the old
        // quad.
        r->hasTextureQuad = false;
        r->textureIsInk = false;
        const QTransform w = piece.transform * actorTransform;
        if (!piece.isText) {
            const QPainterPath p = w.map(piece.path);
            united.addPath(p);
            r->setWorldPath(p);
            switch (piece.fillKind) {
            case 2:
                r->fillKind = Renderable2D::FillTexture;
                r->setTextureImage(piece.fillImage);
                break;
            case 3: {
                const QImage image = textureFor(piece.textureKey, m_assetStore);
                if (!image.isNull()) {
                    r->fillKind = Renderable2D::FillTexture;
                    r->setTextureImage(image);
                } else {
                    r->fillKind = Renderable2D::FillSolid;
                    r->fillColor = piece.fillColor;
                }
                break;
            }
            case 1:
                r->fillKind = Renderable2D::FillSolid;
                r->fillColor = piece.fillColor;
                break;
            default:
                r->fillKind = Renderable2D::FillNone;
                break;
            }
            r->fillOpacity = piece.fillOpacity;
            r->hasStroke = piece.hasStroke;
            // Only here does this actor's colour meet the shared pieces, so two actors of one
            // asset can differ in stroke.
            r->strokeColor = piece.usesBlockColor ? blockColour : piece.strokeColor;
            r->strokeWidthPx = piece.strokeWidthPx;
            r->strokeDash = piece.strokeStyle;
        } else {
            QPainterPath rectPath;
            rectPath.addRect(piece.glyphRect);
            const QPainterPath p = w.map(rectPath);
            united.addPath(p);
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillTexture;
            r->setTextureImage(piece.glyphImage);
            r->hasTextureQuad = true;
            r->fillOpacity = piece.fillOpacity;
            r->textureIsInk = !piece.textHasBackground;
            const QRectF &g = piece.glyphRect;
            // The corners go row by row, not around the outline. Each is mapped by itself, so a
            // rotated actor turns its text image too.
            r->textureQuad[0] = w.map(g.topLeft());
            r->textureQuad[1] = w.map(g.topRight());
            r->textureQuad[2] = w.map(g.bottomLeft());
            r->textureQuad[3] = w.map(g.bottomRight());
            r->hasStroke = false;
        }
        r->selectionHighlightSuppressed = true;
        r->snapExcluded = true;
        r->isChrome = true;
        r->forwardsHitToOwner = true;
        r->hitOwnerId = m_objectId;
        r->buffersDirty = true;
        m_renderer->touch(id);
    }
    m_childIds = newIds;

    // Comes last because it needs the outlines of all children. The box follows the world axes
    // even for a rotated actor. With nothing drawn it is 100 by 100 around the location: at (200,
    // 300) it spans 150 to 250 in x and 250 to 350 in y.
    Renderable2D *main = m_renderer->renderable(m_objectId, true);
    const QRectF rect = !united.isEmpty()
                            ? united.boundingRect()
                            : QRectF(world.location.x - 50.0, world.location.y - 50.0, 100.0, 100.0);
    QPainterPath mainPath;
    mainPath.addRect(rect);
    main->setWorldPath(mainPath);
    main->hasStroke = false;
    main->strokeColor = QColor::fromRgba(0);
    main->snapExcluded = false;
    main->isChrome = false;
    main->fillKind = Renderable2D::FillNone;
    // Taken from the member, because the flag may have been set before this record existed.
    main->selectionHighlightSuppressed = m_selectionHighlightSuppressed;
    main->buffersDirty = true;
}

void ActorViewProvider::clearChildRenderables()
{
    if (m_renderer)
        for (const UniqueId &id : std::as_const(m_childIds))
            m_renderer->remove(id);
    m_childIds.clear();
}

// Runs on each update, since the drivers and the design layer may have changed. The set is there
// because a driver connected twice would run the update twice for one change.
void ActorViewProvider::refreshDesignLayerObjectTypeConnections()
{
    for (const QMetaObject::Connection &c : std::as_const(m_categoryConnections))
        disconnect(c);
    m_categoryConnections.clear();
    const SceneObject *anchor = categoryVisibilityAnchor(actor());
    if (!anchor)
        return;
    QList<DocumentObject *> drivers = categoryVisibilityDrivers(actor());
    if (DocumentObject *layer = anchor->designLayerLink().linkedObject())
        drivers.append(layer);
    QSet<DocumentObject *> met;
    for (DocumentObject *driver : std::as_const(drivers)) {
        if (met.contains(driver))
            continue;
        met.insert(driver);
        m_categoryConnections.append(connect(driver, &DocumentObject::objectChanged, this,
                                             &ActorViewProvider::applyDesignLayerObjectTypeUpdate));
    }
}

// Ends a full update and also runs alone when a driver changes; the geometry is then left as it
// is.
void ActorViewProvider::applyDesignLayerObjectTypeUpdate()
{
    refreshDesignLayerObjectTypeConnections();
    m_baseZ = SceneObject2DViewProvider::baseZForSceneObject(actor());
    if (!m_renderer)
        return;
    const double z = m_baseZ + m_zBias;
    const qint64 group = SceneObject2DViewProvider::stackingGroupForZ(z);
    if (Renderable2D *main = m_renderer->renderable(m_objectId, false)) {
        main->z = z;
        main->stackingGroup = group;
    }
    for (const UniqueId &id : std::as_const(m_childIds)) {
        if (Renderable2D *r = m_renderer->renderable(id, false)) {
            r->z = z;
            r->stackingGroup = group;
        }
    }
    applyVisibilityOpacity();
    if (actor())
        m_renderer->touch(m_objectId);
    for (const UniqueId &id : std::as_const(m_childIds))
        m_renderer->touch(id);
}

void ActorViewProvider::applyVisibilityOpacity()
{
    const Actor *a = actor();
    if (!m_renderer || !a)
        return;
    // A negative override means none, so the category opacity applies. An override of 0.5 fades
    // the actor but does not bring back a hidden one, as isEffectivelyVisible must still hold; an
    // override of 0 hides it.
    const double opacity = m_visibilityOverride >= 0.0 ? m_visibilityOverride : composedCategoryOpacity(a);
    const bool visible = opacity > 0.0 && a->isEffectivelyVisible();
    auto write = [&](const UniqueId &id) {
        if (Renderable2D *r = m_renderer->renderable(id, false)) {
            r->visible = visible;
            r->opacity = opacity;
        }
    };
    write(m_objectId);
    for (const UniqueId &id : std::as_const(m_childIds))
        write(id);
}

void ActorViewProvider::refreshVisibilityFilter()
{
    applyVisibilityOpacity();
}

void ActorViewProvider::setVisibilityOverride(double opacity)
{
    m_visibilityOverride = opacity;
    applyVisibilityOpacity();
}

// Adds to the base z of the last update: with a base of 10 and a bias of 0.5, the main record and
// its children go to 10.5.
void ActorViewProvider::setZBias(double bias)
{
    if (bias == m_zBias)
        return;
    m_zBias = bias;
    if (!m_renderer || !actor())
        return;
    const double z = m_baseZ + m_zBias;
    const qint64 group = SceneObject2DViewProvider::stackingGroupForZ(z);
    for (const UniqueId &id : QList<UniqueId>{m_objectId} + m_childIds) {
        if (Renderable2D *r = m_renderer->renderable(id, false)) {
            r->z = z;
            r->stackingGroup = group;
        }
    }
}

void ActorViewProvider::setSelected(bool selected)
{
    m_selected = selected;
}

// Only the main record follows this flag; rebuildChildRenderables suppresses the highlight of the
// children regardless.
void ActorViewProvider::setSelectionHighlightSuppressed(bool suppressed)
{
    m_selectionHighlightSuppressed = suppressed;
    if (!m_renderer)
        return;
    if (Renderable2D *main = m_renderer->renderable(m_objectId, false))
        main->selectionHighlightSuppressed = suppressed;
}

void ActorViewProvider::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

} // namespace VRO
