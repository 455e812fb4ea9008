#include "widgets/theme/ThemedIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace VRO {

QIcon themedIcon(const QString &path, const QColor &color, int size)
{
    QFile file(path);
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    // A bounded read: a device or a huge file given as a path must not hang
    // the caller or fill the memory.
    const QByteArray bytes = file.read(k_maxIconFileBytes + 1);
    if (bytes.size() > k_maxIconFileBytes)
        return {};

    const QString name = QStringLiteral("#%1%2%3")
                             .arg(color.red(), 2, 16, QLatin1Char('0'))
                             .arg(color.green(), 2, 16, QLatin1Char('0'))
                             .arg(color.blue(), 2, 16, QLatin1Char('0'));
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("currentColor"), name, Qt::CaseSensitive);
    text.replace(QStringLiteral("#c0c0c0"), name, Qt::CaseInsensitive);

    QSvgRenderer renderer(text.toUtf8());
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    return QIcon(pixmap);
}

} // namespace VRO
