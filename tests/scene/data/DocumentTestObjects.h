/*
 * Supplies the document model tests with small concrete objects and with recorders for signals.
 * The objects build on one class that publishes its fields as named attributes; one subclass turns
 * the Members list into container membership, another counts a callback. registerTestTypes has to
 * run before the factory can create these objects by name. The recorders hook themselves to a
 * signal and keep plain results that a test reads afterwards.
 */
#pragma once

// Small document object classes for the document model tests.

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"

#include <QObject>
#include <QStringList>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it must stand in the namespace
// of QString and be visible where strings are compared. Failed comparisons then print readable
// quoted text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class TestObject : public VRO::DocumentObject
{
public:
    TestObject()
    {
        // The fields are already constructed when this body runs, so their addresses can be
        // registered. They point into this very object and share its lifetime.
        addAttribute(&number, QStringLiteral("Number"));
        addAttribute(&name, QStringLiteral("Name"));
        addAttribute(&designLayer, QStringLiteral("DesignLayer"));
        addAttribute(&objectType, QStringLiteral("ObjectType"));
        addAttribute(&department, QStringLiteral("Department"));
        addAttribute(&parentGroup, QStringLiteral("ParentGroup"));
        addAttribute(&attachParent, QStringLiteral("AttachParent"));
        addAttribute(&parentAsset, QStringLiteral("ParentAsset"));
        addAttribute(&members, QStringLiteral("Members"));
    }

    QString typeName() const override { return QStringLiteral("TestObject"); }
    void recompute() override { ++recomputeCount; }

    VRO::AttributeInt number;
    VRO::AttributeString name;
    VRO::AttributeLink designLayer;
    VRO::AttributeLink objectType;
    VRO::AttributeLink department;
    VRO::AttributeLink parentGroup;
    VRO::AttributeLink attachParent;
    VRO::AttributeLink parentAsset;
    VRO::AttributeLinkList members;
    int recomputeCount = 0;
};

// A container holding its members in the "Members" link list.
class TestContainer : public TestObject
{
public:
    QString typeName() const override { return QStringLiteral("TestContainer"); }
    // Only null is refused; the container would even accept itself.
    bool acceptsMember(VRO::DocumentObject *object) const override { return object != nullptr; }
    bool containsMember(VRO::DocumentObject *object) const override
    {
        // Membership goes by id and not by address, and covers direct members only.
        return object && members.contains(object->id());
    }
    void addMember(VRO::DocumentObject *object) override
    {
        // The check keeps the list free of duplicates: adding one object twice leaves one link.
        if (object && !containsMember(object))
            members.addLink(object);
    }
    void removeMember(VRO::DocumentObject *object) override
    {
        if (containsMember(object))
            members.removeLink(object);
    }
    bool usesDesignOrganization() const override { return organised; }
    bool organised = true;
};

class AssignedObject : public TestObject
{
public:
    QString typeName() const override { return QStringLiteral("AssignedObject"); }
    void onAssignedToContainer() override { ++assignedCount; }
    int assignedCount = 0;
};

inline void registerTestTypes()
{
    VRO::DocumentObjectFactory::registerType(QStringLiteral("TestObject"), [] { return new TestObject; });
    VRO::DocumentObjectFactory::registerType(QStringLiteral("TestContainer"), [] { return new TestContainer; });
    VRO::DocumentObjectFactory::registerType(QStringLiteral("AssignedObject"), [] { return new AssignedObject; });
}

// Records named signals in the order they arrive.
class EventLog : public QObject
{
public:
    template <typename Sender, typename Signal>
    void watch(Sender *sender, Signal signal, const QString &name)
    {
        // Passing this as context ends the connection when the log is destroyed. The lambda takes
        // no arguments, so signals with any parameters fit, and it keeps its own copy of the name.
        QObject::connect(sender, signal, this, [this, name] { events.append(name); });
    }
    int count(const QString &name) const { return int(events.count(name)); }
    QStringList events;
};

// Counts one signal.
class SignalCounter : public QObject
{
public:
    template <typename Sender, typename Signal>
    SignalCounter(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, this, [this] { ++value; });
    }
    int count() const { return value; }
    int value = 0;
};
