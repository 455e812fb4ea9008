/*
 * Holds the selected 2D objects through weak pointers, so one deleted elsewhere drops out of
 * targetObjects() instead of dangling.
 */
#include "ui/widgets/ContextStrokeFillBar.h"

#include "scene/data/Document.h"
#include "scene/data/SceneObject2D.h"

#include <QHBoxLayout>
#include <QLabel>

namespace VRO {

ContextStrokeFillBar::ContextStrokeFillBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("context-stroke-fill-bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(tr("Stroke / Fill"), this));
    // Hidden explicitly, so showing the parent does not bring the bar up with it.
    hide();
}

void ContextStrokeFillBar::setDocument(Document *doc)
{
    document = doc;
    targets.clear();
}

void ContextStrokeFillBar::setObjects(const QList<DocumentObject *> &objects)
{
    targets.clear();
    for (DocumentObject *object : objects)
        if (qobject_cast<SceneObject2D *>(object))
            targets << object;
}

QList<DocumentObject *> ContextStrokeFillBar::targetObjects() const
{
    QList<DocumentObject *> live;
    for (const QPointer<DocumentObject> &object : targets)
        if (object)
            live << object.data();
    return live;
}

void ContextStrokeFillBar::repositionOver(QWidget *area)
{
    if (!area || !parentWidget())
        return;
    // Sized first, since the centring uses width(): an area 400 wide at x 100 and a bar 120 wide
    // give 300 - 60 = 240. The area must lie inside the bar's parent for mapTo().
    adjustSize();
    const QPoint topCentre = area->mapTo(parentWidget(), QPoint(area->width() / 2, 12));
    move(topCentre.x() - width() / 2, topCentre.y());
    raise();
}

} // namespace VRO
