// The sync tests' PHP servers, each run by PHP's built-in web server on
// 127.0.0.1: sabre/dav on an SQLite file in the server's folder, and
// DAViCal on a PostgreSQL that the tests start themselves, in a temporary
// folder, as an ordinary user.

#include "TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int ToolLimitMs = 120000;

bool WriteFile(const QString &Path, const QByteArray &Text) {
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Text) == Text.size();
}

// Runs a program to its end; empty when it exited with 0, else its output.
QString RunTool(const QString &Program, const QStringList &Args, const QProcessEnvironment &Env = {}) {
    QProcess Tool;
    Tool.setProcessChannelMode(QProcess::MergedChannels);
    if (!Env.isEmpty())
        Tool.setProcessEnvironment(Env);
    Tool.start(Program, Args);
    if (!Tool.waitForFinished(ToolLimitMs) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0) {
        Tool.kill();
        Tool.waitForFinished(5000);
        return QStringLiteral("%1 %2 failed: %3%4")
            .arg(Program, Args.join(u' '), Tool.errorString(), QString::fromUtf8(Tool.readAll()));
    }
    return {};
}

// PHP's options for a test server: errors to the log, never into answers;
// its compiled scripts kept from one request to the next.
QStringList PhpOptions() {
    return {QStringLiteral("-d"), QStringLiteral("display_errors=0"), QStringLiteral("-d"),
            QStringLiteral("log_errors=1"), QStringLiteral("-d"), QStringLiteral("opcache.enable_cli=1")};
}

// One PostgreSQL for the whole test run, made on first use: a cluster in a
// temporary folder that listens on a Unix socket there and nowhere else,
// with DAViCal's database made once as a template that each server copies.
// PostgreSQL refuses to run as root, so as root it runs as nobody.
class Postgres {
public:
    static Postgres &Instance() {
        static Postgres Cluster;
        return Cluster;
    }
    QString Error() const { return FError; }
    QString SocketFolder() const { return FDir.filePath(QStringLiteral("run")); }
    QString Sql(const QString &Statement, const QString &Database = QStringLiteral("template1")) const {
        return RunTool(QStringLiteral("psql"), {QStringLiteral("-qXAt"), QStringLiteral("-v"),
                                                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), Statement,
                                                Database},
                       Environment());
    }
    static QString Template() { return QStringLiteral("plenwick_template"); }
    // Ends the sessions still open on the database (a server's PHP keeps
    // one) rather than failing on them.
    QString Drop(const QString &Database) const {
        return Sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Database));
    }

private:
    Postgres() { FError = Start(); }
    QString Start();
    QString MakeTemplate();
    QStringList AsOwner(const QString &Program, const QStringList &Args) const;
    QProcessEnvironment Environment() const;
    static void StopAtExit();

    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FServer;
    QString FError;
};

// As root: the command through setpriv, as nobody. The server also gets
// a signal to end should the tests die without stopping it.
QStringList Postgres::AsOwner(const QString &Program, const QStringList &Args) const {
    QStringList Command = {QStringLiteral("--pdeathsig"), QStringLiteral("TERM")};
    if (::geteuid() == 0)
        Command << QStringLiteral("--reuid=nobody") << QStringLiteral("--regid=nogroup")
                << QStringLiteral("--clear-groups");
    return Command << Program << Args;
}

QProcessEnvironment Postgres::Environment() const {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("PGHOST"), SocketFolder());
    Env.insert(QStringLiteral("PGUSER"), QStringLiteral("postgres"));
    Env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("--client-min-messages=warning"));
    return Env;
}

QString Postgres::Start() {
    if (!FDir.isValid())
        return QStringLiteral("no temporary folder for PostgreSQL");
    const QString Data = FDir.filePath(QStringLiteral("data"));
    if (!QDir().mkpath(Data) || !QDir().mkpath(SocketFolder()))
        return QStringLiteral("cannot make PostgreSQL's folders");
    if (::geteuid() == 0) {
        const passwd *Nobody = ::getpwnam("nobody");
        if (!Nobody)
            return QStringLiteral("no user nobody to run PostgreSQL as");
        // nobody passes through the temporary folder into its own two.
        if (!QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ExeGroup | QFile::ExeOther) ||
            ::chown(QFile::encodeName(Data).constData(), Nobody->pw_uid, Nobody->pw_gid) != 0 ||
            ::chown(QFile::encodeName(SocketFolder()).constData(), Nobody->pw_uid, Nobody->pw_gid) != 0)
            return QStringLiteral("cannot hand PostgreSQL's folders to nobody");
    }
    const QString Bin = QStringLiteral(POSTGRES_BIN);
    if (QString Error = RunTool(QStringLiteral("setpriv"),
                                AsOwner(Bin + QStringLiteral("/initdb"), {QStringLiteral("-D"), Data, QStringLiteral("-U"),
                                                          QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                                                          QStringLiteral("-E"), QStringLiteral("UTF8"),
                                                          QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}));
        !Error.isEmpty())
        return Error;
    FServer = std::make_unique<QProcess>();
    FServer->setProcessChannelMode(QProcess::MergedChannels);
    FServer->setStandardOutputFile(FDir.filePath(QStringLiteral("postgres.log")));
    // Throwaway data: nothing is flushed to the disk.
    FServer->start(QStringLiteral("setpriv"),
                   AsOwner(Bin + QStringLiteral("/postgres"),
                           {QStringLiteral("-D"), Data, QStringLiteral("-k"), SocketFolder(), QStringLiteral("-c"),
                            QStringLiteral("listen_addresses="), QStringLiteral("-c"), QStringLiteral("fsync=off"),
                            QStringLiteral("-c"), QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                            QStringLiteral("synchronous_commit=off")}));
    if (!FServer->waitForStarted())
        return QStringLiteral("PostgreSQL did not start: ") + FServer->errorString();
    qAddPostRoutine(StopAtExit);
    QElapsedTimer Clock;
    Clock.start();
    for (;;) {
        if (FServer->state() != QProcess::Running) {
            QFile Log(FDir.filePath(QStringLiteral("postgres.log")));
            Log.open(QIODevice::ReadOnly);
            return QStringLiteral("PostgreSQL exited: ") + QString::fromUtf8(Log.readAll());
        }
        if (RunTool(Bin + QStringLiteral("/pg_isready"), {QStringLiteral("-q")}, Environment()).isEmpty())
            break;
        if (Clock.elapsed() > 30000)
            return QStringLiteral("PostgreSQL did not take connections within 30 seconds");
        QThread::msleep(100);
    }
    return MakeTemplate();
}

// DAViCal's own database script makes its users, tables and base data.
QString Postgres::MakeTemplate() {
    return RunTool(QStringLiteral("sh"), {QStringLiteral(DAVICAL_CREATE_DATABASE), Template(), QStringLiteral("unused")},
                   Environment());
}

// Fast shutdown: the servers' sessions are ended, nothing is waited for.
void Postgres::StopAtExit() {
    Postgres &Cluster = Instance();
    if (!Cluster.FServer || Cluster.FServer->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(Cluster.FServer->processId()), SIGINT);
    if (!Cluster.FServer->waitForFinished(20000)) {
        Cluster.FServer->kill();
        Cluster.FServer->waitForFinished(5000);
    }
    Cluster.FServer.reset();
}

} // namespace

QString TestServer::StartSabre() {
    if (!QDir().mkpath(Storage()))
        return QStringLiteral("cannot make the storage folder");
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("SABRE_DATA"), Storage());
    Env.insert(QStringLiteral("SABRE_USER"), User());
    Env.insert(QStringLiteral("SABRE_PASSWORD"), Password());
    // Several requests at once, as a web server's pool serves them: the
    // sync and the phone do not wait on each other.
    Env.insert(QStringLiteral("PHP_CLI_SERVER_WORKERS"), QStringLiteral("4"));
    FProcess->setProcessEnvironment(Env);
    FProcess->setWorkingDirectory(FDir.path());
    FProcess->start(QStringLiteral(PHP_PROGRAM), PhpOptions() << QStringLiteral("-S")
                                                              << QStringLiteral("127.0.0.1:%1").arg(FPort)
                                                              << QStringLiteral(SABRE_SCRIPT));
    return {};
}

// The server's database: a copy of the template, made on first start.
// Wiping drops it; a backup is another copy, taken while PHP is stopped.
QString TestServer::DavicalDatabase() const {
    return QStringLiteral("plenwick_%1_%2").arg(::getpid()).arg(FPort);
}

// PHP keeps its connection open (see StartDavical), and its session ends
// only some time after PHP is stopped: a copy waits for it to end.
QString TestServer::CopyDavicalDatabase(const QString &From, const QString &To) const {
    const Postgres &Cluster = Postgres::Instance();
    if (QString Error = Cluster.Drop(To); !Error.isEmpty())
        return Error;
    if (QString Error = Cluster.Sql(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                                   "WHERE datname = '%1'")
                                        .arg(From));
        !Error.isEmpty())
        return Error;
    return Cluster.Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER davical_dba").arg(To, From));
}

// DAViCal reads its configuration from /etc/davical first; PHP is kept out
// of there (open_basedir), so that it takes the one in the server's own
// folder, beside a copy of its web folder made of links.
QString TestServer::StartDavical() {
    const Postgres &Cluster = Postgres::Instance();
    if (!Cluster.Error().isEmpty())
        return Cluster.Error();
    if (!FDavicalMade) {
        if (QString Error = CopyDavicalDatabase(Postgres::Template(), DavicalDatabase()); !Error.isEmpty())
            return Error;
        FDavicalMade = true;
        // The account, as a person; a password that starts with "**" is
        // kept as it is typed.
        const auto Quoted = [](QString Text) { return u'\'' + Text.replace(u'\'', QStringLiteral("''")) + u'\''; };
        const QString Account =
            QStringLiteral("INSERT INTO usr (active, email_ok, updated, username, password, fullname, email) "
                           "VALUES (TRUE, current_date, current_date, %1, %2, %1, 'user@example.net');"
                           "INSERT INTO principal (type_id, user_no, displayname, default_privileges) "
                           "VALUES (1, currval('usr_user_no_seq'), %1, 0::BIT(24));")
                .arg(Quoted(User()), Quoted(QStringLiteral("**") + Password()));
        if (QString Error = Cluster.Sql(Account, DavicalDatabase()); !Error.isEmpty())
            return Error;
    }
    const QString Site = FDir.filePath(QStringLiteral("davical"));
    const QString Htdocs = Site + QStringLiteral("/htdocs");
    const QString Installed = QStringLiteral(DAVICAL_HTDOCS);
    if (!QDir().mkpath(Htdocs) || !QDir().mkpath(Site + QStringLiteral("/config")))
        return QStringLiteral("cannot make DAViCal's folder");
    for (const QString &Name : QDir(Installed).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        QFile::link(Installed + u'/' + Name, Htdocs + u'/' + Name);
    QFile::link(Installed + QStringLiteral("/../inc"), Site + QStringLiteral("/inc"));
    // No calendar made for a new user: the account starts empty, as on the
    // other servers. One connection kept for all requests: a new one for
    // each (a new PostgreSQL process that loads its catalog anew) made every
    // request about twice as slow.
    const QString Config = QStringLiteral("<?php\n$c->pg_connect[] = 'dbname=%1 user=davical_app host=%2';\n"
                                          "$c->use_persistent = true;\n"
                                          "$c->default_collections = array();\n")
                               .arg(DavicalDatabase(), Cluster.SocketFolder());
    if (!WriteFile(Site + QStringLiteral("/config/config.php"), Config.toUtf8()))
        return QStringLiteral("cannot write DAViCal's configuration");
    const QString Allowed = QStringList{FDir.path(), QDir(Installed + QStringLiteral("/..")).canonicalPath(),
                                        QStringLiteral("/usr/share/awl"), QStringLiteral("/usr/share/php")}
                                .join(u':');
    FProcess->setWorkingDirectory(Htdocs);
    FProcess->start(QStringLiteral(PHP_PROGRAM), PhpOptions() << QStringLiteral("-d")
                                                              << QStringLiteral("open_basedir=") + Allowed
                                                              << QStringLiteral("-S")
                                                              << QStringLiteral("127.0.0.1:%1").arg(FPort)
                                                              << QStringLiteral("-t") << Htdocs);
    return {};
}

QString TestServer::WipeDavical() {
    FDavicalMade = false;
    return Postgres::Instance().Drop(DavicalDatabase());
}

QString TestServer::BackupDavical() {
    return CopyDavicalDatabase(DavicalDatabase(), DavicalDatabase() + QStringLiteral("_backup"));
}

QString TestServer::RestoreDavical() {
    return CopyDavicalDatabase(DavicalDatabase() + QStringLiteral("_backup"), DavicalDatabase());
}

void TestServer::DropDavical() {
    if (FKind != Davical || !FDavicalMade)
        return;
    Postgres::Instance().Drop(DavicalDatabase());
    Postgres::Instance().Drop(DavicalDatabase() + QStringLiteral("_backup"));
}
