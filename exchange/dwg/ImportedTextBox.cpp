#include "exchange/dwg/ImportedTextBox.h"

#include "render2d/providers/TextLayout.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"
#include "scene/data/drawing/TextObject.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace VRO {

ImportedTextBox measureImportedText(const TextObject &text, const QString &html, double wrapWidth, bool singleLine)
{
    // The view lays the text out at its size in whole pixels, truncated;
    // a sheet's paper size of it (72 times larger, then truncated) comes out
    // up to one pixel larger in proportion. Measured at the next whole pixel
    // the box holds either.
    const double units = TextLayout::effectivePointSize(text) * TextLayout::kUnitsPerPoint;
    const double pt = (std::ceil(std::min(units, 1e6)) + 0.5) / TextLayout::kUnitsPerPoint;
    // The drawing's text names files as images, backgrounds and style
    // sheets; none of them is read while the box is measured.
    UnlinkedTextDocument layout;
    layout.setDocumentMargin(0.0);
    layout.setUseDesignMetrics(true);
    const QFont font = TextLayout::objectFont(text, pt);
    layout.setDefaultFont(font);
    // Never a break inside a word: the view wraps anywhere only where a
    // word is wider than its box, which the box below never is.
    QTextOption option = layout.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    TextLayout::setTabStep(option, pt);
    layout.setDefaultTextOption(option);
    layout.setHtml(html);
    TextLayout::mergeObjectCharFormat(layout, text);
    TextLayout::applyScenePixelSizes(layout, pt);

    ImportedTextBox box;
    layout.setTextWidth(-1.0);
    box.widestLine = layout.idealWidth();
    box.ascent = QFontMetricsF(font).ascent();
    if (wrapWidth > 0.0) {
        layout.setTextWidth(wrapWidth);
        box.width = std::max(wrapWidth, layout.idealWidth());
        if (box.width > wrapWidth)
            layout.setTextWidth(box.width);
        box.widestLine = layout.idealWidth();
    } else if (singleLine) {
        box.width = box.widestLine;
    }
    box.height = layout.size().height();
    return box;
}

QString htmlSizesInDrawingUnit(const QString &html, double unitSu)
{
    constexpr double kMillimetreSu = 10.0;
    const double factor = unitSu / kMillimetreSu;
    if (!(factor > 0.0) || !std::isfinite(factor) || factor == 1.0)
        return html;
    static const QRegularExpression kSize(QStringLiteral("<span style=\"font-size:([0-9]+(?:\\.[0-9]+)?)pt\">"));
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = kSize.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const double pt = match.captured(1).toDouble(&ok) * factor;
        if (!ok || !(pt > 0.0) || !std::isfinite(pt))
            continue;
        // Four decimals, and below a hundredth of a point four digits.
        const int decimals = pt >= 0.01 ? 4 : std::min(12, 3 - int(std::floor(std::log10(pt))));
        out += QStringView(html).mid(from, match.capturedStart(1) - from);
        out += QString::number(pt, 'f', decimals);
        from = match.capturedEnd(1);
    }
    if (from == 0)
        return html;
    out += QStringView(html).mid(from);
    return out;
}

} // namespace VRO
