#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <QVariant>

namespace VRO {

namespace {

// Qt's own image handler loads an image the text names straight from disk
// when the document gives it nothing; this one takes the size the text
// gives the image and draws nothing.
class UnloadedImages : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        return QSizeF(image.width() > 0.0 ? image.width() : 0.0, image.height() > 0.0 ? image.height() : 0.0);
    }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

} // namespace

UnlinkedTextDocument::UnlinkedTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    documentLayout()->registerHandler(QTextFormat::ImageObject, new UnloadedImages(this));
}

QVariant UnlinkedTextDocument::loadResource(int, const QUrl &)
{
    return {};
}

} // namespace VRO

#include "UnlinkedTextDocument.moc"
