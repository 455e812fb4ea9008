/*
 * Turns the selected 2D shapes into the operands of a boolean operation, shows the result as a
 * live outline and, on a click or Enter, creates it as a new polyline. Selection, hover and mode
 * changes all end in markStale() and previewChanged(); the outline is computed again when
 * previewPath() is next asked for it. Preview and result take the same candidates, operation and
 * primary id, so what is shown is what gets applied.
 */
#include "tools/Boolean2DTool.h"

#include "ops/BooleanOps.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

Boolean2DTool::Boolean2DTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Boolean 2D"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Boolean2D.svg"));
    buildTooltip();
    connect(this, &Tool::insertionModeChanged, this, [this] {
        markStale();
        emit previewChanged();
    });
}

Boolean2DTool::~Boolean2DTool() = default;

QList<Tool::InsertionMode> Boolean2DTool::insertionModes() const
{
    return {{QStringLiteral("Union"), iconPath()},
            {QStringLiteral("Difference"), iconPath()},
            {QStringLiteral("Intersection"), iconPath()}};
}

// A mode that is neither Difference nor Intersection counts as Union. statusHint() uses the result
// as an index into three names, so these enumerators must stay within 0 to 2 and in that order.
int Boolean2DTool::operation() const
{
    const int mode = insertionMode();
    return mode == Ops::Difference || mode == Ops::Intersection ? mode : int(Ops::Union);
}

void Boolean2DTool::markStale()
{
    previewValid = false;
}

void Boolean2DTool::setSelection(const QList<DocumentObject *> &objects)
{
    candidates.clear();
    for (DocumentObject *object : objects) {
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            candidates.append(shape);
    }
    // The old primary may not be among the new candidates, so hovering starts afresh.
    primaryId = UniqueId::createNull();
    markStale();
    emit previewChanged();
}

void Boolean2DTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    Tool::onObjectAboutToBeRemoved(object);
    // The list holds plain pointers: never keep one past its object.
    auto *shape = qobject_cast<SceneObject2D *>(object);
    if (shape && candidates.removeAll(shape) > 0) {
        markStale();
        emit previewChanged();
    }
}

void Boolean2DTool::setHoverObject(DocumentObject *object)
{
    setHoverPrimary(object ? object->id() : UniqueId::createNull());
}

void Boolean2DTool::setHoverPrimary(const UniqueId &id)
{
    // Mouse moves arrive constantly; without this check each one would discard the cached outline
    // and compute it again.
    if (id == primaryId)
        return;
    primaryId = id;
    markStale();
    emit previewChanged();
}

QPainterPath Boolean2DTool::previewPath() const
{
    // Computed on demand and kept until an input changes. Code that alters the candidates, the
    // primary or the mode must call markStale(), or the old outline stays on screen.
    if (!previewValid) {
        cachedPreview = Ops::boolean2DOutline(candidates, Ops::BooleanOp(operation()), primaryId);
        previewValid = true;
    }
    return cachedPreview;
}

double Boolean2DTool::previewElevation() const
{
    const QList<SceneObject2D *> operands = Ops::boolean2DOperands(candidates, primaryId);
    // Takes the z translation of the first operand's world matrix, so the outline lies at that
    // shape's height; with no operands it is 0.
    return operands.isEmpty() ? 0.0 : operands.first()->worldMatrix()[3].z;
}

QString Boolean2DTool::statusHint() const
{
    static const char *const names[3] = {"Union", "Difference", "Intersection"};
    const QString name = QString::fromLatin1(names[operation()]);
    const int count = int(Ops::boolean2DOperands(candidates, UniqueId::createNull()).size());
    if (count < 2)
        return QStringLiteral("Boolean %1 — select 2+ closed 2D shapes").arg(name);
    return QStringLiteral("Boolean %1 of %2 shapes — press Enter to apply").arg(name).arg(count);
}

bool Boolean2DTool::mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *)
{
    // The null primary keeps the hovered shape from being moved to the front, so the hit order
    // does not depend on the previous hover.
    const QList<SceneObject2D *> operands = Ops::boolean2DOperands(candidates, UniqueId::createNull());
    UniqueId hovered = UniqueId::createNull();
    // The shape on top in sort order wins where shapes overlap.
    for (auto it = operands.crbegin(); it != operands.crend(); ++it) {
        if (Ops::boolean2DShapePath(*it).contains(world)) {
            hovered = (*it)->id();
            break;
        }
    }
    setHoverPrimary(hovered);
    return false;
}

PolylineObject *Boolean2DTool::applyBoolean(Document *doc)
{
    if (!doc)
        return nullptr;
    PolylineObject *result = Ops::boolean2D(doc, candidates, Ops::BooleanOp(operation()), primaryId);
    // A failed operation leaves selection, primary and preview as they were, so the user can
    // adjust and try again.
    if (!result)
        return nullptr;
    candidates.clear();
    primaryId = UniqueId::createNull();
    markStale();
    emit previewChanged();
    return result;
}

PolylineObject *Boolean2DTool::commit(Document *doc)
{
    // The insertion signal goes out after applyBoolean() has cleared the selection, and not at all
    // when nothing was made.
    PolylineObject *result = applyBoolean(doc);
    if (result)
        emit objectInserted(result);
    return result;
}

bool Boolean2DTool::mousePressEvent(QMouseEvent *event, const QPointF &, Document *doc)
{
    if (event->button() != Qt::LeftButton || !doc)
        return false;
    return commit(doc) != nullptr;
}

bool Boolean2DTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || !doc)
        return false;
    if (!commit(doc))
        return false;
    event->accept();
    return true;
}

} // namespace VRO
