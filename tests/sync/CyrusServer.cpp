// The sync tests' Cyrus IMAP server with its CalDAV module: a master
// process of its own with its own configuration, folders and password
// database in the server's temporary folder, its HTTP and IMAP services on
// 127.0.0.1. As root it runs as the cyrus user, which owns that folder.

#include "TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int LoginLimitMs = 20000;

bool WriteText(const QString &Path, const QString &Text) {
    QFile File(Path);
    const QByteArray Bytes = Text.toUtf8();
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

// Hands a folder and everything in it to the user Cyrus runs as.
QString HandOver(const QString &Path, const passwd *Owner) {
    QProcess Chown;
    Chown.setProcessChannelMode(QProcess::MergedChannels);
    Chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(Owner->pw_uid).arg(Owner->pw_gid),
                                          Path});
    if (!Chown.waitForFinished(60000) || Chown.exitStatus() != QProcess::NormalExit || Chown.exitCode() != 0)
        return QStringLiteral("cannot hand %1 to the cyrus user: %2").arg(Path, QString::fromUtf8(Chown.readAll()));
    return {};
}

// Reads one IMAP answer line; false when none came in time.
bool ReadLine(QTcpSocket &Socket, QByteArray &Line) {
    while (!Socket.canReadLine())
        if (!Socket.waitForReadyRead(LoginLimitMs))
            return false;
    Line = Socket.readLine();
    return true;
}

QByteArray Quoted(const QString &Text) {
    QByteArray Bytes = Text.toUtf8();
    Bytes.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + Bytes + '"';
}

} // namespace

QString TestServer::CyrusFolder(const char *Name) const {
    return Storage() + u'/' + QLatin1String(Name);
}

// Everything the server holds (its databases and the mail partition with
// the calendars) is under the storage folder, so that wiping, backing up
// and restoring it covers all of it; the password database is outside it,
// so that the account survives a wipe as on the other servers.
QString TestServer::StartCyrus() {
    if (FImapPort == 0)
        FImapPort = FreePort();
    if (FImapPort == 0)
        return QStringLiteral("no free port for IMAP");
    for (const char *Name : {"config", "partition", "sockets"})
        if (!QDir().mkpath(CyrusFolder(Name)))
            return QStringLiteral("cannot make Cyrus's folders");
    const QString Passwords = FDir.filePath(QStringLiteral("sasldb2"));
    const QString Config = FDir.filePath(QStringLiteral("imapd.conf"));
    const QString Services = FDir.filePath(QStringLiteral("cyrus.conf"));
    // Logins by password only (the SASL database cannot check the Digest
    // and NTLM that Cyrus offers otherwise), in the clear on 127.0.0.1; no
    // calendar made for a new user, so that the account starts empty as on
    // the other servers.
    const QString Settings =
        QStringLiteral("configdirectory: %1\npartition-default: %2\n"
                       "sasl_pwcheck_method: auxprop\nsasl_auxprop_plugin: sasldb\nsasl_sasldb_path: %3\n"
                       "sasl_mech_list: PLAIN\nallowplaintext: yes\n"
                       "httpmodules: caldav\ncaldav_create_default: no\ncaldav_create_attach: no\n"
                       "autocreate_quota: 0\nservername: 127.0.0.1\n"
                       "lmtpsocket: %4/lmtp\nidlesocket: %4/idle\nnotifysocket: %4/notify\n"
                       "syslog_prefix: plenwick-test-cyrus\n")
            .arg(CyrusFolder("config"), CyrusFolder("partition"), Passwords, CyrusFolder("sockets"));
    // Each service is told the configuration itself: the master does not
    // hand its own on, and the services would read the system's.
    const QString Table = QStringLiteral("START {\n}\nSERVICES {\n"
                                         "  imap cmd=\"imapd -C %3\" listen=\"127.0.0.1:%1\" prefork=0\n"
                                         "  http cmd=\"httpd -C %3\" listen=\"127.0.0.1:%2\" prefork=0\n"
                                         "}\nEVENTS {\n}\nDAEMON {\n}\n")
                              .arg(FImapPort)
                              .arg(FPort)
                              .arg(Config);
    if (!WriteText(Config, Settings) || !WriteText(Services, Table))
        return QStringLiteral("cannot write Cyrus's configuration");

    QStringList Command;
    if (::geteuid() == 0) {
        const passwd *Cyrus = ::getpwnam("cyrus");
        if (!Cyrus)
            return QStringLiteral("no user cyrus to run Cyrus as");
        if (QString Error = HandOver(FDir.path(), Cyrus); !Error.isEmpty())
            return Error;
        Command << QStringLiteral("--reuid=%1").arg(Cyrus->pw_uid) << QStringLiteral("--regid=%1").arg(Cyrus->pw_gid)
                << QStringLiteral("--init-groups");
    }
    // The account's password, in a database of the tests' own, under the
    // realm Cyrus checks it in: its server name.
    if (!QFile::exists(Passwords)) {
        QProcess Tool;
        Tool.setProcessChannelMode(QProcess::MergedChannels);
        Tool.start(QStringLiteral("setpriv"), QStringList(Command)
                                                     << QStringLiteral(SASLPASSWD2_PROGRAM) << QStringLiteral("-f")
                                                     << Passwords << QStringLiteral("-u") << QStringLiteral("127.0.0.1")
                                                     << QStringLiteral("-p") << QStringLiteral("-c") << User());
        Tool.write(Password().toUtf8());
        Tool.closeWriteChannel();
        if (!Tool.waitForFinished(60000) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0)
            return QStringLiteral("saslpasswd2 failed: ") + QString::fromUtf8(Tool.readAll());
    }
    Command << QStringLiteral("--pdeathsig") << QStringLiteral("KILL") << QStringLiteral(CYRUS_MASTER_PROGRAM)
            << QStringLiteral("-C") << Config << QStringLiteral("-M") << Services << QStringLiteral("-p")
            << FDir.filePath(QStringLiteral("master.pid")) << QStringLiteral("-D");
    FProcess->start(QStringLiteral("setpriv"), Command);
    return {};
}

// One IMAP login makes the user's mailbox, and with it the calendar home.
QString TestServer::LogInToCyrus() {
    QElapsedTimer Clock;
    Clock.start();
    QTcpSocket Socket;
    for (;;) {
        Socket.connectToHost(QHostAddress::LocalHost, FImapPort);
        if (Socket.waitForConnected(500))
            break;
        if (Clock.elapsed() > LoginLimitMs)
            return QStringLiteral("Cyrus's IMAP service did not open port %1").arg(FImapPort);
        QThread::msleep(100);
    }
    QByteArray Line;
    if (!ReadLine(Socket, Line) || !Line.startsWith("* OK"))
        return QStringLiteral("Cyrus's IMAP service did not greet: ") + QString::fromUtf8(Line);
    Socket.write("a LOGIN " + Quoted(User()) + ' ' + Quoted(Password()) + "\r\n");
    do {
        if (!ReadLine(Socket, Line))
            return QStringLiteral("Cyrus did not answer the IMAP login");
    } while (Line.startsWith('*'));
    if (!Line.startsWith("a OK"))
        return QStringLiteral("Cyrus refused the IMAP login: ") + QString::fromUtf8(Line);
    Socket.write("b LOGOUT\r\n");
    Socket.waitForBytesWritten(1000);
    return {};
}
