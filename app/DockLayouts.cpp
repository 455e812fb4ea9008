/*
 * Picks the built-in layout whose authored size comes nearest a target and stretches its splitter
 * sizes to fit. fittedBuiltInLayout() drives the rest: choose a file, turn it into XML, derive the
 * size it was made for, then rescale. Nothing is stored between calls, so the folder is searched
 * afresh each time. Failures fall back step by step, from the scaled XML to the file's own bytes
 * to an empty array.
 */
#include "app/DockLayouts.h"

#include "platform/docking/DockState.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VRO::DockLayouts {

namespace {

constexpr int kFar = std::numeric_limits<int>::max();

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Layouts are small; a huge file is not one of ours.
    return file.read(ads::state::kMaxXmlBytes);
}

// A container without the attribute counts as docked. The reader has to stand on its start
// element.
bool isDockedContainer(const QXmlStreamReader &reader)
{
    return reader.attributes().value(QStringLiteral("Floating")) != QLatin1String("1");
}

} // namespace

QByteArray dockStateXml(const QByteArray &state)
{
    // Plain XML passes through unchanged, so callers need not know which form they hold; bytes
    // that do not decode give an empty array.
    if (state.startsWith("<?xml"))
        return state;
    const auto xml = ads::state::decode(state);
    return xml ? *xml : QByteArray();
}

QSize dockStateAuthoredSize(const QByteArray &xml)
{
    int result[2] = {-1, -1};
    int bestDepth[2] = {kFar, kFar};
    bool docked = false;
    // One entry per open Splitter, true for the orientation whose sizes are widths. A Sizes
    // element belongs to the innermost one, at the back.
    std::vector<bool> stack;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("Container")) {
                docked = isDockedContainer(reader);
            } else if (name == QLatin1String("Splitter")) {
                stack.push_back(reader.attributes().value(QStringLiteral("Orientation")) == QLatin1String("|"));
            } else if (name == QLatin1String("Sizes") && !stack.empty() && docked) {
                const int depth = int(stack.size());
                const int axis = stack.back() ? 0 : 1;
                // Per axis the outermost splitter counts, and at equal depth the largest sum. With
                // widths 200 1300 420 in the outer splitter and heights 700 300 in one nested
                // inside, the size is 1920 x 1000.
                if (bestDepth[axis] < depth)
                    continue;
                const QString text = reader.readElementText();
                qint64 sum = 0;
                for (const auto part : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const int value = part.toInt(&ok, 10);
                    if (ok)
                        sum += value;
                }
                const int total = int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), kFar));
                if (depth < bestDepth[axis] || total > result[axis]) {
                    result[axis] = total;
                    bestDepth[axis] = depth;
                }
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("Splitter") && !stack.empty()) {
            stack.pop_back();
        }
    }
    if (reader.hasError())
        return QSize(-1, -1);
    return QSize(result[0], result[1]);
}

QString chooseBuiltInLayout(const QSize &target, const QString &folder)
{
    QString chosen;
    int bestW = kFar, bestH = kFar;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.dat")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const QByteArray bytes = readFile(path);
        if (bytes.isEmpty())
            continue;
        const QSize authored = dockStateAuthoredSize(dockStateXml(bytes));
        const int dw = authored.width() > 0 ? int(std::min<qint64>(kFar, std::abs(qint64(authored.width()) - target.width()))) : kFar;
        const int dh = authored.height() > 0 ? int(std::min<qint64>(kFar, std::abs(qint64(authored.height()) - target.height()))) : kFar;
        // Width decides and height only breaks ties: for 1920 x 1080, a layout of 1900 x 900 beats
        // one of 1600 x 1080. The first file with content is taken even when its size is unknown,
        // so a later one has to be strictly nearer.
        if (chosen.isEmpty() || dw < bestW || (dw == bestW && dh < bestH)) {
            chosen = path;
            bestW = dw;
            bestH = dh;
        }
    }
    return chosen;
}

QByteArray rescaleDockState(const QByteArray &xml, double fx, double fy)
{
    QByteArray out;
    QXmlStreamReader reader(xml);
    QXmlStreamWriter writer(&out);
    std::vector<bool> stack;
    bool docked = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("Container"))
                docked = isDockedContainer(reader);
            else if (name == QLatin1String("Splitter"))
                stack.push_back(reader.attributes().value(QStringLiteral("Orientation")) == QLatin1String("|"));
            if (name == QLatin1String("Sizes") && !stack.empty() && docked) {
                const double factor = stack.back() ? fx : fy;
                const QString text = reader.readElementText();
                if (reader.hasError())
                    break;
                QString scaled;
                for (const auto part : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const int value = part.toInt(&ok, 10);
                    // A part that is not a number becomes 0 rather than being dropped, so the
                    // count of sizes is kept. With factor 0.5, 200 1300 420 becomes 100 650 210.
                    const double product = std::round(double(ok ? value : 0) * factor);
                    const double clamped = std::clamp(product, 0.0, double(kFar));
                    scaled += QString::number(qint64(clamped)) + QLatin1Char(' ');
                }
                writer.writeTextElement(QStringLiteral("Sizes"), scaled);
                // readElementText() has moved the reader to the end tag, which writeTextElement()
                // already wrote; falling through would write it twice.
                continue;
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("Splitter") && !stack.empty()) {
            stack.pop_back();
        }
        writer.writeCurrentToken(reader);
    }
    // Partly written output is thrown away, and fittedBuiltInLayout() then returns the unscaled
    // bytes.
    if (reader.hasError())
        return {};
    return out;
}

QByteArray fittedBuiltInLayout(const QSize &target, QString *chosenFile, const QString &folder)
{
    const QString chosen = chooseBuiltInLayout(target, folder);
    if (chosenFile)
        *chosenFile = chosen;
    if (chosen.isEmpty())
        return {};
    const QByteArray bytes = readFile(chosen);
    const QByteArray xml = dockStateXml(bytes);
    if (xml.isEmpty() || target.width() <= 0 || target.height() <= 0)
        return bytes;
    const QSize authored = dockStateAuthoredSize(xml);
    double fx = 0, fy = 0;
    // With only one axis known, its factor serves both: an authored width of 1920 and a target of
    // 1280 scale the heights by two thirds as well.
    if (authored.width() > 0 && authored.height() > 0) {
        fx = double(target.width()) / authored.width();
        fy = double(target.height()) / authored.height();
    } else if (authored.width() > 0) {
        fx = fy = double(target.width()) / authored.width();
    } else if (authored.height() > 0) {
        fx = fy = double(target.height()) / authored.height();
    } else {
        return bytes;
    }
    const QByteArray scaled = rescaleDockState(xml, fx, fy);
    return scaled.isEmpty() ? bytes : scaled;
}

} // namespace VRO::DockLayouts
