#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace VRO {

class Asset;
class Document;
class DocumentObject;

// The "Fields" list of a tag style being edited: the fields its tags can
// show, from the preview object or else the style's applies-to type, grouped
// under headers; each drags as an object field token.
class DataTagFieldsPanel : public QWidget
{
    Q_OBJECT

public:
    // Drag format of one field: the UTF-8 bytes of "object." + key.
    static constexpr const char *kFieldMimeType = "application/x-vro-data-tag-field";
    // Item data role of a field row's key; header rows have none.
    static constexpr int kKeyRole = Qt::UserRole + 1;

    explicit DataTagFieldsPanel(QWidget *parent = nullptr);
    ~DataTagFieldsPanel() override;

    void setContext(Document *document, Asset *style);
    // Null clears it; the style's type lists the fields again.
    void setPreviewObject(DocumentObject *object);

    // Not owned; read only while rebuilding.
    Document *document = nullptr;
    Asset *style = nullptr;
    DocumentObject *previewObject = nullptr;
    QListWidget *list = nullptr;
    QLabel *hintLabel = nullptr;

Q_SIGNALS:
    void previewObjectPickRequested();

private:
    void rebuild();
};

} // namespace VRO
