#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace VRO {

class DataTagInstance;
class Document;
class DocumentObject;

// Edits, in place on the drawing, the object values a placed data tag shows:
// one line per field token; the tagged object's attributes are written back
// in one undo step, everything else is read-only.
class TagFieldEditPopup : public QFrame
{
    Q_OBJECT

public:
    struct Row
    {
        QString key;
        QString attribute;
        bool editable = false;
        QString initialValue;
        QLineEdit *editor = nullptr;
    };

    TagFieldEditPopup(Document *document, DataTagInstance *tag, const QStringList &keys, QWidget *parent);
    ~TagFieldEditPopup() override;

    void popupAt(const QPoint &globalPos);

    Document *document = nullptr;
    DataTagInstance *tag = nullptr;
    DocumentObject *target = nullptr;
    QStringList keys;
    QList<Row> rows;
    QLabel *hintLabel = nullptr;
    bool anyEditable = false;

private:
    void buildRows();
    void commit();
};

} // namespace VRO
