// The converted-component check's fuzz corpus, its truncations and seeded
// mutations go through the fuzz target's paths under this build's
// sanitizers; the converter's own components pass and the hostile ones are
// refused.
#include "ExchangeTestSupport.h"
#include "fuzz/ConvertedModelFuzzBody.h"
#include "fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

using namespace vro_test;

namespace {

void runOne(const QByteArray &b)
{
    vro_fuzz::convertedModelFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

} // namespace

TEST(ConvertedModelFuzzReplayTest, CorpusAndMutationsAreAnsweredWithoutFault)
{
    QList<QByteArray> seeds;
    QStringList sound;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/converted_model_corpus"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readFile(path);
        seeds.append(bytes);
        if (VRO::convertedmodel::componentProblem(bytes).isEmpty())
            sound << QFileInfo(path).fileName();
    }
    ASSERT_GE(seeds.size(), 7);
    sound.sort();
    EXPECT_EQ(sound, QStringList({"cube_obj.qml", "grouped.qml", "rich.qml", "three.qml"}));
    vro_fuzz::replaySeeds(seeds, 47, 2000, runOne);
}
