#pragma once

#include "scene/data/Document.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/TitleBlockLayout.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QLabel;

namespace VRO {

// The floating window of the title block tool: which layout the next click
// on a sheet applies, and a status line. For now it lists the document's
// layouts; the library's layouts come with the layout editor.
class TitleBlockWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TitleBlockWindow(QWidget *parent = nullptr);

    void setContext(Document *document, PaperProperties *sheet);
    Document *document() const { return boundDocument.data(); }
    PaperProperties *sheet() const { return activeSheet.data(); }
    // Lists the document's layouts again and selects `layout` when listed.
    void populate(TitleBlockLayout *layout);
    // The chosen layout; null for "None" (the title block is removed) or
    // without a document.
    TitleBlockLayout *layoutForApply() const;
    void showStatus(const QString &text);
    QString statusText() const;

signals:
    void editLayoutRequested(VRO::TitleBlockLayout *layout);
    void projectInfoRequested();
    void applyToCurrentSheetRequested();

private:
    QPointer<Document> boundDocument;
    QPointer<PaperProperties> activeSheet;
    QList<QPointer<TitleBlockLayout>> layouts;
    QComboBox *layoutBox = nullptr;
    QLabel *status = nullptr;
};

} // namespace VRO
