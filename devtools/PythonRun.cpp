#include "devtools/PythonRun.h"

#include "platform/files/PlainFile.h"
#include "scene/data/document/Document.h"
#include "scripting/Interpreter.h"
#include "scripting/ScriptRunner.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace VRO::devtools {

namespace {

// Far beyond any script a person writes; a path to a pipe or device, or a
// stray huge file, is refused before the interpreter starts.
constexpr qint64 kMaxScriptBytes = 16ll << 20;

void printLine(std::FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int runPythonScript(const QStringList &scriptArguments)
{
    if (scriptArguments.isEmpty()) {
        printLine(stderr, QStringLiteral("usage: --python-run <file.py> [args...]"));
        return 2;
    }
    const QString absolute = QFileInfo(scriptArguments.first()).absoluteFilePath();
    QByteArray bytes;
    if (const Files::PlainRead read = Files::readPlainFile(absolute, kMaxScriptBytes, &bytes);
        read != Files::PlainRead::Ok) {
        printLine(stderr, Files::cannotRead(read, absolute, kMaxScriptBytes));
        return 2;
    }
    const QString source = QString::fromUtf8(bytes);

    QString error;
    if (!Scripting::initialize(&error)) {
        printLine(stderr, QStringLiteral("Python could not start: ") + error);
        return 1;
    }
    int code = 1;
    {
        Document document;
        const QByteArray argv = QJsonDocument(QJsonArray::fromStringList(scriptArguments)).toJson(QJsonDocument::Compact);
        Scripting::runScript(&document, QStringLiteral("import sys\nsys.argv = %1\n").arg(QString::fromUtf8(argv)),
                             QStringLiteral("Python: argv"));

        Scripting::RunOptions options;
        options.label = QStringLiteral("Python: run");
        options.filename = absolute;
        options.timeBudgetMs = -1;
        const Scripting::ScriptResult result = Scripting::runScript(&document, source, options);
        const QByteArray output = result.output.toUtf8();
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
        std::fflush(stdout);
        if (!result.ok)
            printLine(stderr, result.error);
        code = result.ok ? 0 : 1;
        Scripting::shutdown();
    }
    return code;
}

} // namespace VRO::devtools
