#pragma once

#include "scene/data/Document.h"
#include "scene/data/UniqueId.h"

#include <QDialog>
#include <QPointer>

class QLabel;

namespace VRO {

// The floating window of the data tags tool: tag styles, placement and the
// count of detached tags. For now it holds its context and count; the style
// list comes with the data tag editors.
class DataTagsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DataTagsWindow(QWidget *parent = nullptr);

    void setContext(Document *document);
    Document *document() const { return boundDocument.data(); }
    void setDetachedCount(int count);
    int detachedCount() const { return detached; }
    // The style selected in the list; null while none is.
    UniqueId currentStyle() const { return selected; }
    void selectStyle(const UniqueId &style);

signals:
    void styleChosen(const VRO::UniqueId &style);
    void editStyleRequested(const VRO::UniqueId &style);
    void newStyleRequested();
    void duplicateStyleRequested(const VRO::UniqueId &style);
    void tagAllRequested();
    void placementModeChanged(int mode);
    void modelScaleChanged(double scale);
    void selectDetachedRequested();
    void importFromLibraryRequested();

private:
    QPointer<Document> boundDocument;
    UniqueId selected = UniqueId::createNull();
    int detached = 0;
    QLabel *detachedLabel = nullptr;
};

} // namespace VRO
