#pragma once

#include "widgets/theme/ThemedDialog.h"

namespace VRO {

class Asset;
class Document;
class OriginQuickSetWidget;

// "Set Part Origin": moves the origin of a title block part with the origin
// grid while the canvas's set-origin tool picks points on the part.
class PartOriginWindow : public ThemedDialog
{
    Q_OBJECT

public:
    PartOriginWindow(Document *document, Asset *asset, QWidget *parent = nullptr);

    OriginQuickSetWidget *originGrid() const { return grid; }

private:
    OriginQuickSetWidget *grid = nullptr;
};

} // namespace VRO
