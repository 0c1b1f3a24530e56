/*
 * Runs a CalDAV server as a child process for tests and takes it through start, stop, kill, wipe,
 * backup and restore. Start() settles on a port, launches the program for the constructor's kind
 * and polls the port until a connection succeeds. Methods that can fail return a text that is
 * empty on success, so each passes on the first error it meets. Log, configuration and storage lie
 * in one temporary folder, and wiping or restoring swaps folders there between Stop() and Start();
 * DAViCal goes through functions of its own instead.
 */
#include "TestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// Bounds each polling loop on its own, not the whole start: PortFree() and WaitForPort() may take
// this long one after the other.
constexpr int StartLimitMs = 20000;

bool Write(const QString &Path, const QByteArray &Text) {
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Text) == Text.size();
}

} // namespace

// Port 0 lets the system choose. The probe closes on return, which leaves the port to the server;
// 0 as a result means failure.
quint16 TestServer::FreePort() {
    QTcpServer Probe;
    if (!Probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return Probe.serverPort();
}

TestServer::TestServer(Kind Kind) : FKind(Kind) {}

// The server ends before DropDavical() runs, and before the temporary folder goes with the
// object's members.
TestServer::~TestServer() {
    Stop();
    DropDavical();
}

QStringList TestServer::Names() {
    return {QStringLiteral("radicale"), QStringLiteral("xandikos")};
}

// An unknown name is no error: it falls through to Radicale, just as "radicale" itself does.
TestServer::Kind TestServer::KindOf(const QString &Name) {
    if (Name == u"xandikos")
        return Xandikos;
    if (Name == u"sabredav")
        return Sabre;
    if (Name == u"davical")
        return Davical;
    if (Name == u"cyrus")
        return Cyrus;
    if (Name == u"sogo")
        return Sogo;
    return Radicale;
}

QString TestServer::Storage() const {
    return FDir.filePath(QStringLiteral("storage"));
}

QUrl TestServer::Url() const {
    // DAViCal answers under its script's name, as where it is installed;
    // SOGo under its own folder for DAV.
    const QString Path = FKind == Davical ? QStringLiteral("caldav.php/")
                         : FKind == Sogo  ? QStringLiteral("SOGo/dav/")
                                          : QString();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(Path));
}

QString TestServer::Start() {
    if (!FDir.isValid())
        return QStringLiteral("no temporary folder");
    // Chosen once and then kept, so a restarted server answers at the same Url().
    if (FPort == 0)
        FPort = FreePort();
    if (FPort == 0)
        return QStringLiteral("no free port");
    if (!PortFree())
        return QStringLiteral("port %1 is still taken by the server stopped before").arg(FPort);
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    // Append, so the output of a restarted server follows that of earlier runs; an error text
    // quoting the log can hold lines from before the restart.
    FProcess->setStandardOutputFile(FDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // A process group of its own, so that stopping or killing the server
    // ends every process it started too (Cyrus serves from child processes).
    FProcess->setChildProcessModifier([] { ::setpgid(0, 0); });
    QString Error;
    switch (FKind) {
    case Radicale: Error = StartRadicale(); break;
    case Xandikos: Error = StartXandikos(); break;
    case Sabre: Error = StartSabre(); break;
    case Davical: Error = StartDavical(); break;
    case Cyrus: Error = StartCyrus(); break;
    case Sogo: Error = StartSogo(); break;
    }
    if (!Error.isEmpty())
        return Error;
    if (!FProcess->waitForStarted())
        return QStringLiteral("the server did not start: %1").arg(FProcess->errorString());
    // The child made itself the leader of a new group, so its process id is also the group's id,
    // which Stop() and Kill() signal.
    FGroup = FProcess->processId();
    if (Error = WaitForPort(); !Error.isEmpty())
        return Error;
    return FKind == Cyrus ? LogInToCyrus() : FKind == Sogo ? WaitForSogo() : QString();
}

QString TestServer::StartRadicale() {
    const QString Users = FDir.filePath(QStringLiteral("users"));
    const QString Config = FDir.filePath(QStringLiteral("config"));
    if (!Write(Users, (User() + u':' + Password() + u'\n').toUtf8()))
        return QStringLiteral("cannot write the users file");
    const QString RightsFile = FDir.filePath(QStringLiteral("rights"));
    if (!FRights.isEmpty() && !Write(RightsFile, FRights.toUtf8()))
        return QStringLiteral("cannot write the rights file");
    const QString Rights = FRights.isEmpty() ? QStringLiteral("type = owner_only\n")
                                             : QStringLiteral("type = from_file\nfile = %1\n").arg(RightsFile);
    // arg() fills by number, not by position, so %4 may stand before %3. The last three go in with
    // one call, so that a percent sign in a path or in the rights is not taken for another
    // placeholder.
    const QString Text = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                                        "[rights]\n%4"
                                        "[storage]\nfilesystem_folder = %3\n"
                                        "[web]\ntype = none\n[logging]\nlevel = warning\n")
                             .arg(FPort)
                             .arg(Users, Storage(), Rights);
    if (!Write(Config, Text.toUtf8()))
        return QStringLiteral("cannot write the configuration");
    FProcess->start(QStringLiteral(RADICALE_PROGRAM), {QStringLiteral("--config"), Config});
    return {};
}

QString TestServer::StartXandikos() {
    FProcess->start(QStringLiteral(XANDIKOS_PROGRAM),
                    {QStringLiteral("--autocreate"), QStringLiteral("-d"), Storage(), QStringLiteral("-l"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(FPort)});
    return {};
}

// Started again on its port, a server must not find the one stopped before
// still listening there: the last of PHP's workers can outlive the group's
// leader for a moment, and the new server would then fail to bind while the
// check below took the old one's socket for its own.
bool TestServer::PortFree() const {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < StartLimitMs) {
        QTcpServer Probe;
        // Binding is the test itself. The probe is destroyed on return and gives the port back
        // before the server is launched.
        if (Probe.listen(QHostAddress::LocalHost, FPort))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Ready when it takes connections; a server that exits first failed.
QString TestServer::WaitForPort() {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < StartLimitMs) {
        if (FProcess->state() != QProcess::Running) {
            QFile Log(FDir.filePath(QStringLiteral("server.log")));
            Log.open(QIODevice::ReadOnly);
            return QStringLiteral("the server exited: %1").arg(QString::fromUtf8(Log.readAll()));
        }
        QTcpSocket Socket;
        Socket.connectToHost(QHostAddress::LocalHost, FPort);
        if (Socket.waitForConnected(200))
            return {};
        QThread::msleep(100);
    }
    QFile Log(FDir.filePath(QStringLiteral("server.log")));
    Log.open(QIODevice::ReadOnly);
    return QStringLiteral("the server did not open port %1: %2").arg(FPort).arg(QString::fromUtf8(Log.readAll().right(2000)));
}

namespace {
// Sends a signal to a process group; nothing when there is none.
void SignalGroup(qint64 Leader, int Number) {
    // A negative id addresses the whole group. Without the guard, 0 would signal the caller's own
    // group, the test program included.
    if (Leader > 0)
        ::kill(-pid_t(Leader), Number);
}
} // namespace

// SIGTERM first, and SIGKILL if the server has not ended after five seconds. A second call does
// nothing, as the process object is gone by then.
void TestServer::Stop() {
    if (!FProcess)
        return;
    const qint64 Leader = FGroup;
    if (FProcess->state() != QProcess::NotRunning) {
        SignalGroup(Leader, SIGTERM);
        if (!FProcess->waitForFinished(5000)) {
            SignalGroup(Leader, SIGKILL);
            FProcess->waitForFinished(5000);
        }
    }
    // What it started and left behind ends with it.
    SignalGroup(Leader, SIGKILL);
    FProcess.reset();
}

// No SIGTERM first, so the server cannot finish or save anything. Storage and port stay, so
// Start() brings it back on whatever was on the disk.
void TestServer::Kill() {
    if (!FProcess)
        return;
    SignalGroup(FGroup, SIGKILL);
    FProcess->waitForFinished(5000);
    FProcess.reset();
}

QString TestServer::WipeAndRestart() {
    Stop();
    if (FKind == Davical) {
        if (QString Error = WipeDavical(); !Error.isEmpty())
            return Error;
    }
    QDir(Storage()).removeRecursively();
    return Start();
}

namespace {
// Copies a folder with everything in it (cp -a); empty on success.
QString CopyFolder(const QString &From, const QString &To) {
    // With the target still there, cp would put the copy inside it; once it is removed, To becomes
    // the copy itself.
    QDir(To).removeRecursively();
    QProcess Copy;
    Copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), From, To});
    if (!Copy.waitForFinished(60000) || Copy.exitStatus() != QProcess::NormalExit || Copy.exitCode() != 0)
        return QStringLiteral("cannot copy %1 to %2: %3").arg(From, To, QString::fromUtf8(Copy.readAllStandardError()));
    return {};
}
} // namespace

QString TestServer::Backup() {
    Stop();
    if (QString Error = FKind == Davical ? BackupDavical() : CopyFolder(Storage(), FDir.filePath(QStringLiteral("backup"))); !Error.isEmpty())
        return Error;
    return Start();
}

// Folders are copied and not moved, so one backup can be restored repeatedly.
QString TestServer::RestoreBackup() {
    Stop();
    if (QString Error = FKind == Davical ? RestoreDavical() : CopyFolder(FDir.filePath(QStringLiteral("backup")), Storage()); !Error.isEmpty())
        return Error;
    return Start();
}

// Builds the mix in a folder of its own: the backup first, the newer history folders over it, and
// last a rename into the storage's place. An error before that leaves the storage as it was.
QString TestServer::RestoreItemsOnly() {
    if (FKind != Radicale && FKind != Xandikos)
        return QStringLiteral("only Radicale and Xandikos keep their items' history apart");
    Stop();
    const QString Kept = FKind == Radicale ? QStringLiteral(".Radicale.cache") : QStringLiteral("objects");
    const QString Restored = FDir.filePath(QStringLiteral("restored"));
    if (QString Error = CopyFolder(FDir.filePath(QStringLiteral("backup")), Restored); !Error.isEmpty())
        return Error;
    // The newer history of each collection the backup holds too.
    const QDir From(Storage()), To(Restored);
    // Hidden is needed because one of the two names starts with a dot. Matches are found at any
    // depth.
    QDirIterator Each(Storage(), {Kept}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (Each.hasNext()) {
        const QString Path = From.relativeFilePath(Each.next());
        // dir() is the folder that would hold the history: for a/b/objects it is a/b. If the
        // backup lacks a/b, the collection is newer than the backup and is left out.
        if (!QFileInfo(To.filePath(Path)).dir().exists())
            continue;
        if (QString Error = CopyFolder(From.filePath(Path), To.filePath(Path)); !Error.isEmpty())
            return Error;
    }
    QDir(Storage()).removeRecursively();
    // Both paths lie in the same temporary folder, so no files are copied. The storage has to be
    // gone first, as a folder with files in it cannot be renamed over.
    if (!QDir().rename(Restored, Storage()))
        return QStringLiteral("cannot move %1 to %2").arg(Restored, Storage());
    return Start();
}
