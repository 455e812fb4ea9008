/*
 * Works out the area an object covers on the plan as drawn, by measuring self-sizing texts and
 * uniting the contents of groups. `of` starts a recursive walk with a fresh set of visited groups:
 * texts go to textBounds, groups merge the non-empty results of their children, and other objects
 * give their own world bounds. A text without a box takes its missing sizes from
 * estimatedTextSize, and its corners are mapped through its PlanFrame.
 */
#include "scene/data/paperwork/DrawnBounds.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/TextScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace VRO::DrawnBounds {

namespace {

// Tags nest a few groups at most; a cycle read from a file must not recurse.
constexpr int kMaxDepth = 16;
constexpr double kUnitsPerPoint = 254.0;
constexpr double kDefaultPoints = 12.0;

bool isEmpty(const QRectF &r)
{
    // Both sides must be zero: a straight horizontal line has no height but still counts, where
    // QRectF::isEmpty() would discard it.
    return r.width() == 0.0 && r.height() == 0.0;
}

QRectF textBounds(const TextObject &text)
{
    if (text.hasBoxSize())
        return text.worldBounds();
    // A text without a font size is measured at 12 points, which is 12 × 254 = 3048 units before
    // the canvas factor.
    const double points = text.fontSize() > 0.0 ? text.fontSize() : kDefaultPoints;
    const double fontSu = points * kUnitsPerPoint * TextScale::designToCanvasFactor(&text);
    const QSizeF laid = estimatedTextSize(text, fontSu);
    // A width or height stored on the text wins over the estimate, each on its own. The floor of 1
    // keeps an area to work with.
    const double w = std::max(1.0, text.width() > 0.0 ? text.width() : laid.width());
    const double h = std::max(1.0, text.height() > 0.0 ? text.height() : laid.height());
    const glm::dvec3 &tl = text.topLeft();
    const double top = tl.y + text.verticalPlacement(h).first;
    const PlanFrame frame(text);
    const QPointF corners[4] = {frame.map(tl.x, top), frame.map(tl.x + w, top), frame.map(tl.x + w, top + h),
                                frame.map(tl.x, top + h)};
    // The frame may turn the text, so the result is the upright rectangle around the four mapped
    // corners. A corner that is not finite would spoil the minimum and maximum, hence the fallback
    // to the world bounds.
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF &c : corners) {
        if (!std::isfinite(c.x()) || !std::isfinite(c.y()))
            return text.worldBounds();
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF boundsAt(const SceneObject *object, int depth, QSet<const SceneObject *> &seen)
{
    if (const auto *text = qobject_cast<const TextObject *>(object))
        return textBounds(*text);
    const auto *group = qobject_cast<const SceneGroup *>(object);
    if (!group)
        return object->worldBounds();
    // Each group once: a file may list one group under many, or under itself.
    if (depth >= kMaxDepth || seen.contains(group))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    seen.insert(group);
    QRectF united;
    bool merged = false;
    for (const DocumentObject *entry : group->childrenLink().linkedObjects()) {
        const auto *child = qobject_cast<const SceneObject *>(entry);
        const QRectF r = child ? boundsAt(child, depth + 1, seen) : QRectF();
        if (isEmpty(r))
            continue;
        united = merged ? united.united(r) : r;
        merged = true;
    }
    // A group whose children all came back empty, or that has none, falls back to its own world
    // bounds.
    return merged ? united : object->worldBounds();
}

} // namespace

QSizeF estimatedTextSize(const TextObject &text, double fontSu)
{
    QFont font;
    if (!text.fontFamily().isEmpty())
        font.setFamily(text.fontFamily());
    font.setPixelSize(TextScale::fontPixelSize(fontSu));
    const QFontMetricsF metrics(font);
    const QString rich = DataTagDisplay::displayHtml(&text, text.richText());
    // Lines are counted from the markup: "<p>A<br>B</p>" has one paragraph end and one break, so
    // 2. Text with neither still counts as one line.
    const int lines = std::max<qsizetype>(1, rich.count(QStringLiteral("</p>")) + rich.count(QStringLiteral("<br")));
    UnlinkedTextDocument plain;
    plain.setHtml(rich);
    double widest = 0.0;
    // The width is that of the longest line, so the text is split at newlines and at U+2028, the
    // Unicode line separator.
    for (const QString &line : plain.toPlainText().split(QLatin1Char('\n')))
        for (const QString &piece : line.split(QChar(0x2028)))
            widest = std::max(widest, metrics.horizontalAdvance(piece));
    // Text with no visible width is given one font height as its width, so it still covers some
    // area.
    return QSizeF(widest > 0.0 ? widest : fontSu, lines * metrics.lineSpacing());
}

QRectF of(const SceneObject *object)
{
    QSet<const SceneObject *> seen;
    return object ? boundsAt(object, 0, seen) : QRectF(0.0, 0.0, 0.0, 0.0);
}

} // namespace VRO::DrawnBounds
