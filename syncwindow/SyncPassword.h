#pragma once

#include <QString>

#include <functional>

class QObject;

// The sync account's password in the desktop's secret store (Secret
// Service through QtKeychain), never in a file. The calls return at once;
// the outcome comes later on the calling thread, while Context lives.
namespace SyncPassword {

enum class Outcome {
    Done,     // stored, read or deleted
    NotFound, // nothing stored for this account
    NoStore,  // no secret store runs (no session bus, no Secret Service)
    Failed    // the store refused (locked, access denied ...): see Error
};

struct Answer {
    Outcome What = Outcome::Failed;
    QString Password; // when read
    QString Error;    // what the store said, for the user
};

using Done = std::function<void(const Answer &)>;

// The key of one account: user and server, so that two accounts never
// share a password.
inline QString Key(const QString &User, const QString &Server) {
    return User + QLatin1Char('@') + Server;
}

void Read(QObject *Context, const QString &Key, Done Then);
void Write(QObject *Context, const QString &Key, const QString &Password, Done Then);
void Remove(QObject *Context, const QString &Key, Done Then);

} // namespace SyncPassword
