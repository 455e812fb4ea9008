// The help side's hot paths: finding glossary words in the longest FAQ
// answer, and painting one card frame while its demo plays.
#include "BenchApplication.h"

#include "widgets/help/FaqEntries.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/ToolDemos.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

using namespace VRO;

namespace {

// The list is searched once, on the first call, and later calls return the same string by
// reference. The strict comparison keeps the first of several equally long answers, and with no
// entries the result is an empty string.
const QString &longestAnswer()
{
    static const QString longest = [] {
        QString found;
        for (const FaqEntry &entry : faqEntries())
            if (entry.answer.size() > found.size())
                found = entry.answer;
        return found;
    }();
    return longest;
}

void LinkifyLongestFaqAnswer(benchmark::State &state)
{
    ensureBenchApplication();
    const HelpGlossary &glossary = HelpGlossary::instance();
    const QString &answer = longestAnswer();
    glossary.linkify(answer, QString()); // the term index, built once
    for (auto _ : state)
        benchmark::DoNotOptimize(glossary.linkify(answer, QString()));
    state.counters["chars"] = double(answer.size());
}
BENCHMARK(LinkifyLongestFaqAnswer)->Unit(benchmark::kMicrosecond);

void CardFrameWithDemo(benchmark::State &state)
{
    ensureBenchApplication();
    const QString key = QStringLiteral(":/icons/tools/design/Rectangle.svg");
    const HelpTopic *topic = HelpGlossary::instance().topic(key);
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
    QWidget host;
    HelpCard card(&host);
    // The key must name an existing topic, because its description is read here without a test.
    // The size found here is used for the card's rectangle and for the image below, so the
    // rendered card fits the frame.
    const QSize size = HelpCard::cardExtentFor(scene, {}, topic->description, key, 340);
    card.showCard(QRect(0, 0, 10, 10), QRect(QPoint(20, 0), size), topic->title, {}, scene, topic->description, key,
                  key);
    card.animateTo(card.geometry(), QRect(QPoint(20, 0), size), 1.0, 1.0, 0, QEasingCurve::Linear, false);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    double t = 0.0;
    for (auto _ : state) {
        // Moves the loop position by 0.0137 and keeps it in [0, 1): 72 steps reach 0.9864, the
        // next would pass 1.0 and so gives 0.0.
        t = t + 0.0137 >= 1.0 ? 0.0 : t + 0.0137;
        card.setLoopProgress(t);
        // The image is reused across iterations, so it is cleared first; otherwise translucent
        // pixels would build up over the previous frame.
        frame.fill(Qt::transparent);
        card.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(CardFrameWithDemo)->Unit(benchmark::kMicrosecond);

} // namespace
