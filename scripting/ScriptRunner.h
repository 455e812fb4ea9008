#pragma once

#include <QString>

namespace VRO {
class Document;
}

namespace VRO::Scripting {

struct RunOptions
{
    QString label; // the run's undo step; empty means "Script"
    // Tracebacks name it; an absolute path is also the namespace's __file__.
    QString filename = QStringLiteral("<script>");
    QString namespaceKey; // empty: a fresh namespace; else one that outlives the run
    bool echo = false; // a trailing expression's value is shown
    bool returnRepr = false; // with echo: that value's repr goes to valueRepr instead
    int timeBudgetMs = 0; // 0: two minutes; negative: no limit
    bool useModelSpace = false; // run with the model space as the active container
    // The script's own transaction blocks join the run's step instead of
    // splitting it, so one rollback undoes the whole run; a block that raises
    // is still undone on its own.
    bool joinUserSteps = false;
};

struct ScriptResult
{
    bool ok = false;
    bool cancelled = false; // stopped by Escape
    bool timedOut = false; // stopped by the time budget
    QString output; // stdout and stderr, interleaved
    QString error;
    QString valueRepr;
};

// Runs Python source against the document (may be null) as one undo step:
// refused while another run or an edit is in progress; any failure rolls the
// document back to how it was.
ScriptResult runScript(Document *document, const QString &source, const RunOptions &options);
ScriptResult runScript(Document *document, const QString &source, const QString &label);

} // namespace VRO::Scripting
