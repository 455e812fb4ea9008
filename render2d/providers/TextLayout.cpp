/*
 * Styles and paints rich text in document units, with font sizes given in pixels of that space so
 * that layout does not depend on zoom. The object's style goes onto a loaded document as a merged
 * character format, then point sizes become pixel sizes, and image resolution enters only when
 * painting into an image. The functions keep no state of their own; they change the document,
 * option, painter or image passed in.
 */
#include "render2d/providers/TextLayout.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace VRO::TextLayout {

double textCanvasFactor(const DocumentObject *object)
{
    return TextScale::designToCanvasFactor(object);
}

double effectivePointSize(const TextObject &text)
{
    // A NaN size fails this test too and falls back to 12.
    return text.fontSize() > 0.0 ? text.fontSize() : 12.0;
}

int scenePixelSize(double pt)
{
    return TextScale::fontPixelSize(pt * kUnitsPerPoint);
}

QFont objectFont(const TextObject &text, double pt)
{
    QFont font;
    if (!text.fontFamily().isEmpty())
        font.setFamily(text.fontFamily());
    font.setPixelSize(scenePixelSize(pt));
    font.setWeight(text.fontBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(text.fontItalic());
    font.setUnderline(text.fontUnderline());
    font.setStrikeOut(text.fontStrikethrough());
    // Hinting would fit glyphs to the pixel grid of the layout, which is not the grid they are
    // finally painted on.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QTextCharFormat objectCharFormat(const TextObject &text)
{
    QTextCharFormat format;
    // Set even when off, so a merge replaces a span's own weight, italic, underline and
    // strike-out. No size or colour is set, so a span keeps those.
    format.setFontWeight(text.fontBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(text.fontItalic());
    format.setUnderlineStyle(text.fontUnderline() ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    format.setFontStrikeOut(text.fontStrikethrough());
    if (!text.fontFamily().isEmpty())
        format.setFontFamilies(QStringList{text.fontFamily()});
    return format;
}

void mergeObjectCharFormat(QTextDocument &document, const TextObject &text)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(objectCharFormat(text));
}

void applyScenePixelSizes(QTextDocument &document, double pt)
{
    // Re-formatting a fragment can merge it with its neighbour, which ends
    // the block's fragment walk under it: the walk only reads, and the new
    // formats go on afterwards, by position.
    struct Change
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            // A 24 pt span in a 12 pt text keeps its 24 here. A second run over the same document
            // would find no point sizes left and set every fragment to pt.
            double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : pt;
            if (!(size > 0.0))
                size = pt;
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, scenePixelSize(size));
            format.setFontHintingPreference(QFont::PreferNoHinting);
            changes.append({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(&document);
    for (const Change &change : std::as_const(changes)) {
        // Changing formats adds and removes no characters, so the positions noted in the walk
        // still hold.
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        // Set rather than merged: a merge would leave the cleared point size in place.
        cursor.setCharFormat(change.format);
    }
}

void setTabStep(QTextOption &option, double pt)
{
    constexpr double kTabLetters = 4.0;
    option.setTabStopDistance(kTabLetters * scenePixelSize(pt));
}

void paintDocument(QPainter &painter, QTextDocument &document, const QColor &textColor)
{
    QAbstractTextDocumentLayout::PaintContext context;
    // No caret is drawn at -1.
    context.cursorPosition = -1;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        context.palette.setBrush(group, QPalette::Text, QBrush(textColor));
    document.documentLayout()->draw(&painter, context);
}

void paintIntoImage(QImage &image, QTextDocument &document, double pixelsPerSceneUnit, double contentOffset,
                    double canvasFactor, const QColor &textColor)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painter calls act on a point last to first: canvas factor, offset, then resolution. With 2
    // pixels per unit, offset 5 and factor 0.5, document y 100 becomes 50, then 55, then pixel
    // 110. Swapping the steps would scale the offset by the canvas factor.
    painter.scale(pixelsPerSceneUnit, pixelsPerSceneUnit);
    if (contentOffset != 0.0)
        painter.translate(0.0, contentOffset);
    painter.scale(canvasFactor, canvasFactor);
    paintDocument(painter, document, textColor);
}

} // namespace VRO::TextLayout
