/*
 * Turns download counts into the range, value and visibility of one borrowed progress bar. While a
 * bulk run is on, reports for single items return early; the bulk report that reaches its total
 * clears that state and hides the bar.
 */
#include "app/panels/LibraryDownloadBar.h"

#include <QProgressBar>

#include <algorithm>

namespace VRO {

void LibraryDownloadBar::attach(QProgressBar *shown, QWidget *under)
{
    bar = shown;
    covered = under;
}

void LibraryDownloadBar::cover()
{
    bar->setGeometry(covered->rect());
    bar->lower();
    bar->show();
}

void LibraryDownloadBar::reset()
{
    bar->hide();
    bar->setRange(0, 100);
    bar->setValue(0);
}

void LibraryDownloadBar::itemProgress(qint64 received, qint64 total)
{
    if (!bar || bulk)
        return;
    if (total > 0) {
        bar->setRange(0, 1000);
        // Multiplying before dividing keeps the fraction: 300 of 1200 bytes gives 250, where
        // dividing first would give 0.
        bar->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
    } else {
        bar->setRange(0, 0);
    }
    cover();
}

void LibraryDownloadBar::bulkProgress(int done, int total)
{
    if (!bar)
        return;
    if (total > std::max(done, 0)) {
        bulk = true;
        bar->setRange(0, total);
        bar->setValue(std::max(done, 0));
        cover();
        return;
    }
    bulk = false;
    reset();
}

void LibraryDownloadBar::finished()
{
    if (bar)
        reset();
}

} // namespace VRO
