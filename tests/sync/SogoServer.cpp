// The sync tests' SOGo: its daemon with its accounts, calendars and tasks
// in a PostgreSQL cluster of its own, under the server's storage folder, so
// that wiping, backing up and restoring that folder covers everything it
// holds. Both listen on 127.0.0.1 only, the database behind a password. As
// root both run as the sogo user, which owns the server's folder; SOGo
// refuses to run as root, PostgreSQL too.

#include "TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int ToolLimitMs = 120000;

// The database's own account; only the tests' processes know it.
const char DatabaseUser[] = "sogo";
const char DatabasePassword[] = "sogo test";
const char Database[] = "sogo";

// The user SOGo and PostgreSQL run as: the sogo user as root, else the
// tests' own.
struct RunAs {
    QStringList Setpriv; // setpriv's options, empty when it is the tests' user
    std::optional<passwd> Owner;
};

RunAs Runner(QString &Error) {
    RunAs Result;
    if (::geteuid() != 0)
        return Result;
    const passwd *Sogo = ::getpwnam("sogo");
    if (!Sogo) {
        Error = QStringLiteral("no user sogo to run SOGo as");
        return Result;
    }
    Result.Owner = *Sogo;
    Result.Setpriv << QStringLiteral("--reuid=%1").arg(Sogo->pw_uid) << QStringLiteral("--regid=%1").arg(Sogo->pw_gid)
                   << QStringLiteral("--init-groups");
    return Result;
}

// Runs a program as the server's user to its end; empty when it exited
// with 0, else its output.
QString RunAsServer(const RunAs &As, const QString &Program, const QStringList &Args,
                    const QProcessEnvironment &Env = QProcessEnvironment::systemEnvironment()) {
    QProcess Tool;
    Tool.setProcessChannelMode(QProcess::MergedChannels);
    Tool.setProcessEnvironment(Env);
    Tool.start(QStringLiteral("setpriv"), QStringList(As.Setpriv) << Program << Args);
    if (!Tool.waitForFinished(ToolLimitMs) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0) {
        Tool.kill();
        Tool.waitForFinished(5000);
        return QStringLiteral("%1 %2 failed: %3%4")
            .arg(Program, Args.join(u' '), Tool.errorString(), QString::fromUtf8(Tool.readAll()));
    }
    return {};
}

QString HandTo(const RunAs &As, const QString &Path) {
    if (!As.Owner)
        return {};
    QProcess Chown;
    Chown.setProcessChannelMode(QProcess::MergedChannels);
    Chown.start(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(As.Owner->pw_uid).arg(As.Owner->pw_gid), Path});
    if (!Chown.waitForFinished(60000) || Chown.exitStatus() != QProcess::NormalExit || Chown.exitCode() != 0)
        return QStringLiteral("cannot hand %1 to the sogo user: %2").arg(Path, QString::fromUtf8(Chown.readAll()));
    return {};
}

QString Quoted(QString Text) {
    return u'\'' + Text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The cluster's settings, kept in its configuration so that each copy has
// them: on 127.0.0.1 only, no Unix socket; throwaway data, nothing flushed
// to the disk, but each commit written out before it is answered, so that a
// server killed outright keeps it.
const char ClusterSettings[] = "listen_addresses = '127.0.0.1'\n"
                               "unix_socket_directories = ''\n"
                               "fsync = off\n"
                               "full_page_writes = off\n";

QProcessEnvironment DatabaseEnvironment(quint16 Port) {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    Env.insert(QStringLiteral("PGPORT"), QString::number(Port));
    Env.insert(QStringLiteral("PGUSER"), QLatin1String(DatabaseUser));
    Env.insert(QStringLiteral("PGPASSWORD"), QLatin1String(DatabasePassword));
    Env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("--client-min-messages=warning"));
    return Env;
}

// A cluster with SOGo's database and the account in it, made once per test
// run: each server starts on a copy. SOGo makes its own tables at its first
// request.
class SogoTemplate {
public:
    static const SogoTemplate &Instance(const QString &User, const QString &Password, quint16 Port) {
        static const SogoTemplate Made(User, Password, Port);
        return Made;
    }
    QString Error() const { return FError; }
    QString Data() const { return FDir.filePath(QStringLiteral("pg")); }

private:
    SogoTemplate(const QString &User, const QString &Password, quint16 Port) { FError = Make(User, Password, Port); }
    QString Make(const QString &User, const QString &Password, quint16 Port);

    QTemporaryDir FDir;
    QString FError;
};

QString SogoTemplate::Make(const QString &User, const QString &Password, quint16 Port) {
    if (!FDir.isValid())
        return QStringLiteral("no temporary folder for SOGo's database");
    QString Error;
    const RunAs As = Runner(Error);
    if (!Error.isEmpty())
        return Error;
    if (QString Failed = HandTo(As, FDir.path()); !Failed.isEmpty())
        return Failed;
    const QString Bin = QStringLiteral(POSTGRES_BIN);
    const QString Secret = FDir.filePath(QStringLiteral("secret"));
    QFile SecretFile(Secret);
    if (!SecretFile.open(QIODevice::WriteOnly) || SecretFile.write(DatabasePassword) < 0)
        return QStringLiteral("cannot write the database's password file");
    SecretFile.close();
    if (QString Failed = HandTo(As, Secret); !Failed.isEmpty())
        return Failed;
    if (QString Failed = RunAsServer(As, Bin + QStringLiteral("/initdb"),
                                     {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QLatin1String(DatabaseUser),
                                      QStringLiteral("--pwfile=") + Secret, QStringLiteral("--auth=scram-sha-256"),
                                      QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                                      QStringLiteral("--no-sync")});
        !Failed.isEmpty())
        return Failed;
    QFile::remove(Secret);
    QFile Settings(Data() + QStringLiteral("/postgresql.conf"));
    if (!Settings.open(QIODevice::Append) || Settings.write(ClusterSettings) < 0)
        return QStringLiteral("cannot write PostgreSQL's settings");
    Settings.close();


    // Started once to take the database and the account.
    QProcess Server;
    Server.setProcessChannelMode(QProcess::MergedChannels);
    Server.setStandardOutputFile(FDir.filePath(QStringLiteral("postgres.log")));
    Server.start(QStringLiteral("setpriv"), QStringList(As.Setpriv) << Bin + QStringLiteral("/postgres")
                                                                    << QStringLiteral("-D") << Data() << QStringLiteral("-p")
                                                                    << QString::number(Port));
    if (!Server.waitForStarted())
        return QStringLiteral("PostgreSQL did not start: ") + Server.errorString();
    const auto Stop = [&Server] {
        ::kill(pid_t(Server.processId()), SIGINT); // fast shutdown
        if (!Server.waitForFinished(20000)) {
            Server.kill();
            Server.waitForFinished(5000);
        }
    };
    const QProcessEnvironment Env = DatabaseEnvironment(Port);
    QElapsedTimer Clock;
    Clock.start();
    while (!RunAsServer({}, Bin + QStringLiteral("/pg_isready"), {QStringLiteral("-q")}, Env).isEmpty()) {
        if (Server.state() != QProcess::Running || Clock.elapsed() > 30000) {
            Stop();
            QFile Log(FDir.filePath(QStringLiteral("postgres.log")));
            Log.open(QIODevice::ReadOnly);
            return QStringLiteral("PostgreSQL did not take connections: ") + QString::fromUtf8(Log.readAll());
        }
        QThread::msleep(100);
    }
    // The account SOGo checks logins against, its password as typed.
    const QString Account =
        QStringLiteral("CREATE TABLE sogo_view (c_uid VARCHAR(128) PRIMARY KEY, c_name VARCHAR(128), "
                       "c_password VARCHAR(128), c_cn VARCHAR(128), mail VARCHAR(128));"
                       "INSERT INTO sogo_view VALUES (%1, %1, %2, %1, 'user@example.net');")
            .arg(Quoted(User), Quoted(Password));
    const QString Psql = QStringLiteral("psql");
    const QStringList Options = {QStringLiteral("-qXAt"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    QString Failed = RunAsServer({}, Psql, QStringList(Options) << QStringLiteral("-d") << QStringLiteral("postgres")
                                                                << QStringLiteral("-c")
                                                                << QStringLiteral("CREATE DATABASE %1").arg(Database),
                                 Env);
    if (Failed.isEmpty())
        Failed = RunAsServer({}, Psql, QStringList(Options) << QStringLiteral("-d") << QLatin1String(Database)
                                                            << QStringLiteral("-c") << Account,
                             Env);
    Stop();
    return Failed;
}

} // namespace

// The URL of one of SOGo's tables in the server's database.
QString TestServer::SogoTable(const char *Table) const {
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4/%5")
        .arg(QLatin1String(DatabaseUser), QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(DatabasePassword))))
        .arg(FImapPort)
        .arg(QLatin1String(Database), QLatin1String(Table));
}

// The server's process is a shell that starts PostgreSQL on the storage
// folder, waits until it takes connections and then runs SOGo; the three
// make the server's process group, which stopping the server ends.
QString TestServer::StartSogo() {
    // The database's port, in the member Cyrus uses for IMAP.
    if (FImapPort == 0)
        FImapPort = FreePort();
    if (FImapPort == 0)
        return QStringLiteral("no free port for SOGo's database");
    const SogoTemplate &Template = SogoTemplate::Instance(User(), Password(), FreePort());
    if (!Template.Error().isEmpty())
        return Template.Error();
    QString Error;
    const RunAs As = Runner(Error);
    if (!Error.isEmpty())
        return Error;
    if (!QDir(Storage()).exists()) {
        QProcess Copy;
        Copy.setProcessChannelMode(QProcess::MergedChannels);
        QDir().mkpath(Storage());
        Copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), Template.Data(), Storage()});
        if (!Copy.waitForFinished(60000) || Copy.exitStatus() != QProcess::NormalExit || Copy.exitCode() != 0)
            return QStringLiteral("cannot copy SOGo's database: ") + QString::fromUtf8(Copy.readAll());
    }
    if (QString Failed = HandTo(As, FDir.path()); !Failed.isEmpty())
        return Failed;

    // Logins checked against the account's table, passwords as typed; no
    // memcached: each request reads what it needs from the database.
    const QString Users = QStringLiteral("({type = sql; id = users; viewURL = \"%1\"; canAuthenticate = YES; "
                                         "isAddressBook = NO; userPasswordAlgorithm = plain;})")
                              .arg(SogoTable("sogo_view"));
    const QStringList Sogo = {QStringLiteral(SOGOD_PROGRAM),
                              QStringLiteral("-WONoDetach"), QStringLiteral("YES"),
                              QStringLiteral("-WOPort"), QStringLiteral("127.0.0.1:%1").arg(FPort),
                              // Each worker serves one connection at a time and
                              // the parent drops one that finds none free: enough
                              // for a sync and a phone at once, and for the
                              // connections a client leaves open meanwhile.
                              QStringLiteral("-WOWorkersCount"), QStringLiteral("6"),
                              QStringLiteral("-WOLogFile"), QStringLiteral("-"),
                              QStringLiteral("-WOPidFile"), FDir.filePath(QStringLiteral("sogo.pid")),
                              QStringLiteral("-SOGoProfileURL"), SogoTable("sogo_user_profile"),
                              QStringLiteral("-OCSFolderInfoURL"), SogoTable("sogo_folder_info"),
                              QStringLiteral("-OCSSessionsFolderURL"), SogoTable("sogo_sessions_folder"),
                              QStringLiteral("-SOGoUserSources"), Users,
                              QStringLiteral("-SOGoMemcachedHost"), FDir.filePath(QStringLiteral("no-memcached")),
                              QStringLiteral("-SOGoTimeZone"), QStringLiteral("UTC")};
    // The shell stays the process group's leader: stopping the server ends
    // it at once, and with it the rest of the group.
    const QString Script = QStringLiteral("\"$1/postgres\" -D \"$2\" -p \"$PGPORT\" &\n"
                                          "until \"$1/pg_isready\" -q; do\n"
                                          "  kill -0 $! 2>/dev/null || exit 1\n"
                                          "  sleep 0.1\n"
                                          "done\n"
                                          "shift 2\n"
                                          "\"$@\"\n");
    QProcessEnvironment Env = DatabaseEnvironment(FImapPort);
    // SOGo keeps its own settings under its home.
    Env.insert(QStringLiteral("HOME"), FDir.path());
    FProcess->setProcessEnvironment(Env);
    FProcess->setWorkingDirectory(FDir.path());
    QStringList Command = As.Setpriv;
    Command << QStringLiteral("--pdeathsig") << QStringLiteral("KILL") << QStringLiteral("sh") << QStringLiteral("-c")
            << Script << QStringLiteral("sh") << QStringLiteral(POSTGRES_BIN) << Storage() + QStringLiteral("/pg")
            << Sogo;
    FProcess->start(QStringLiteral("setpriv"), Command);
    return {};
}

// SOGo's parent takes connections before its workers are ready, and drops
// them until one is: ready when the account's home answers.
QString TestServer::WaitForSogo() {
    const QByteArray Request = "PROPFIND /SOGo/dav/" + User().toUtf8() + "/ HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                               "Depth: 0\r\nContent-Length: 0\r\nAuthorization: Basic " +
                               (User() + u':' + Password()).toUtf8().toBase64() + "\r\n\r\n";
    QElapsedTimer Clock;
    Clock.start();
    QByteArray Answer;
    while (Clock.elapsed() < 60000) {
        QTcpSocket Socket;
        Socket.connectToHost(QHostAddress::LocalHost, FPort);
        if (Socket.waitForConnected(1000) && Socket.write(Request) == Request.size()) {
            Answer.clear();
            while (Socket.waitForReadyRead(5000))
                Answer += Socket.readAll();
            if (Answer.startsWith("HTTP/1.1 207") || Answer.startsWith("HTTP/1.0 207"))
                return {};
        }
        if (FProcess->state() != QProcess::Running)
            return QStringLiteral("SOGo exited");
        QThread::msleep(200);
    }
    return QStringLiteral("SOGo did not answer for the account's home: ") + QString::fromUtf8(Answer.left(300));
}
