#pragma once

// The catalogue's downloads, shown by a bar over the breadcrumb: one item's
// share of its size, or how many items a whole-library download has brought,
// which the single items it fetches do not interrupt.
#include <QtGlobal>

class QProgressBar;
class QWidget;

namespace VRO {

class LibraryDownloadBar
{
public:
    // The bar lies over `covered` while it shows; both outlive this.
    void attach(QProgressBar *bar, QWidget *covered);
    // In per mille, so that sizes beyond 2 GiB fit; busy for an unknown size.
    void itemProgress(qint64 received, qint64 total);
    // Ends, and hides the bar, once `done` reaches `total`.
    void bulkProgress(int done, int total);
    // An item arrived or failed.
    void finished();
    bool bulkRunning() const { return bulk; }

private:
    void cover();
    void reset();

    QProgressBar *bar = nullptr;
    QWidget *covered = nullptr;
    bool bulk = false;
};

} // namespace VRO
