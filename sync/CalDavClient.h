#pragma once

#include "Exception.h"
#include "SyncEngine.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <QSslError>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Sync {
class Tunnel;
}

// The WebDAV and CalDAV requests a sync makes, blocking, each with a time
// limit. One client per sync, on the thread that runs it: it owns its
// network access manager and waits in an event loop of its own.
namespace Sync {

// A request that failed; Message says exactly what, for the user. Status
// is the HTTP status when the server answered, else 0.
class DavError : public Exception {
public:
    explicit DavError(QString Message, int Status = 0) : Exception(std::move(Message)), FStatus(Status) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};
// The server no longer accepts the sync token (RFC 6578): list in full.
class TokenRefused : public Exception {
public:
    using Exception::Exception;
};

// One calendar collection under the home, as a Depth 1 PROPFIND lists it.
struct DavCollection {
    QString Url; // path, percent-encoded, with the trailing slash
    QString Name;
    // The name's exact bytes, when the server holds them beside a display
    // name that could not carry them (see SetExactName).
    std::optional<AnsiString> ExactName;
    QString CTag;
    QString SyncToken; // empty when the server has no sync-collection
    bool Tasks = false; // a calendar that accepts VTODOs
    // The kinds of items besides tasks it may hold (VEVENT, VJOURNAL): a
    // calendar for events too, whose events Plenwick never touches.
    QStringList OtherKinds;
    QString ETag; // the collection's own getetag, when asked and given
    bool ReadOnly = false; // the server says the account may not write it
    // Its place among the lists (calendar-order), when a client set one.
    std::optional<qint64> Order;
    // False when SyncToken is one of a second that had not ended when the
    // server listed it (see OpenSecond).
    bool TokenFinal = true;
};

// What the home's listing asks of each collection to tell whether it
// changed. Each costs some servers a pass over the collection's tasks, so a
// sync asks only the one it compares: the sync token where the server has
// sync-collection, else the CTag.
enum class ChangeMarks { None, SyncToken, CTag, Both };

// A resource of a collection: its path and ETag, and its iCalendar text
// when asked for.
struct DavResource {
    QString Href;
    QString ETag;
    QByteArray Data;
};

// What changed in a collection since a sync token.
struct DavChanges {
    QList<DavResource> Changed; // Href and ETag only
    QStringList Removed;
    QString SyncToken;
};

struct DavReply {
    int Status = 0;
    QString ETag;
    QByteArray Body;
    // The server's clock as it answered: its Date, or else the last Date it
    // gave and the time since; invalid before any.
    QDateTime Date;
};

// Whether a sync token counts whole seconds of the server's clock (SOGo's
// are the Unix time of the collection's last change) and names the second
// the server answered in, or a later one: a change later in that second
// leaves it as it is, so it does not yet tell all that the collection holds.
bool OpenSecond(const QString &Token, const QDateTime &Date, qint64 Lag = 0);

// One spelling for each path: a character that a path may hold as it is
// (letters, digits, "-._~!$&'()*+,;=:@") is written as it is, every other
// byte percent-encoded in capitals. The servers read the path decoded, so
// two spellings of one collection or task are one.
QString CanonicalPath(const QString &Path);

// A server's answer as an XML 1.0 reader takes it: each character XML 1.0
// forbids (control characters but tab, line feed and carriage return, also
// written as a character reference such as "&#1;") becomes U+FFFD, so that
// a task another program wrote with one is read, not the whole answer
// refused. The body itself when it holds none.
QByteArray XmlReadable(const QByteArray &Body);

// Whether an address may carry a password: https://, or http:// to this
// machine. Returns the reason when not, empty when it may.
QString RefuseAddress(const QUrl &Url);

// Why a secure connection failed, from its certificate errors, and what to
// do about it when the certificate is one nobody vouches for (self-signed,
// or signed by an authority this computer does not know).
QString TlsFailure(const QString &Host, const QList<QSslError> &Errors);

// How much time and memory a server can make a sync spend. A server that
// goes past a bound gets a clear error, not more of either.
struct Bounds {
    // Without a byte from the server, a request counts as lost.
    int IdleSeconds = 30;
    // One request in all, however slowly it trickles: a 64 MB listing at
    // 1 MB/s still fits.
    int TotalSeconds = 120;
    // The answer about one resource, and the answer to a write.
    qint64 SmallAnswer = qint64(1) << 20;
    // The home's calendars (TaskLists of them take well under 4 MB).
    qint64 HomeAnswer = qint64(16) << 20;
    // A list's hrefs and ETags: 100,000 tasks take about 30 MB.
    qint64 ListingAnswer = qint64(64) << 20;
    // One task's iCalendar text. Tasks are a line of text; a larger one
    // (notes, attachments) is another program's, and stays as it is on
    // the server.
    qint64 TaskSize = qint64(256) << 10;
    // Task lists synced; an account with more is refused as a whole, since
    // a list left out would look deleted.
    int TaskLists = 1000;
};
// The bounds every client uses; tests shorten the times.
Bounds &Limits();

class CalDavClient {
public:
    // BeforeRequest, when set, is called with each request's number.
    CalDavClient(const Account &Account, const std::atomic<bool> *Cancel,
                 std::function<void(int)> BeforeRequest = {});
    ~CalDavClient();

    int Requests() const { return FRequests; }
    // Throws DavError when the sync was stopped.
    void CheckCancel() const;

    // current-user-principal, then calendar-home-set. Throws DavError with
    // "not a CalDAV server" when the server names no calendar home.
    QString FindHome();
    // The home's calendar collections, each once: a collection the server
    // lists again under another spelling of its path is the same one.
    QList<DavCollection> Collections(const QString &Home, ChangeMarks Marks = ChangeMarks::Both);
    // One collection as it is now: its ETag, sync token and CTag.
    DavCollection CollectionNow(const QString &Collection);
    // RFC 6578 sync-collection. Throws TokenRefused when the server answers
    // the token with any error status (a token it no longer knows, or a
    // server restored from a backup that fails on it). A token of the second
    // the server answered in, or of the one before (which it will show
    // again as changed), is asked again once that second has ended, so that
    // the token kept is the one the home's listing shows from then on.
    DavChanges ChangesSince(const QString &Collection, const QString &Token);
    // Every VTODO's href and ETag (calendar-query).
    QList<DavResource> ListTasks(const QString &Collection);
    // Whether the collection holds any item of these kinds (VEVENT, ...).
    bool HoldsAny(const QString &Collection, const QStringList &Kinds);
    // calendar-multiget of the given hrefs, in batches.
    QList<DavResource> Fetch(const QString &Collection, const QStringList &Hrefs);
    // MKCALENDAR for VTODOs at Order among the lists; returns the new
    // collection's path. A server that refuses the order gets the list
    // without it.
    QString MakeTaskList(const QString &Home, const QString &Name, std::optional<qint64> Order = {});
    void Rename(const QString &Collection, const QString &Name);
    // A list's name as the window holds it, byte for byte, beside a display
    // name that cannot carry it (spaces at either end, control characters,
    // bytes that are not UTF-8): in base64, in a property of this program's
    // own namespace, or where the server keeps none (Xandikos) at the start
    // of DAV:comment, if that holds nothing of anyone else's. A server that
    // keeps neither has the display name only.
    void SetExactName(const QString &Collection, const AnsiString &Name);
    // PROPPATCH of calendar-order: false when the server does not keep it.
    bool SetOrder(const QString &Collection, qint64 Order);
    // Whether the server refused calendar-order in this client's requests.
    bool OrderRefused() const { return FOrderRefused; }
    // What a DELETE of a collection only if unchanged came to: gone,
    // changed since (412), or dropped unanswered with nothing deleted
    // (Cyrus 3.6 on the condition), which no plain DELETE may make up for.
    enum class Deletion { Gone, Changed, Dropped };
    // DELETE, only if the collection's ETag is still IfMatch. A dropped
    // request is told by a PROPFIND of the collection.
    Deletion DeleteCollection(const QString &Collection, const QString &IfMatch);
    // 404 gives Status 404, anything else not 2xx throws, as does a task
    // larger than the bound (it was not, when it was listed).
    DavReply Get(const QString &Href);
    // IfMatch empty: If-None-Match * (a new resource). 412 and 403 (not
    // allowed) give their status.
    DavReply Put(const QString &Href, const QByteArray &Data, const QString &IfMatch);

    // The path of an href as the server gives it, in its one spelling. Throws
    // DavError, naming the server, for an href on any other scheme, host or
    // port than the account's: nothing is ever sent elsewhere.
    QString PathOf(const QString &Href) const;
    // Whether the address has the account's scheme, host and port.
    bool SameOrigin(const QUrl &Url) const;

private:
    // One sync-collection REPORT; Date takes the server's clock as it answered.
    DavChanges ChangesOnce(const QString &Collection, const QString &Token, QDateTime &Date);
    QList<DavResource> ListOfKind(const QString &Collection, const QString &Kind);
    DavReply Send(const QByteArray &Verb, const QString &Path, const QByteArray &Body,
                  const QList<std::pair<QByteArray, QByteArray>> &Headers, qint64 Limit);
    DavReply Expect(const QByteArray &Verb, const QString &Path, const QByteArray &Body,
                    const QList<std::pair<QByteArray, QByteArray>> &Headers,
                    std::initializer_list<int> Accepted, qint64 Limit);
    QString Describe(const QByteArray &Verb, const QString &Path) const;
    QString ServerName() const;
    void RefuseElsewhere(const QUrl &Url) const;
    QString FindPrincipal();

    Account FAccount;
    const std::atomic<bool> *FCancel;
    // Before the manager, which goes first: its connections end in it.
    std::unique_ptr<Tunnel> FTunnel;
    std::unique_ptr<QNetworkAccessManager> FManager;
    std::function<void(int)> FBeforeRequest;
    int FRequests = 0;
    // The server's clock as its last Date said, and the time since: some
    // servers date only some of their answers (SOGo not its REPORTs).
    QDateTime FServerClock;
    QElapsedTimer FSinceClock;
    bool FOrderRefused = false;
};

} // namespace Sync
