#include "SyncPassword.h"

#include <qt6keychain/keychain.h>

namespace SyncPassword {

namespace {
const QString Service = QStringLiteral("Plenwick");

Answer AnswerOf(const QKeychain::Job &job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return {Outcome::Done, {}, {}};
    case QKeychain::EntryNotFound:
        return {Outcome::NotFound, {}, job.errorString()};
    // Without a session bus or a Secret Service the backend gives up with
    // one of these: there is no store to keep the password in.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return {Outcome::NoStore, {}, job.errorString()};
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        break;
    }
    return {Outcome::Failed, {}, job.errorString()};
}

// Starts a job that deletes itself; its outcome reaches Then while Context lives.
template <typename Job, typename Read>
void Start(Job *job, QObject *Context, Done Then, Read read) {
    job->setAutoDelete(true);
    // Never a plain file in place of the secret store.
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, Context,
                     [Then = std::move(Then), read](QKeychain::Job *finished) {
                         Answer answer = AnswerOf(*finished);
                         if (answer.What == Outcome::Done)
                             read(*static_cast<Job *>(finished), answer);
                         Then(answer);
                     });
    job->start();
}
} // namespace

void Read(QObject *Context, const QString &Key, Done Then) {
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(Key);
    Start(job, Context, std::move(Then), [](QKeychain::ReadPasswordJob &read, Answer &answer) {
        answer.Password = read.textData();
    });
}

void Write(QObject *Context, const QString &Key, const QString &Password, Done Then) {
    auto *job = new QKeychain::WritePasswordJob(Service);
    job->setKey(Key);
    job->setTextData(Password);
    Start(job, Context, std::move(Then), [](QKeychain::WritePasswordJob &, Answer &) {});
}

void Remove(QObject *Context, const QString &Key, Done Then) {
    auto *job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(Key);
    Start(job, Context, std::move(Then), [](QKeychain::DeletePasswordJob &, Answer &) {});
}

} // namespace SyncPassword
