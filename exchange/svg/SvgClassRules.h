#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace VRO {

// The class rules of a drawing's style sheets (".name { declarations }"),
// which exporters use instead of paint attributes. Other selectors are not
// read. Bounded: a sheet is read up to kMaxSheetChars, and at most
// kMaxClasses class names are kept.
class SvgClassRules
{
public:
    static constexpr qsizetype kMaxSheetChars = 1024 * 1024;
    static constexpr qsizetype kMaxClasses = 4096;

    // Adds the rules of one style sheet to those read before it.
    void addSheet(QStringView sheet);
    // The declarations for an element's class attribute, its classes in the
    // order named; empty when none has a rule.
    QString declarationsFor(QStringView classAttribute) const;
    bool isEmpty() const { return m_rules.isEmpty(); }

private:
    QHash<QString, QString> m_rules;
    qsizetype m_charsRead = 0;
};

} // namespace VRO
