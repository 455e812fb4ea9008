#pragma once

// The text Qt's tooltip label shows for a tooltip: what looks like markup is
// laid out as rich text (an image then shows as U+FFFC), anything else as it
// stands. Parsed without reading what the text names, so that a test's own
// reading never opens a pipe it watches.

#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace VRO::test {

inline QString shownTooltip(const QString &tip)
{
    class Unlinked : public QTextDocument
    {
    protected:
        QVariant loadResource(int, const QUrl &) override { return {}; }
    };
    if (!Qt::mightBeRichText(tip))
        return tip;
    Unlinked document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace VRO::test
