#include "exchange/gdtf/ContentHash.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <random>

using VRO::sha256;

namespace {

QByteArray qtSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

// The digests Qt gives: known vectors, every length around the block and
// padding edges, and large inputs.
TEST(ContentHashTest, DigestsAreQtsSha256)
{
    EXPECT_EQ(sha256(QByteArray()).toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    std::mt19937 rng(7);
    QByteArray bytes(3 * 64 + 1, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng());
    for (qsizetype n = 0; n <= bytes.size(); ++n) {
        const QByteArray part = bytes.left(n);
        ASSERT_EQ(sha256(part), qtSha256(part)) << n << " bytes";
    }
    for (const qsizetype n : {qsizetype(1) << 20, (qsizetype(5) << 20) + 55, (qsizetype(3) << 20) + 63}) {
        QByteArray large(n, Qt::Uninitialized);
        for (char &c : large)
            c = char(rng());
        EXPECT_EQ(sha256(large), qtSha256(large)) << n << " bytes";
    }
    // Every byte value, so that no sign or byte order slips through.
    QByteArray all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
    EXPECT_EQ(sha256(all), qtSha256(all));
}
