// The SVG fuzz corpus, its truncations and seeded mutations go through the
// fuzz target's paths under this build's sanitizers.
#include "ExchangeTestSupport.h"
#include "fuzz/SeededMutator.h"
#include "fuzz/SvgFuzzBody.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;

namespace {

void runOne(const QByteArray &b)
{
    vro_fuzz::svgFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

} // namespace

TEST(SvgFuzzReplayTest, CorpusAndMutationsReadWithoutFault)
{
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/svg_corpus"), QDir::Files);
    while (it.hasNext())
        seeds.append(readFile(it.next()));
    ASSERT_GE(seeds.size(), 4);
    vro_fuzz::SeededMutator mutator(73);
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        for (qsizetype cut = 0; cut < seed.size(); cut += qMax<qsizetype>(1, seed.size() / 64))
            runOne(seed.left(cut));
        for (int i = 0; i < 400; ++i)
            runOne(mutator.mutate(seed));
    }
}
