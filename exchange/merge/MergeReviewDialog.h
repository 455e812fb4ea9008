#pragma once

#include "exchange/merge/MergeEngine.h"
#include "widgets/theme/ThemedDialog.h"

class QListWidget;

namespace VRO {

class Canvas2DView;

// Lists the differences of a merge, each with a box to take it or leave it.
class MergeReviewDialog : public ThemedDialog
{
    Q_OBJECT
public:
    MergeReviewDialog(Document *active, Document *other, MergeResult result, Canvas2DView *preview,
                      QWidget *parent = nullptr);
    // The differences with the choices made.
    MergeResult result() const;

private:
    MergeResult changes;
    QListWidget *list = nullptr;
};

} // namespace VRO
