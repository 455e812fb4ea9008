// The MVR fuzz corpus and seeded mutations of it go through the fuzz
// target's paths under this build's sanitizers.
#include "ExchangeTestSupport.h"
#include "fuzz/MvrFuzzBody.h"
#include "fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;

namespace {

// Reads each regular file directly in the corpus folder whole, in whatever order the iterator
// yields them.
QList<QByteArray> corpus()
{
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mvr_corpus"), QDir::Files);
    while (it.hasNext())
        seeds.append(readFile(it.next()));
    return seeds;
}

void runOne(const QByteArray &b)
{
    vro_fuzz::mvrFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

} // namespace

TEST(MvrFuzzReplayTest, CorpusAndMutationsReadWithoutFault)
{
    const QList<QByteArray> seeds = corpus();
    ASSERT_GE(seeds.size(), 3);
    // A fixed seed gives the same mutations on each run, so a failure can be replayed.
    vro_fuzz::SeededMutator mutator(2024);
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        // Feeds truncated prefixes. A 6400-byte seed steps by 100 and gives 64 cuts, while below
        // 64 bytes the quotient is 0 and qMax keeps the loop moving.
        for (qsizetype cut = 0; cut < seed.size(); cut += qMax<qsizetype>(1, seed.size() / 64)) {
            runOne(seed.left(cut));
        }
        for (int i = 0; i < 400; ++i) {
            const QByteArray m = mutator.mutate(seed);
            runOne(m);
        }
    }
}
