#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A real CalDAV server for the sync tests, on 127.0.0.1 with a free port and
// a temporary folder of its own. Only the process started here is ever
// stopped.
class TestServer {
public:
    enum Kind { Radicale, Xandikos, Sabre, Davical, Cyrus, Sogo };

    explicit TestServer(Kind Kind);
    ~TestServer();

    // Each kind's name, in the order the tables of tests and the benchmark
    // go through them, and the kind of a name. sabre/dav, DAViCal, Cyrus and
    // SOGo are started by name only.
    static QStringList Names();
    static Kind KindOf(const QString &Name);

    // Empty on success, else what went wrong.
    QString Start();
    void Stop();
    // Kills the server at once, as if the machine behind it went away.
    void Kill();
    // A server reset or re-installed: everything it held is gone.
    QString WipeAndRestart();
    // A backup of everything the server holds, taken while it is stopped;
    // then the server restored from it (started again on that copy).
    QString Backup();
    QString RestoreBackup();
    // Only the server's items restored from the backup: what it keeps beside
    // them about their history stays the newer one (Radicale's
    // .Radicale.cache, the objects of Xandikos's git repositories), as when
    // a backup leaves that out. Radicale and Xandikos only.
    QString RestoreItemsOnly();
    // Radicale's rights file for the next Start() (by default each user
    // owns all of their collections).
    void SetRights(const QString &Rights) { FRights = Rights; }

    QUrl Url() const;
    // Its process id, for a kill from another thread (QProcess is not
    // thread-safe). The server leads a process group of its own, which
    // holds the processes it starts: kill(-ProcessId()) ends them all.
    qint64 ProcessId() const { return FProcess ? FProcess->processId() : 0; }
    // Xandikos has no authentication at all; the others check passwords.
    static bool ChecksPasswords(Kind Kind) { return Kind != Xandikos; }
    bool ChecksPasswords() const { return ChecksPasswords(FKind); }
    // Whether it keeps a list's calendar-order: Radicale, sabre/dav, DAViCal
    // and Cyrus do; Xandikos answers that it set it, and drops it.
    bool KeepsListOrder() const { return FKind != Xandikos; }
    // Whether it keeps a property of a client's own on a collection (or
    // else DAV:comment), where a list's exact name goes: sabre/dav keeps
    // only the properties it knows.
    bool KeepsExactListNames() const { return FKind != Sabre; }
    // The lists a fresh account holds before any client made one, by name:
    // SOGo gives each account a "Personal Calendar" that it never deletes.
    QStringList OwnLists() const {
        return FKind == Sogo ? QStringList{QStringLiteral("Personal Calendar")} : QStringList();
    }
    QString User() const { return QStringLiteral("user"); }
    QString Password() const { return QStringLiteral("pass word:1"); }

private:
    QString Storage() const;
    static quint16 FreePort();
    bool PortFree() const;
    QString WaitForPort();
    // Each server's own start, in the process made ready by Start().
    QString StartRadicale();
    QString StartXandikos();
    QString StartSabre();
    QString StartDavical();
    QString StartCyrus();
    QString StartSogo();
    // Cyrus makes a user's mailbox and calendar home at their first IMAP
    // login; its own folders are under the storage folder.
    QString LogInToCyrus();
    QString CyrusFolder(const char *Name) const;
    // DAViCal keeps everything in a database of its own on the tests'
    // PostgreSQL rather than in the storage folder.
    QString DavicalDatabase() const;
    QString CopyDavicalDatabase(const QString &From, const QString &To) const;
    QString WipeDavical();
    QString BackupDavical();
    QString RestoreDavical();
    void DropDavical();
    // SOGo keeps everything in a PostgreSQL cluster of its own in the
    // storage folder, on the port in FImapPort: one of its tables.
    QString SogoTable(const char *Table) const;
    QString WaitForSogo();

    Kind FKind;
    QTemporaryDir FDir;
    quint16 FPort = 0;
    quint16 FImapPort = 0;
    // The process group the server leads, kept for ending what is left of
    // it once the server itself has gone.
    qint64 FGroup = 0;
    QString FRights;
    std::unique_ptr<QProcess> FProcess;
    bool FDavicalMade = false;
};
