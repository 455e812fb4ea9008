// The MVR fuzz corpus and seeded mutations of it go through the fuzz
// target's paths under this build's sanitizers.
#include "ExchangeTestSupport.h"
#include "fuzz/MvrFuzzBody.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace vro_test;

namespace {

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
    quint32 state = 2024;
    auto next = [&](quint32 bound) {
        state = state * 1664525u + 1013904223u;
        return bound ? (state >> 8) % bound : 0u;
    };
    for (const QByteArray &seed : seeds) {
        runOne(seed);
        for (qsizetype cut = 0; cut < seed.size(); cut += qMax<qsizetype>(1, seed.size() / 64)) {
            runOne(seed.left(cut));
        }
        for (int i = 0; i < 400; ++i) {
            QByteArray m = seed;
            const int edits = 1 + int(next(4));
            for (int e = 0; e < edits && !m.isEmpty(); ++e) {
                const qsizetype at = qsizetype(next(quint32(m.size())));
                switch (next(4)) {
                case 0:
                    m[at] = char(next(256));
                    break;
                case 1:
                    m.remove(at, qsizetype(next(16)) + 1);
                    break;
                case 2:
                    m.insert(at, m.mid(qsizetype(next(quint32(m.size()))), qsizetype(next(64))));
                    break;
                default:
                    m[at] = "<>{}/,.&\"'"[next(10)];
                    break;
                }
            }
            runOne(m);
        }
    }
}
