/*
 * Runs Python sources against an in-memory drawing and turns what a commit leaves behind into text
 * lines, so that a scripted edit can be compared with direct C++ calls. The comparison builds two
 * drawings in turn from the same preparation, notes the ids present, runs the script in one and
 * the direct calls in the other, then matches the canonical lines one by one. Each drawing
 * installs its callbacks in the shared host() and clears them on destruction, so two drawings must
 * not be alive together.
 */
#pragma once

// A drawing for the operation bindings' suites: model space and a sheet, the
// helpers every script starts with, a library host that places fixtures, and
// a canonical form of a document for comparing a scripted commit with the
// operation the tool calls.
#include "ObjectApiFixture.h"

#include "scripting/LibraryArgs.h"

#include "tests/ops/OpsTestSupport.h"

#include <QRegularExpression>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace opscript {

using namespace VRO;
using namespace VRO::Scripting;
using namespace VRO::testing;

// Takes two numbers or two sequences of numbers; sequences of different length are never near.
// With the default tolerance near(1.0, 1.0000005) holds, as 5e-7 <= 1e-6, while a NaN on either
// side fails.
inline const char *const kNear = R"PY(
def near(a, b, tol=1e-6):
    if isinstance(a, (int, float)):
        return abs(a - b) <= tol
    return len(a) == len(b) and all(abs(p - q) <= tol for p, q in zip(a, b))
)PY";

// Must stay at one address for its whole life: the host callbacks capture `this`.
struct OpsDrawing
{
    OpsDrawing()
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("setup"));
        model = doc.addObject<GeneralSceneDescription>();
        auto *paper = doc.addObject<PaperProperties>();
        paper->setLabel(QStringLiteral("Sheet 1"));
        sheet = doc.addObject<GeneralSceneDescription>();
        // The link to the paper is what sets the sheet apart, as both containers are of the same
        // class.
        sheet->paperSetupLink().setLink(paper);
        doc.setActiveContainer(model);
        doc.commitTransaction();
        host().activeDocument = [this] { return &doc; };
        // The window's placement: a fixture of the Lighting Device type at
        // the point, inside the run's step.
        host().placeLibraryItem = [this](const QString &source, const QString &id, const QPointF &point) {
            // Recorded before the id is looked at, so refused placements are listed too; source
            // "user" and id "par64" give "user/par64".
            placements.push_back(source + QLatin1Char('/') + id);
            // This id plays the failing placement: a null id comes back and no fixture is made.
            if (id == QLatin1String("missing"))
                return UniqueId::createNull();
            LightingDevice *device = makeFixture(&doc, {point.x(), point.y(), 0.0});
            return device->id();
        };
        host().searchLibrary = [](const QString &text, const QString &type) {
            QList<LibraryHit> hits;
            const LibraryHit all[] = {
                {QStringLiteral("par64"), QStringLiteral("user"), QStringLiteral("PAR 64"),
                 QStringLiteral("Lighting Device"), QStringLiteral("Fixtures"), {QStringLiteral("wash")}},
                {QStringLiteral("tb1"), QStringLiteral("user"), QStringLiteral("Standard"),
                 QStringLiteral("title-block"), QString(), {}},
            };
            for (const LibraryHit &hit : all) {
                const QString wanted = text.trimmed();
                // The trimmed text may match part of the name or of a tag, in any case, while the
                // type must match whole. " WASH " finds PAR 64 by its tag; "standard" with type
                // "Lighting Device" finds nothing. An empty text or type does not filter.
                const bool textOk = wanted.isEmpty() || hit.name.contains(wanted, Qt::CaseInsensitive)
                    || std::any_of(hit.tags.cbegin(), hit.tags.cend(),
                                   [&](const QString &tag) { return tag.contains(wanted, Qt::CaseInsensitive); });
                if (textOk && (type.isEmpty() || hit.type.compare(type, Qt::CaseInsensitive) == 0))
                    hits.append(hit);
            }
            return hits;
        };
    }
    ~OpsDrawing()
    {
        // Two of these callbacks would otherwise outlive the drawing or the tests that expect
        // them; activeDocument would hand out a destroyed document.
        host().activeDocument = nullptr;
        host().placeLibraryItem = nullptr;
        host().searchLibrary = nullptr;
    }

    ScriptResult run(const QString &source)
    {
        // kNear ends in a newline, so the source starts at the left margin of its own line. Line
        // numbers in a traceback count the helpers as well.
        return runScript(&doc, QString::fromLatin1(objectapi::kPrelude) + QString::fromLatin1(kNear) + source,
                         RunOptions{});
    }

    void expectRuns(const char *what, const QString &source)
    {
        const ScriptResult result = run(source);
        EXPECT_TRUE(result.ok) << what << "\n" << result.error.toStdString() << result.output.toStdString();
    }

    template <typename F>
    void setUp(F &&change)
    {
        // Committed before any script runs, so the preparation stays out of the script's own step.
        doc.openTransaction(QStringLiteral("Setup"));
        change();
        doc.commitTransaction();
    }

    Document doc;
    // Both containers belong to `doc` and are gone with it.
    GeneralSceneDescription *model = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    std::vector<QString> placements;
};

// Every object not in `before`, in document order, attribute by attribute,
// with object ids replaced by their position among those objects, and how
// many of `before` are gone: two documents that made the same commits read
// the same.
inline std::vector<std::string> canonical(const Document &doc, const std::set<UniqueId> &before)
{
    std::vector<const DocumentObject *> objects;
    size_t kept = 0;
    for (const auto &object : doc.objects()) {
        if (before.count(object->id()))
            ++kept;
        else
            objects.push_back(object.get());
    }
    std::map<QString, QString> names;
    for (size_t i = 0; i < objects.size(); ++i) {
        const QString id = objects[i]->id().toString();
        names[id] = QStringLiteral("#%1").arg(i);
        // The same label is stored under the upper-case spelling, so an attribute that writes the
        // id that way still resolves.
        names[id.toUpper()] = names[id];
    }
    // Eight hex digits, a dash and 27 more digits or dashes make the 36 characters of an id, with
    // or without braces.
    static const QRegularExpression idPattern(QStringLiteral("\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f-]{27}\\}?"));
    // This entry is present even when nothing was added. With five ids in `before` and four still
    // found it reads "removed 1".
    std::vector<std::string> out{"removed " + std::to_string(before.size() - kept)};
    for (size_t i = 0; i < objects.size(); ++i) {
        QVariantMap attributes = objects[i]->attributesToVariantMap();
        // These two attributes take no part in the comparison; commits that differ only in them
        // read the same.
        attributes.remove(QStringLiteral("ModifiedAt"));
        attributes.remove(QStringLiteral("SortKey"));
        std::string line = objects[i]->typeName().toStdString() + ":";
        // QVariantMap iterates in key order, so the order of attributes cannot make two lines
        // differ.
        for (auto at = attributes.cbegin(); at != attributes.cend(); ++at) {
            QString text = QString::fromStdString(variantText(at.value()));
            QRegularExpressionMatchIterator it = idPattern.globalMatch(text);
            QString replaced;
            qsizetype last = 0;
            while (it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                QString bare = match.captured();
                bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
                replaced += text.mid(last, match.capturedStart() - last);
                // Only new objects have a label. An id of an object in `before`, or of none here,
                // becomes "#out", because its value would differ between two drawings.
                replaced += names.count(bare) ? names[bare] : (names.count(bare.toLower()) ? names[bare.toLower()]
                                                                                             : QStringLiteral("#out"));
                last = match.capturedEnd();
            }
            replaced += text.mid(last);
            line += " " + at.key().toStdString() + "=" + replaced.toStdString();
        }
        out.push_back(line);
    }
    return out;
}

// The document's last object of that class, or null.
template <typename T>
T *lastOf(const Document &doc)
{
    T *found = nullptr;
    // The scan goes on after a match so that a later one replaces it; objects of derived classes
    // match too.
    for (const auto &object : doc.objects())
        if (auto *typed = qobject_cast<T *>(object.get()))
            found = typed;
    return found;
}

// Holds ids rather than pointers, so the set stays usable after a commit deletes some of the
// objects.
inline std::set<UniqueId> idsOf(const Document &doc)
{
    std::set<UniqueId> out;
    for (const auto &object : doc.objects())
        out.insert(object->id());
    return out;
}

// The script's commit against the same calls made directly, each in a fresh
// drawing set up by `prepare`.
template <typename Prepare, typename Direct>
void expectSameCommit(const char *what, Prepare prepare, const QString &script, Direct direct)
{
    std::vector<std::string> scripted, tooled;
    {
        // The scope ends this drawing before the next is built; a later destructor would clear the
        // callbacks the second one had installed.
        OpsDrawing d;
        d.setUp([&] { prepare(d); });
        const std::set<UniqueId> before = idsOf(d.doc);
        d.expectRuns(what, script);
        scripted = canonical(d.doc, before);
    }
    {
        OpsDrawing d;
        d.setUp([&] { prepare(d); });
        const std::set<UniqueId> before = idsOf(d.doc);
        d.doc.openTransaction(QStringLiteral("Tool"));
        direct(d);
        d.doc.commitTransaction();
        tooled = canonical(d.doc, before);
    }
    // Entry 0 is the removed count, so more than one entry means the script added an object.
    // Without this, two commits that add nothing could pass as equal.
    EXPECT_GT(scripted.size(), 1u) << what;
    // Stops here on a mismatch, as the loop indexes both lists by the length of the first.
    ASSERT_EQ(scripted.size(), tooled.size()) << what;
    for (size_t i = 0; i < scripted.size(); ++i)
        EXPECT_EQ(scripted[i], tooled[i]) << what << " object " << i;
}

inline QString hostileScript(const std::vector<objectapi::HostileCall> &calls, const QString &setup)
{
    // Each entry is Python source, not a value. Among them are a byte that is not valid UTF-8, an
    // integer beyond 64 bits, finite floats that overflow when doubled, and True, which Python
    // also counts as an int.
    const QStringList values = {"None", "'x'", "float('nan')", "float('inf')", "1e308", "-1e308", "[0] * 100000",
                                "{}", "object()", "(1, 2, 3, 4)", "b'\\xff'", "10**30", "-1", "True"};
    return setup + objectapi::hostileCalls(values, calls);
}

} // namespace opscript
