#pragma once

// A drawing built object by object for the reading bindings (vro.inspect and
// vro.check), and a run that checks those bindings left it untouched.
#include "scripting/Bridge.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/Actor.h"

#include "ObjectApiFixture.h"
#include "support/DocumentState.h"

#include <gtest/gtest.h>

namespace inspecttest {

using namespace VRO;
using namespace VRO::Scripting;


// Stored attributes by name, as a file or an importer writes them.
template <typename A, typename V>
void setStored(DocumentObject *object, const char *name, const V &value)
{
    auto *attribute = dynamic_cast<A *>(object->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value);
}

// An object's id as a Python string literal.
inline QString id(const DocumentObject *object)
{
    return QLatin1Char('\'') + object->id().toString() + QLatin1Char('\'');
}

struct Plan
{
    Plan()
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("setup"));
        model = doc.addObject<GeneralSceneDescription>();
        paper = doc.addObject<PaperProperties>();
        paper->setLabel(QStringLiteral("Sheet 1"));
        sheet = doc.addObject<GeneralSceneDescription>();
        sheet->paperSetupLink().setLink(paper);
        doc.setActiveContainer(model);
        doc.commitTransaction();
        host().activeDocument = [this] { return &doc; };
    }
    ~Plan() { host().activeDocument = nullptr; }

    // Every object added between begin() and end() lands in one setup step.
    void begin() { doc.openTransaction(QStringLiteral("build")); }
    void end() { doc.commitTransaction(); }

    // A text with a fixed box, its top-left at (x, y) mm (plan Y up).
    TextObject *text(const QString &plain, double x, double y, double wMm = 0, double hMm = 0)
    {
        auto *t = doc.addObject<TextObject>();
        t->setRichText(bridge::plainTextToHtml(plain));
        t->setLocation({x * 10.0, -y * 10.0, 0.0});
        t->setWidth(wMm * 10.0);
        t->setHeight(hMm * 10.0);
        return t;
    }
    // A rectangle from (x, y) mm, w by h mm, growing right and up.
    RectangleObject *rect(double x, double y, double w, double h)
    {
        auto *r = doc.addObject<RectangleObject>();
        r->setLocation({(x + w / 2) * 10.0, -(y + h / 2) * 10.0, 0.0});
        r->setCorner1({-w * 5.0, -h * 5.0, 0.0});
        r->setCorner2({w * 5.0, h * 5.0, 0.0});
        return r;
    }
    LineObject *line(double x0, double y0, double x1, double y1)
    {
        auto *l = doc.addObject<LineObject>();
        l->setStartPoint({x0 * 10.0, -y0 * 10.0, 0.0});
        l->setEndPoint({x1 * 10.0, -y1 * 10.0, 0.0});
        return l;
    }
    // Out of its canvas into the list, linked back to its new owner.
    void attach(AttributeLinkList &list, AttributeLink &back, DocumentObject *owner, DocumentObject *object)
    {
        doc.detachFromContainers(object);
        list.addLink(object);
        back.setLink(owner);
    }
    void toDefinition(Asset *asset, SceneObject *object)
    {
        attach(asset->childObjects(), object->parentAssetLink(), asset, object);
    }
    Asset *definition(const QString &name)
    {
        auto *asset = doc.addObject<Asset>();
        asset->setName(name);
        return asset;
    }
    Actor *instance(Asset *asset, double x, double y)
    {
        auto *a = doc.addObject<Actor>();
        a->assetDef().setLink(asset);
        a->setLocation({x * 10.0, -y * 10.0, 0.0});
        return a;
    }
    void intoGroup(SceneGroup *group, SceneObject *member)
    {
        attach(group->childrenLink(), member->parentGroupLink(), group, member);
    }

    ScriptResult run(const QString &source) { return runScript(&doc, QString::fromLatin1(objectapi::kPrelude) + source, RunOptions()); }

    // Runs the script and checks that it succeeded and changed nothing: no
    // undo step, no modified flag, every attribute as it was.
    void runReading(const char *what, const QString &source)
    {
        const std::string before = test::documentState(doc);
        const QStringList undo = doc.undoStackNames();
        const bool modified = doc.isModified();
        const ScriptResult result = run(source);
        EXPECT_TRUE(result.ok) << what << "\n" << result.error.toStdString() << result.output.toStdString();
        EXPECT_EQ(test::documentState(doc), before) << what;
        EXPECT_EQ(doc.undoStackNames(), undo) << what;
        EXPECT_EQ(doc.isModified(), modified) << what;
    }

    // Each call must raise that kind (and text, unless null) and leave the
    // document with as many objects as before.
    struct Refusal
    {
        const char *kind;
        const char *message;
        const char *call;
    };
    template <std::size_t N>
    void expectRefused(const QString &names, const Refusal (&cases)[N])
    {
        const std::size_t before = doc.objects().size();
        for (const Refusal &c : cases) {
            const QString text = c.message ? QStringLiteral("\"%1\"").arg(QLatin1String(c.message)) : QStringLiteral("None");
            const ScriptResult result = run(
                names + QStringLiteral("raises(%1, %2, lambda: %3)\n").arg(QLatin1String(c.kind), text, QLatin1String(c.call)));
            EXPECT_TRUE(result.ok) << c.call << "\n" << result.error.toStdString();
            EXPECT_EQ(doc.objects().size(), before) << c.call;
        }
    }

    Document doc;
    GeneralSceneDescription *model = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    PaperProperties *paper = nullptr;
};

} // namespace inspecttest
