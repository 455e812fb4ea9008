// The model content checks' fuzz corpus, its truncations and seeded
// mutations go through the fuzz target's paths under this build's
// sanitizers; every seed is named by its content and passes its check.
#include "ExchangeTestSupport.h"
#include "fuzz/ModelContentFuzzBody.h"
#include "fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

using namespace vro_test;

namespace {

void runOne(const QByteArray &b)
{
    vro_fuzz::modelContentFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

TEST(ModelContentFuzzReplay, CorpusAndMutationsAreAnsweredWithoutFault)
{
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/model_content_corpus"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readFile(path);
        const QString format = VRO::ModelContent::formatOf(bytes);
        EXPECT_EQ(format, QFileInfo(path).suffix()) << path.toStdString();
        EXPECT_EQ(VRO::ModelContent::problem(bytes, format), QString()) << path.toStdString();
        seeds.append(bytes);
    }
    ASSERT_GE(seeds.size(), 9);
    vro_fuzz::replaySeeds(seeds, 53, 2000, runOne);
}

} // namespace
