#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QString>

#include <list>
#include <memory>

class QTcpServer;

namespace Sync {

// A SOCKS5 tunnel inside the process, through which a client's network
// access manager reaches the account's server, and only that server. It
// passes on what the server sends no faster than the answer is taken: Qt's
// network thread reads a chunked answer for as long as bytes keep coming,
// whatever the reply's read buffer size, so a server sending faster than it
// reads would otherwise fill this process's memory, out of reach of any
// check or abort. The tunnel runs on the thread that makes the requests,
// in the event loop each request waits in.
class Tunnel {
public:
    Tunnel(const QString &Host, quint16 Port);
    ~Tunnel();
    Tunnel(const Tunnel &) = delete;
    Tunnel &operator=(const Tunnel &) = delete;

    // The proxy for the network access manager: NoProxy (a direct
    // connection) when the tunnel could not listen.
    QNetworkProxy Proxy() const;
    // A new request: what it may let through counts from here.
    void Begin();
    // The request's answer was taken up to Taken bytes: let through what
    // that makes room for (about as much again, and a window).
    void Took(qint64 Taken);

private:
    struct Pair;
    void Accept();
    void FromClient(Pair &P);
    void Pump(Pair &P);
    void Drop(Pair *P);

    QString FHost;
    quint16 FPort;
    std::unique_ptr<QTcpServer> FListener;
    std::list<std::unique_ptr<Pair>> FPairs;
    QList<QPointer<QTcpSocket>> FDropped; // deleted later
    qint64 FForwarded = 0; // bytes from the server passed on, in all
    qint64 FBase = 0;      // FForwarded when the request began
    qint64 FUpTo = 0;      // FForwarded may reach this
};

} // namespace Sync
