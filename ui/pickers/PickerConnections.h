#pragma once

#include <QList>
#include <QMetaObject>

#include <functional>

class QWidget;

namespace VRO {

class FixturePickerPopup;
class LibrarySource;
class LightingDeviceTool;
class TrussPickerPopup;
class TrussTool;

using PickerSources = std::function<QList<LibrarySource *>()>;
using PickerAnchor = std::function<QWidget *()>;

// Opens the picker whenever the tool asks for one, with the sources and
// anchor of that moment, and hands the choice back to the tool. The caller
// drops the returned connections when the tool stops being active.
QList<QMetaObject::Connection> connectFixturePicker(LightingDeviceTool *tool, FixturePickerPopup *picker,
                                                    PickerSources sources, PickerAnchor anchor);
QList<QMetaObject::Connection> connectTrussPicker(TrussTool *tool, TrussPickerPopup *picker, PickerSources sources,
                                                  PickerAnchor anchor);

} // namespace VRO
