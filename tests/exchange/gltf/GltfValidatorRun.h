#pragma once

// Runs the pinned glTF validator (check.js, installed by the suite's CTest
// fixture) on one model and keeps its exit code, output and issue summary.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vro_test {

struct GltfReport
{
    int exitCode = -1;
    QString output;
    QJsonObject issues;

    bool clean() const { return exitCode == 0 && issues.value(QStringLiteral("numErrors")).toInt(-1) == 0; }
};

inline QString nodeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

// `scratch` is the file the bytes are written to for the validator.
inline GltfReport validateGltf(const QByteArray &model, const QString &scratch)
{
    GltfReport report;
    QFile f(scratch);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(model) != model.size()) {
        report.output = QStringLiteral("cannot write ") + scratch;
        return report;
    }
    f.close();
    QProcess p;
    p.start(nodeProgram(), {QStringLiteral(VRO_GLTF_CHECK), scratch});
    if (!p.waitForFinished(120000)) {
        report.output = QStringLiteral("the validator did not finish");
        return report;
    }
    const QByteArray out = p.readAllStandardOutput();
    report.exitCode = p.exitCode();
    report.output = QString::fromUtf8(out + p.readAllStandardError());
    report.issues = QJsonDocument::fromJson(out).object();
    return report;
}

} // namespace vro_test
