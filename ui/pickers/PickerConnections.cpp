/*
 * Wires a placement tool and its picker popup together in both directions. The tool's request
 * signal opens the popup, and the popup's choice signal goes back to the tool as a setter call.
 * The fixture and truss pairs work alike and share one helper for the opening.
 */
#include "ui/pickers/PickerConnections.h"

#include "tools/PlacementTools.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/TrussPickerPopup.h"

namespace VRO {

namespace {

template<typename Picker>
void openPicker(Picker *picker, const PickerSources &sources, const PickerAnchor &anchor)
{
    // A std::function that holds nothing throws when called, so an unset source getter gives an
    // empty list and an unset anchor getter gives null.
    picker->openWith(sources ? sources() : QList<LibrarySource *>(), anchor ? anchor() : nullptr);
}

} // namespace

QList<QMetaObject::Connection> connectFixturePicker(LightingDeviceTool *tool, FixturePickerPopup *picker,
                                                    PickerSources sources, PickerAnchor anchor)
{
    if (!tool || !picker)
        return {};
    // Both lambdas have their receiver as context object, so Qt drops a connection when either end
    // is destroyed and the captured raw pointers are not used afterwards.
    return {
        QObject::connect(tool, &LightingDeviceTool::fixturePickerRequested, picker,
                         [picker, sources = std::move(sources), anchor = std::move(anchor)] {
                             openPicker(picker, sources, anchor);
                         }),
        QObject::connect(picker, &FixturePickerPopup::fixtureChosen, tool,
                         [tool](const QString &sourceId, const QString &itemId, const QString &displayName) {
                             tool->setFixture(sourceId, itemId, displayName);
                         }),
    };
}

QList<QMetaObject::Connection> connectTrussPicker(TrussTool *tool, TrussPickerPopup *picker, PickerSources sources,
                                                  PickerAnchor anchor)
{
    if (!tool || !picker)
        return {};
    return {
        QObject::connect(tool, &TrussTool::trussPickerRequested, picker,
                         [picker, sources = std::move(sources), anchor = std::move(anchor)] {
                             openPicker(picker, sources, anchor);
                         }),
        QObject::connect(picker, &TrussPickerPopup::trussChosen, tool,
                         [tool](const QString &sourceId, const QString &itemId, const TrussTool::Profile &profile,
                                const QString &) { tool->setProfile(sourceId, itemId, profile); }),
    };
}

} // namespace VRO
