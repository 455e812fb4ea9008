/*
 * Drives the snap and preferences dialogs through their widgets and handlers, without showing
 * them. Each dialog is built on an engine or a config, its widgets are read or changed, and then
 * onAccepted or reject decides whether the values go back. Accepting preferences also writes to
 * settings that outlive the dialog, so several tests load them again to see what was stored. The
 * MCP file and the scene unit are shared as well, and the tests that change them put them back at
 * the end.
 */
#include "app/PreferencesDialog.h"
#include "tools/snapping/SnapSensitivityDialog.h"
#include "automation/config/McpConfig.h"
#include "scene/data/document/SceneUnits.h"
#include "settings/AppConfig.h"
#include "tools/SnapEngine.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>

using namespace VRO;

// The slider counts tenths of the box: 2.0 shows as 20. Strengths outside 0.1 to 200 are pulled to
// the nearest limit, so 0.05 shows as 0.1 with the slider at 1, and 500 as 200 with the slider at
// 2000.
TEST(SnapSensitivityDialog, ShownValuesFollowTheEngineAndItsLimits)
{
    const struct { double strength; int slider; double box; } cases[] = {
        {2.0, 20, 2.0}, {0.05, 1, 0.1}, {100.0, 1000, 100.0}, {500.0, 2000, 200.0},
    };
    for (const auto &c : cases) {
        SnapEngine engine;
        engine.onLineStrength = c.strength;
        SnapSensitivityDialog dialog(&engine, nullptr);
        EXPECT_EQ(dialog.onLineSlider->value(), c.slider) << c.strength;
        EXPECT_DOUBLE_EQ(dialog.onLineSpin->value(), c.box) << c.strength;
        // Accepting writes the shown value back, so an engine that held 500 holds 200 afterwards.
        dialog.onAccepted();
        EXPECT_DOUBLE_EQ(engine.onLineStrength, c.box) << c.strength;
    }
}

// The link works both ways at ten slider steps to one unit: 1234 gives 123.4, and 55.5 gives 555.
TEST(SnapSensitivityDialog, SliderAndBoxFollowEachOther)
{
    SnapEngine engine;
    SnapSensitivityDialog dialog(&engine, nullptr);
    dialog.endpointSlider->setValue(1234);
    EXPECT_DOUBLE_EQ(dialog.endpointSpin->value(), 123.4);
    dialog.endpointSpin->setValue(55.5);
    EXPECT_EQ(dialog.endpointSlider->value(), 555);
}

TEST(SnapSensitivityDialog, ResetWritesOnlyOnOk)
{
    // The engine starts with values that differ from the defaults, so each outcome can be told
    // apart: cancelling keeps 7, 8, 9 and 10, while OK stores 100, 80, 100 and 5.
    for (const bool ok : {false, true}) {
        SnapEngine engine;
        engine.enabled = true;
        engine.midpoints = false;
        engine.endpointStrength = 7;
        engine.intersectionStrength = 8;
        engine.midpointStrength = 9;
        engine.onLineStrength = 10;
        SnapSensitivityDialog dialog(&engine, nullptr);
        dialog.onReset();
        if (ok)
            dialog.onAccepted();
        else
            dialog.reject();
        const double expected[] = {ok ? 100.0 : 7.0, ok ? 80.0 : 8.0, ok ? 100.0 : 9.0, ok ? 5.0 : 10.0};
        EXPECT_DOUBLE_EQ(engine.endpointStrength, expected[0]);
        EXPECT_DOUBLE_EQ(engine.intersectionStrength, expected[1]);
        EXPECT_DOUBLE_EQ(engine.midpointStrength, expected[2]);
        EXPECT_DOUBLE_EQ(engine.onLineStrength, expected[3]);
        // Reset concerns the four strengths alone; both switches keep the values set above, even
        // after OK.
        EXPECT_TRUE(engine.enabled);
        EXPECT_FALSE(engine.midpoints);
    }
}

TEST(PreferencesDialog, UndoStepsClampAndOkStoresWhatIsShown)
{
    // The box accepts 0 to 10000, so a stored 25000 shows as 10000 and -5 as 0.
    const struct { int stored; int shown; } cases[] = {{25000, 10000}, {-5, 0}, {100, 100}};
    for (const auto &c : cases) {
        AppConfig config;
        config.maxSavedUndoSteps = c.stored;
        PreferencesDialog dialog(config, nullptr);
        EXPECT_EQ(dialog.undoStepsSpin->value(), c.shown);
        dialog.onAccepted();
        EXPECT_EQ(config.maxSavedUndoSteps, c.shown);
        // Loaded afresh, which shows that OK saved the clamped number and did not just change the
        // config in memory.
        EXPECT_EQ(AppConfig::load().maxSavedUndoSteps, c.shown);
    }
}

// The config's enum values carry Direct3D names, but the user must see OpenGL and Vulkan instead.
// Neither the entries nor the tooltip may let the internal name through.
TEST(PreferencesDialog, TheGraphicsBackendNamesWhatThisComputerDrawsWith)
{
    for (const auto backend : {AppConfig::RhiBackend::Direct3D11, AppConfig::RhiBackend::Direct3D12}) {
        AppConfig config;
        config.rhiBackend = backend;
        PreferencesDialog dialog(config, nullptr);
        ASSERT_EQ(dialog.backendCombo->count(), 2);
        EXPECT_EQ(dialog.backendCombo->itemText(0), QStringLiteral("OpenGL (default)"));
        // The second entry is there even where that backend cannot be used; only its text changes,
        // so there are two entries on any computer.
        EXPECT_EQ(dialog.backendCombo->itemText(1), d3d12BackendAvailable()
                                                        ? QStringLiteral("Vulkan")
                                                        : QStringLiteral("Vulkan (unavailable on this computer)"));
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(dialog.backendCombo->itemText(i).contains(QStringLiteral("Direct3D")));
        EXPECT_FALSE(dialog.backendCombo->toolTip().contains(QStringLiteral("Direct3D")));
        // The combo index is the enum's number, so the order of the entries has to match the order
        // of the enum values.
        EXPECT_EQ(dialog.backendCombo->currentIndex(), int(backend));
        dialog.onAccepted();
        EXPECT_EQ(AppConfig::load().rhiBackend, backend) << "the stored value keeps its name";
    }
}

TEST(PreferencesDialog, CancelWritesNothingAndOkTrimsTheWorkgroupFolder)
{
    // A known starting value, so the test can tell an untouched setting from one that was
    // overwritten.
    QSettings().setValue(QStringLiteral("Library/workgroupDir"), QStringLiteral("/before"));
    AppConfig config;
    config.autosaveOnClose = true;
    {
        PreferencesDialog dialog(config, nullptr);
        dialog.autoSaveCheck->setChecked(false);
        dialog.workgroupDirEdit->setText(QStringLiteral("  /shared/lib  "));
        // Both edits are dropped: the flag in the config stays true and the stored folder stays
        // "/before".
        dialog.reject();
    }
    EXPECT_TRUE(config.autosaveOnClose);
    EXPECT_EQ(QSettings().value(QStringLiteral("Library/workgroupDir")).toString(), QStringLiteral("/before"));
    {
        PreferencesDialog dialog(config, nullptr);
        // A new dialog reads the stored folder, so the text typed into the cancelled one must not
        // appear.
        EXPECT_EQ(dialog.workgroupDirEdit->text(), QStringLiteral("/before"));
        dialog.autoSaveCheck->setChecked(false);
        dialog.workgroupDirEdit->setText(QStringLiteral("  /shared/lib  "));
        dialog.unitsCombo->setCurrentIndex(2);
        dialog.onAccepted();
    }
    EXPECT_FALSE(config.autosaveOnClose);
    EXPECT_EQ(QSettings().value(QStringLiteral("Library/workgroupDir")).toString(), QStringLiteral("/shared/lib"));
    // The unit is applied to the shared SceneUnits at once, with the combo index used as the
    // unit's number.
    EXPECT_EQ(int(SceneUnits::instance()->unit()), 2);
    // SceneUnits is one instance for the whole process, so unit 0 is set again for the tests that
    // follow.
    SceneUnits::instance()->setUnit(SceneUnits::Unit(0));
}

// The address and the token are shown only if the file exists, the server is enabled and the token
// is not empty. Each of the other three rows breaks one of these conditions and must give the
// "off" label instead.
TEST(PreferencesDialog, EndpointRowsFollowTheServersFile)
{
    struct Case
    {
        const char *name;
        bool write;
        bool enabled;
        const char *token;
        bool rows;
    };
    const Case cases[] = {
        {"no file", false, false, "", false},
        {"running", true, true, "00112233445566778899aabbccddeeff", true},
        {"disabled", true, false, "00112233445566778899aabbccddeeff", false},
        {"no token", true, true, "", false},
    };
    for (const Case &c : cases) {
        // Clears a file left by the previous row; otherwise "no file" would depend on what ran
        // before.
        mcp::McpConfig::remove();
        if (c.write) {
            mcp::McpConfig config;
            config.enabled = c.enabled;
            config.port = 7335;
            config.token = QString::fromLatin1(c.token);
            ASSERT_TRUE(config.write());
        }
        AppConfig cfg;
        // Built after the file is in place, since the rows are checked without any later refresh.
        PreferencesDialog dialog(cfg, nullptr);
        QStringList fields;
        // Editable fields such as the workgroup folder are left out by the read-only test, which
        // leaves the address and the token, in that order.
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            if (edit->isReadOnly())
                fields << edit->text();
        bool offLabel = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            offLabel = offLabel || label->text().startsWith(QStringLiteral("The server is off."));
        EXPECT_EQ(offLabel, !c.rows) << c.name;
        if (c.rows) {
            // The port comes from the file: 7335 there appears in the address.
            EXPECT_EQ(fields, (QStringList{"http://127.0.0.1:7335/mcp", QString::fromLatin1(c.token)})) << c.name;
        } else {
            EXPECT_TRUE(fields.isEmpty()) << c.name;
        }
    }
    mcp::McpConfig::remove();
}

TEST(PreferencesDialog, SetupGuideNamesTheRelayTwice)
{
    const QString text = PreferencesDialog::setupGuideText(QStringLiteral("C:\\Apps\\X\\plotrelay.exe"));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Please connect my AI client to VRO Quillet's MCP server by following the guide below.\n\nOn this computer "
        "the relay is:\n  C:\\Apps\\X\\plotrelay.exe\n(written with doubled backslashes for JSON: "
        "C:\\\\Apps\\\\X\\\\plotrelay.exe)\n\n---\n\n")))
        << text.left(300).toStdString();
    // The guide itself follows, from the program's resources.
    EXPECT_TRUE(text.contains(QStringLiteral("# Connecting an AI assistant to VRO Quillet")));
    // Forward slash and no .exe: this is the path on the system the test runs on, unlike the
    // sample path above.
    EXPECT_TRUE(PreferencesDialog::relayProgramPath().endsWith(QStringLiteral("/plotrelay")));
}
