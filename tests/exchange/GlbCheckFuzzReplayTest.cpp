// The glTF check's fuzz corpus, its truncations and seeded mutations go
// through the fuzz target's paths under this build's sanitizers; the seeds
// that are sound models pass and the damaged ones are refused.
#include "ExchangeTestSupport.h"
#include "fuzz/GlbCheckFuzzBody.h"
#include "fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

using namespace vro_test;

namespace {

void runOne(const QByteArray &b)
{
    vro_fuzz::glbCheckFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

} // namespace

TEST(GlbCheckFuzzReplayTest, CorpusAndMutationsAreAnsweredWithoutFault)
{
    QList<QByteArray> seeds;
    QStringList sound;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/glb_check_corpus"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readFile(path);
        seeds.append(bytes);
        if (VRO::GlbCheck::problem(bytes).isEmpty())
            sound << QFileInfo(path).fileName();
    }
    ASSERT_GE(seeds.size(), 8);
    sound.sort();
    EXPECT_EQ(sound, QStringList({"chain.gltf", "tree.glb", "tree.gltf"}));
    vro_fuzz::SeededMutator mutator(43);
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        for (qsizetype cut = 0; cut < seed.size(); ++cut)
            runOne(seed.left(cut));
        for (int i = 0; i < 2000; ++i)
            runOne(mutator.mutate(seed));
    }
}
