#pragma once

// ezdxf as the second reader of the DXF files we write: a script body runs
// with `doc` (the file named by the first argument, read by ezdxf) and fills
// the dict `result`; the helper audits the file and adds the auditor's counts
// as "auditErrors" and "auditFixes" (with their messages in "auditMessages").
// The suite defines VRO_PYTHON, the interpreter the build pins.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace VRO::test {

inline QJsonObject runEzdxf(const char *body, const QString &dxfPath, const QStringList &moreArgs = {})
{
    const QString script = QStringLiteral(R"(
import json, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
result = {}
%1
auditor = doc.audit()
result["auditErrors"] = len(auditor.errors)
result["auditFixes"] = len(auditor.fixes)
result["auditMessages"] = [str(e.message) for e in list(auditor.errors) + list(auditor.fixes)]
print(json.dumps(result))
)")
                               .arg(QString::fromUtf8(body));
    QProcess python;
    python.start(QStringLiteral(VRO_PYTHON), QStringList{"-c", script, dxfPath} + moreArgs);
    EXPECT_TRUE(python.waitForFinished(60000)) << "ezdxf on " << dxfPath.toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// An audit that found nothing to report and nothing to repair.
inline ::testing::AssertionResult auditClean(const QJsonObject &result)
{
    if (result.value("auditErrors").toInt(-1) == 0 && result.value("auditFixes").toInt(-1) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "ezdxf audit: " << QJsonDocument(result.value("auditMessages").toArray()).toJson().toStdString();
}

} // namespace VRO::test
