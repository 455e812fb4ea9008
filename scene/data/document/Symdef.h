/*
 * Wraps three string attributes in plain getters and setters; none of the texts is parsed, checked
 * or compared with the others here.
 */
#pragma once

#include "scene/data/document/DocumentObject.h"

namespace VRO {

// A symbol definition recorded as three texts, stored and copied as they are.
class Symdef : public DocumentObject
{
    Q_OBJECT

public:
    explicit Symdef(QObject *parent = nullptr);
    ~Symdef() override;

    QString typeName() const override;

    const QString &defName() const { return m_defName.value(); }
    void setDefName(const QString &name) { m_defName.setValue(name); }
    const QString &geometryType() const { return m_geometryType.value(); }
    void setGeometryType(const QString &type) { m_geometryType.setValue(type); }
    const QString &geometryParams() const { return m_geometryParams.value(); }
    void setGeometryParams(const QString &params) { m_geometryParams.setValue(params); }

protected:
    // The constructor hands the addresses of these members to addAttribute, so a new text needs
    // both a member and a registration there.
    AttributeString m_defName;
    AttributeString m_geometryType;
    AttributeString m_geometryParams;
};

} // namespace VRO
