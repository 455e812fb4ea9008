#pragma once

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace VRO {

class Asset;
class Document;

// Moves an asset's origin onto one of nine points of its bounds, either
// keeping placed copies where they are or letting them follow the contents.
class OriginQuickSetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OriginQuickSetWidget(QWidget *parent = nullptr);

    // Enabled exactly while both are set.
    void setTarget(Document *document, Asset *asset);
    // True for "Move Origin", false for "Move Contents".
    bool movePivot() const;
    // Column 0..2 left to right, row 0..2 top to bottom.
    void applyAnchor(int column, int row);

    QToolButton *anchorButton(int column, int row) const;
    QButtonGroup *modeButtons() const { return modeGroup; }

signals:
    void originChanged();

private:
    QPointer<Document> document;
    QPointer<Asset> asset;
    QButtonGroup *modeGroup = nullptr;
    QToolButton *anchors[3][3] = {};
};

} // namespace VRO
