// The readers of the library drag payloads: the fuzz target's seeds, whole,
// cut short and with bytes flipped, keep the readers' promises.
#include "library/LibraryDragPayload.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>

using namespace VRO;

TEST(LibraryDragPayload, CorpusSeedsAndTheirDamagedFormsReadSafely)
{
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/library/drag_corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 4);
    int accepted = 0;
    for (const QString &name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray seed = file.readAll();
        QList<QByteArray> forms;
        for (qsizetype cut = 0; cut <= seed.size(); ++cut)
            forms << seed.left(cut);
        for (qsizetype i = 0; i < seed.size(); ++i) {
            QByteArray flipped = seed;
            flipped[i] = char(flipped[i] ^ 0x0a);
            forms << flipped;
        }
        for (const QByteArray &form : forms) {
            QString source;
            QStringList ids;
            const bool ok = parseLibraryItemPayload(form, source, ids);
            QMimeData mime;
            mime.setData(LibraryMime::Item, form);
            QString viaDrag;
            QStringList viaDragIds;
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
    EXPECT_GT(accepted, 20) << "the seeds are mostly readable";
}
