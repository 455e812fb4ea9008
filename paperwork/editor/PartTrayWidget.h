#pragma once

#include <QListWidget>

namespace VRO {

// The tray of the document's title block parts in the layout editor.
class PartTrayWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit PartTrayWidget(QWidget *parent = nullptr);
};

} // namespace VRO
