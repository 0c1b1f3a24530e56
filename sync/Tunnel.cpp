#include "Tunnel.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

namespace Sync {

namespace {

// What the server may send past what the answer took, and what waits in
// each direction of the tunnel: the process holds no more than these
// besides the answer itself.
constexpr qint64 Window = qint64(1) << 20;
constexpr qint64 Piece = qint64(64) << 10;
constexpr qint64 Backlog = qint64(256) << 10;

bool SameHost(const QString &Asked, const QString &Account) {
    if (Asked.compare(Account, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress A(Asked), B(Account);
    return !A.isNull() && A == B;
}

// The answer to a CONNECT: 0 when connected, else why not.
void Answer(QTcpSocket *Client, char Code) {
    const char Bytes[] = {5, Code, 0, 1, 0, 0, 0, 0, 0, 0}; // bound to 0.0.0.0:0
    Client->write(Bytes, sizeof Bytes);
    if (Code != 0)
        Client->disconnectFromHost();
}

} // namespace

struct Tunnel::Pair {
    enum class Stage { Methods, Request, Connecting, Open, Closing };
    QTcpSocket *Client = nullptr; // Qt's network thread's end
    QTcpSocket *Server = nullptr;
    QByteArray Asked; // the SOCKS handshake so far
    Stage At = Stage::Methods;
};

Tunnel::Tunnel(const QString &Host, quint16 Port)
    : FHost(Host), FPort(Port), FListener(std::make_unique<QTcpServer>()) {
    if (FListener->listen(QHostAddress::LocalHost))
        QObject::connect(FListener.get(), &QTcpServer::newConnection, FListener.get(), [this] { Accept(); });
}

Tunnel::~Tunnel() {
    for (const auto &P : FPairs)
        Drop(P.get());
    // Those whose deletion did not come round yet, on a thread that may
    // run no event loop again.
    for (const QPointer<QTcpSocket> &Socket : FDropped)
        delete Socket.data();
}

QNetworkProxy Tunnel::Proxy() const {
    if (!FListener->isListening())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QHostAddress(QHostAddress::LocalHost).toString(),
                         FListener->serverPort());
}

void Tunnel::Begin() {
    FBase = FForwarded;
    Took(0);
}

void Tunnel::Took(qint64 Taken) {
    FUpTo = std::max(FUpTo, FBase + Taken + Taken / 2 + Window);
    for (const auto &P : FPairs)
        Pump(*P);
}

void Tunnel::Accept() {
    while (QTcpSocket *Client = FListener->nextPendingConnection()) {
        Client->setParent(nullptr);
        auto Owned = std::make_unique<Pair>();
        Pair *P = Owned.get();
        P->Client = Client;
        FPairs.push_back(std::move(Owned));
        QObject::connect(Client, &QTcpSocket::readyRead, Client, [this, P] { FromClient(*P); });
        QObject::connect(Client, &QTcpSocket::bytesWritten, Client, [this, P] { Pump(*P); });
        QObject::connect(Client, &QTcpSocket::disconnected, Client, [this, P] { Drop(P); });
        FromClient(*P);
    }
}

void Tunnel::FromClient(Pair &P) {
    if (P.At == Pair::Stage::Open) {
        P.Server->write(P.Client->readAll());
        return;
    }
    if (P.At != Pair::Stage::Methods && P.At != Pair::Stage::Request)
        return; // what comes meanwhile waits in the socket
    P.Asked += P.Client->readAll();
    const auto Refuse = [&P](char Code) {
        P.At = Pair::Stage::Closing;
        Answer(P.Client, Code);
    };
    if (P.At == Pair::Stage::Methods) {
        if (P.Asked.size() < 2 || P.Asked.size() < 2 + static_cast<unsigned char>(P.Asked[1]))
            return;
        const int Methods = static_cast<unsigned char>(P.Asked[1]);
        if (P.Asked[0] != 5 || !P.Asked.mid(2, Methods).contains('\0')) {
            P.At = Pair::Stage::Closing;
            P.Client->write("\x05\xFF", 2);
            P.Client->disconnectFromHost();
            return;
        }
        P.Client->write("\x05\x00", 2); // no authentication: only this process reaches it
        P.Asked.remove(0, 2 + Methods);
        P.At = Pair::Stage::Request;
    }
    if (P.Asked.size() < 5)
        return;
    const auto Type = static_cast<unsigned char>(P.Asked[3]);
    const qsizetype Length = Type == 1 ? 4 : Type == 4 ? 16 : Type == 3 ? 1 + static_cast<unsigned char>(P.Asked[4]) : -1;
    if (P.Asked[0] != 5 || P.Asked[1] != 1 || Length < 0)
        return Refuse(7); // only CONNECT
    if (P.Asked.size() < 4 + Length + 2)
        return;
    QString Host;
    if (Type == 3)
        Host = QString::fromUtf8(P.Asked.mid(5, Length - 1));
    else if (Type == 1)
        Host = QHostAddress(qFromBigEndian<quint32>(P.Asked.constData() + 4)).toString();
    else
        Host = QHostAddress(reinterpret_cast<const quint8 *>(P.Asked.constData() + 4)).toString();
    const quint16 Port = qFromBigEndian<quint16>(P.Asked.constData() + 4 + Length);
    P.Asked.remove(0, 4 + Length + 2);
    if (Port != FPort || !SameHost(Host, FHost))
        return Refuse(2); // not allowed: the account's server only

    P.At = Pair::Stage::Connecting;
    P.Server = new QTcpSocket;
    // Past this the server's bytes wait in the connection, not here.
    P.Server->setReadBufferSize(Piece);
    Pair *Self = &P;
    QObject::connect(P.Server, &QTcpSocket::connected, P.Server, [this, Self] {
        Self->At = Pair::Stage::Open;
        Answer(Self->Client, 0);
        if (!Self->Asked.isEmpty())
            Self->Server->write(std::exchange(Self->Asked, {}));
        FromClient(*Self);
    });
    QObject::connect(P.Server, &QTcpSocket::readyRead, P.Server, [this, Self] { Pump(*Self); });
    QObject::connect(P.Server, &QTcpSocket::disconnected, P.Server, [this, Self] { Pump(*Self); });
    QObject::connect(P.Server, &QTcpSocket::errorOccurred, P.Server, [this, Self](QAbstractSocket::SocketError Error) {
        if (Self->At == Pair::Stage::Connecting) {
            Self->At = Pair::Stage::Closing;
            const char Code = Error == QAbstractSocket::HostNotFoundError         ? 4
                              : Error == QAbstractSocket::ConnectionRefusedError ? 5
                              : Error == QAbstractSocket::NetworkError            ? 3
                                                                                   : 1;
            Answer(Self->Client, Code);
        } else {
            Pump(*Self);
        }
    });
    P.Server->connectToHost(FHost, FPort);
}

void Tunnel::Pump(Pair &P) {
    if (P.At != Pair::Stage::Open)
        return;
    while (P.At == Pair::Stage::Open && FForwarded < FUpTo && P.Client->bytesToWrite() < Backlog) {
        // Read even when nothing is waiting here: a read is what lets the
        // socket look at the connection again once its buffer was full.
        const QByteArray Bytes = P.Server->isOpen() ? P.Server->read(std::min(FUpTo - FForwarded, Piece)) : QByteArray();
        if (Bytes.isEmpty())
            break;
        P.Client->write(Bytes);
        FForwarded += Bytes.size();
    }
    if (P.At == Pair::Stage::Open && P.Server->state() != QAbstractSocket::ConnectedState && (!P.Server->isOpen() || P.Server->bytesAvailable() == 0)) {
        P.At = Pair::Stage::Closing;
        P.Client->disconnectFromHost();
    }
}

void Tunnel::Drop(Pair *P) {
    for (QTcpSocket *Socket : {P->Client, P->Server})
        if (Socket) {
            QObject::disconnect(Socket, nullptr, nullptr, nullptr);
            Socket->abort();
            Socket->deleteLater();
            FDropped.removeIf([](const QPointer<QTcpSocket> &Each) { return Each.isNull(); });
            FDropped << Socket;
        }
    P->Client = P->Server = nullptr;
    P->At = Pair::Stage::Closing;
    // Gone once the signal that brought it here is done with it.
    QMetaObject::invokeMethod(
        FListener.get(),
        [this] { FPairs.remove_if([](const std::unique_ptr<Pair> &Each) { return !Each->Client; }); },
        Qt::QueuedConnection);
}

} // namespace Sync
