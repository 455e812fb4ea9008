#include "widgets/theme/PlainToolTip.h"

#include <QTextDocument>

namespace VRO {

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaped, the text is no markup; kept on its lines as written.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace VRO
