#include "RegFile.h"

#include "ERegistryException.h"
#include "RegFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void SaveFailed(const QString &path, const QString &reason) {
    throw ERegistryException(QStringLiteral("Failed to set data for '%1' (%2)").arg(path, reason));
}

// Makes a rename in the folder survive a power cut.
bool SyncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool EnsureFolder(const QString &folder) {
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Writes a file's bytes to path through a temporary file, flushed to disk
// and renamed over the old file, then flushes the folder. write puts the
// bytes in the device it is given and tells whether it could.
void WriteAtomically(const QString &path, const std::function<bool(QIODevice &)> &write) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!EnsureFolder(folder))
        SaveFailed(path, QStringLiteral("cannot create the folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        SaveFailed(path, file.errorString());
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        SaveFailed(path, QStringLiteral("cannot set the file's permissions"));
    }
    if (!write(file) || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString reason = file.errorString();
        file.cancelWriting();
        SaveFailed(path, reason);
    }
    if (!file.commit())
        SaveFailed(path, file.errorString());
    if (!SyncFolder(folder))
        SaveFailed(path, QStringLiteral("cannot flush the folder"));
}

bool Writable(const QString &path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A lock file stays empty only when the process making it was killed before
// it wrote its number there. QLockFile takes such a file for a live lock for
// its whole stale time; it is removed at once instead, under the same guard
// QLockFile uses when it removes a stale lock.
void RemoveAbandonedLock(const QString &lockPath) {
    const auto abandoned = [&] {
        const QFileInfo info(lockPath);
        return info.exists() && info.size() == 0 &&
               info.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000;
    };
    if (!abandoned())
        return;
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (guard.tryLock(0) && abandoned())
        QFile::remove(lockPath);
}

class StoreLock {
public:
    explicit StoreLock(const QString &path) : FLock(path + QStringLiteral(".lock")) {
        RemoveAbandonedLock(path + QStringLiteral(".lock"));
        FLock.setStaleLockTime(30000);
        FLocked = FLock.tryLock(10000);
    }
    bool Locked() const { return FLocked; }
    QLockFile::LockError Error() const { return FLock.error(); }

private:
    QLockFile FLock;
    bool FLocked;
};

} // namespace

QString RegFile::DataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/plenwick");
}

std::unique_ptr<RegKey> RegFile::Load(const QList<AnsiString> &leaveOut, bool *leftOut) const {
    if (leftOut)
        *leftOut = false;
    // The lock keeps another copy from replacing the file while it is read;
    // in a folder where no lock can be made, nobody can replace it either.
    const StoreLock lock(FPath);
    QFile file(FPath);
    if (!file.exists())
        return std::make_unique<RegKey>(FRootName);
    if (!file.open(QIODevice::ReadOnly))
        throw ERegistryFileError(FPath, 0, file.errorString());
    return RegFormat::Read(file, FPath, FRootName, leaveOut, leftOut);
}

bool RegFile::CanReplace() const {
    const QFileInfo info(FPath);
    if (info.exists())
        return info.isFile() && info.isReadable() && Writable(FPath) &&
               Writable(info.absolutePath());
    // The nearest folder that exists must let us create the rest.
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder))
        folder = QFileInfo(folder).absolutePath();
    return QFileInfo(folder).isDir() && Writable(folder) &&
           ::access(QFile::encodeName(folder).constData(), X_OK) == 0;
}

void RegFile::Save(const RegKey &root) const {
    if (!EnsureFolder(QFileInfo(FPath).absolutePath()))
        SaveFailed(FPath, QStringLiteral("cannot create the folder"));
    const StoreLock lock(FPath);
    if (!lock.Locked())
        SaveFailed(FPath, QStringLiteral("the store is locked by another process"));
    WriteAtomically(FPath, [&](QIODevice &out) { return RegFormat::Write(root, FRootName, out); });
}

QString RegFile::DatedName(const QString &tag) const {
    const QFileInfo info(FPath);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QLatin1Char('.') + stamp + tag;
    QString name = stem + QStringLiteral(".reg");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".reg");
    return name;
}

QString RegFile::KeepBackup() const {
    const StoreLock lock(FPath);
    QFile file(FPath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        SaveFailed(FPath, file.errorString());
    const QString backup = DatedName(QString());
    WriteAtomically(backup, [&](QIODevice &out) {
        // A block at a time: the store can be large.
        QByteArray block;
        while (!(block = file.read(1 << 20)).isEmpty()) {
            if (out.write(block) != block.size())
                return false;
        }
        return file.error() == QFileDevice::NoError;
    });
    return backup;
}

QString RegFile::MoveAside() const {
    const StoreLock lock(FPath);
    if (!QFileInfo::exists(FPath))
        return {};
    const QString aside = DatedName(QStringLiteral(".damaged"));
    if (::rename(QFile::encodeName(FPath).constData(), QFile::encodeName(aside).constData()) != 0)
        SaveFailed(FPath, QString::fromLocal8Bit(strerror(errno)));
    SyncFolder(QFileInfo(FPath).absolutePath());
    return aside;
}
