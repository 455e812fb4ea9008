// The tools every server offers; they reach the application only through
// the host record, read at the time of each call.
#include "automation/McpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace VRO::mcp {

namespace {

// Gives one property in JSON Schema form; what else it needs, such as enum or minItems, is
// inserted into the returned object by the caller.
QJsonObject argumentEntry(const char *type, const QString &description)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("description"), description}};
}

QJsonObject withItems(QJsonObject entry, const char *itemType)
{
    entry.insert(QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QLatin1String(itemType)}});
    return entry;
}

// Names no property as required, so each argument is optional unless the caller adds a required
// list, as run_python does for code.
QJsonObject schema(const QJsonObject &properties)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), properties}};
}

// The fallback stands in for a missing key and for a value of another type: view=5 reads as 2d in
// the screenshot tool. An empty string is still a string, so an empty view stays empty.
QString stringArg(const QJsonObject &arguments, const QString &key, const QString &fallback = QString())
{
    const QJsonValue value = arguments.value(key);
    return value.isString() ? value.toString() : fallback;
}

// With isError the text still travels as the content of a result; fail, by contrast, leaves its
// text in the error string and the handlers return an empty result beside it.
McpToolResult textResult(const QString &text, bool isError = false)
{
    McpToolResult result;
    result.content.append(McpToolResult::textContent(text));
    result.isError = isError;
    return result;
}

void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The arguments reach json.loads as hexadecimal UTF-8, so no text in them
// can end a literal or add code.
QString checkProgram(const QJsonObject &arguments)
{
    QJsonObject object;
    // A missing key stays out of the object, and the Python side's get then yields None. A value
    // that is not an array becomes an empty list instead, which is not the same as None.
    if (arguments.contains(QStringLiteral("checks")))
        object.insert(QStringLiteral("checks"), arguments.value(QStringLiteral("checks")).toArray());
    const QString scope = stringArg(arguments, QStringLiteral("scope"));
    // An empty scope, or one that is not a string, is left out and so reaches vro.check as None.
    if (!scope.isEmpty())
        object.insert(QStringLiteral("scope"), scope);
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // With no arguments the object is {}, its hexadecimal form 7b7d, and both get calls yield
    // None. default=str turns values that json cannot encode into strings, where the dump would
    // otherwise raise.
    return QStringLiteral("import vro, json\n"
                          "_vro_check_args = json.loads(bytes.fromhex('%1').decode('utf-8'))\n"
                          "print(json.dumps(vro.check(checks=_vro_check_args.get('checks'), "
                          "scope=_vro_check_args.get('scope')), default=str))\n")
        .arg(QString::fromLatin1(json.toHex()));
}

} // namespace

void McpServer::registerBuiltinTools()
{
    // The handlers capture the server's address, so the server has to stay alive and in place for
    // as long as a tool can run. Each handler tests the host callback it needs when it is called,
    // and reports its absence as an error.
    McpServer *self = this;

    registerTool(McpTool{
        QStringLiteral("screenshot"),
        QStringLiteral(
            "Capture the current drawing to a PNG image. 'view' selects 2d (design canvas), 3d (3D viewport) or sheet "
            "(active paperwork sheet). 'frame' picks what fills the image: scene (all visible content, the default), "
            "selection (the selected objects), view (the user's current view) or rect (the plan box given in 'rect', "
            "for 2d and sheet). 'sheet' names the sheet for view=sheet (default the active one). 'objects' is a list of "
            "object ids to frame directly (independent of the canvas selection \u2014 use this instead of "
            "frame=selection when you know the ids, e.g. from doc.objects() or vro.inspect). Captures render "
            "off-screen, so they work while the window is minimised. The user's own view is never moved. For 3d, "
            "'camera' may name a standard view, e.g. {\"view\":\"iso\"}."),
        schema(QJsonObject{
            {QStringLiteral("view"),
             [] {
                 QJsonObject entry = argumentEntry("string", QStringLiteral("Which view to capture (default 2d)."));
                 // Advice to the client: the handler passes on whatever string it gets, without
                 // testing it against this list.
                 entry.insert(QStringLiteral("enum"), QJsonArray{QStringLiteral("2d"), QStringLiteral("3d"),
                                                                 QStringLiteral("sheet")});
                 return entry;
             }()},
            {QStringLiteral("frame"),
             [] {
                 QJsonObject entry = argumentEntry(
                     "string", QStringLiteral("What to frame (default scene). 'selection' fails when nothing is "
                                              "selected. For sheet, scene is the whole sheet."));
                 entry.insert(QStringLiteral("enum"),
                              QJsonArray{QStringLiteral("scene"), QStringLiteral("selection"), QStringLiteral("view"),
                                         QStringLiteral("rect")});
                 return entry;
             }()},
            {QStringLiteral("rect"),
             [] {
                 QJsonObject entry = withItems(
                     argumentEntry("array",
                              QStringLiteral("[xmin, ymin, xmax, ymax] in mm, plan Y up (the vro API's units, e.g. a "
                                             "vro.inspect.clusters() 'bounds'). Frames exactly that box; implies "
                                             "frame=rect. 2d and sheet only.")),
                     "number");
                 // The limits state what planCapture requires: a rect of any other length than
                 // four is refused there.
                 entry.insert(QStringLiteral("minItems"), 4);
                 entry.insert(QStringLiteral("maxItems"), 4);
                 return entry;
             }()},
            {QStringLiteral("sheet"),
             argumentEntry("string", QStringLiteral("For view=sheet: the sheet name to capture (default the active "
                                               "sheet). Any sheet can be captured, not only the one on screen."))},
            {QStringLiteral("objects"),
             withItems(argumentEntry("array", QStringLiteral("Object ids to frame directly (2d, sheet or 3d), "
                                                        "independent of the canvas selection.")),
                       "string")},
            {QStringLiteral("camera"),
             argumentEntry("object", QStringLiteral("Optional 3D camera, e.g. {\"view\":\"iso\"}."))},
        }),
        [self](const QJsonObject &arguments, QString *error) {
            if (!self->host.screenshot) {
                fail(error, QStringLiteral("Screenshot is not available in this session."));
                return McpToolResult();
            }
            const QString view = stringArg(arguments, QStringLiteral("view"), QStringLiteral("2d"));
            // The camera's members become the base of the options, so {"view":"iso"} ends up as
            // view=iso among them, while the view to capture travels as a separate argument. A
            // camera that is missing or not an object leaves an empty base.
            QJsonObject options = arguments.value(QStringLiteral("camera")).toObject();
            options.insert(QStringLiteral("frame"),
                           stringArg(arguments, QStringLiteral("frame"), QStringLiteral("scene")));
            // A rect overrides whatever frame was asked for: frame=selection with a rect is sent
            // as frame=rect. Its content is passed on untested.
            if (arguments.contains(QStringLiteral("rect"))) {
                options.insert(QStringLiteral("rect"), arguments.value(QStringLiteral("rect")));
                options.insert(QStringLiteral("frame"), QStringLiteral("rect"));
            }
            // Copied only when given, so the host can tell a request without a sheet from one with
            // an empty name; a sheet that is not a string arrives as an empty one.
            if (arguments.contains(QStringLiteral("sheet")))
                options.insert(QStringLiteral("sheet"), stringArg(arguments, QStringLiteral("sheet")));
            // Goes on as it came. planCapture, which reads options of this form, skips entries
            // that are not strings or name no object, and fails when nothing with an area is left.
            if (arguments.contains(QStringLiteral("objects")))
                options.insert(QStringLiteral("objects"), arguments.value(QStringLiteral("objects")));
            QString captureError;
            const QImage image = self->host.screenshot(view, options, &captureError);
            // The image decides, not the error text: a capture that returns both counts as a
            // success.
            if (!image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // The format is named because a buffer has no file suffix from which Qt could
                // choose it.
                image.save(&buffer, "PNG");
                McpToolResult result;
                result.content.append(McpToolResult::imageContent(png, QStringLiteral("image/png")));
                return result;
            }
            fail(error, captureError.isEmpty() ? QStringLiteral("Failed to capture the %1 view.").arg(view)
                                               : captureError);
            return McpToolResult();
        }});

    registerTool(McpTool{
        QStringLiteral("document_summary"),
        QStringLiteral("Return a JSON summary of the active document: name, object counts by type, layers, bounds (mm, "
                       "plan Y up) and units. For a real read of what a drawing contains (per-sheet extents, blocks, "
                       "clusters of separate items, texts), use run_python with vro.inspect.overview() - see the "
                       "guides/reading-drawings.md docs resource."),
        schema(QJsonObject()),
        [self](const QJsonObject &, QString *error) {
            if (!self->host.documentSummary) {
                fail(error, QStringLiteral("Document summary is not available in this session."));
                return McpToolResult();
            }
            QString summaryError;
            const QJsonObject summary = self->host.documentSummary(&summaryError);
            // The error text alone marks failure, so an empty summary with no error is sent as an
            // empty JSON object.
            if (!summaryError.isEmpty()) {
                fail(error, summaryError);
                return McpToolResult();
            }
            return textResult(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Indented)));
        }});

    registerTool(McpTool{
        QStringLiteral("run_python"),
        QStringLiteral("Run Python against the open drawing using the embedded 'vro' API. The code runs as one undo "
                       "step labelled 'AI: <summary>' and is rolled back if it raises. Returns captured stdout, the "
                       "repr of a trailing expression (if any), or a traceback. Discover the API first with the "
                       "'docs' tool or vro.help(topic) (same text; e.g. vro.help('ops.rigging')), or the 'vro' docs "
                       "resources (start at the llms.txt resource). A run that changes nothing leaves no undo step. "
                       "Refused cleanly (naming the cause) while any dialog or tool window is open, a text is being "
                       "edited, or a drag is in progress."),
        [] {
            QJsonObject result =
                schema(QJsonObject{{QStringLiteral("code"), argumentEntry("string", QStringLiteral("Python source to execute."))},
                                   {QStringLiteral("summary"),
                                    argumentEntry("string", QStringLiteral("Short label for the undo step (a few words). "
                                                                      "Defaults to the first line."))}});
            // The schema asks for code, yet the handler tests it again, as a required member may
            // still be blank.
            result.insert(QStringLiteral("required"), QJsonArray{QStringLiteral("code")});
            return result;
        }(),
        [self](const QJsonObject &arguments, QString *error) {
            if (!self->host.runPython) {
                fail(error, QStringLiteral("run_python is not available in this session."));
                return McpToolResult();
            }
            const QString code = stringArg(arguments, QStringLiteral("code"));
            // Trimming serves this test only; the code is handed over as sent, because Python
            // gives leading spaces a meaning.
            if (code.trimmed().isEmpty()) {
                fail(error, QStringLiteral("run_python requires non-empty 'code'."));
                return McpToolResult();
            }
            // A missing summary arrives as an empty string; the first-line label promised in the
            // schema is not filled in here.
            const McpPythonResult run = self->host.runPython(code, stringArg(arguments, QStringLiteral("summary")));
            if (run.ok) {
                QString text = run.output;
                // Output a and value 3 give a, a line break and => 3. The break is added only when
                // the output does not already end in one, and a value without output starts the
                // text.
                if (!run.value.isEmpty()) {
                    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
                        text += QLatin1Char('\n');
                    text += QStringLiteral("=> ") + run.value;
                }
                // Without output or value the client would get an empty text and could not tell
                // that the code ran.
                return textResult(text.isEmpty() ? QStringLiteral("(ran; no output)") : text);
            }
            QString message = run.error.isEmpty() ? QStringLiteral("run_python failed.") : run.error;
            // What the code printed before it failed comes first, on lines of its own, so the
            // client can see how far it got; the error follows it.
            if (!run.output.isEmpty())
                message = run.output + (run.output.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"))
                          + message;
            // error stays untouched here: a failed run is a result flagged as such, unlike a
            // missing callback or blank code.
            return textResult(message, true);
        }});

    registerTool(McpTool{
        QStringLiteral("docs"),
        QStringLiteral("Look up the embedded 'vro' Python API, built live from the code's docstrings (so it never "
                       "drifts). topic='' or 'index' lists the modules, classes and functions; topic='ops.rigging' "
                       "lists a module's calls as name(args) with a one-line summary; "
                       "topic='ops.rigging.place_truss' prints one call's full docstring; topic='conventions' returns "
                       "the units / axes / transactions guide. Same text as vro.help(topic) in run_python. Read this "
                       "before writing run_python code, instead of guessing the API."),
        schema(QJsonObject{
            {QStringLiteral("topic"),
             argumentEntry("string", QStringLiteral("A vro module / class / call path (e.g. 'ops.rigging' or 'Object'), "
                                               "'conventions', or '' for the index."))}}),
        [self](const QJsonObject &arguments, QString *error) {
            // Trimmed here and compared without regard to case below, so that ' Conventions '
            // finds the guide too.
            const QString topic = stringArg(arguments, QStringLiteral("topic")).trimmed();
            if (topic.compare(QLatin1String("conventions"), Qt::CaseInsensitive) == 0) {
                // The guide comes from a file, so it can be read even without host.docs. When the
                // folder is unknown or the file does not open, the topic goes to host.docs like
                // the others.
                const QString folder = scriptingDocsDir();
                QFile file(folder + QStringLiteral("/conventions.md"));
                // An empty folder would leave the path /conventions.md, at the root of the file
                // system, so it is ruled out before the open.
                if (!folder.isEmpty() && file.open(QIODevice::ReadOnly))
                    return textResult(QString::fromUtf8(file.readAll()));
            }
            if (!self->host.docs) {
                fail(error, QStringLiteral("The live docs (vro.help) are not available in this session; read the "
                                           "vro://docs/llms.txt resource instead."));
                return McpToolResult();
            }
            QString docsError;
            const QString text = self->host.docs(topic, &docsError);
            if (!docsError.isEmpty()) {
                fail(error, docsError);
                return McpToolResult();
            }
            return textResult(text.isEmpty() ? QStringLiteral("(no docs for that topic)") : text);
        }});

    registerTool(McpTool{
        QStringLiteral("check"),
        QStringLiteral("Lint the open drawing and return findings (JSON list) so you can verify your own work: "
                       "overlapping data tags / text, text overflowing its box, DMX address clashes and unpatched "
                       "fixtures, empty layers/classes and orphaned objects, fixtures missing GDTF power/weight, and "
                       "per-hoist load vs the hoist's rated limit, objects hanging past the ends of a shortened "
                       "truss. Each finding has kind, severity "
                       "(info/warning/error), message, objects (ids) and location (mm). 'checks' optionally limits to "
                       "named checks (overlapping_text, text_overflow, dmx, empty_layers_classes, "
                       "fixtures_missing_data, hoist_load, hung_past_ends); 'scope' optionally limits the per-canvas checks to one "
                       "canvas (a sheet name or '*'). Read-only; leaves no undo step."),
        schema(QJsonObject{
            {QStringLiteral("checks"),
             withItems(argumentEntry("array", QStringLiteral("Check names to run (default all).")), "string")},
            {QStringLiteral("scope"),
             argumentEntry("string", QStringLiteral("A sheet name or '*' to limit the per-canvas checks (default the "
                                               "whole document)."))}}),
        [self](const QJsonObject &arguments, QString *error) {
            // The check has no callback of its own: the tool is a Python program and depends on
            // the same one as run_python.
            if (!self->host.runPython) {
                fail(error, QStringLiteral("check is not available in this session."));
                return McpToolResult();
            }
            const McpPythonResult run = self->host.runPython(checkProgram(arguments), QStringLiteral("check drawing"));
            // The program prints its findings as JSON, so the output is passed on unchanged.
            // Should nothing be printed, [] keeps the answer a valid list.
            if (run.ok)
                return textResult(run.output.isEmpty() ? QStringLiteral("[]") : run.output);
            // Only the error is returned; anything printed before the failure is dropped, unlike
            // in run_python.
            return textResult(run.error.isEmpty() ? QStringLiteral("check failed.") : run.error, true);
        }});
}

} // namespace VRO::mcp
