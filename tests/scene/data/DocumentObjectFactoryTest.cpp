/*
 * Checks that the factory creates registered types by exact name, returns null with a warning for
 * others, and lists its names sorted. Registrations are global to the process and outlast a test.
 */
#include "scene/data/document/DocumentObjectFactory.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <memory>

using VRO::DocumentObjectFactory;

namespace {

// Global because a Qt message handler is a plain function pointer and can't capture a local list.
QStringList g_messages;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_messages.append(text);
}

} // namespace

TEST(DocumentObjectFactory, CreatesRegisteredTypesAndWarnsOtherwise)
{
    registerTestTypes();
    // The caller owns the new object, which belongs to no document yet.
    std::unique_ptr<VRO::DocumentObject> made(DocumentObjectFactory::create(QStringLiteral("TestContainer")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->typeName(), QStringLiteral("TestContainer"));
    EXPECT_EQ(made->document(), nullptr);

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    // The first name differs from a registered one just in case, so lookup is case-sensitive.
    for (const char *name : {"testobject", "", "Scene"})
        EXPECT_EQ(DocumentObjectFactory::create(QString::fromLatin1(name)), nullptr);
    // Restored before the ASSERT below, which could otherwise leave the test with the collecting
    // handler still installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_messages.size(), 3);
    EXPECT_EQ(g_messages[0], QStringLiteral("DocumentObjectFactory: unknown type \"testobject\""));
    EXPECT_EQ(g_messages[1], QStringLiteral("DocumentObjectFactory: unknown type \"\""));
}

TEST(DocumentObjectFactory, RegisteredTypesSortedAndReplaceable)
{
    registerTestTypes();
    DocumentObjectFactory::registerType(QStringLiteral("Alias"), [] { return new TestObject; });
    const QStringList before = DocumentObjectFactory::registeredTypes();
    EXPECT_EQ(before, (QStringList{QStringLiteral("Alias"), QStringLiteral("AssignedObject"),
                                   QStringLiteral("TestContainer"), QStringLiteral("TestObject")}));

    // A second registration replaces the creator without adding a name.
    DocumentObjectFactory::registerType(QStringLiteral("Alias"), [] { return new AssignedObject; });
    EXPECT_EQ(DocumentObjectFactory::registeredTypes().size(), before.size());
    std::unique_ptr<VRO::DocumentObject> made(DocumentObjectFactory::create(QStringLiteral("Alias")));
    EXPECT_EQ(made->typeName(), QStringLiteral("AssignedObject"));
}
