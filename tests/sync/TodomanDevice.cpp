#include "TodomanDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Holds for one program run; Sync() makes three of them.
constexpr int ToolLimitMs = 120000;

QString Quote(const QString &Text) {
    QString Escaped = Text;
    Escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + Escaped + u'"';
}

bool WriteText(const QString &Path, const QString &Text) {
    QFile File(Path);
    const QByteArray Bytes = Text.toUtf8();
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

// What a program printed as an error: vdirsyncer marks its errors
// "error:" or "critical:", todoman logs a file it cannot read with a
// traceback; both print their progress without such a mark.
QStringList Errors(const QByteArray &Printed) {
    // Each line is matched by itself, so ^ means the start of a line, while "Failed to read"
    // counts anywhere in it.
    static const QRegularExpression Marked(QStringLiteral("^(error|critical):|^Traceback|Failed to read"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList Found;
    for (const QString &Line : QString::fromUtf8(Printed).split(u'\n'))
        if (Marked.match(Line).hasMatch())
            Found << Line;
    return Found;
}

} // namespace

// A constructor cannot return what went wrong, so it is kept in FError, and each later Run()
// returns it without starting anything.
TodomanDevice::TodomanDevice(const QUrl &Server, const QString &User, const QString &Password) {
    if (!FHome.isValid()) {
        FError = QStringLiteral("no temporary folder for todoman");
        return;
    }
    FConfig = FHome.filePath(QStringLiteral("vdirsyncer.conf"));
    FTodomanConfig = FHome.filePath(QStringLiteral("todoman.py"));
    // Every list of the account, with its name, in a folder each; todoman
    // reads those folders.
    const QString Sync =
        QStringLiteral("[general]\nstatus_path = %1\n\n"
                       "[pair tasks]\na = \"here\"\nb = \"there\"\ncollections = [\"from a\", \"from b\"]\n"
                       "metadata = [\"displayname\"]\n\n"
                       "[storage here]\ntype = \"filesystem\"\npath = %2\nfileext = \".ics\"\n\n"
                       "[storage there]\ntype = \"caldav\"\nitem_types = [\"VTODO\"]\nurl = %3\n"
                       "username = %4\npassword = %5\n")
            .arg(Quote(FHome.filePath(QStringLiteral("status/"))), Quote(FHome.filePath(QStringLiteral("lists/"))),
                 Quote(Server.toString()), Quote(User), Quote(Password));
    const QString Todoman = QStringLiteral("path = %1\ncache_path = %2\n")
                                .arg(Quote(FHome.filePath(QStringLiteral("lists/*"))),
                                     Quote(FHome.filePath(QStringLiteral("cache.sqlite3"))));
    if (!QDir().mkpath(FHome.filePath(QStringLiteral("lists"))) || !WriteText(FConfig, Sync) ||
        !WriteText(FTodomanConfig, Todoman))
        FError = QStringLiteral("cannot write todoman's and vdirsyncer's configuration");
}

QString TodomanDevice::Run(const QString &Program, const QStringList &Args, QByteArray *Out, const QByteArray &Editor) {
    if (!FError.isEmpty())
        return FError;
    QProcess Tool;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // Pointing these at the temporary home keeps the person's own configuration, data and caches
    // out of the test.
    for (const char *Name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        Env.insert(QString::fromLatin1(Name), FHome.path());
    // Messages stay untranslated, as Errors() needs them, and text outside ASCII is still read and
    // printed as UTF-8.
    Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!Editor.isEmpty()) {
        Env.insert(QStringLiteral("EDITOR"), QString::fromUtf8(Editor));
        Env.insert(QStringLiteral("VISUAL"), QString::fromUtf8(Editor));
    }
    Tool.setProcessEnvironment(Env);
    Tool.start(Program, Args);
    // vdirsyncer asks before it makes a folder for a new list: yes.
    Tool.write(QByteArray("y\n").repeated(20));
    // A program that asks more questions than there are answers now reads the end of its input
    // instead of waiting for the time limit.
    Tool.closeWriteChannel();
    const bool Ended = Tool.waitForFinished(ToolLimitMs);
    const QByteArray Printed = Tool.readAllStandardError();
    const QString Command = QStringLiteral("%1 %2").arg(QFileInfo(Program).fileName(), Args.join(u' '));
    if (!Ended || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0) {
        Tool.kill();
        Tool.waitForFinished(5000);
        return QStringLiteral("%1 failed: %2").arg(Command, QString::fromUtf8(Printed));
    }
    // An exit code of zero is not enough: a marked line in the error output fails the call too,
    // and Out is then left untouched.
    if (const QStringList Found = Errors(Printed); !Found.isEmpty())
        return QStringLiteral("%1 printed errors: %2").arg(Command, Found.join(u'\n'));
    if (Out)
        *Out = Tool.readAllStandardOutput();
    return {};
}

QString TodomanDevice::Todoman(const QStringList &Args, QByteArray *Out, const QByteArray &Editor) {
    return Run(QStringLiteral(TODOMAN_PROGRAM), QStringList{QStringLiteral("--config"), FTodomanConfig} + Args, Out,
               Editor);
}

QString TodomanDevice::Vdirsyncer(const QStringList &Args) {
    return Run(QStringLiteral(VDIRSYNCER_PROGRAM), QStringList{QStringLiteral("-c"), FConfig} + Args);
}

QString TodomanDevice::Sync() {
    // The order matters: discover makes new lists known before sync can bring their tasks, and
    // metasync brings the lists' names. The first failure ends the sequence.
    for (const QStringList &Step : {QStringList{QStringLiteral("discover"), QStringLiteral("tasks")},
                                    QStringList{QStringLiteral("sync")}, QStringList{QStringLiteral("metasync")}})
        if (QString Error = Vdirsyncer(Step); !Error.isEmpty())
            return Error;
    return {};
}

QString TodomanDevice::Listing(const QStringList &Options, QJsonArray &Out) {
    QByteArray Listed;
    if (QString Error = Todoman(QStringList{QStringLiteral("--porcelain"), QStringLiteral("list"),
                                            QStringLiteral("--status"), QStringLiteral("ANY")} +
                                    Options,
                                &Listed);
        !Error.isEmpty())
        return Error;
    QJsonParseError Parse;
    const QJsonDocument Document = QJsonDocument::fromJson(Listed, &Parse);
    if (!Document.isArray())
        return QStringLiteral("todoman's listing is no JSON array: ") + Parse.errorString();
    Out = Document.array();
    return {};
}

QString TodomanDevice::Todos(QList<Todo> &Out) {
    QJsonArray Listed;
    if (QString Error = Listing({}, Listed); !Error.isEmpty())
        return Error;
    Out.clear();
    // A field that is missing or of another type becomes 0, an empty text or false instead of an
    // error.
    for (const QJsonValue &Value : Listed)
        Out << Todo{Value[u"id"].toInt(), Value[u"list"].toString(), Value[u"summary"].toString(),
                    Value[u"completed"].toBool()};
    return {};
}

QString TodomanDevice::Add(const QString &List, const QString &Summary) {
    return Todoman({QStringLiteral("new"), QStringLiteral("--list"), List, Summary});
}

QString TodomanDevice::Rename(int Id, const QString &Summary) {
    // The editor todoman starts on the task's file: sed, which changes the
    // SUMMARY line in place.
    QString Text = Summary;
    // For sed's replacement: the backslash first, then the slash that would end the expression and
    // the & that stands for the matched text. a/b & c becomes a\/b \& c.
    Text.replace(u'\\', QStringLiteral("\\\\")).replace(u'/', QStringLiteral("\\/")).replace(u'&', QStringLiteral("\\&"));
    // For the shell's single quotes: close them, add an escaped quote, open them again. it's
    // becomes it'\''s.
    Text.replace(u'\'', QStringLiteral("'\\''"));
    // iCalendar lines end in CR LF, and .*$ takes the CR along, so the replacement writes it back.
    const QString Editor = QStringLiteral("sed -i 's/^SUMMARY:.*$/SUMMARY:%1\\r/'").arg(Text);
    return Todoman({QStringLiteral("edit"), QStringLiteral("--raw"), QString::number(Id)}, nullptr, Editor.toUtf8());
}

QString TodomanDevice::Complete(int Id) {
    return Todoman({QStringLiteral("done"), QString::number(Id)});
}

QString TodomanDevice::Delete(int Id) {
    return Todoman({QStringLiteral("delete"), QStringLiteral("--yes"), QString::number(Id)});
}
