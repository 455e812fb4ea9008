// The box the canvas draws for a text, before the object's transform.
#include "scripting/Bridge.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace VRO::Scripting::bridge {

namespace {

// One point is 254 layout units, as the canvas lays the text out.
int pixelSize(double points)
{
    // A 12 point font passes 12 * 254 = 3048 to the scale function.
    return TextScale::fontPixelSize(points * 254.0);
}

} // namespace

QSizeF textLaidOutSize(const TextObject *text)
{
    const double w = text->width();
    // A missing or negative font size counts as 12 points, here and for fragments without a size
    // of their own.
    const double s = text->fontSize() > 0 ? text->fontSize() : 12.0;
    const double f = TextScale::designToCanvasFactor(text);

    UnlinkedTextDocument document;
    QFont font;
    if (!text->fontFamily().isEmpty())
        font.setFamily(text->fontFamily());
    font.setPixelSize(pixelSize(s));
    font.setWeight(text->fontBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(text->fontItalic());
    document.setDefaultFont(font);
    document.setIndentWidth(2.0 * pixelSize(s));
    document.setHtml(text->richText());
    // Layout happens in unscaled units, so the width is divided by f and the final size multiplied
    // by it: width 100 with f 0.5 wraps at 200. A width of -1 turns wrapping off.
    document.setTextWidth(w > 0 && f > 0 ? w / f : -1.0);

    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat common;
    common.setFontWeight(text->fontBold() ? QFont::Bold : QFont::Normal);
    common.setFontItalic(text->fontItalic());
    if (!text->fontFamily().isEmpty())
        common.setFontFamilies({text->fontFamily()});
    // Merging overrides weight and slant set inside the rich text but keeps its other properties,
    // such as the point sizes read below.
    all.mergeCharFormat(common);

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            const double p = format.fontPointSize() > 0 ? format.fontPointSize() : s;
            // The point size is dropped so that only the pixel size decides how large the fragment
            // is.
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, pixelSize(p));
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }

    return document.size() * f;
}

QRectF textLocalBox(const TextObject *text)
{
    const double w = text->width();
    const double h = text->height();
    const glm::dvec3 &topLeft = text->topLeft();
    // Stored sizes win; the text is laid out only when one of them is missing.
    if (w > 0 && h > 0)
        return {topLeft.x, topLeft.y, w, h};
    const QSizeF size = textLaidOutSize(text);
    const double width = w > 0 ? w : size.width();
    if (h > 0)
        return {topLeft.x, topLeft.y, width, h};
    const double height = size.height();
    const int anchor = text->verticalAnchor();
    // Shifts only a measured height. With top 100 and height 40, anchor 0 starts the box at 100,
    // anchor 1 at 80 and higher anchors at 60.
    const double k = anchor <= 0 ? 0.0 : anchor == 1 ? -0.5 : -1.0;
    return {topLeft.x, topLeft.y + k * height, width, height};
}

} // namespace VRO::Scripting::bridge
