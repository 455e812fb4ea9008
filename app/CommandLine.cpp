/*
 * Turns a command line into one job: findRow picks the first table row whose option is among the
 * arguments, the row's reader turns the other options into named values, and runRow hands those
 * values to the routine registered under the option's name. A reader that returns a code stops the
 * job there, before a window or routine is involved. The table holds what differs between jobs:
 * how the option is matched, whether a main window is built, how an unwritable output is reported
 * and whether the process ends at once. Table order matters, both for which option wins and for
 * what may be read from a script's own arguments. Arguments that match no row give no result,
 * which leaves the caller to go on.
 */
#include "app/CommandLine.h"

#include "app/GraphicalStart.h"
#include "app/MainWindow.h"
#include "app/cli/CommandRegistry.h"
#include "devtools/InteractionPerf.h"
#include "platform/files/OutputFile.h"
#include "render2d/CanvasShaderWarmup.h"

#include <QApplication>
#include <QFileInfo>
#include <QPoint>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace VRO {

namespace {

// Returned by usage() and so by nearly every refusal in the readers. A --python-run without a
// script gives 2 instead.
constexpr int kUsageError = 64;

// The argument list as an option's values are read from it: always the
// element right after the first occurrence of a name.
class Args
{
public:
    // Takes the list by value and moves it in. findRow may have cut the list before a script, and
    // then no option of the script can be found through this object.
    explicit Args(QStringList list) : m_list(std::move(list)) {}

    const QStringList &list() const { return m_list; }
    qsizetype size() const { return m_list.size(); }
    const QString &at(qsizetype i) const { return m_list.at(i); }
    // Gives the first occurrence, so a repeated option keeps its first value: "--size 10x10 --size
    // 20x20" reads as 10x10. The match is on the whole element, so "--size=10x10" is not found.
    qsizetype indexOf(const char *name) const { return m_list.indexOf(QString::fromLatin1(name)); }
    bool flag(const char *name) const { return indexOf(name) >= 0; }

    // The element after a value option found at an index above 0.
    std::optional<QString> after(const char *name) const
    {
        // Index 0 is normally the program's own name, so an option there has no value. In
        // {"Tarnwick", "--jobs", "4"} the option is at 1 and the value at 2. The value may itself
        // begin with a hyphen, which lets negative numbers through; callers that mind test for it.
        const qsizetype i = indexOf(name);
        if (i <= 0 || i + 1 >= m_list.size())
            return std::nullopt;
        return m_list.at(i + 1);
    }
    // Tells an option given without a value from one not given at all, since after() returns
    // nothing for both. The strict readers refuse the first case and accept the second.
    bool lastElement(const char *name) const
    {
        const qsizetype i = indexOf(name);
        return i > 0 && i + 1 >= m_list.size();
    }
    // Text option: empty when absent or when the value begins with "-".
    QString text(const char *name) const
    {
        const auto value = after(name);
        return value && !value->startsWith(QLatin1Char('-')) ? *value : QString();
    }
    // Integer option: the default when absent, unreadable or below the minimum.
    int integer(const char *name, int fallback, int minimum) const
    {
        const auto value = after(name);
        if (!value)
            return fallback;
        bool ok = false;
        // Parsed in base 10 and in 32 bits, so a larger number counts as unreadable and gives the
        // fallback. With fallback 40 and minimum 5, "3" gives 40, not 5: a low value is replaced,
        // not raised to the minimum.
        const int n = value->toInt(&ok, 10);
        return ok && n >= minimum ? n : fallback;
    }
    // True when the option's value is a whole number above `maximum`, one
    // past 32 bits included.
    bool above(const char *name, qint64 maximum) const
    {
        const auto value = after(name);
        if (!value)
            return false;
        // Used only when the 64-bit parse fails. "99999999999999999999" is too big for qint64 but
        // is all digits, so it counts as above the maximum; "abc" matches neither and is left to
        // the option's own reader.
        static const QRegularExpression digits(QStringLiteral("^\\+?\\d+$"));
        bool ok = false;
        const qint64 n = value->toLongLong(&ok, 10);
        return ok ? n > maximum : digits.match(*value).hasMatch();
    }
    // Any base-10 value: the default when absent, 0 when unreadable.
    qint64 number(const char *name, qint64 fallback, bool wide = false) const
    {
        const auto value = after(name);
        if (!value)
            return fallback;
        bool ok = false;
        // Without `wide` the value has to fit 32 bits: "4000000000" gives 0, while with `wide` it
        // is kept. That is why callers can narrow the default form to int without losing digits.
        const qint64 n = wide ? value->toLongLong(&ok, 10) : value->toInt(&ok, 10);
        return ok ? n : 0;
    }
    // The element `offset` places after index i, or empty.
    QString positional(qsizetype i, qsizetype offset = 1) const
    {
        // Counts from the index where the row's option was found. Unlike after(), it also works
        // when that index is 0.
        return i + offset < m_list.size() ? m_list.at(i + offset) : QString();
    }
    // The same, empty when it begins with "-".
    QString positionalNoHyphen(qsizetype i, qsizetype offset = 1) const
    {
        const QString value = positional(i, offset);
        return value.startsWith(QLatin1Char('-')) ? QString() : value;
    }

private:
    QStringList m_list;
};

bool hyphenLed(const QString &value)
{
    return value.startsWith(QLatin1Char('-'));
}

// "WxH", decimal digits and a lower-case x only; a part that does not fit
// 32 bits counts as 0.
std::optional<QSize> parseSize(const QString &text)
{
    // Anchored at both ends, so "800x600px", "800X600" and "-800x600" are all refused. toInt below
    // can then fail only on overflow.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    // Each side is converted on its own: "99999999999x10" becomes 0 by 10 instead of being
    // refused. Callers that need both sides positive have to test for it.
    int w = match.captured(1).toInt(&ok, 10);
    if (!ok)
        w = 0;
    int h = match.captured(2).toInt(&ok, 10);
    if (!ok)
        h = 0;
    return QSize(w, h);
}

double numberOrZero(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Returns nothing for text that is no number, for infinities and for zero or less, and leaves it
// to the caller to refuse the value or to use a default.
std::optional<double> positiveNumber(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0.0)
        return std::nullopt;
    return v;
}

void printLines(std::FILE *stream, std::initializer_list<const char *> lines)
{
    for (const char *line : lines) {
        std::fputs(line, stream);
        std::fputc('\n', stream);
    }
    // Flushed at once so that the text is out before the process ends, even where it ends without
    // the normal cleanup.
    std::fflush(stream);
}

// Prints and returns the code in one expression, so that a reader can write "return usage(...)"
// and the int becomes a filled Refusal.
int usage(std::FILE *stream, std::initializer_list<const char *> lines)
{
    printLines(stream, lines);
    return kUsageError;
}

// The line that says which limit a value passed, then the usage text.
int overLimit(const char *limit, std::initializer_list<const char *> usageText)
{
    printLines(stderr, {limit});
    return usage(stderr, usageText);
}

// Both texts repeat the limits as literals. Change them together with kMaxImageSide and
// kMaxImagePixels below, as nothing ties them to the constants.
const char *const kSizeLimit = "--size is at most 16384 a side and 67108864 pixels in all (e.g. 8192x8192)";
const char *const kSizeLimitLine = "  --size WxH   at most 16384 a side and 67108864 pixels in all";

// Limits of the values that size the work: an image's side and pixel count
// (64 megapixels, 256 MB a picture), the frames of an orbit and the objects
// of a generated fixture. Larger values are refused, not clamped.
constexpr int kMaxImageSide = 16384;
// 2 to the power 26 is 67108864, which is 8192 times 8192. At four bytes a pixel that makes
// 268435456 bytes, the 256 MB named above.
constexpr qint64 kMaxImagePixels = qint64(1) << 26;
constexpr int kMaxOrbitFrames = 3600;
constexpr int kMaxGeneratedObjects = 10000000;

// Both limits are inclusive. 8192x8192 is exactly the pixel limit and passes; 16384x4096 gives the
// same count and passes too; 16384x16384 has allowed sides but 268435456 pixels and is refused.
// The product is taken in 64 bits.
bool sizeTooLarge(const QSize &size)
{
    return size.width() > kMaxImageSide || size.height() > kMaxImageSide
        || qint64(size.width()) * size.height() > kMaxImagePixels;
}

using Refusal = std::optional<int>;
using Reader = Refusal (*)(const Args &args, qsizetype index, QVariantMap &values);

// A count above its limit, refused where it is read: the line naming the
// limit, then the usage text. Values that are no number keep the option's
// own reading.
struct CountLimit
{
    // A table of these is checked in order by countsAbove. The pointers are to string literals,
    // which is what lets the tables be static constexpr.
    const char *option;
    qint64 most;
    // The line said instead of "<option> is at most <most>", where one line names several limits.
    const char *line = nullptr;
};

// N is deduced from the table, so a reader can add a limit without giving a count. The first limit
// passed is the one reported; the rest are not looked at. Callers run this before reading the
// numbers, because integer() would quietly turn a value past 32 bits into its default.
template <size_t N>
Refusal countsAbove(const Args &args, const CountLimit (&limits)[N], std::initializer_list<const char *> usageText)
{
    for (const CountLimit &limit : limits) {
        if (!args.above(limit.option, limit.most))
            continue;
        if (limit.line)
            return overLimit(limit.line, usageText);
        // The array has to outlive the call that prints it, hence the named variable instead of a
        // pointer into a temporary.
        const QByteArray line = QByteArray(limit.option) + " is at most " + QByteArray::number(limit.most);
        return overLimit(line.constData(), usageText);
    }
    return std::nullopt;
}

// Position needs the option at an index above 0. Presence and AnyIndex both accept index 0 as
// well, and findRow treats the two alike.
enum class Test { Position, Presence, AnyIndex };
// None runs the routine without a main window. Hidden builds one but does not show it. Shown also
// sizes it, shows it and starts the shader warm-up before the routine runs.
enum class WindowUse { None, Hidden, Shown };

// One command-line job. The constructor takes what every row needs; the methods that return Row&
// set the rest, so that a table entry can chain them in a single expression. A null reader means
// that the option takes no values, and the routine then gets an empty map.
struct Row
{
    Row(const char *option, Test test, Reader read = nullptr) : option(option), test(test), read(read) {}

    // The size and position are used only for a Shown window. Without a position the window is
    // left where the platform puts it.
    Row &withWindow(WindowUse use, QSize size = {}, std::optional<QPoint> position = std::nullopt)
    {
        window = use;
        windowSize = size;
        windowPosition = position;
        return *this;
    }
    // Makes runRow end the process as soon as the routine returns, before the window is destroyed
    // and without entering the event loop.
    Row &endingProcess()
    {
        endsProcess = true;
        return *this;
    }
    // What an output that cannot be written gives besides the reason on
    // standard error: the code, and the line on standard output ("%1" the
    // path), followed by ": " and the reason when asked.
    Row &refusingOutput(int code, const char *line, bool withReason = false)
    {
        refusedCode = code;
        refusedLine = line;
        refusedWithReason = withReason;
        return *this;
    }

    const char *option;
    Test test;
    Reader read;
    WindowUse window = WindowUse::None;
    QSize windowSize;
    std::optional<QPoint> windowPosition;
    bool endsProcess = false;
    // With these defaults a refused output gives 1 and prints nothing on standard output; the
    // reason still goes to standard error.
    int refusedCode = 1;
    const char *refusedLine = nullptr;
    bool refusedWithReason = false;
};

// --- shared readers

Refusal requiredCatalog(const Args &args, qsizetype i, QVariantMap &values, const char *usageText)
{
    // The index test comes first, as reading past the end of the list is not allowed. The usage
    // text goes to standard output here, while most readers use standard error.
    if (i + 1 >= args.size() || hyphenLed(args.at(i + 1)))
        return usage(stdout, {usageText});
    values[QStringLiteral("catalog")] = args.at(i + 1);
    return std::nullopt;
}

// The first two elements after the option, neither hyphen-led.
Refusal twoPaths(const Args &args, qsizetype i, QVariantMap &values, std::initializer_list<const char *> usageText)
{
    // Needs two elements after the option: with the option at index 1, the list must hold at least
    // four. The paths have to follow the option directly, since "--export-png --quick a.dwg b.png"
    // takes "--quick" as the input and is refused.
    if (i + 2 >= args.size())
        return usage(stderr, usageText);
    const QString input = args.at(i + 1);
    const QString output = args.at(i + 2);
    if (hyphenLed(input) || hyphenLed(output))
        return usage(stderr, usageText);
    values[QStringLiteral("input")] = input;
    values[QStringLiteral("output")] = output;
    return std::nullopt;
}

// Three cases end the job: --size with nothing after it, text that is not WxH, and a size past the
// limits. Without --size the fallback stands. A side of 0 passes, since only the form and the
// upper limits are tested.
Refusal strictSize(const Args &args, QVariantMap &values, QSize fallback, std::initializer_list<const char *> usageText,
                   const char *sizeError)
{
    // Stored first, so that each path that accepts the arguments leaves a size in the map.
    values[QStringLiteral("size")] = fallback;
    if (args.lastElement("--size"))
        return usage(stderr, usageText);
    if (const auto text = args.after("--size")) {
        const auto size = parseSize(*text);
        if (!size)
            return usage(stderr, {sizeError});
        if (sizeTooLarge(*size))
            return overLimit(kSizeLimit, usageText);
        values[QStringLiteral("size")] = *size;
    }
    return std::nullopt;
}

// Without --scale no "scale" key is written, so the routine can tell an absent scale from a given
// one. "0", "-2" and "abc" are refused, not replaced.
Refusal strictScale(const Args &args, QVariantMap &values, std::initializer_list<const char *> usageText)
{
    if (args.lastElement("--scale"))
        return usage(stderr, usageText);
    if (const auto text = args.after("--scale")) {
        const auto scale = positiveNumber(*text);
        if (!scale)
            return usage(stderr, {"--scale must be a positive number"});
        values[QStringLiteral("scale")] = *scale;
    }
    return std::nullopt;
}

// A size that keeps the default when missing or malformed; one past the
// limits is refused.
Refusal lenientSize(const Args &args, QVariantMap &values, QSize fallback, bool bothPositive,
                    std::initializer_list<const char *> usageText)
{
    // The default goes in first and is replaced only by a size that passes each test. With
    // bothPositive, "0x960" keeps the default; without it, the same text is stored as it is.
    values[QStringLiteral("size")] = fallback;
    if (const auto text = args.after("--size"))
        if (const auto size = parseSize(*text); size && (!bothPositive || (size->width() > 0 && size->height() > 0))) {
            if (sizeTooLarge(*size))
                return overLimit(kSizeLimit, usageText);
            values[QStringLiteral("size")] = *size;
        }
    return std::nullopt;
}

// Returns the value even when it is empty or begins with a hyphen; the fallback is for an option
// that is absent or last in the list.
QString verbatimAfter(const Args &args, const char *name, const QString &fallback)
{
    const auto value = args.after(name);
    return value ? *value : fallback;
}

bool existingFile(const QString &path)
{
    // isFile is false for a folder, so a directory passed as a document is refused along with a
    // path that does not exist.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// --- rows 1 to 8, 12

Refusal readGdtfToLibrary(const Args &args, qsizetype i, QVariantMap &values)
{
    // A missing path, or another option in its place, is stored as an empty string and not refused
    // here. The routine therefore has to handle an empty source.
    values[QStringLiteral("source")] = args.positionalNoHyphen(i);
    values[QStringLiteral("outDb")] = args.text("--out-db");
    // Absent and unreadable both give 0, so the routine cannot tell them apart.
    values[QStringLiteral("jobs")] = int(args.number("--jobs", 0));
    return std::nullopt;
}

Refusal readRefreshThumbnails(const Args &args, qsizetype i, QVariantMap &values)
{
    values[QStringLiteral("database")] = args.positionalNoHyphen(i);
    return std::nullopt;
}

Refusal readPublishLibrary(const Args &args, qsizetype i, QVariantMap &values)
{
    values[QStringLiteral("catalog")] = args.positionalNoHyphen(i);
    values[QStringLiteral("out")] = args.text("--out");
    // Read in 64 bits, so a version above 2147483647 is kept and does not turn into 0.
    values[QStringLiteral("catalogVersion")] = args.number("--catalog-version", 0, true);
    return std::nullopt;
}

Refusal readStarterStyles(const Args &args, qsizetype i, QVariantMap &values)
{
    return requiredCatalog(args, i, values, "Usage: Tarnwick --export-starter-styles <catalog.db>");
}

Refusal readGenericTruss(const Args &args, qsizetype i, QVariantMap &values)
{
    return requiredCatalog(args, i, values, "Usage: Tarnwick --export-generic-truss <catalog.db>");
}

Refusal readNestLighting(const Args &args, qsizetype i, QVariantMap &values)
{
    return requiredCatalog(args, i, values, "Usage: Tarnwick --nest-lighting-folders <catalog.db>");
}

Refusal readPythonRun(const Args &args, qsizetype i, QVariantMap &values)
{
    if (i + 1 >= args.size()) {
        // Refused with 2 rather than the usage code. A script name that begins with a hyphen is
        // accepted, because only the presence of an element is tested.
        printLines(stderr, {"usage: --python-run <file.py> [args...]"});
        return 2;
    }
    values[QStringLiteral("script")] = args.at(i + 1);
    // Starts at the script itself, not after it: for "--python-run a.py x" the list is {"a.py",
    // "x"}, the form in which Python gives sys.argv.
    values[QStringLiteral("scriptArguments")] = args.list().mid(i + 1);
    return std::nullopt;
}

Refusal readGenerateTemplates(const Args &args, qsizetype i, QVariantMap &values)
{
    if (i + 1 >= args.size())
        return usage(stdout, {"Usage: Tarnwick --generate-templates <out-dir>"});
    values[QStringLiteral("outDir")] = args.at(i + 1);
    return std::nullopt;
}

// --- diagnostics whose routine checks its own values

Refusal readPlaceTest(const Args &args, qsizetype i, QVariantMap &values)
{
    // Either value may be empty here, and the job still goes on to the routine.
    values[QStringLiteral("rowId")] = args.positional(i);
    values[QStringLiteral("outDb")] = args.text("--out-db");
    return std::nullopt;
}

Refusal readMeshTopoDiag(const Args &args, qsizetype i, QVariantMap &values)
{
    values[QStringLiteral("fixture")] = args.positional(i);
    values[QStringLiteral("dumpDir")] = args.text("--dump-dir");
    return std::nullopt;
}

Refusal readBuildPair(const Args &args, qsizetype i, QVariantMap &values)
{
    values[QStringLiteral("input")] = args.positional(i);
    // Offset 2 is the second element after the option. If there is only one, the output stays
    // empty, and runRow then skips its output test.
    values[QStringLiteral("output")] = args.positional(i, 2);
    return std::nullopt;
}

// An angle in degrees when a value follows its flag; a leading minus is a sign.
void angleAfter(const Args &args, const char *name, const QString &key, QVariantMap &values)
{
    // Without a value the key is not written, so "not given" stays distinct from an angle of 0.
    // Text that is no number is stored as 0.
    if (const auto text = args.after(name))
        values[key] = numberOrZero(*text);
}

Refusal readGdtfBuildVro(const Args &args, qsizetype i, QVariantMap &values)
{
    // The result can be dropped because readBuildPair refuses nothing.
    readBuildPair(args, i, values);
    values[QStringLiteral("meshDeleteTest")] = args.flag("--gdtf-mesh-delete-test");
    angleAfter(args, "--pan", QStringLiteral("pan"), values);
    angleAfter(args, "--tilt", QStringLiteral("tilt"), values);
    return std::nullopt;
}

// --- forwarded tests and benches

Refusal readPlaceTransformTest(const Args &args, qsizetype i, QVariantMap &values)
{
    // An empty id is no id.
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
        return usage(stdout, {"Usage: Tarnwick --gdtf-place-transform-test <rowId> [--out-db <db>]"});
    values[QStringLiteral("rowId")] = args.at(i + 1);
    values[QStringLiteral("outDb")] = args.text("--out-db");
    return std::nullopt;
}

Refusal readHlrFixture(const Args &args, qsizetype i, QVariantMap &values)
{
    if (i + 1 >= args.size() || hyphenLed(args.at(i + 1)))
        return usage(stderr, {"Usage: Tarnwick --hlr-fixture <out.VRO> [meshesDir] [--scene grid|crossing|assembly]"});
    values[QStringLiteral("output")] = args.at(i + 1);
    // The folder is optional, so the next option may stand in its place: in "--hlr-fixture out.VRO
    // --scene grid" the second element is "--scene", which is hyphen-led and leaves the folder
    // empty.
    values[QStringLiteral("meshesDir")] = args.positionalNoHyphen(i, 2);
    QString scene = QStringLiteral("grid");
    // The default holds only when --scene is absent. Once it is given, a missing or hyphen-led
    // value is refused, so that a mistyped command does not quietly produce the grid.
    if (args.indexOf("--scene") > 0) {
        // An empty value is still a value: the fixture names it as no scene.
        const auto value = args.after("--scene");
        if (!value || hyphenLed(*value))
            return usage(stderr, {"--scene needs a value: grid | crossing | assembly"});
        scene = *value;
    }
    values[QStringLiteral("scene")] = scene;
    return std::nullopt;
}

Refusal readGdtfLive2D(const Args &args, qsizetype i, QVariantMap &values)
{
    // Named rather than written in each call, because the array behind an initializer_list lives
    // only as long as the list it was made for, and the text is used by more than one return.
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --gdtf-live-2d-test <in.gdtf> <out.png> [--size WxH] [--white]", kSizeLimitLine};
    if (i + 2 >= args.size())
        return usage(stderr, usageText);
    values[QStringLiteral("input")] = args.at(i + 1);
    values[QStringLiteral("output")] = args.at(i + 2);
    values[QStringLiteral("white")] = args.flag("--white");
    return lenientSize(args, values, QSize(1000, 700), false, usageText);
}

Refusal readZOrderTest(const Args &args, qsizetype i, QVariantMap &values)
{
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --zorder-test <outDir> [--scene overlap|dense] [--baseline <dir>] [--size WxH]",
        kSizeLimitLine};
    // Only a double hyphen is taken for an option here, so an output folder named "-out" is
    // accepted. An empty name is refused.
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty() || args.at(i + 1).startsWith(QLatin1String("--")))
        return usage(stderr, usageText);
    values[QStringLiteral("outDir")] = args.at(i + 1);
    // Kept verbatim, so a hyphen-led scene name reaches the routine.
    const QString scene = verbatimAfter(args, "--scene", QString());
    // The name begins every file the test writes: one with a folder in it
    // would write outside the output folder.
    if (scene.contains(QLatin1Char('/')) || scene.contains(QLatin1Char('\\')))
        return usage(stderr, usageText);
    // An absent --scene and an empty one both become "overlap".
    values[QStringLiteral("scene")] = scene.isEmpty() ? QStringLiteral("overlap") : scene;
    values[QStringLiteral("baseline")] = verbatimAfter(args, "--baseline", QString());
    return lenientSize(args, values, QSize(1600, 1000), false, usageText);
}

Refusal readTiltedPair(const Args &args, qsizetype i, QVariantMap &values)
{
    values[QStringLiteral("path")] = args.positionalNoHyphen(i);
    return std::nullopt;
}

Refusal readAltDupPerf(const Args &args, qsizetype i, QVariantMap &values)
{
    static constexpr CountLimit limits[] = {{"--count", 10000}};
    if (auto refused = countsAbove(args, limits,
                                   {"Usage: Tarnwick --alt-dup-3d-perf [<rowId>] [--count N]",
                                    "  --count N    duplications, at most 10000"}))
        return refused;
    // The row id is optional. In "--alt-dup-3d-perf --count 5" the next element begins with "--",
    // so the default id stays and 5 is read as the count.
    QString rowId = QString::fromLatin1(kAltDupPerfDefaultRow);
    if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
        rowId = args.at(i + 1);
    values[QStringLiteral("rowId")] = rowId;
    // Absent gives 1, but text that is no number gives 0. The cast loses nothing, as number() has
    // already kept the value to 32 bits.
    values[QStringLiteral("count")] = int(args.number("--count", 1));
    return std::nullopt;
}

// --- headless exports

const std::initializer_list<const char *> kExportPngUsage = {
    "Usage: Tarnwick --export-png <dwg> <png> [--size WxH] [--scale N] [--quick]", kSizeLimitLine};
// These lists are at namespace scope, so their arrays last for the whole run and the readers can
// pass them on freely.
const std::initializer_list<const char *> kExportPng3DUsage = {
    "Usage: Tarnwick --export-png-3d <in.VRO> <png> [--size WxH] [--view <name>|all]",
    "       [--render-mode shaded|hidden-line] [--stroke-bias <su>]", kSizeLimitLine,
    "  --orbit N    N frames around the scene into the folder <png>, at most 3600"};
const std::initializer_list<const char *> kExportPng2DUsage = {
    "Usage: Tarnwick --export-png-2d <in.VRO> <png> [--size WxH] [--with-grid] [--white] [--rhi]", kSizeLimitLine};
const std::initializer_list<const char *> kExportDxfUsage = {"Usage: Tarnwick --export-dxf <in> <out.dxf> [--scale N]"};
const std::initializer_list<const char *> kManifestUsage = {
    "Usage: Tarnwick --scene-manifest <in> <out.json> [--scale N]"};

Refusal readExportPng(const Args &args, qsizetype i, QVariantMap &values)
{
    // The first refusal wins: paths are checked before the size and the size before the scale, so
    // a command with several mistakes reports one at a time.
    if (auto refused = twoPaths(args, i, values, kExportPngUsage))
        return refused;
    if (auto refused = strictSize(args, values, QSize(1920, 1080), kExportPngUsage, "--size must be WxH (e.g. 1920x1080)"))
        return refused;
    if (auto refused = strictScale(args, values, kExportPngUsage))
        return refused;
    values[QStringLiteral("quick")] = args.flag("--quick");
    return std::nullopt;
}

Refusal readExportPng3D(const Args &args, qsizetype i, QVariantMap &values)
{
    if (auto refused = twoPaths(args, i, values, kExportPng3DUsage))
        return refused;
    if (auto refused = strictSize(args, values, QSize(1280, 960), kExportPng3DUsage, "--size must be WxH (e.g. 1280x960)"))
        return refused;
    values[QStringLiteral("view")] = verbatimAfter(args, "--view", QStringLiteral("iso"));
    // -1 means that no mode was chosen. An unknown name also leaves -1 and is not refused.
    int renderMode = -1;
    if (const auto mode = args.after("--render-mode")) {
        if (*mode == QLatin1String("shaded"))
            renderMode = 0;
        else if (*mode == QLatin1String("hidden-line"))
            renderMode = 1;
    }
    values[QStringLiteral("renderMode")] = renderMode;
    const auto bias = args.after("--stroke-bias");
    // -1.0 stands for no bias given. Text that is no number gives 0, which the routine sees as a
    // real value.
    values[QStringLiteral("strokeBias")] = bias ? numberOrZero(*bias) : -1.0;
    values[QStringLiteral("white")] = args.flag("--white");
    // Tested before the value is read, since a count past 32 bits would otherwise be read as 0 and
    // the orbit silently dropped. Exactly 3600 is allowed.
    if (args.above("--orbit", kMaxOrbitFrames))
        return overLimit("--orbit is at most 3600 frames", kExportPng3DUsage);
    // runRow looks at this value too: above 0, the output is taken for a folder and its path is
    // not tested as a file.
    values[QStringLiteral("orbit")] = int(args.number("--orbit", 0));
    const auto pitch = args.after("--orbit-pitch");
    // The value is read without a hyphen test, so a negative pitch works.
    values[QStringLiteral("orbitPitch")] = pitch ? numberOrZero(*pitch) : -35.264;
    return std::nullopt;
}

Refusal readExportPng2D(const Args &args, qsizetype i, QVariantMap &values)
{
    // Only the count of elements is tested. Unlike the other PNG exports, hyphen-led paths are
    // accepted here.
    if (i + 2 >= args.size())
        return usage(stderr, kExportPng2DUsage);
    values[QStringLiteral("input")] = args.at(i + 1);
    values[QStringLiteral("output")] = args.at(i + 2);
    if (auto refused = lenientSize(args, values, QSize(1280, 960), false, kExportPng2DUsage))
        return refused;
    values[QStringLiteral("withGrid")] = args.flag("--with-grid");
    values[QStringLiteral("white")] = args.flag("--white");
    values[QStringLiteral("rhi")] = args.flag("--rhi");
    const auto padding = args.after("--padding");
    values[QStringLiteral("padding")] = padding ? numberOrZero(*padding) : 0.05;
    return std::nullopt;
}

Refusal readProjDepthDebug(const Args &args, qsizetype i, QVariantMap &values)
{
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --proj-depth-debug <png> [--size WxH] [--white] [--crop cx,cy,half]", kSizeLimitLine};
    if (i + 1 >= args.size() || hyphenLed(args.at(i + 1)))
        return usage(stderr, usageText);
    values[QStringLiteral("output")] = args.at(i + 1);
    // Asks for both sides positive, so "0x960" falls back to 1280x960 as a whole; the given height
    // is not kept.
    if (auto refused = lenientSize(args, values, QSize(1280, 960), true, usageText))
        return refused;
    // Stays a null rectangle when --crop is absent or does not parse, and the job goes on without
    // a refusal.
    QRectF crop;
    if (const auto text = args.after("--crop")) {
        // Empty parts are dropped before counting, so "100,,50,20" still gives three numbers.
        const QStringList parts = text->split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() == 3) {
            bool okX = false, okY = false, okHalf = false;
            const double cx = parts[0].toDouble(&okX);
            const double cy = parts[1].toDouble(&okY);
            const double half = parts[2].toDouble(&okHalf);
            // The text gives a centre and half a side: "100,50,20" becomes a rectangle from (80,
            // 30) that is 40 wide and 40 high. A half of 0 or less would give an empty or inverted
            // rectangle and is ignored.
            if (okX && okY && okHalf && std::isfinite(cx) && std::isfinite(cy) && std::isfinite(half) && half > 0.0)
                crop = QRectF(cx - half, cy - half, 2.0 * half, 2.0 * half);
        }
    }
    values[QStringLiteral("crop")] = crop;
    values[QStringLiteral("white")] = args.flag("--white");
    return std::nullopt;
}

Refusal readExportDxf(const Args &args, qsizetype i, QVariantMap &values)
{
    if (auto refused = twoPaths(args, i, values, kExportDxfUsage))
        return refused;
    // Runs last, so its result is the reader's own: nothing when the scale is absent or valid, the
    // usage code otherwise.
    return strictScale(args, values, kExportDxfUsage);
}

Refusal readSceneManifest(const Args &args, qsizetype i, QVariantMap &values)
{
    if (auto refused = twoPaths(args, i, values, kManifestUsage))
        return refused;
    return strictScale(args, values, kManifestUsage);
}

Refusal readStoreRoundtrip(const Args &args, qsizetype i, QVariantMap &values)
{
    if (i + 1 >= args.size() || hyphenLed(args.at(i + 1)))
        return usage(stderr, {"Usage: Tarnwick --store-roundtrip <in.VRO>"});
    values[QStringLiteral("input")] = args.at(i + 1);
    return std::nullopt;
}

// --- generators and benches

Refusal readPerfGen(const Args &args, qsizetype, QVariantMap &values)
{
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-gen <out.VRO> [--count N] [--type <TypeName>] [--threed] "
        "[--instancing] [--instancing-mixed] [--hlr] [--gdtf-dir <dir>]",
        "  --count N    at most 10000000 objects"};
    // Read by name and not from the row's index. The row also matches at index 0, but text() finds
    // no value there, so that case ends in the usage text.
    const QString output = args.text("--perf-gen");
    if (output.isEmpty())
        return usage(stderr, usageText);
    if (args.above("--count", kMaxGeneratedObjects))
        return overLimit("--count is at most 10000000", usageText);
    values[QStringLiteral("output")] = output;
    const QString type = args.text("--type");
    values[QStringLiteral("type")] = type;
    values[QStringLiteral("hlr")] = args.flag("--hlr");
    values[QStringLiteral("instancingMixed")] = args.flag("--instancing-mixed");
    values[QStringLiteral("instancing")] = args.flag("--instancing");
    values[QStringLiteral("noText")] = args.flag("--no-text");
    values[QStringLiteral("rand")] = args.flag("--rand");
    values[QStringLiteral("threed")] = args.flag("--threed");
    values[QStringLiteral("gdtfDir")] = args.text("--gdtf-dir");
    // The default depends on the type: 10000 objects without one, 100 with one. The minimum is 1,
    // so "--count 0" gives the default and not an empty document.
    values[QStringLiteral("count")] = args.integer("--count", type.isEmpty() ? 10000 : 100, 1);
    return std::nullopt;
}

Refusal readPerfGenRig(const Args &args, qsizetype, QVariantMap &values)
{
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-gen-rig <out.VRO> --gdtf-dir <dir> [--gdtf-files <name,...>] [--count <background>] "
        "[--fixtures <N>]",
        "  --gdtf-files   the folder's archives to take, by file name (wildcards allowed, comma separated)",
        "  --count, --fixtures   at most 10000000 each"};
    const QString output = args.text("--perf-gen-rig");
    if (output.isEmpty())
        return usage(stderr, usageText);
    if (args.above("--count", kMaxGeneratedObjects) || args.above("--fixtures", kMaxGeneratedObjects))
        return overLimit("--count and --fixtures are at most 10000000", usageText);
    values[QStringLiteral("output")] = output;
    values[QStringLiteral("gdtfDir")] = args.text("--gdtf-dir");
    values[QStringLiteral("gdtfFiles")] = args.text("--gdtf-files");
    values[QStringLiteral("fixtures")] = args.integer("--fixtures", 1000, 1);
    // Here the minimum is 0, so "--count 0" is kept, unlike "--fixtures 0", which gives 1000.
    values[QStringLiteral("count")] = args.integer("--count", 2000, 0);
    return std::nullopt;
}

Refusal readPerfInteract(const Args &args, qsizetype, QVariantMap &values)
{
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-interact --doc <test.VRO> --scenario "
        "<place|move-leaf|move-composite|drag-leaves|drag-mixed|truss-drag> [--gdtf-dir <dir>] "
        "[--fixture-source <id> --fixture-item <id>] [--hold-seconds N]",
        "(the test document must exist -- create one with --perf-gen* )", "  --hold-seconds N   at most 3600"};
    const QString doc = args.text("--doc");
    const QString scenario = args.text("--scenario");
    static constexpr CountLimit limits[] = {{"--hold-seconds", 3600}};
    // Checked before the document, so a hold time past the limit is reported even when the
    // document does not exist.
    if (auto refused = countsAbove(args, limits, usageText))
        return refused;
    if (!existingFile(doc) || scenario.isEmpty())
        return usage(stderr, usageText);
    values[QStringLiteral("doc")] = doc;
    values[QStringLiteral("scenario")] = scenario;
    values[QStringLiteral("gdtfDir")] = args.text("--gdtf-dir");
    values[QStringLiteral("fixtureSource")] = args.text("--fixture-source");
    values[QStringLiteral("fixtureItem")] = args.text("--fixture-item");
    // Values below 5 give the default: "--hold-seconds 3" holds for 40 seconds.
    values[QStringLiteral("holdSeconds")] = args.integer("--hold-seconds", 40, 5);
    return std::nullopt;
}

Refusal readPerfBench(const Args &args, qsizetype, QVariantMap &values)
{
    const QString output = args.text("--perf-bench");
    const QString doc = args.text("--doc");
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-bench <out.csv> --doc <test.VRO> [--config <name>] [--seconds N] "
        "[--warmup N] [--max-frames N] [--view3d] [--hidden-line]",
        "(the test document must exist -- create one with --perf-gen)"};
    // The longer waits have separate limits because they count different things: --seconds is a
    // time, the other two are numbers of frames or rounds.
    static constexpr CountLimit limits[] = {{"--seconds", 3600},
                                            {"--warmup", 100000},
                                            {"--max-frames", 1000000}};
    if (auto refused = countsAbove(args, limits, usageText))
        return refused;
    if (output.isEmpty() || !existingFile(doc))
        return usage(stderr, usageText);
    values[QStringLiteral("output")] = output;
    values[QStringLiteral("doc")] = doc;
    // Parsed as a whole number and stored as a double, so "2.5" is unreadable as an integer and
    // gives 15.
    values[QStringLiteral("seconds")] = double(args.integer("--seconds", 15, 1));
    values[QStringLiteral("warmup")] = args.integer("--warmup", 100, 0);
    values[QStringLiteral("maxFrames")] = args.integer("--max-frames", 3000, 1);
    values[QStringLiteral("config")] = args.text("--config");
    values[QStringLiteral("view3d")] = args.flag("--view3d");
    values[QStringLiteral("hiddenLine")] = args.flag("--hidden-line");
    // A bench-only switch, read from the environment so that the usage text
    // stays the one users know.
    values[QStringLiteral("moveOne")] = qEnvironmentVariable("VRO_PERF_BENCH_MOVE_ONE") == QLatin1String("1");
    return std::nullopt;
}

Refusal readPerfTransform(const Args &args, qsizetype, QVariantMap &values)
{
    const QString output = args.text("--perf-transform");
    const QString doc = args.text("--doc");
    // Read before the limits are tested, so a count past 32 bits is 0 here. That does no harm,
    // because countsAbove refuses such a value before genCount is used.
    const int genCount = args.integer("--gen-count", 0, 0);
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-transform <out.csv> {--doc <test.VRO> | --gen-count N} [--select-count K] "
        "[--config <name>] [--repeats N] [--stride N] [--delta SU] [--live]",
        "  --gen-count N     build a synthetic N-object fixture in-memory (no file needed)",
        "                    at most 10000000 objects",
        "  --select-count K  move exactly K scattered objects; run the same K at two --gen-count sizes "
        "to prove per-move cost is flat (O(affected))",
        "(with --doc the test document must exist -- create one with --perf-gen)",
        "  --repeats N at most 10000, --stride N and --select-count K at most 10000000"};
    static constexpr CountLimit limits[] = {{"--gen-count", kMaxGeneratedObjects},
                                            {"--repeats", 10000},
                                            {"--stride", kMaxGeneratedObjects},
                                            {"--select-count", kMaxGeneratedObjects}};
    if (auto refused = countsAbove(args, limits, usageText))
        return refused;
    // One source is enough: a document that exists, or a generated count above 0. When both are
    // given, both are passed on.
    if (output.isEmpty() || (!existingFile(doc) && genCount <= 0))
        return usage(stderr, usageText);
    values[QStringLiteral("output")] = output;
    values[QStringLiteral("doc")] = doc;
    values[QStringLiteral("genCount")] = genCount;
    values[QStringLiteral("repeats")] = args.integer("--repeats", 10, 1);
    values[QStringLiteral("stride")] = args.integer("--stride", 1, 1);
    values[QStringLiteral("selectCount")] = args.integer("--select-count", 0, 0);
    values[QStringLiteral("config")] = args.text("--config");
    values[QStringLiteral("live")] = args.flag("--live");
    const auto delta = args.after("--delta");
    // Absent, unreadable, zero and negative all give 5000. The inner value_or covers a value that
    // was given but is not a positive number.
    values[QStringLiteral("delta")] = delta ? positiveNumber(*delta).value_or(5000.0) : 5000.0;
    const auto fraction = args.after("--fraction");
    values[QStringLiteral("fraction")] = fraction ? positiveNumber(*fraction).value_or(1.0) : 1.0;
    return std::nullopt;
}

Refusal readPerfLifecycle(const Args &args, qsizetype, QVariantMap &values)
{
    const QString output = args.text("--perf-lifecycle");
    const QString doc = args.text("--doc");
    const std::initializer_list<const char *> usageText = {
        "Usage: Tarnwick --perf-lifecycle <out.csv> --doc <test.VRO> [--config <name>] [--repeats N] [--warmup N]",
        "(the test document must exist -- create one with --perf-gen)",
        "  --repeats N and --warmup N   at most 1000 each"};
    // Both entries carry the same line, so whichever is passed, the message names the two limits
    // together.
    static constexpr CountLimit limits[] = {{"--repeats", 1000, "--repeats and --warmup are at most 1000"},
                                            {"--warmup", 1000, "--repeats and --warmup are at most 1000"}};
    if (auto refused = countsAbove(args, limits, usageText))
        return refused;
    // A document is required here, as this bench has no generated alternative.
    if (output.isEmpty() || !existingFile(doc))
        return usage(stderr, usageText);
    values[QStringLiteral("output")] = output;
    values[QStringLiteral("doc")] = doc;
    values[QStringLiteral("repeats")] = args.integer("--repeats", 5, 1);
    values[QStringLiteral("warmup")] = args.integer("--warmup", 1, 0);
    values[QStringLiteral("config")] = args.text("--config");
    return std::nullopt;
}

// The table is built on first use and not changed afterwards, which is what lets Found keep a
// pointer to a row. findRow takes the first row that matches, whatever the order of the arguments.
// A new row placed above --python-run is no longer looked for in a script's arguments, so its
// place is part of its meaning.
const std::vector<Row> &rows()
{
    // Needed only while the table is built; each row keeps its own copy of the size.
    const QSize benchSize(1920, 1080);
    static const std::vector<Row> table = {
        Row("--gdtf-to-library", Test::Position, readGdtfToLibrary),
        Row("--refresh-thumbnails", Test::Position, readRefreshThumbnails),
        Row("--publish-library", Test::Position, readPublishLibrary),
        Row("--export-starter-styles", Test::Position, readStarterStyles),
        Row("--export-generic-truss", Test::Position, readGenericTruss),
        Row("--nest-lighting-folders", Test::Position, readNestLighting),
        Row("--usage-selftest", Test::Presence),
        Row("--python-run", Test::AnyIndex, readPythonRun),
        Row("--python-selftest", Test::Presence),
        Row("--dmx-patch-test", Test::Presence),
        Row("--title-block-layout-test", Test::Presence),
        Row("--generate-templates", Test::Position, readGenerateTemplates),
        Row("--title-block-sheet-test", Test::Presence),
        Row("--gdtf-place-test", Test::Position, readPlaceTest),
        Row("--gdtf-place-transform-test", Test::Position, readPlaceTransformTest),
        Row("--hlr-fixture", Test::Position, readHlrFixture).refusingOutput(1, "FAIL: open %1", true),
        Row("--mesh-topo-diag", Test::Position, readMeshTopoDiag),
        Row("--svg-build-vro", Test::Position, readBuildPair),
        Row("--gdtf-build-vro", Test::Position, readGdtfBuildVro),
        Row("--gdtf-live-2d-test", Test::Position, readGdtfLive2D),
        Row("--zorder-test", Test::Position, readZOrderTest).endingProcess(),
        Row("--alt-dup-3d-test", Test::Presence),
        Row("--tilted-pair-test", Test::AnyIndex, readTiltedPair),
        Row("--stage-deck-test", Test::Presence),
        Row("--group-3d-test", Test::Presence),
        Row("--alt-dup-3d-perf", Test::Position, readAltDupPerf),
        Row("--equipment-interaction-perf", Test::Position),
        Row("--export-png", Test::Position, readExportPng).refusingOutput(3, "export-png: failed to save %1"),
        Row("--export-png-3d", Test::Position, readExportPng3D).refusingOutput(3, "export-png-3d: failed to save %1"),
        Row("--export-png-2d", Test::Position, readExportPng2D).refusingOutput(3, "export-png-2d: failed to save %1"),
        Row("--proj-depth-debug", Test::Position, readProjDepthDebug)
            .refusingOutput(3, "proj-depth-debug: failed to save %1"),
        Row("--export-dxf", Test::Position, readExportDxf).refusingOutput(3, "export-dxf: export failed", true),
        Row("--scene-manifest", Test::Position, readSceneManifest).refusingOutput(3, "scene-manifest: cannot write %1"),
        Row("--mvr-roundtrip-test", Test::Presence),
        Row("--mvr-import-test", Test::Presence),
        Row("--export-mvr", Test::Presence),
        Row("--store-roundtrip", Test::Position, readStoreRoundtrip),
        Row("--perf-gen", Test::Presence, readPerfGen).withWindow(WindowUse::Hidden).endingProcess(),
        Row("--perf-gen-rig", Test::Presence, readPerfGenRig).withWindow(WindowUse::Hidden).endingProcess(),
        Row("--perf-interact", Test::Presence, readPerfInteract)
            .withWindow(WindowUse::Shown, QSize(1600, 1000), QPoint(40, 40)),
        Row("--perf-bench", Test::Presence, readPerfBench).withWindow(WindowUse::Shown, benchSize),
        Row("--perf-transform", Test::Presence, readPerfTransform).withWindow(WindowUse::Shown, benchSize),
        Row("--perf-lifecycle", Test::Presence, readPerfLifecycle).withWindow(WindowUse::Shown, benchSize),
    };
    return table;
}

// Rows above "--python-run" are looked for only before it: what follows a
// script belongs to the script.
size_t rowsBeforeScript()
{
    // Worked out once from the table, so moving rows needs no second edit. As the table stands the
    // result is 7, the index of the --python-run row itself, and that row is searched for in the
    // full list.
    static const size_t count = [] {
        const std::vector<Row> &table = rows();
        const auto script = std::find_if(table.begin(), table.end(),
                                         [](const Row &row) { return std::strcmp(row.option, "--python-run") == 0; });
        return size_t(script - table.begin());
    }();
    return count;
}

[[noreturn]] void endProcessNow(int code)
{
    // _Exit runs no destructors or atexit handlers and need not write out buffered output.
    // Flushing all streams first keeps the last lines of a redirected log.
    std::fflush(nullptr);
    std::_Exit(code);
}

// Works in a fixed order: read the values, test the output, find the routine, then build a window
// if the row wants one. Each step can end the job with a code, so a bad command line costs no
// window. `index` has to belong to `list`, as the readers count from it.
int runRow(const Row &row, const QStringList &list, qsizetype index, const DispatchHooks &hooks)
{
    const Args args(list);
    QVariantMap values;
    if (row.read)
        if (const Refusal refused = row.read(args, index, values))
            return *refused;

    // An export's output that names a device, a FIFO or a folder is refused
    // before any work; the writers refuse it again when they replace the file.
    // An orbit's output is the folder of its frames and that of all views the
    // stem of their files, each written the same way; the path itself is not
    // written. The benches report their own files.
    const bool frameFolder = values.value(QStringLiteral("orbit")).toInt() > 0;
    // "all" comes from --view. Other jobs leave the key unset, which reads as an empty string and
    // does not match.
    const bool viewStem = values.value(QStringLiteral("view")).toString() == QLatin1String("all");
    // Left empty for jobs with a window, which skips the test below. Jobs whose reader stores no
    // "output" get the same result.
    const QString output = row.window == WindowUse::None ? values.value(QStringLiteral("output")).toString() : QString();
    if (!output.isEmpty() && !frameFolder && !viewStem)
        if (const QString refused = files::outputRefusal(output); !refused.isEmpty()) {
            // The reason goes to standard error for each refused output. The optional line on
            // standard output comes on top of it, in the wording of that job.
            std::fprintf(stderr, "%s: cannot write the output: %s\n", row.option, refused.toLocal8Bit().constData());
            std::fflush(stderr);
            if (row.refusedLine) {
                QString line = QString::fromLatin1(row.refusedLine);
                // arg() on a text without a marker prints a Qt warning, and "export-dxf: export
                // failed" has none. For "FAIL: open %1" and the path a.VRO, the line becomes
                // "FAIL: open a.VRO" followed by ": " and the reason.
                if (line.contains(QLatin1String("%1")))
                    line = line.arg(output);
                if (row.refusedWithReason)
                    line += QLatin1String(": ") + refused;
                std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
                std::fflush(stdout);
            }
            return row.refusedCode;
        }

    const QString option = QString::fromLatin1(row.option);
    const cli::Routine routine = cli::findCommand(option);
    // An option can be in the table without a routine registered for it. The name is then reported
    // with code 1, after its values have been read and checked.
    if (!routine) {
        std::fprintf(stderr, "%s: not available in this build\n", row.option);
        std::fflush(stderr);
        return 1;
    }
    // The last member is the window. It stays null for jobs without one and is filled in below
    // once the window exists.
    cli::Call call{option, list, index, values, nullptr};
    // A hook may return, for instance when the caller wants to see the code, so the code is passed
    // back. Without a hook endProcessNow does not return and that line is not reached.
    auto end = [&](int code) {
        if (hooks.endProcess)
            hooks.endProcess(code);
        else
            endProcessNow(code);
        return code;
    };

    // Jobs without a window finish here: the routine's result is the exit code and no event loop
    // is entered.
    if (row.window == WindowUse::None) {
        const int code = routine(call);
        return row.endsProcess ? end(code) : code;
    }

    // Set before the window is constructed, so that code that reads the variable while the window
    // comes up already sees it.
    if (option == QLatin1String("--perf-bench") && values.value(QStringLiteral("view3d")).toBool())
        qputenv("VRO_RAISE_3D", "1");
    auto window = std::make_unique<MainWindow>();
    // A bench window works on test documents: closing it must not autosave
    // them or make them the user's last and recent files.
    window->benchMode = true;
    // A shown window's benches measure what the window does for its user,
    // whose start warms the canvas's shaders while the window comes up.
    std::unique_ptr<CanvasShaderWarmup> shaderWarmup;
    // A hidden window skips all of this: it gets no size from the row and starts no warm-up.
    if (row.window == WindowUse::Shown) {
        window->resize(row.windowSize);
        if (row.windowPosition)
            window->move(*row.windowPosition);
        window->show();
        // Held in a variable declared after the window, so it lives through the event loop below
        // and is destroyed before the window is.
        shaderWarmup = startCanvasShaderWarmup();
    }
    call.window = window.get();
    const int started = routine(call);
    // Ends while the window still exists, so with the default hook its destructor does not run.
    // The return serves a hook that comes back.
    if (row.endsProcess) {
        end(started);
        return started;
    }
    // For these rows the routine only starts the work. A code other than 0 means that it did not
    // start, and entering the event loop would then wait for nothing.
    if (started != 0)
        return started;
    // The work runs on the event loop, so the job's final code is the one the application quits
    // with, not the routine's.
    return QApplication::exec();
}

} // namespace

// Takes the names from the table itself, in its order, so a new row shows up here without a second
// list to maintain.
const QStringList &commandLineOptions()
{
    static const QStringList options = [] {
        QStringList out;
        for (const Row &row : rows())
            out << QString::fromLatin1(row.option);
        return out;
    }();
    return options;
}

namespace {

struct Found
{
    // Points into the static table and is null when no row matched; the other two members mean
    // something only when it is set.
    const Row *row = nullptr;
    QStringList list;
    qsizetype index = -1;
};

// For "Tarnwick --python-run a.py --usage-selftest" the cut list is just the program's name, so
// the self-test row finds nothing and the script row matches. For "Tarnwick --gdtf-to-library x
// --python-run a.py" the library row matches first, with a list that ends after "x".
Found findRow(const QStringList &arguments)
{
    const qsizetype scriptIndex = arguments.indexOf(QStringLiteral("--python-run"));
    const QStringList beforeScript = scriptIndex >= 0 ? arguments.mid(0, scriptIndex) : arguments;
    const std::vector<Row> &table = rows();
    for (size_t r = 0; r < table.size(); ++r) {
        const Row &row = table[r];
        // The list that was searched goes into the result, so the readers cannot pick up values
        // from behind the script either.
        const QStringList &list = r < rowsBeforeScript() ? beforeScript : arguments;
        const qsizetype index = list.indexOf(QString::fromLatin1(row.option));
        const bool present = row.test == Test::Position ? index > 0 : index >= 0;
        if (present)
            return {&row, list, index};
    }
    return {};
}

} // namespace

// An empty result means that no option of the table was given. A job that ran, failed or was
// refused gives its code, so the caller has to test for a value and not for a code of 0.
std::optional<int> dispatchCommandLine(const QStringList &arguments, const DispatchHooks &hooks)
{
    const Found found = findRow(arguments);
    if (!found.row)
        return std::nullopt;
    return runRow(*found.row, found.list, found.index, hooks);
}

// Uses the same lookup as dispatchCommandLine, so the two agree on which job is meant. It runs no
// reader, so it is true even for a job whose arguments will be refused, and false when no option
// matches.
bool namesWindowlessJob(const QStringList &arguments)
{
    const Found found = findRow(arguments);
    return found.row && found.row->window == WindowUse::None;
}

} // namespace VRO
