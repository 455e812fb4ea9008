/*
 * Builds a sheet's title block by filling the slots of a layout with copies of asset content.
 * regenerate resolves the slots in millimetres, makes a scratch clone of each content object
 * outside the document, and moves it, resolves its field tokens and stretches it. The finished
 * values then go into the existing children if these have the same shape, or else into fresh
 * copies that replace them. syncSheetTitleBlock creates, refreshes or removes the block of a
 * sheet, finding it through the document's dependency graph. Overrides, warnings and used tokens
 * are kept as attributes of the instance.
 */
#include "scene/data/paperwork/TitleBlockInstance.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace VRO {

namespace {

// Rotations and scales closer than this to 0 and 1 count as none.
constexpr double kTolerance = 1e-9;

// Copies of parts have placements in scene units; layouts work in mm.
constexpr double kSuPerMm = 10.0;

double along(const glm::dvec3 &v, int axis)
{
    // Axis 0 is x; any other value is taken as y, here and in addAlong.
    return axis == 0 ? v.x : v.y;
}

void addAlong(glm::dvec3 &v, int axis, double delta)
{
    (axis == 0 ? v.x : v.y) += delta;
}

void moveAlong(SceneObject *object, int axis, double delta)
{
    glm::dvec3 location = object->location();
    addAlong(location, axis, delta);
    object->setLocation(location);
}

// `groupBounds`, when given, stands for the bounds of a group: a scratch copy
// of one lists members it does not hold.
void rigidMoveWithSide(SceneObject *object, int axis, double delta, double threshold, const QRectF *groupBounds)
{
    // The object moves as a whole or not at all, depending on which side of the threshold its
    // centre lies. Bounds from 40 to 60 have their centre at 50, so a threshold of 45 moves it by
    // delta and one of 55 leaves it.
    const QRectF r = groupBounds && qobject_cast<SceneGroup *>(object) ? *groupBounds : object->worldBounds();
    double reference = axis == 0 ? r.center().x() : r.center().y();
    // Bounds without any size give no usable centre, so the object's own location decides.
    if (r.width() == 0.0 && r.height() == 0.0)
        reference = along(object->location(), axis);
    if (reference > threshold && delta != 0.0)
        moveAlong(object, axis, delta);
}

// Points of the object beyond the line get the growth.
std::vector<glm::dvec3> stretchPoints(std::vector<glm::dvec3> points, double loc, int axis, double delta,
                                      double threshold)
{
    // The points are relative to the object's location. With loc 100, threshold 120 and delta 30,
    // a point at 0 lies at 100 and stays, while one at 50 lies at 150 and becomes 80.
    for (glm::dvec3 &point : points) {
        if (loc + along(point, axis) > threshold)
            addAlong(point, axis, delta);
    }
    return points;
}

// Applies the growth of a slot along one axis to one object. An explicit stretch behaviour is
// obeyed first, then rotated or scaled objects are moved whole, and the rest are stretched
// according to their class: points beyond the threshold shift, text boxes widen, and other kinds
// move by the side they lie on.
void applyAxisStretch(SceneObject *object, int axis, double delta, double threshold, const QRectF *groupBounds)
{
    if (delta == 0.0)
        return;
    if (auto *flat = qobject_cast<SceneObject2D *>(object)) {
        // Behaviours 2, 3 and 4 ignore the threshold: the object stays, moves by the full growth,
        // or moves by half of it, as something centred would. Other values go on to the geometry
        // below.
        switch (flat->stretchBehavior()) {
        case 2:
            return;
        case 3:
            moveAlong(object, axis, delta);
            return;
        case 4:
            if (delta / 2.0 != 0.0)
                moveAlong(object, axis, delta / 2.0);
            return;
        default:
            break;
        }
    }
    const glm::dvec3 &rotation = object->rotation();
    const glm::dvec3 &scale = object->scale();
    // stretchPoints adds the growth to local coordinates, which is right only while the local axes
    // run along the sheet's at the same scale. Otherwise the object moves rigidly and keeps its
    // form.
    if (std::abs(rotation.x) >= kTolerance || std::abs(rotation.y) >= kTolerance || std::abs(rotation.z) >= kTolerance
        || std::abs(scale.x - 1.0) >= kTolerance || std::abs(scale.y - 1.0) >= kTolerance) {
        rigidMoveWithSide(object, axis, delta, threshold, groupBounds);
        return;
    }
    const double loc = along(object->location(), axis);
    if (auto *line = qobject_cast<LineObject *>(object)) {
        const auto points = stretchPoints({line->startPoint(), line->endPoint()}, loc, axis, delta, threshold);
        line->setStartPoint(points[0]);
        line->setEndPoint(points[1]);
        // Run after both ends are set, since it works on the finished edit; between the two
        // setters the line is half changed.
        line->normalizeAfterEdit();
    } else if (auto *polyline = qobject_cast<PolylineObject *>(object)) {
        polyline->setPoints(stretchPoints(polyline->points(), loc, axis, delta, threshold));
    } else if (auto *spline = qobject_cast<SplineObject *>(object)) {
        spline->setFitPoints(stretchPoints(spline->fitPoints(), loc, axis, delta, threshold));
    } else if (auto *rectangle = qobject_cast<RectangleObject *>(object)) {
        const auto points =
            stretchPoints({rectangle->corner1(), rectangle->corner2()}, loc, axis, delta, threshold);
        rectangle->setCorner1(points[0]);
        rectangle->setCorner2(points[1]);
        rectangle->normalizeAfterEdit();
    } else if (auto *text = qobject_cast<TextObject *>(object)) {
        // With threshold 120 and delta 30, a box at 100 with width 50 straddles the line and grows
        // to 80, one at 130 moves to 160, and one that ends at 120 or before is left alone. A box
        // without a size cannot grow, so it is treated as a rigid object.
        const double size = axis == 0 ? text->width() : text->height();
        if (size <= 0.0)
            rigidMoveWithSide(object, axis, delta, threshold, groupBounds);
        else if (loc >= threshold)
            moveAlong(object, axis, delta);
        else if (loc + size > threshold)
            axis == 0 ? text->setWidth(size + delta) : text->setHeight(size + delta);
    } else {
        rigidMoveWithSide(object, axis, delta, threshold, groupBounds);
    }
}

// Stretches one copied content object to its slot (scene units); see
// rigidMoveWithSide for `groupBounds`.
void stretchToSlot(SceneObject *object, const Asset *part, const QRectF &slot, const QRectF *groupBounds)
{
    if (!object || !part || !part->stretchEnabled())
        return;
    // The growth is the slot's size less the natural size of the whole part, not of this object,
    // so all objects of a part get the same delta and threshold.
    const QRectF b = part->localContentBounds();
    if (b.width() == 0.0 && b.height() == 0.0)
        return;
    const int axis = part->stretchAxis();
    if (axis == 0 || axis == 2) {
        double line = part->stretchLinePosition();
        // A line position of zero stands for the middle of the content.
        if (line == 0.0)
            line = b.x() + 0.5 * b.width();
        // The object already lies in its slot, so the line is shifted by the same distance.
        // Content from 0 to 100 in a slot at 500 with width 160 gives delta 60 and threshold 500 -
        // 0 + 50 = 550.
        applyAxisStretch(object, 0, slot.width() - b.width(), slot.x() - b.x() + line, groupBounds);
    }
    if (axis == 1 || axis == 2) {
        // A part that stretches vertically alone keeps its line in the first position; one that
        // stretches both ways has that taken by the horizontal line and uses the second.
        double line = axis == 1 ? part->stretchLinePosition() : part->stretchLinePositionV();
        if (line == 0.0)
            line = b.y() + 0.5 * b.height();
        applyAxisStretch(object, 1, slot.height() - b.height(), slot.y() - b.y() + line, groupBounds);
    }
}

// What a rewrite in place carries over: values, not identity, organisation,
// membership or links.
bool carriesValue(const Attribute *attribute)
{
    if (attribute->isLinkAttribute())
        return false;
    const QString &name = attribute->name();
    // These two stay the child's own: they are neither compared by sameShape nor overwritten by
    // takeValues.
    return name != QLatin1String("SortKey") && name != QLatin1String("ModifiedAt");
}

// Limits the recursion of sameShape and takeValues. takeValues called with this very depth sets
// the object's own values and leaves its members alone.
constexpr int kMaxGroupDepth = 32;

// Members that do not resolve or are not scene objects are left out, so the result can be shorter
// than the group's list of links. An object that is not a group has none.
std::vector<SceneObject *> sceneMembers(const SceneObject *object)
{
    std::vector<SceneObject *> out;
    if (const auto *group = qobject_cast<const SceneGroup *>(object))
        for (DocumentObject *member : group->childrenLink().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(member))
                out.push_back(scene);
    return out;
}

// Whether `target` can take the values of `source` in place: the same class,
// every carried attribute present with its kind, and (for groups) members
// of the same shape as those of `membersOf`, the content the source copies.
bool sameShape(const SceneObject *source, const SceneObject *membersOf, const SceneObject *target, int depth)
{
    // The exact class is required, not a base class. Going too deep counts as a mismatch, which
    // makes regenerate build new copies.
    if (!source || !target || source->metaObject() != target->metaObject() || depth > kMaxGroupDepth)
        return false;
    for (const Attribute *attribute : source->attributes()) {
        if (!carriesValue(attribute))
            continue;
        const Attribute *own = target->attributeByName(attribute->name());
        if (!own || own->typeName() != attribute->typeName())
            return false;
    }
    if (!qobject_cast<const SceneGroup *>(source))
        return true;
    const std::vector<SceneObject *> wanted = sceneMembers(membersOf);
    const std::vector<SceneObject *> held = sceneMembers(target);
    // The second test compares the raw link count with the members found, so a target group with a
    // link that does not resolve to a scene object is refused.
    if (wanted.size() != held.size()
        || size_t(qobject_cast<const SceneGroup *>(target)->childrenLink().size()) != held.size())
        return false;
    // Members are compared in order. Below the top level an object serves as both source and
    // holder of members, because it is real content and not a scratch copy.
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!sameShape(wanted[i], wanted[i], held[i], depth + 1))
            return false;
    return true;
}

// Sets the value through the recording path: the open step (if any) keeps
// the prior value and listeners hear of it; an equal value does nothing.
void setRecorded(Attribute *attribute, const QVariant &value)
{
    if (attribute->toVariant() == value)
        return;
    Document *document = attribute->ownerDocument();
    // The snapshot must come before fromVariant, as it is the old value that has to be recorded;
    // the signal follows once the new value can be read.
    if (document)
        document->recordAttributeSnapshot(attribute);
    attribute->fromVariant(value);
    if (document)
        document->signalAttributeChanged(attribute);
}

// Gives `target` (of the same shape) the values of `source`, members from
// the members of `membersOf`.
void takeValues(const SceneObject *source, const SceneObject *membersOf, SceneObject *target, int depth)
{
    // Relies on the target having each carried attribute under the same name, which sameShape has
    // checked or which follows from the target being a copy of the same content.
    for (const Attribute *attribute : source->attributes())
        if (carriesValue(attribute))
            setRecorded(target->attributeByName(attribute->name()), attribute->toVariant());
    if (depth >= kMaxGroupDepth)
        return;
    const std::vector<SceneObject *> wanted = sceneMembers(membersOf);
    const std::vector<SceneObject *> held = sceneMembers(target);
    // Bounded by both lists, so a shorter target ends the loop early.
    for (size_t i = 0; i < wanted.size() && i < held.size(); ++i)
        takeValues(wanted[i], wanted[i], held[i], depth + 1);
}

// Tokens of a raw text in order of first appearance, empty ones left out.
void collectTokens(const QString &text, QStringList &tokens)
{
    forEachFieldToken(
        text, [](QStringView) {},
        [&tokens](QStringView content) {
            // Duplicates are dropped by a linear search, which keeps the order of first
            // appearance.
            if (!content.isEmpty() && !tokens.contains(content))
                tokens.append(content.toString());
        });
}

std::vector<QString> toVector(const QStringList &list)
{
    return std::vector<QString>(list.cbegin(), list.cend());
}

QStringList toList(const std::vector<QString> &values)
{
    return QStringList(values.cbegin(), values.cend());
}

FieldMode modeOf(int renderMode)
{
    // Render mode 1 leaves fields without a value blank; any other number shows placeholders.
    return renderMode == 1 ? FieldMode::Blank : FieldMode::Placeholder;
}

// Finds an object of class T that refers to `paper`, through the dependency graph instead of a
// scan over the document. Gives null without a document, a paper or a match; with several matches
// the first in the graph's order wins.
template <typename T>
T *firstDependent(const Document *document, const PaperProperties *paper, const std::function<bool(T *)> &matches)
{
    if (!document || !paper)
        return nullptr;
    // Pending link registrations have to be settled first, or an object linked just before would
    // not yet be listed as a dependent.
    document->settleLinkDependencies();
    for (const UniqueId &id : document->dependencyGraph().dependents(paper->id())) {
        auto *object = qobject_cast<T *>(document->objectById(id));
        // The graph tells that an object depends on the paper, not through which link, so the
        // caller's test checks the link it means.
        if (object && matches(object))
            return object;
    }
    return nullptr;
}

} // namespace

TitleBlockInstance::TitleBlockInstance()
{
    addAttribute(&m_layoutLink, QStringLiteral("LayoutLink"));
    addAttribute(&m_sheetLink, QStringLiteral("SheetLink"));
    addAttribute(&m_renderMode, QStringLiteral("RenderMode"));
    // Overrides are kept as two parallel lists, value i belonging to token i. Readers of the pair
    // treat a value missing at the end as empty.
    addAttribute(&m_overrideTokens, QStringLiteral("OverrideTokens"));
    addAttribute(&m_overrideValues, QStringLiteral("OverrideValues"));
    addAttribute(&m_warnings, QStringLiteral("Warnings"));
    addAttribute(&m_usedTokens, QStringLiteral("UsedTokens"));
    m_label.setValue(QStringLiteral("Title Block"));
}

QString TitleBlockInstance::typeName() const
{
    return QStringLiteral("TitleBlockInstance");
}

QList<EditableAttribute> TitleBlockInstance::editableAttributes() const
{
    EditableAttribute row;
    row.label = QStringLiteral("Print Mode");
    row.attribute = const_cast<AttributeInt *>(&m_renderMode);
    return {row};
}

QList<QPair<QString, QString>> TitleBlockInstance::fieldOverrides() const
{
    QList<QPair<QString, QString>> out;
    const auto &tokens = m_overrideTokens.value();
    const auto &values = m_overrideValues.value();
    for (size_t i = 0; i < tokens.size(); ++i)
        out.append({tokens[i], i < values.size() ? values[i] : QString()});
    return out;
}

void TitleBlockInstance::setFieldOverrides(const QList<QPair<QString, QString>> &overrides)
{
    std::vector<QString> tokens;
    std::vector<QString> values;
    // Tokens are trimmed and blank ones dropped together with their value, which keeps the two
    // lists aligned; values are stored exactly as given, spaces included.
    for (const auto &[token, value] : overrides) {
        const QString trimmed = token.trimmed();
        if (trimmed.isEmpty())
            continue;
        tokens.push_back(trimmed);
        values.push_back(value);
    }
    m_overrideTokens.setValue(tokens);
    m_overrideValues.setValue(values);
}

QString TitleBlockInstance::overrideValue(const QString &token) const
{
    const auto &tokens = m_overrideTokens.value();
    const auto &values = m_overrideValues.value();
    for (size_t i = 0; i < tokens.size(); ++i) {
        // The comparison is exact and case-sensitive. An unknown token and an empty override both
        // give an empty string, so a caller cannot tell them apart.
        if (tokens[i] == token)
            return i < values.size() ? values[i] : QString();
    }
    return QString();
}

QString TitleBlockInstance::resolvedFieldValue(const QString &token, const QString &fileName) const
{
    // An empty override counts as none here, and the token is resolved from the sheet and document
    // instead.
    const QString value = overrideValue(token);
    if (!value.isEmpty())
        return value;
    const FieldContext context{document(), qobject_cast<const PaperProperties *>(m_sheetLink.linkedObject()), fileName,
                               nullptr};
    return FieldResolver::resolveToken(token, context, modeOf(m_renderMode.value()));
}

QString TitleBlockInstance::resolveText(const QString &text, const FieldContext &context, FieldMode mode) const
{
    // Without a brace there can be no token, so plain text is returned as it is and the table of
    // overrides is not built.
    if (text.isEmpty() || !text.contains(QLatin1Char('{')))
        return text;
    QHash<QString, QString> overrides;
    const auto &tokens = m_overrideTokens.value();
    const auto &values = m_overrideValues.value();
    for (size_t i = 0; i < tokens.size(); ++i)
        overrides.insert(tokens[i], i < values.size() ? values[i] : QString());
    QString out;
    out.reserve(text.size());
    // Runs between tokens are already rich text and pass through untouched. Values are plain text
    // and are escaped, so an ampersand or angle bracket in a name is shown and not read as markup.
    forEachFieldToken(
        text, [&](QStringView run) { out += run; },
        [&](QStringView content) {
            const QString token = content.toString();
            const auto found = overrides.constFind(token);
            const QString value =
                found != overrides.constEnd() ? found.value() : FieldResolver::resolveToken(token, context, mode);
            out += value.toHtmlEscaped();
        });
    return out;
}

QStringList TitleBlockInstance::usedFieldTokens() const
{
    return toList(m_usedTokens.value());
}

QStringList TitleBlockInstance::warningMessages() const
{
    return toList(m_warnings.value());
}

void TitleBlockInstance::clearChildren(Document *doc)
{
    if (!doc)
        return;
    // The ids are gathered before the links are cleared, as afterwards the children could no
    // longer be reached from here. Clearing first also means the instance no longer refers to the
    // objects when they are removed.
    QList<UniqueId> ids;
    for (DocumentObject *child : childrenLink().linkedObjects()) {
        if (child)
            ids.append(child->id());
    }
    childrenLink().clearLinks();
    if (!ids.isEmpty())
        doc->removeObjects(ids);
}

// Turns a part's scene units into the millimetres the layout works in, ten units to one: content
// 1000 wide has a natural width of 100. Without a part the default metrics are returned.
tbl::PartMetrics TitleBlockInstance::metricsForAsset(const Asset *part)
{
    tbl::PartMetrics m;
    if (!part)
        return m;
    const QRectF b = part->localContentBounds();
    if (!(b.width() == 0.0 && b.height() == 0.0)) {
        m.naturalWidth = 0.1 * b.width();
        m.naturalHeight = 0.1 * b.height();
        // The origin is the shift that brings the content's corner to zero: content starting at x
        // = 200 gets -20 mm.
        m.originX = -0.1 * b.x();
        m.originY = -0.1 * b.y();
    }
    if (part->stretchEnabled()) {
        m.stretchH = part->stretchAxis() == 0 || part->stretchAxis() == 2;
        m.stretchV = part->stretchAxis() == 1 || part->stretchAxis() == 2;
    }
    // A part without a minimum of its own may not shrink below its natural size.
    m.minWidth = part->minimumWidth() > 0.0 ? 0.1 * part->minimumWidth() : m.naturalWidth;
    m.minHeight = part->minimumHeight() > 0.0 ? 0.1 * part->minimumHeight() : m.naturalHeight;
    return m;
}

void TitleBlockInstance::applyPartStretch(SceneObject *object, const Asset *part, const QRectF &slot)
{
    // Without given bounds a group is judged by its own worldBounds, so it must really hold its
    // members.
    stretchToSlot(object, part, slot, nullptr);
}

void TitleBlockInstance::regenerate(Document *doc, const QString &fileName)
{
    // Turns away a call that arrives while this instance is being rebuilt; the exits below have to
    // lower the flag again.
    if (!doc || m_regenerating)
        return;
    m_regenerating = true;

    auto *layout = qobject_cast<TitleBlockLayout *>(m_layoutLink.linkedObject());
    auto *paper = qobject_cast<PaperProperties *>(m_sheetLink.linkedObject());
    // With no layout or no sheet there is nothing to draw, so children and warnings of an earlier
    // run are removed.
    if (!layout || !paper) {
        clearChildren(doc);
        m_warnings.setValue({});
        m_regenerating = false;
        return;
    }

    // The printable area in millimetres: a 420 x 297 sheet with margins of 10 gives a 400 x 277
    // area starting at (10, 10).
    const QRectF area(paper->marginLeft(), paper->marginTop(),
                      paper->widthMm() - paper->marginLeft() - paper->marginRight(),
                      paper->heightMm() - paper->marginTop() - paper->marginBottom());
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    QList<Asset *> parts;
    QList<tbl::PartMetrics> metrics;
    for (const tbl::Slot &slot : slotList) {
        Asset *part = slot.part.isEmpty()
                          ? nullptr
                          : qobject_cast<Asset *>(doc->objectById(UniqueId::fromString(slot.part)));
        // A null part is appended too, since parts, metrics and slotList are read with the same
        // index further down.
        parts.append(part);
        metrics.append(metricsForAsset(part));
    }
    const tbl::Result result = tbl::resolveLayout(area, slotList, metrics);
    QStringList warnings;
    for (const tbl::Warning &warning : result.warnings)
        warnings.append(warning.message);

    const FieldContext context{doc, paper, fileName, nullptr};
    const FieldMode mode = modeOf(m_renderMode.value());
    DocumentObject *layer = designLayerLink().linkedObject();
    DocumentObject *type = objectTypeLink().linkedObject();

    // Every copy is first made outside the document, placed, filled and
    // stretched; the children then take its values.
    struct Planned
    {
        // The original is kept beside its clone because a cloned group does not hold its members;
        // their shape and values are read from here.
        const SceneObject *content = nullptr;
        std::unique_ptr<SceneObject> scratch;
    };
    std::vector<Planned> planned;
    QStringList tokens;
    for (qsizetype n = 0; n < result.placements.size() && n < slotList.size(); ++n) {
        const tbl::PlacedSlot &placement = result.placements[n];
        if (!placement.placed)
            continue;
        Asset *part = parts[n];
        if (!part) {
            // A slot that names no part is simply empty; one whose part cannot be found is
            // reported.
            if (!slotList[n].part.isEmpty())
                warnings.append(QStringLiteral("Slot %1: part is missing (deleted).").arg(slotList[n].id));
            continue;
        }
        const QRectF slotRect(placement.rect.x() * kSuPerMm, placement.rect.y() * kSuPerMm,
                              placement.rect.width() * kSuPerMm, placement.rect.height() * kSuPerMm);
        // Takes the content from its place in the asset to the slot. For content at x = 200 the
        // origin is -20 mm; with the slot at 15 mm, dx is (-20 + 15) * 10 = -50, and the content
        // lands at 150, which is 15 mm.
        const double dx = (metrics[n].originX + placement.rect.x()) * kSuPerMm;
        const double dy = (metrics[n].originY + placement.rect.y()) * kSuPerMm;
        for (DocumentObject *entry : part->childObjects().linkedObjects()) {
            const auto *content = qobject_cast<const SceneObject *>(entry);
            std::unique_ptr<SceneObject> scratch(content ? content->createUnaddedClone() : nullptr);
            if (!scratch)
                continue;
            // A copy in the document is detached with its placement baked in.
            if (content->attachParentLink().linkedObject() || content->parentGroupLink().linkedObject())
                scratch->setLocalTransform(Transform3D::fromMatrix(content->worldMatrix()));
            // Done after the placement is baked in, which would overwrite the shift, and before
            // the stretch, whose threshold is in sheet coordinates.
            moveAlong(scratch.get(), 0, dx);
            moveAlong(scratch.get(), 1, dy);
            if (auto *text = qobject_cast<TextObject *>(scratch.get())) {
                // Tokens are collected from the raw text; in the next step they are replaced by
                // their values and could not be found any more.
                collectTokens(text->richText(), tokens);
                text->setRichText(resolveText(text->richText(), context, mode));
                text->setDynamic(false);
            }
            // The clone of a group cannot give its own bounds, so those of the original are moved
            // by the same distance and handed on.
            const QRectF groupBounds = content->worldBounds().translated(dx, dy);
            stretchToSlot(scratch.get(), part, slotRect, &groupBounds);
            planned.push_back({content, std::move(scratch)});
        }
    }

    // Children of the same shape keep their ids, so a regeneration outside
    // any undo step leaves nothing behind that undo cannot account for.
    const std::vector<DocumentObject *> held = childrenLink().linkedObjects();
    // One mismatch is enough to rebuild all children. A held child that is not a scene object
    // becomes null in the cast and fails sameShape.
    bool inPlace = held.size() == planned.size();
    for (size_t i = 0; inPlace && i < planned.size(); ++i)
        inPlace = sameShape(planned[i].scratch.get(), planned[i].content, qobject_cast<SceneObject *>(held[i]), 0);

    if (inPlace) {
        for (size_t i = 0; i < planned.size(); ++i) {
            auto *child = qobject_cast<SceneObject *>(held[i]);
            takeValues(planned[i].scratch.get(), planned[i].content, child, 0);
            // Links are not among the carried values, so layer and type are set here, and only
            // when they differ, to leave an unchanged child untouched.
            if (layer && child->designLayerLink().linkedObject() != layer)
                child->designLayerLink().setLink(layer);
            if (type && child->objectTypeLink().linkedObject() != type)
                child->objectTypeLink().setLink(type);
        }
    } else {
        clearChildren(doc);
        // New objects go to the active container, so the sheet's space is made active while
        // copying and the previous one restored afterwards. Without a space the copies go wherever
        // is active.
        GeneralSceneDescription *space = sheetSpaceFor(doc, paper);
        DocumentObject *previousContainer = doc->activeContainer();
        if (space)
            doc->setActiveContainer(space);
        for (const Planned &plan : planned) {
            SceneObject *copy = copyOutOfAsset(plan.content, doc, layer, type);
            if (!copy)
                continue;
            // Passing the maximum depth sets the placed and resolved values on the copy alone; its
            // members keep what copyOutOfAsset gave them.
            takeValues(plan.scratch.get(), plan.content, copy, kMaxGroupDepth);
            addChild(copy);
        }
        if (space)
            doc->setActiveContainer(previousContainer);
    }

    m_warnings.setValue(toVector(warnings));
    m_usedTokens.setValue(toVector(tokens));
    // Has to follow the assignment of m_usedTokens, because sheetFieldValues reads the tokens from
    // there.
    m_builtSheetValues = sheetFieldValues();
    m_regenerating = false;
}

QString TitleBlockInstance::sheetFieldValues() const
{
    QString values;
    for (const QString &token : usedFieldTokens()) {
        // Joins the current values of the "sheet." tokens into one string that can be compared as
        // a whole. The separator before each value keeps "A", "BC" apart from "AB", "C".
        if (token.startsWith(QLatin1String("sheet.")))
            values += QChar(0x1F) + resolvedFieldValue(token, QString());
    }
    return values;
}

GeneralSceneDescription *sheetSpaceFor(const Document *document, const PaperProperties *paper)
{
    // A space is the sheet's when its paper setup link leads to this very object.
    return firstDependent<GeneralSceneDescription>(
        document, paper, [paper](GeneralSceneDescription *space) { return space->paperSetupLink().linkedObject() == paper; });
}

TitleBlockInstance *sheetTitleBlock(const Document *document, const PaperProperties *sheet)
{
    return firstDependent<TitleBlockInstance>(
        document, sheet, [sheet](TitleBlockInstance *instance) { return instance->sheetLink().linkedObject() == sheet; });
}

// Brings the sheet's block in line with its layout link: without a layout the block is removed,
// with one it is created if needed and regenerated. Returns the block, or null if there is none
// afterwards.
TitleBlockInstance *syncSheetTitleBlock(Document *document, PaperProperties *sheet, const QString &context)
{
    if (!document || !sheet)
        return nullptr;
    TitleBlockInstance *instance = sheetTitleBlock(document, sheet);
    auto *layout = qobject_cast<TitleBlockLayout *>(sheet->titleBlockLayout().linkedObject());
    if (!layout) {
        if (instance) {
            // Children and block are removed in one call; their ids are taken before the links are
            // cleared, which empties the list they come from.
            QList<UniqueId> ids;
            for (const UniqueId &child : instance->childrenLink().ids())
                ids.append(child);
            ids.append(instance->id());
            instance->childrenLink().clearLinks();
            document->removeObjects(ids);
        }
        return nullptr;
    }
    if (!instance) {
        GeneralSceneDescription *space = sheetSpaceFor(document, sheet);
        // A block has to live in the sheet's space, so none is made before that space exists.
        if (!space)
            return nullptr;
        DocumentObject *previous = document->activeContainer();
        document->setActiveContainer(space);
        DocumentObject *layer = document->activeDesignLayer();
        auto owned = std::make_unique<TitleBlockInstance>();
        // The raw pointer is kept because ownership passes to the document below, after which
        // `owned` is empty.
        instance = owned.get();
        instance->setOwnerDocument(document);
        document->addToActiveContainer(instance);
        document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
        // A space with an organisation of its own assigns the block itself; elsewhere the block
        // gets the active design layer and department like other new objects.
        if (!space->usesDesignOrganization() && space->containsMember(instance)) {
            instance->onAssignedToContainer();
        } else {
            document->applyDesignLayerAndObjectType(instance, layer, nullptr);
            document->applyActiveDepartment(instance);
        }
        document->setActiveContainer(previous);
        // Must be set before regenerate, which without a sheet would clear the block instead of
        // building it. It is also what lets sheetTitleBlock find this instance next time.
        instance->sheetLink().setLink(sheet);
    }
    // Set on each call, so an existing block follows the sheet to a different layout.
    instance->layoutLink().setLink(layout);
    instance->regenerate(document, context);
    return instance;
}

} // namespace VRO
