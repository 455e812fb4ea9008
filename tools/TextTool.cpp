#include "tools/DrawingTool.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "tools/DrawingPreviewPaths.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>

namespace VRO {

namespace {

// The smallest height, in pixels, at which the default text size still reads:
// below it letters run together; at 2 px the plan greeks text altogether.
constexpr double kReadableTextPx = 6.0;

} // namespace

TextTool::TextTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Text"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Text.svg"));
    buildTooltip();
}

QPainterPath TextTool::previewPath() const
{
    QPainterPath path;
    if (!hasCorner)
        return path;
    const QRectF box = spannedRect(corner, current);
    if (box.width() == 0.0 && box.height() == 0.0)
        return path;
    path.addRect(box);
    return path;
}

void TextTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!hasCorner) {
        corner = point;
        hasCorner = true;
        return;
    }
    if (TextObject *text = Ops::drawText(doc, spannedRect(corner, point), QStringLiteral("<p>Text</p>"))) {
        emit objectInserted(text);
        hasCorner = false;
        finishDrawing();
    }
}

bool TextTool::takesKeyAsText(const QKeyEvent *event) const
{
    if (!event || !hasCorner || state != Placing)
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint() || typed.at(0).isSpace())
        return false;
    // Digits and their signs stay the box's typed width and height.
    const QChar c = typed.at(0);
    return !(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(',')
             || typedValueAllowsChar(c) || typedEntryActive());
}

bool TextTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (DrawingTool::keyPressEvent(event, doc))
        return true;
    if (!doc || !takesKeyAsText(event))
        return false;
    // A click and then typing writes a text at the click, its box following
    // what is typed; the editor opens after the first character.
    TextObject *text = Ops::drawTextAt(doc, corner, QStringLiteral("<p>%1</p>").arg(event->text().toHtmlEscaped()));
    if (!text)
        return false;
    m_typedText = text;
    emit objectInserted(text);
    hasCorner = false;
    finishDrawing();
    event->accept();
    return true;
}

QList<DrawingTool::TypedField> TextTool::typedFields() const
{
    return hasCorner ? boxTypedFields() : DrawingTool::typedFields();
}

QPointF TextTool::typedEnd(const QPointF &reference) const
{
    return hasCorner ? typedBoxEnd(corner, reference) : DrawingTool::typedEnd(reference);
}

QString TextTool::warningForView(double scale, const QSize &viewSize) const
{
    if (!(scale > 0.0) || viewSize.width() <= 0)
        return {};
    const double k = TextScale::suPerPtForContainer(document ? document->activeContainer() : nullptr);
    // The default text size (12 pt) at half its height, against the view width.
    const double ratio = k * 12.0 * 0.5 * scale / double(viewSize.width());
    if (ratio > 0.3)
        return QCoreApplication::translate("QObject", "Zoomed in too far to view text at current font size");
    // Whether text reads depends on how many pixels its glyphs get, not on
    // the view's width: a ratio to the width warned about 30 px text in a
    // wide view and kept quiet about 3 px text, which no one reads.
    if (k * 12.0 * scale < kReadableTextPx)
        return QCoreApplication::translate("QObject", "Zoomed out too far to view text at current font size");
    return {};
}

} // namespace VRO
