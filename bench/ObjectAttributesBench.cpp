// Costs of the Object Attributes dock over a large selection of lighting
// devices: rebuilding it for the selection, and one row edit applied to every
// selected device in one undo step.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/Scene.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/LightingDevice.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/attributes/TransformSpinBox.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace {

struct Rig
{
    explicit Rig(int count)
    {
        VRO::registerDocumentTypes();
        space = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        auto *layer = static_cast<VRO::DesignLayer *>(doc.addObject(std::make_unique<VRO::DesignLayer>()));
        layer->setName(QStringLiteral("Rig"));
        scene.addDesignLayer(layer);
        // A user schema of a few fields in one category, as a rig's fixtures carry.
        VRO::AttributeDefinition power;
        power.key = QStringLiteral("Power");
        power.category = true;
        for (const char *key : {"Watts", "Circuit", "Dimmer", "Gel"}) {
            VRO::AttributeDefinition field;
            field.key = QString::fromLatin1(key);
            field.type = field.key == QLatin1String("Watts") ? VRO::AttributeType::Float : VRO::AttributeType::Text;
            power.children.push_back(field);
        }
        for (int i = 0; i < count; ++i) {
            auto device = std::make_unique<VRO::LightingDevice>();
            device->setLocation({i * 100.0, 0, 0});
            device->applySchema({power});
            space->addMember(device.get());
            selection << doc.addObject(std::move(device));
        }
    }
    VRO::Document doc;
    VRO::Scene scene;
    VRO::GeneralSceneDescription *space = nullptr;
    QList<VRO::DocumentObject *> selection;
};

// The dock bound to the rig with its selection shown, the old rows gone.
void showSelection(VRO::ObjectAttributesPanel &panel, Rig &rig)
{
    panel.setDocument(&rig.doc);
    panel.setScene(&rig.scene);
    panel.setObjects(rig.selection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AttributesRebuild(benchmark::State &state)
{
    ensureBenchApplication();
    Rig rig(int(state.range(0)));
    VRO::ObjectAttributesPanel panel;
    showSelection(panel, rig);
    for (auto _ : state) {
        panel.rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(AttributesRebuild)->Arg(1000)->Unit(benchmark::kMillisecond);

void AttributesEditAll(benchmark::State &state)
{
    ensureBenchApplication();
    Rig rig(int(state.range(0)));
    VRO::ObjectAttributesPanel panel;
    showSelection(panel, rig);
    auto *z = panel.findChild<VRO::TransformSpinBox *>(QStringLiteral("transform-0-2"));
    double value = 0;
    for (auto _ : state)
        z->setValue(++value);
    state.counters["steps"] = double(rig.doc.undoStackNames().size());
}
BENCHMARK(AttributesEditAll)->Arg(1000)->Unit(benchmark::kMillisecond);

// The Width row of 1 000 rectangles: each typed width is written through
// every rectangle's own scale in one undo step.
void AttributesDimensionsEditAll(benchmark::State &state)
{
    ensureBenchApplication();
    Rig rig(0);
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto rect = std::make_unique<VRO::RectangleObject>();
        rect->setCorner1({-50, -20, 0});
        rect->setCorner2({50, 20, 0});
        rect->setScale({1.0 + i % 3, 1, 1});
        rig.space->addMember(rect.get());
        rig.selection << rig.doc.addObject(std::move(rect));
    }
    VRO::ObjectAttributesPanel panel;
    showSelection(panel, rig);
    auto *width = panel.findChild<VRO::TransformSpinBox *>(QStringLiteral("dimension-width"));
    double value = 10;
    for (auto _ : state) {
        width->setValue(++value);
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(AttributesDimensionsEditAll)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
