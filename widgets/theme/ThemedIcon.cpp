#include "widgets/theme/ThemedIcon.h"

#include "platform/files/PlainFile.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace VRO {

QIcon themedIcon(const QString &path, const QColor &color, int size)
{
    if (size <= 0)
        return {};
    QByteArray bytes;
    if (path.startsWith(QLatin1Char(':'))) {
        // Built into the program, so its size is known: reading "at most the
        // limit" would set the whole limit aside for every icon drawn.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > k_maxIconFileBytes)
            return {};
        bytes = file.readAll();
    } else if (Files::readPlainFile(path, k_maxIconFileBytes, &bytes) != Files::PlainRead::Ok) {
        // A path from outside (a script names its tool's icon): a pipe, a
        // device or a huge file must not hang the caller or fill the memory.
        return {};
    }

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
