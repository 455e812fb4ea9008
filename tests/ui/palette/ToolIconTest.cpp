#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/PlacementTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/RescaleTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>

#include <memory>

using namespace VRO;

namespace {

// The tools the workbenches show, and the ones the window and the asset
// editor make on their own.
struct EveryTool
{
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    std::vector<std::unique_ptr<Tool>> extra;
    QList<Tool *> tools;

    EveryTool()
    {
        for (const Workbench *bench :
             {static_cast<const Workbench *>(&design), static_cast<const Workbench *>(&paperwork)})
            for (const ToolSet *set : bench->toolSets())
                tools << set->tools();
        extra.push_back(std::make_unique<RescaleTool>());
        extra.push_back(std::make_unique<PlaceActorTool>());
        extra.push_back(std::make_unique<AlignDistributeTool>());
        extra.push_back(std::make_unique<GroupTool>());
        for (const auto &tool : extra)
            tools << tool.get();
    }
};

// Pixels of the icon drawn at 24 px that carry the colour asked for.
int inkedPixels(const QString &path, const QColor &colour)
{
    const QImage image = themedIcon(path, colour, 24).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128 && std::abs(pixel.red() - colour.red()) < 16 &&
                std::abs(pixel.green() - colour.green()) < 16 && std::abs(pixel.blue() - colour.blue()) < 16)
                ++inked;
        }
    return inked;
}

// Pixels inked in one picture and not in the other: a moved dot is a few,
// a different drawing many.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qAlpha(a.pixel(x, y)) > 128) != (qAlpha(b.pixel(x, y)) > 128) ? 1 : 0;
    return differing;
}

constexpr int kTellApart = 30;

} // namespace

// Every tool the workbenches show, and the ones made elsewhere, has a
// readable monochrome icon that takes the theme's colour.
TEST(ToolIcons, EveryToolHasAThemedIcon)
{
    EveryTool every;
    const QList<Tool *> &tools = every.tools;
    ASSERT_GT(tools.size(), 40);
    const QColor colour = ThemeManager::instance().palette().icon;
    for (const Tool *tool : std::as_const(tools)) {
        SCOPED_TRACE(tool->iconPath().toStdString());
        QFile file(tool->iconPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("currentColor"));
        EXPECT_FALSE(themedIcon(tool->iconPath(), colour, 24).isNull());
    }
}

// A tool set's buttons are told apart by their icons alone: no two tools of
// one set with icons of their own draw the same picture (Boolean 3D shows the
// 2D tool's icon on purpose).
TEST(ToolIcons, ToolsOfOneSetDrawIconsOfTheirOwn)
{
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    const QColor colour = ThemeManager::instance().palette().icon;
    int sets = 0;
    for (const Workbench *bench : {static_cast<const Workbench *>(&design), static_cast<const Workbench *>(&paperwork)})
        for (const ToolSet *set : bench->toolSets()) {
            ++sets;
            struct Drawn
            {
                QString text;
                QString path;
                QImage picture;
            };
            QList<Drawn> drawn;
            for (const Tool *tool : set->tools()) {
                const QImage image = themedIcon(tool->iconPath(), colour, 24)
                                         .pixmap(24, 24)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32);
                for (const auto &[other, path, picture] : std::as_const(drawn))
                    if (path != tool->iconPath())
                        EXPECT_GE(differingPixels(picture, image), kTellApart)
                            << bench->name().toStdString() << " / " << set->name().toStdString() << ": "
                            << other.toStdString() << " and " << tool->text().toStdString();
                drawn.append({tool->text(), tool->iconPath(), image});
            }
        }
    EXPECT_GE(sets, 8);
}

// The truss tool's mode strip shows a button per insertion mode: each one
// needs an icon of its own to be told apart.
TEST(ToolIcons, TrussInsertionModesHaveThemedIcons)
{
    TrussTool tool;
    const QList<Tool::InsertionMode> modes = tool.insertionModes();
    ASSERT_EQ(modes.size(), 2);
    const QColor colour = ThemeManager::instance().palette().icon;
    for (const Tool::InsertionMode &mode : modes) {
        SCOPED_TRACE(mode.label.toStdString());
        QFile file(mode.iconPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << mode.iconPath.toStdString();
        EXPECT_TRUE(file.readAll().contains("currentColor"));
        EXPECT_FALSE(themedIcon(mode.iconPath, colour, 24).isNull());
    }
    EXPECT_NE(modes.at(0).iconPath, modes.at(1).iconPath);
}

// The mode strip shows each insertion mode as an icon alone, so every mode's
// icon must exist, take the theme's colour in both themes, and differ from
// its siblings.
TEST(ToolIcons, EveryInsertionModeHasAThemedIcon)
{
    EveryTool every;
    // These tools' modes still share the tool's own icon, and their help
    // demonstrations are keyed by it.
    const auto sharesOneIcon = [](const Tool *tool) {
        return dynamic_cast<const SetOrigin2DTool *>(tool) || dynamic_cast<const Boolean2DTool *>(tool) ||
               dynamic_cast<const Boolean3DTool *>(tool) || dynamic_cast<const DataTagsTool *>(tool) ||
               dynamic_cast<const AnnotationTool *>(tool);
    };
    ThemeManager &themes = ThemeManager::instance();
    const std::string before(themes.palette().name);
    QList<QColor> colours;
    for (const char *theme : {"Dark", "Light"}) {
        themes.setTheme(theme);
        colours << themes.palette().icon;
    }
    themes.setTheme(before);
    ASSERT_NE(colours.at(0), colours.at(1));

    int checked = 0;
    for (const Tool *tool : std::as_const(every.tools)) {
        const QList<Tool::InsertionMode> modes = tool->insertionModes();
        QSet<QString> paths;
        for (const Tool::InsertionMode &mode : modes) {
            SCOPED_TRACE((tool->text() + QStringLiteral(" / ") + mode.label + QStringLiteral(": ") + mode.iconPath)
                             .toStdString());
            paths.insert(mode.iconPath);
            ++checked;
            QFile file(mode.iconPath);
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "icon file does not open";
                continue;
            }
            EXPECT_TRUE(file.readAll().contains("currentColor"));
            for (const QColor &colour : std::as_const(colours))
                EXPECT_GT(inkedPixels(mode.iconPath, colour), 10) << colour.name().toStdString();
        }
        if (modes.size() > 1 && !sharesOneIcon(tool)) {
            EXPECT_EQ(paths.size(), modes.size()) << tool->text().toStdString() << ": modes share an icon";
        }
    }
    // Arc, circle, freehand, polyline and truss modes at least.
    EXPECT_GE(checked, 12);
}
