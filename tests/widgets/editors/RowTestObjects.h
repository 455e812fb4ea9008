#pragma once

// A small document object with one attribute of each scalar kind, and a
// document fixture that builds rows over several of them.

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include "ui/UiTestSupport.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class RowObject : public VRO::DocumentObject
{
public:
    RowObject()
    {
        addAttribute(&width, QStringLiteral("Width"));
        addAttribute(&count, QStringLiteral("Count"));
        addAttribute(&flag, QStringLiteral("Flag"));
        addAttribute(&text, QStringLiteral("Text"));
        addAttribute(&offset, QStringLiteral("Offset"));
    }
    QString typeName() const override { return QStringLiteral("RowObject"); }

    VRO::AttributeFloat width;
    VRO::AttributeInt count;
    VRO::AttributeBool flag;
    VRO::AttributeString text;
    VRO::AttributeVector offset;
};

class RowFixture : public testing::Test
{
protected:
    RowObject *add()
    {
        return static_cast<RowObject *>(document.addObject(std::make_unique<RowObject>()));
    }

    std::vector<RowObject *> addMany(int n)
    {
        std::vector<RowObject *> objects;
        for (int i = 0; i < n; ++i)
            objects.push_back(add());
        return objects;
    }

    // One descriptor per object for the attribute the member pointer names.
    template <typename A>
    static QList<VRO::EditableAttribute> rows(const std::vector<RowObject *> &objects, A RowObject::*member,
                                              const QString &label, int hint = VRO::EditorHint::Auto)
    {
        QList<VRO::EditableAttribute> list;
        for (RowObject *object : objects) {
            VRO::EditableAttribute row;
            row.label = label;
            row.attribute = &(object->*member);
            row.hint = hint;
            list.append(row);
        }
        return list;
    }

    // Sets a value the way another part of the program would: in a step of its own.
    template <typename Fn>
    void editElsewhere(Fn fn)
    {
        document.openTransaction(QStringLiteral("Elsewhere"));
        fn();
        document.commitTransaction();
    }

    QStringList steps() const { return document.undoStackNames(); }

    VRO::Document document;
    QWidget host;
};
