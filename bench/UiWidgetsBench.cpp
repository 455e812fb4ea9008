// Costs of the theme and the shared editor widgets: regenerating the style
// sheet, building the colour square's field image, building an attribute row
// over a full selection and refreshing it after one change.
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "widgets/editors/AttributeWidgetBuilder.h"
#include "widgets/editors/ColorPicker.h"
#include "widgets/theme/ThemeManager.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {


class BenchObject : public VRO::DocumentObject
{
public:
    // Runs after the width member has been constructed, so the address handed to addAttribute is
    // that of a live attribute.
    BenchObject() { addAttribute(&width, QStringLiteral("Width")); }
    QString typeName() const override { return QStringLiteral("BenchObject"); }
    VRO::AttributeFloat width;
};

void BM_GenerateStyleSheet(benchmark::State &state)
{
    ensureBenchApplication();
    const VRO::ThemeManager &manager = VRO::ThemeManager::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.generateStyleSheet());
}
BENCHMARK(BM_GenerateStyleSheet);

void BM_MakeSvImage(benchmark::State &state)
{
    // The same side is passed twice, so going from 128 to 256 takes the image from 16 384 to 65
    // 536 pixels, and the two figures show how the cost grows with area.
    const int side = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::makeSvImage(200, side, side));
}
BENCHMARK(BM_MakeSvImage)->Arg(128)->Arg(256);

// The rows hold bare pointers to attributes inside objects handed over to the document. Members
// are destroyed in reverse order, so host, with any child widget still in it, goes before the
// document.
struct RowScene
{
    VRO::Document document;
    QList<VRO::EditableAttribute> rows;
    QWidget host;

    explicit RowScene(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto *object = static_cast<BenchObject *>(document.addObject(std::make_unique<BenchObject>()));
            VRO::EditableAttribute row;
            row.label = QStringLiteral("Width");
            row.attribute = &object->width;
            rows.append(row);
        }
    }
};

void BM_BuildNumberRow(benchmark::State &state)
{
    ensureBenchApplication();
    RowScene scene(int(state.range(0)));
    for (auto _ : state) {
        // Building and deleting are both timed, and no row is left over for the next pass.
        QWidget *row = VRO::AttributeWidgetBuilder::buildRow(scene.rows, &scene.document, &scene.host);
        delete row;
    }
}
BENCHMARK(BM_BuildNumberRow)->Arg(1)->Arg(64)->Arg(1000);

// One edit on every target of a 64-object row: 64 change signals, each
// refreshing the row's box.
void BM_EditAndRefreshRow(benchmark::State &state)
{
    ensureBenchApplication();
    RowScene scene(64);
    QWidget *row = VRO::AttributeWidgetBuilder::buildRow(scene.rows, &scene.document, &scene.host);
    double value = 0;
    for (auto _ : state) {
        // Rises by one on each pass, 1, 2, 3, so no pass writes the value that the pass before
        // left in the attributes.
        value += 1;
        scene.document.openTransaction(QStringLiteral("Bench"));
        for (const VRO::EditableAttribute &r : scene.rows)
            static_cast<VRO::AttributeFloat *>(r.attribute)->setValue(value);
        scene.document.commitTransaction();
    }
    // Deleted here, while the document and the attributes it was built over still exist.
    delete row;
}
BENCHMARK(BM_EditAndRefreshRow);

} // namespace
