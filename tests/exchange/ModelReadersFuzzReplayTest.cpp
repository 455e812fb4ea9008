// The model readers' fuzz corpus, its truncations and seeded mutations go
// through the fuzz target's checks under this build's sanitizers; the seeds
// themselves are all measured.
#include "ExchangeTestSupport.h"
#include "fuzz/ModelReadersFuzzBody.h"
#include "fuzz/SeededMutator.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;

namespace {

// Replays each corpus file through the fuzz body whole, cut at each shorter length, and as 2000
// mutations from one mutator with a fixed seed. Before that, the model that follows the file's
// first byte must measure as valid.
void runOne(const QByteArray &b)
{
    vro_fuzz::modelReadersFuzzOne(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
}

TEST(ModelReadersFuzzReplay, CorpusAndMutationsAreAnsweredWithoutFault)
{
    static const char *const formats[] = {"glb", "gltf", "obj", "stl", "3ds"};
    QList<QByteArray> seeds;
    QDirIterator it(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/model_readers_corpus"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = readFile(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        // The first byte picks the format, modulo 5: a 7 gives index 2, obj. The quint8 cast keeps
        // bytes above 127 from giving a negative index.
        const QString format = QString::fromLatin1(formats[quint8(bytes[0]) % 5]);
        EXPECT_TRUE(VRO::ModelBounds::compute(bytes.mid(1), format).valid) << path.toStdString();
        seeds.append(bytes);
    }
    ASSERT_GE(seeds.size(), 6);
    vro_fuzz::SeededMutator mutator(47);
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        // Starts at 0, so the empty input is run as well.
        for (qsizetype cut = 0; cut < seed.size(); ++cut)
            runOne(seed.left(cut));
        for (int i = 0; i < 2000; ++i)
            runOne(mutator.mutate(seed));
    }
}

} // namespace
