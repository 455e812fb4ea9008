#pragma once

#include <QTextDocument>

namespace VRO {

// A text object's rich text is the document's data, and a file can carry
// anything in it: Qt reads the backgrounds, images and style sheets it names
// from disk while it parses, lays it out and draws it, so a text could make
// the program open a pipe or a device and wait on it for ever. Every reader
// of a text's rich text parses it here, where nothing it names is read (an
// image takes the size the text gives it and is not drawn).
class UnlinkedTextDocument : public QTextDocument
{
public:
    explicit UnlinkedTextDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

} // namespace VRO
