/*
 * Compares the signals, slots and properties that tool classes declare with a written list, using
 * Qt's meta-objects and creating no tool. ownMembers() turns each class's own methods into lines
 * of text, and the test matches them with the expected lines. Renaming, reordering, adding or
 * retyping a member, or renaming an argument, therefore fails until the row is changed too.
 */
#include "ops/defaults/ToolDefaults.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/DrawingTool.h"
#include "tools/PaperworkTools.h"
#include "tools/PlacementTools.h"
#include "tools/RescaleTool.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/TransformTool.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QStringList>

using namespace VRO;

namespace {

// Each member a class adds to its meta-object, in declaration order, with
// the argument names the views and panels see when they connect.
QStringList ownMembers(const QMetaObject &meta)
{
    QStringList out;
    // Starting at methodOffset() leaves out inherited methods, so the signals of Tool do not turn
    // up again in the rows of its subclasses.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QStringList names;
        for (const QByteArray &name : method.parameterNames())
            names << QString::fromLatin1(name);
        // Whatever is not a signal is labelled a slot, other invokable methods included.
        const char *kind = method.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        // Qt normalises the signature, so a const reference argument appears as its plain type. A
        // method without arguments ends in empty brackets.
        out << QStringLiteral("%1 %2 [%3]")
                   .arg(QLatin1String(kind), QString::fromLatin1(method.methodSignature()), names.join(u','));
    }
    return out;
}

} // namespace

TEST(ToolSignalSet, EachClassDeclaresItsSignalsInOrderAndNoProperty)
{
    struct Case
    {
        const QMetaObject *meta;
        QStringList members;
    };
    // The order within a row counts. The meta-object lists signals before slots, wherever the
    // class declares them.
    const Case cases[] = {
        {&Tool::staticMetaObject,
         {"signal previewChanged() []", "signal typedValueChanged(QString) [text]",
          "signal objectInserted(VRO::DocumentObject*) [obj]", "signal insertionModeChanged(int) [index]",
          "signal numericOptionChanged(QString,double) [key,value]",
          "signal boolOptionChanged(QString,bool) [key,value]", "signal cursorChanged() []",
          "signal inputHintsChanged() []", "signal errorRaised(QString) [message]",
          "slot handleObjectRemoved(VRO::UniqueId) [id]",
          "slot handleObjectAboutToBeRemoved(VRO::DocumentObject*) [obj]"}},
        {&TransformTool::staticMetaObject,
         {"signal snapSettingsChanged() []", "signal bulkRenderSuppress(bool) [on]",
          "signal bulkRenderTransform(QTransform,QList<VRO::UniqueId>) [worldMatrix,ids]",
          "signal previewLiftBegan(QList<VRO::UniqueId>) [ids]", "signal previewLiftEnded() []"}},
        {&LinearMemberPlacementTool::staticMetaObject, {"signal payloadFinished() []"}},
        {&LightingDeviceTool::staticMetaObject,
         {"signal fixturePickerRequested() []", "signal fixtureChanged() []", "signal ghostRequested() []",
          "signal ghostDiscardRequested() []",
          "signal fixturePlacementRequested(QPointF,QString,QString) [worldPos,sourceId,itemId]"}},
        {&TrussTool::staticMetaObject, {"signal trussPickerRequested() []", "signal trussProfileChanged() []"}},
        {&PolylineTool::staticMetaObject, {"signal arcModeChanged(bool) [arcMode]"}},
        {&RescaleTool::staticMetaObject, {"signal referenceDistancePicked(double) [oldDistanceSu]"}},
        {&AlignDistributeTool::staticMetaObject,
         {"signal activated(VRO::Document*) [doc]", "signal deactivated() []"}},
        {&ToolSet::staticMetaObject,
         {"signal activeToolChanged(VRO::Tool*) [tool]", "signal toolActivationRequested(VRO::Tool*) [tool]",
          "signal toolsChanged() []"}},
        {&ToolDefaults::staticMetaObject, {"signal changed() []"}},
        {&DataTagsToolNotifier::staticMetaObject, {"signal activeStyleChanged() []"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meta->className());
        // Joined into one string with a line per member, so a failure prints the whole list and
        // the differing line is easy to find.
        EXPECT_EQ(ownMembers(*c.meta).join(u'\n').toStdString(), c.members.join(u'\n').toStdString());
        // The offset is the number of inherited properties, so equality means the class adds none
        // of its own.
        EXPECT_EQ(c.meta->propertyCount(), c.meta->propertyOffset());
    }
}
