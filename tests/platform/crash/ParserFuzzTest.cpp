// Seeded random inputs against the hand-written parsers and the JSON writer
// of the crash client: no crash, and every output keeps its promise.
#include "platform/crash/Json.h"
#include "platform/crash/Transport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

#include <random>

using namespace VRO::crash;

namespace {

// Random bytes, biased towards the interesting ones, sometimes grafted onto
// a valid seed.
class Inputs
{
public:
    explicit Inputs(std::vector<QByteArray> seeds) : m_seeds(std::move(seeds)) {}

    QByteArray next()
    {
        static const char interesting[] = {'\0', '\r', '\n', ' ', ':', '/', '@', '"', '\\', '%', '[', ']',
                                           '\x7f', '\x80', '\xbf', '\xc0', '\xe2', '\xed', '\xf0', '\xf4', '\xff'};
        QByteArray out = (m_rng() % 2) ? m_seeds[m_rng() % m_seeds.size()] : QByteArray();
        const int edits = int(m_rng() % 8);
        for (int i = 0; i < edits; ++i) {
            const char c = (m_rng() % 2) ? interesting[m_rng() % sizeof interesting] : char(m_rng() % 256);
            const qsizetype at = out.isEmpty() ? 0 : qsizetype(m_rng() % (out.size() + 1));
            switch (m_rng() % 3) {
            case 0: out.insert(at, c); break;
            case 1: if (at < out.size()) out[at] = c; break;
            default: if (at < out.size()) out.remove(at, 1 + qsizetype(m_rng() % 4)); break;
            }
        }
        return out;
    }

private:
    std::vector<QByteArray> m_seeds;
    std::mt19937 m_rng{20261218};
};

constexpr int kRounds = 50000;

} // namespace

TEST(CrashParserFuzz, StatusLine)
{
    Inputs inputs({"HTTP/1.1 200 OK\r\n", "HTTP/1.0 503 Busy\r\n", "HTTP/1.1 204\n"});
    int parsed = 0;
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray head = inputs.next();
        const int status = parseHttpStatus(head);
        if (status != -1) {
            ++parsed;
            EXPECT_TRUE(status >= 100 && status <= 999) << head.toHex().toStdString();
            EXPECT_TRUE(head.startsWith("HTTP/1.")) << head.toHex().toStdString();
        }
    }
    EXPECT_GT(parsed, 100); // the inputs do reach the accepting path
}

TEST(CrashParserFuzz, Dsn)
{
    Inputs inputs({"https://0123456789abcdef@o1.example.io/4501", "http://abc:s@127.0.0.1:8080/sub/7",
                   "http://k@[::1]:9/1"});
    int valid = 0;
    for (int i = 0; i < kRounds / 5; ++i) {
        const QByteArray text = inputs.next();
        const Dsn dsn = parseDsn(QString::fromUtf8(text));
        if (!dsn.valid)
            continue;
        ++valid;
        const QUrl url(dsn.storeUrl(), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << text.toStdString();
        EXPECT_TRUE(dsn.port > 0 && dsn.port <= 65535);
        // Nothing from the DSN may break the request's header lines.
        EXPECT_FALSE(dsn.authHeader().contains('\r') || dsn.authHeader().contains('\n')) << text.toStdString();
        EXPECT_FALSE(url.path(QUrl::FullyEncoded).contains(' '));
    }
    EXPECT_GT(valid, 100);
}

TEST(CrashParserFuzz, JsonStringsAlwaysParseAndKeepValidText)
{
    int validText = 0;
    Inputs inputs({"plain", "caf\xc3\xa9", "\xf0\x9f\x8e\xad stage", "quote\" back\\slash\n"});
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray bytes = inputs.next();
        std::string out = "[";
        appendJsonString(out, std::string_view(bytes.constData(), size_t(bytes.size())));
        out += "]";
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes.toHex().toStdString();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        if (!decoder.hasError()) {
            ++validText;
            EXPECT_EQ(doc.array().at(0).toString(), text) << bytes.toHex().toStdString();
        }
    }
    EXPECT_GT(validText, 1000);
}
