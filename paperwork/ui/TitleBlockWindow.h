#pragma once

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "widgets/theme/ThemedDialog.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;

namespace VRO {

// The floating window of the title block tool: which layout the next click
// on a sheet applies, the way into the layout editor and a status line. It
// changes nothing itself; the main window acts on its requests.
class TitleBlockWindow : public ThemedDialog
{
    Q_OBJECT

public:
    explicit TitleBlockWindow(QWidget *parent = nullptr);

    // Remembers the document and lists its layouts with the one the sheet
    // (or else the project) uses selected.
    void setContext(Document *document, PaperProperties *sheet);
    Document *document() const { return boundDocument.data(); }
    PaperProperties *sheet() const { return activeSheet.data(); }
    // Lists the document's layouts again and selects `layout`, or the first.
    void populate(TitleBlockLayout *layout);
    // The document layout the current entry names; null for "None".
    TitleBlockLayout *currentLayout() const;
    // Whether the entry of the ready-made layout is chosen; it is listed only
    // while the document has no standard layout.
    bool isStarterChosen() const;
    // The layout applying puts on a sheet; null removes the title block.
    // The ready-made layout is built here, so callers hold their step open.
    TitleBlockLayout *layoutForApply();
    void showStatus(const QString &text);
    QString statusText() const;

signals:
    void editLayoutRequested(VRO::TitleBlockLayout *layout);
    void projectInfoRequested();
    void applyToCurrentSheetRequested();

private:
    void onComboChanged(int index);

    QPointer<Document> boundDocument;
    QPointer<PaperProperties> activeSheet;
    QComboBox *layoutCombo = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *applyButton = nullptr;
    QLabel *statusLabel = nullptr;
    bool populating = false;
};

} // namespace VRO
