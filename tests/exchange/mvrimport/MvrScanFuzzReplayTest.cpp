// The geometry scan fuzz corpus and seeded mutations of it go through the
// fuzz target's paths under this build's sanitizers; mutated scene
// descriptions are packed again so that they pass the archive's checksums.

#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/fuzz/MvrScanFuzzBody.h"
#include "tests/exchange/fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;

namespace {

// Reads the files of that one folder without entering subfolders. A missing folder gives an empty
// list, which the test's size check catches.
QList<QByteArray> corpus()
{
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mvr_scan_corpus"), QDir::Files);
    while (it.hasNext())
        seeds.append(readFile(it.next()));
    return seeds;
}

// There is no result to check: a fault shows as a crash or a sanitizer report.
void runOne(const QByteArray &b)
{
    vro_fuzz::mvrScanFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

} // namespace

TEST(MvrScanFuzzReplay, CorpusAndMutationsScanWithoutFault)
{
    const QList<QByteArray> seeds = corpus();
    ASSERT_GE(seeds.size(), 3);
    // The fixed seed makes the mutations repeatable for the same seeds in the same order.
    vro_fuzz::SeededMutator mutator(2026);
    int archives = 0;
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        // The step is at least 1, or a seed under 64 bytes would loop forever. A seed of 640 bytes
        // is cut at 0, 10, 20 and so on up to 630.
        for (qsizetype cut = 0; cut < seed.size(); cut += qMax<qsizetype>(1, seed.size() / 64))
            runOne(seed.left(cut));
        for (int i = 0; i < 300; ++i)
            runOne(mutator.mutate(seed));

        VRO::MvrArchiveReader archive;
        QString error;
        if (!archive.open(seed, &error, nullptr) || !archive.hasSceneXml())
            continue;
        ++archives;
        std::vector<ZipItem> items;
        for (const QString &name : archive.entryNames()) {
            QByteArray data;
            archive.read(name, data);
            items.push_back({name.toStdString(), data, false});
        }
        for (int i = 0; i < 300; ++i) {
            // A new copy each round keeps mutations from piling up.
            std::vector<ZipItem> changed = items;
            for (ZipItem &item : changed) {
                if (mutator.next(2) == 0)
                    item.data = mutator.mutate(item.data);
            }
            runOne(makeZip(changed));
        }
    }
    // Ensures the repacking stage ran for at least two seeds.
    EXPECT_GE(archives, 2);
}
