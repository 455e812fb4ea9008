/*
 * Sets up a small document in C++ and drives it with Python through runScript. Drawing fills the
 * document in one transaction, makes it the host's active document and builds a prelude that binds
 * its objects to Python names; each run puts that prelude before the test's source. The
 * hostile-value helpers generate a script that tries calls with bad arguments and prints those
 * wrongly accepted. A run given a key leaves a namespace that execOutsideRun can reach later, so
 * the keyed run has to come first.
 */
#pragma once

// A drawing with one object of each kind the object API tests reach, and the
// Python helpers every script of those tests starts with.
#include "scripting/Bridge.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"

#include "support/DocumentState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace objectapi {

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;

// Helpers every script gets: `raises(kind, text, fn)` fails the run unless fn
// raises exactly that kind with exactly that text (None: any text).
inline const char *const kPrelude = R"PY(
import math
import vro
doc = vro.doc()
def raises(kind, text, fn):
    try:
        fn()
    except kind as e:
        got = e.args[0] if e.args else ''
        if text is not None and got != text:
            raise AssertionError('%s: wanted %r, got %r' % (kind.__name__, text, got))
        return
    except BaseException as e:
        raise AssertionError('wanted %s(%r), got %s(%r)' % (kind.__name__, text, type(e).__name__, str(e)))
    raise AssertionError('no %s(%r)' % (kind.__name__, text))
EDITS = 'vro: edits must run inside a script run (console, script, command or tool)'
)PY";

// Points the shared host() at its own document and clears that hook when destroyed. Keep one alive
// at a time: a second would take over the hook, and whichever ended first would clear it for both.
struct Drawing
{
    Drawing()
    {
        registerDocumentTypes();
        // All objects are added in one transaction, so the whole setup is a single commit.
        doc.openTransaction(QStringLiteral("setup"));
        model = doc.addObject<GeneralSceneDescription>();
        paper = doc.addObject<PaperProperties>();
        paper->setLabel(QStringLiteral("Sheet 1"));
        sheet = doc.addObject<GeneralSceneDescription>();
        sheet->paperSetupLink().setLink(paper);
        doc.setActiveContainer(model);
        layer = doc.addObject<DesignLayer>();
        layer->setLabel(QStringLiteral("Lighting"));
        type = doc.addObject<ObjectType>();
        arc = doc.addObject<ArcObject>();
        fixture = doc.addObject<LightingDevice>();
        viewport = doc.addObject<Viewport>();
        polyline = doc.addObject<PolylineObject>();
        composite = doc.addObject<CompositeObject>();
        part = doc.addObject<LineObject>();
        composite->addChild(part);
        group = doc.addObject<SceneGroup>();
        child = doc.addObject<LineObject>();
        child->setEndPoint({1000.0, 0.0, 0.0});
        // Membership is stored on both sides, as a child link on the group and a parent link on
        // the child, and both have to be set to agree.
        group->childrenLink().addLink(child);
        child->parentGroupLink().setLink(group);
        mesh = doc.addObject<SceneObject3D>();
        // The cast is unchecked: it relies on SceneObject3D having both bounds under these names
        // as vector attributes.
        static_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMin")))->setValue({-10, -20, 0});
        static_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMax")))->setValue({10, 20, 30});
        AttributeDefinition slot;
        slot.key = QStringLiteral("mvrColorXyY");
        fixture->addDynamicAttribute(slot);
        doc.commitTransaction();
        // Captures this, so the Drawing must stay where it was built until its destructor clears
        // the hook.
        host().activeDocument = [this] { return &doc; };
        // Runs last because it reads the id of every named object.
        prelude = makeNames();
    }
    ~Drawing() { host().activeDocument = nullptr; }

    // Made once: undo may free the objects the pointers name.
    QString makeNames() const
    {
        // The helpers come first because the lines added below use the doc they define.
        QString text = QString::fromLatin1(kPrelude);
        // type_ carries an underscore so that it does not hide Python's type, which raises() calls
        // for its messages.
        const std::pair<const char *, DocumentObject *> objects[] = {
            {"model", model}, {"sheet", sheet},         {"layer", layer},       {"type_", type},
            {"arc", arc},     {"fixture", fixture},     {"viewport", viewport}, {"polyline", polyline},
            {"part", part},   {"composite", composite}, {"group", group},       {"child", child},
            {"mesh", mesh},
        };
        for (const auto &[name, object] : objects)
            text += QStringLiteral("%1 = doc.get('%2')\n").arg(QLatin1String(name), object->id().toString());
        return text;
    }

    // The prelude runs again every time, so a script that rebinds or deletes one of its names does
    // not affect the next run, even under the same key.
    ScriptResult run(const QString &source, const QString &key = QString())
    {
        RunOptions options;
        options.namespaceKey = key;
        return runScript(&doc, prelude + source, options);
    }

    Document doc;
    QString prelude;
    GeneralSceneDescription *model = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    PaperProperties *paper = nullptr;
    DesignLayer *layer = nullptr;
    ObjectType *type = nullptr;
    ArcObject *arc = nullptr;
    LightingDevice *fixture = nullptr;
    Viewport *viewport = nullptr;
    PolylineObject *polyline = nullptr;
    CompositeObject *composite = nullptr;
    LineObject *part = nullptr;
    SceneGroup *group = nullptr;
    LineObject *child = nullptr;
    SceneObject3D *mesh = nullptr;
};

// A Python literal of a line of test code (which holds no double quote).
inline QString pyLiteral(const QString &code)
{
    EXPECT_FALSE(code.contains(QLatin1Char('"')) || code.contains(QLatin1Char('\\'))) << code.toStdString();
    return QLatin1Char('"') + code + QLatin1Char('"');
}

// Python that runs `code` with V bound to each hostile value and prints the
// calls that took a value `acceptsWhen` does not allow.
struct HostileCall
{
    // Python statement that uses V; it sees the script's globals, so it can use names set up
    // earlier.
    const char *code;
    // Python expression in V, pasted in as the body of a lambda. It is evaluated only when the
    // call did not raise.
    const char *acceptsWhen;
};

// Tries every value with every call. The values are Python source and go in unquoted, while the
// code is quoted for exec: the value None with the condition V is None ends in None, lambda V: V
// is None.
inline QString hostileCalls(const QStringList &values, const std::vector<HostileCall> &calls)
{
    // num() leaves out bool, which Python counts as an int, and also nan and the infinities. V is
    // passed in a separate locals dict, so assignments made by the tried code do not leak into
    // later attempts. Any ordinary exception counts as a refusal, whatever its type.
    QString source = QStringLiteral(
        "failures = []\n"
        "def num(V):\n"
        "    return isinstance(V, (int, float)) and not isinstance(V, bool) and math.isfinite(V)\n"
        "def attempt(code, V, accepts):\n"
        "    try:\n"
        "        exec(code, globals(), {'V': V})\n"
        "    except Exception:\n"
        "        return\n"
        "    if not accepts(V):\n"
        "        failures.append((code, repr(V)[:40]))\n");
    for (const QString &value : values)
        for (const HostileCall &call : calls)
            source += QStringLiteral("attempt(%1, %2, lambda V: %3)\n")
                          .arg(pyLiteral(QLatin1String(call.code)), value, QLatin1String(call.acceptsWhen));
    // Prints only failures, so a caller checks for empty output.
    return source + QStringLiteral("for f in failures: print(f)\n");
}

// Does not stop the test on failure; what tells several runs in one test apart.
inline void expectRuns(Drawing &d, const char *what, const QString &source, const QString &key = QString())
{
    const ScriptResult result = d.run(source, key);
    EXPECT_TRUE(result.ok) << what << "\n" << result.error.toStdString();
}

// Runs Python in a persistent namespace outside any script run, as a
// console line left over from an earlier run would reach the objects.
inline void execOutsideRun(const QString &key, const QString &source)
{
    QHash<QString, py::object> *table = detail::namespaces();
    // Needs an earlier run with the same key. A failed assertion returns from this helper only,
    // not from the test that called it.
    ASSERT_TRUE(table && table->contains(key));
    // Borrowing adds a reference, so the dict stays alive while the code runs even if the table
    // drops its entry.
    py::dict ns = py::reinterpret_borrow<py::dict>(table->value(key));
    try {
        py::exec(source.toStdString(), ns);
    } catch (const py::error_already_set &e) {
        // An uncaught Python error becomes a test failure here, so expected errors must be caught
        // in the source, for instance with raises() from the prelude.
        ADD_FAILURE() << e.what();
    }
}

} // namespace objectapi
