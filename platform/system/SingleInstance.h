#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One running copy of the program per user. The first start listens on a
// local socket in the user's runtime folder; a later start connects to it,
// hands over its request and ends.
//
// The requests are lines of text, one per request, each answered by one
// line: "ok", or "error <reason>".
//   show             bring the window back and give it the focus
//   import <path>    take in the file at the absolute path (percent-encoded)
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct TRequest {
        enum TKind { Show, Import };
        TKind Kind = Show;
        QString Path;
        bool operator==(const TRequest &) const = default;
    };
    // The request as one line, without its line end; a relative path is
    // made absolute here, since the running copy has a folder of its own.
    static QByteArray Encode(const TRequest &request);
    // Nothing when the line is not a request.
    static std::optional<TRequest> Decode(const QByteArray &line);

    // $XDG_RUNTIME_DIR/plenwick.socket, or the same name in the private
    // runtime folder Qt makes for this user when the variable is unset; ""
    // when there is no such folder.
    static QString DefaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class TStart {
        First,     // this copy runs and answers the later ones
        Handed,    // the running copy answered "ok": this one ends
        Refused,   // the running copy answered with an error
        Failed,    // a running copy was found but did not answer in time
        Unguarded, // no socket could be made here: nothing keeps another copy out
    };
    // Settles which copy runs. Two starts at the same moment are put in
    // order by a lock file beside the socket; a socket left by a copy that
    // was killed is removed. A running copy that is closing keeps the
    // request unanswered until it has ended, and then this start runs.
    TStart Start(const TRequest &request);
    const QString &SocketPath() const { return FPath; }
    // The reason after Failed or Refused.
    const QString &ErrorString() const { return FError; }

    // How long Start waits for an answer, in total.
    int AnswerTimeout = 60000;

    // Called in the running copy for each request. No hook: the request is
    // answered with an error.
    std::function<void()> OnShow;
    std::function<void(const QString &path)> OnImport;

    // While held, requests wait unanswered: the program is closing and may
    // end at any moment. Release answers them, in order.
    void Hold();
    void Release();

private:
    struct TPending {
        QPointer<QLocalSocket> Socket;
        QByteArray Line;
    };
    enum class TDelivery { Answered, Dropped, TimedOut };

    TDelivery Deliver(QLocalSocket &socket, const QByteArray &line, int timeout,
                      QByteArray &answer);
    bool Listen();
    void TakeConnections();
    void ReadRequests(QLocalSocket *socket);
    void Answer(QLocalSocket *socket, const QByteArray &line);
    QByteArray Handle(const QByteArray &line);

    QString FPath;
    QString FError;
    QLocalServer *FServer = nullptr;
    bool FHeld = false;
    QList<TPending> FPending;
};
