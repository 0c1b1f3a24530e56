#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const QByteArray ShowWord = "show";
const QByteArray ImportWord = "import ";
const QByteArray Ok = "ok";
// A request line is short; a peer sending more without a line end is cut off.
constexpr qint64 LongestLine = 64 * 1024;
// Connecting to a live copy takes no time: the system accepts at once,
// even while that copy is busy.
constexpr int ConnectTimeout = 1000;
// The lock is held only while one start connects or begins to listen; a
// lock file older than this was left by a copy killed in between.
constexpr int StaleLockTime = 10000;
} // namespace

QByteArray SingleInstance::Encode(const TRequest &request) {
    switch (request.Kind) {
    case TRequest::Show:
        return ShowWord;
    case TRequest::Import:
        // Line ends and odd bytes travel as %XX; slashes and spaces stay readable.
        return ImportWord +
               QFileInfo(request.Path).absoluteFilePath().toUtf8().toPercentEncoding("/ ");
    }
    return {};
}

std::optional<SingleInstance::TRequest> SingleInstance::Decode(const QByteArray &line) {
    if (line == ShowWord)
        return TRequest{TRequest::Show, {}};
    if (line.startsWith(ImportWord)) {
        const QString path =
            QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(ImportWord.size())));
        // Only an absolute path means the same file to both copies.
        if (QDir::isAbsolutePath(path))
            return TRequest{TRequest::Import, path};
    }
    return std::nullopt;
}

QString SingleInstance::DefaultSocketPath() {
    // Qt checks that the folder is the user's own and private, and makes
    // one in the temporary folder when XDG_RUNTIME_DIR is unset.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/plenwick.socket");
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), FPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    // The server's socket file goes with it; held requests are dropped, and
    // the copies that sent them start on their own.
    delete FServer;
}

SingleInstance::TStart SingleInstance::Start(const TRequest &request) {
    FError.clear();
    const QDeadlineTimer deadline(AnswerTimeout);
    QLockFile lock(FPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockTime);
    for (;;) {
        if (!lock.tryLock(qMax<qint64>(0, deadline.remainingTime()))) {
            FError = QCoreApplication::translate("SingleInstance", "could not lock '%1'")
                         .arg(lock.fileName());
            // Held by another start for all that time, or not to be made at all.
            return lock.error() == QLockFile::LockFailedError ? TStart::Failed : TStart::Unguarded;
        }
        QLocalSocket socket;
        socket.connectToServer(FPath);
        if (!socket.waitForConnected(ConnectTimeout)) {
            const auto error = socket.error();
            // Refused: a socket file that nobody listens on, left by a
            // killed copy. Any other failure may hide a live copy.
            if (error != QLocalSocket::ServerNotFoundError &&
                error != QLocalSocket::ConnectionRefusedError) {
                FError = socket.errorString();
                return TStart::Failed;
            }
            QLocalServer::removeServer(FPath);
            return Listen() ? TStart::First : TStart::Unguarded;
        }
        // Others may connect while this one waits for its answer.
        lock.unlock();
        QByteArray answer;
        switch (Deliver(socket, Encode(request), deadline.remainingTime(), answer)) {
        case TDelivery::Answered:
            if (answer == Ok)
                return TStart::Handed;
            FError = QString::fromUtf8(answer);
            return TStart::Refused;
        case TDelivery::TimedOut:
            FError =
                QCoreApplication::translate("SingleInstance", "the running copy did not answer");
            return TStart::Failed;
        case TDelivery::Dropped:
            // The running copy ended before answering, its saves done: try
            // again, and most likely run.
            break;
        }
    }
}

SingleInstance::TDelivery SingleInstance::Deliver(QLocalSocket &socket, const QByteArray &line,
                                                  int timeout, QByteArray &answer) {
    const QDeadlineTimer deadline(timeout);
    socket.write(line + '\n');
    socket.flush();
    QByteArray received;
    while (!received.contains('\n')) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(qMax<qint64>(0, deadline.remainingTime()))) {
            return socket.error() == QLocalSocket::SocketTimeoutError ? TDelivery::TimedOut
                                                                      : TDelivery::Dropped;
        }
        received += socket.readAll();
    }
    answer = received.left(received.indexOf('\n'));
    return TDelivery::Answered;
}

bool SingleInstance::Listen() {
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FPath)) {
        FError = FServer->errorString();
        delete FServer;
        FServer = nullptr;
        return false;
    }
    connect(FServer, &QLocalServer::newConnection, this, &SingleInstance::TakeConnections);
    return true;
}

void SingleInstance::TakeConnections() {
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ReadRequests(socket);
    }
}

void SingleInstance::ReadRequests(QLocalSocket *socket) {
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(LongestLine);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        line.chop(1);
        if (FHeld)
            FPending.append({socket, line});
        else
            Answer(socket, line);
    }
    if (socket->bytesAvailable() > LongestLine)
        socket->abort();
}

void SingleInstance::Answer(QLocalSocket *socket, const QByteArray &line) {
    socket->write(Handle(line) + '\n');
    socket->flush();
}

QByteArray SingleInstance::Handle(const QByteArray &line) {
    const std::optional<TRequest> request = Decode(line);
    if (!request)
        return "error unknown request";
    switch (request->Kind) {
    case TRequest::Show:
        if (!OnShow)
            return "error cannot show";
        OnShow();
        return Ok;
    case TRequest::Import:
        if (!OnImport)
            return "error cannot import";
        OnImport(request->Path);
        return Ok;
    }
    return "error unknown request";
}

void SingleInstance::Hold() {
    FHeld = true;
}

void SingleInstance::Release() {
    FHeld = false;
    const QList<TPending> pending = std::exchange(FPending, {});
    for (const TPending &request : pending) {
        if (request.Socket)
            Answer(request.Socket, request.Line);
    }
}
