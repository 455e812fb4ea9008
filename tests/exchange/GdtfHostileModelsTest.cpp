// A GDTF whose model the model library crashes on, or converts without end,
// never reaches a conversion that could take the program down: a model that
// is not what its place says is refused with the reason, one past the bounds
// is imported without its conversion, and the import goes on.
#include "ExchangeTestSupport.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "mesh/model/BalsamConverter.h"
#include "storage/UserLibraryStore.h"
#include "tests/mesh/model/HostileModels.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;

namespace {

TEST(GdtfHostileModels, AModelThatCannotBeConvertedSafelyIsLeftUnconverted)
{
    // The library converts models only where Qt's converter is installed.
    ASSERT_FALSE(BalsamConverter::executablePath().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath("lib/user_assets.db")));
    const QString id = QStringLiteral("gdtf-00000000-0000-0000-0000-000000000001");
    struct Case
    {
        const char *what;
        QByteArray model;
        const char *refusal; // the reason the fixture is refused, or none
    };
    const Case cases[] = {
        {"Collada nested 100 000 deep in a GLB's place", vro_test::deepCollada(100000),
         "model \"base\" is not a glTF model."},
        {"a GLB placing one mesh 65 000 times", vro_test::glbPlacingOneMesh(65000), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray gdtf = vro_test::makeZip({{"description.xml", vro_test::gdtfFixture("desc_head.xml"), true},
                                                   {"models/gltf/base.glb", c.model, true}});
        const GdtfLibraryImporter::Result r = GdtfLibraryImporter::importToLibrary(gdtf, &store, nullptr);
        if (c.refusal) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.contains(QLatin1String(c.refusal))) << r.error.toStdString();
        } else {
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.assetId, id);
        }
        EXPECT_FALSE(store.hasBalsamOutput(id, QStringLiteral("base")));
    }
    // A sound model in the same place converts.
    const GdtfLibraryImporter::Result sound = GdtfLibraryImporter::importToLibrary(
        vro_test::makeZip({{"description.xml", vro_test::gdtfFixture("desc_head.xml"), true},
                           {"models/gltf/base.glb", vro_test::gdtfFixture("box.glb"), false}}),
        &store, nullptr);
    ASSERT_TRUE(sound.ok) << sound.error.toStdString();
    EXPECT_TRUE(store.hasBalsamOutput(id, QStringLiteral("base")));
}

} // namespace
