// The readers of the library drag payloads: the fuzz target's seeds, whole,
// cut short and with bytes flipped, keep the readers' promises.
#include "library/LibraryDragPayload.h"

#include "CorpusForms.h"

#include <gtest/gtest.h>

#include <QMimeData>

using namespace VRO;

TEST(LibraryDragPayload, CorpusSeedsAndTheirDamagedFormsReadSafely)
{
    const QList<CorpusSeedForms> seeds = corpusForms(QStringLiteral(VRO_TEST_DATA_DIR "/library/drag_corpus"), '\x0a');
    ASSERT_EQ(seeds.size(), 4);
    int accepted = 0;
    for (const auto &[name, forms] : seeds) {
        for (const QByteArray &form : forms) {
            // The outputs are declared afresh for each form, so nothing left by an earlier form
            // can satisfy the checks below.
            QString source;
            QStringList ids;
            const bool ok = parseLibraryItemPayload(form, source, ids);
            QMimeData mime;
            mime.setData(LibraryMime::Item, form);
            QString viaDrag;
            QStringList viaDragIds;
            // The same bytes packed as mime data must get the same answer as the direct call, for
            // refused forms as well as accepted ones.
            EXPECT_EQ(parseLibraryDrag(&mime, viaDrag, viaDragIds), ok) << name.toStdString();
            if (!ok)
                continue;
            ++accepted;
            EXPECT_FALSE(source.isEmpty()) << name.toStdString();
            EXPECT_FALSE(ids.isEmpty()) << name.toStdString();
            for (const QString &id : ids)
                EXPECT_TRUE(!id.isEmpty() && !id.contains(QLatin1Char('\n'))) << name.toStdString();
            QString pairSource;
            QString pairItem;
            if (splitLibraryPair(form, pairSource, pairItem)) {
                EXPECT_FALSE(pairSource.isEmpty()) << name.toStdString();
            }
        }
    }
    // The content checks run just for accepted forms, so a reader that refused everything would
    // pass them all. This floor, at least 21 accepted forms, rules that out.
    EXPECT_GT(accepted, 20) << "the seeds are mostly readable";
}
