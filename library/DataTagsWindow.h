#pragma once

#include "library/DocumentSource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/UniqueId.h"
#include "widgets/theme/ThemedDialog.h"

#include <QPointer>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace VRO {

// The floating window of the data tags tool: the style to place, the
// placement mode, the model scale, Tag All and the detached tags. It changes
// nothing itself; every choice leaves as a signal for the main window.
class DataTagsWindow : public ThemedDialog
{
    Q_OBJECT

public:
    explicit DataTagsWindow(QWidget *parent = nullptr);

    // Remembers both and refills the style list, keeping the current style
    // when it is still listed.
    void setContext(Document *document, DocumentSource *source);
    Document *document() const { return boundDocument.data(); }
    void setDetachedCount(int count);
    int detachedCount() const { return detached; }
    // The style selected in the list; null while none is.
    UniqueId currentStyle() const { return selected; }
    void selectStyle(const UniqueId &style);
    // Selects a placement item (clamped) without announcing it.
    void setPlacementMode(int mode);

    QComboBox *styleBox() const { return styles; }
    QComboBox *placementBox() const { return placement; }
    QDoubleSpinBox *modelScaleBox() const { return scale; }
    QLabel *hintLabel() const { return hint; }
    QPushButton *editButton() const { return editStyle; }
    QPushButton *newButton() const { return newStyle; }
    QPushButton *duplicateButton() const { return duplicateStyle; }
    QPushButton *libraryButton() const { return fromLibrary; }
    QPushButton *tagAllButton() const { return tagAll; }
    QPushButton *detachedButton() const { return detachedTags; }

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
    void populate(const UniqueId &preferred);
    void onComboChanged(int index);
    void updateButtons();
    void updateModeHint();

    QPointer<Document> boundDocument;
    // Owned by the library panel, which lives as long as the main window.
    DocumentSource *source = nullptr;
    UniqueId selected = UniqueId::createNull();
    int detached = 0;
    bool updating = false;

    QComboBox *styles = nullptr;
    QComboBox *placement = nullptr;
    QDoubleSpinBox *scale = nullptr;
    QLabel *hint = nullptr;
    QPushButton *editStyle = nullptr;
    QPushButton *newStyle = nullptr;
    QPushButton *duplicateStyle = nullptr;
    QPushButton *fromLibrary = nullptr;
    QPushButton *tagAll = nullptr;
    QPushButton *detachedTags = nullptr;
};

} // namespace VRO
