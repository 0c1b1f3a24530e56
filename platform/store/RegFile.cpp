#include "RegFile.h"

#include "ERegistryException.h"
#include "RegFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void SaveFailed(const QString &path, const QString &reason) {
    throw ERegistryException(
        QCoreApplication::translate("RegFile", "Failed to set data for '%1' (%2)")
            .arg(path, reason));
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

QByteArray Native(const QString &path) {
    return QFile::encodeName(path);
}

// Makes a rename in the folder survive a power cut; the system's reason
// when it cannot.
QString SyncFolder(const QString &folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return SystemReason(errno);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == 0 ? QString() : SystemReason(error);
}

bool EnsureFolder(const QString &folder) {
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// The file that writing to path ends up in: path itself, or the file its
// chain of symbolic links leads to, whether that exists or not.
QString FinalPath(const QString &path) {
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == 40)
            SaveFailed(path, QCoreApplication::translate(
                                 "RegFile", "it is a symbolic link that leads round in a loop"));
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

// The version of a file: which file it is and when it last changed.
struct FileVersion {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};

    bool operator==(const FileVersion &other) const {
        return Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
               Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
               Modified.tv_nsec == other.Modified.tv_nsec;
    }
    static FileVersion Of(const struct stat &info) {
        return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    }
    // The file at path now; a file that is not there, or not there to see,
    // does not exist.
    static FileVersion AtPath(const QString &path) {
        struct stat info {};
        return ::stat(Native(path).constData(), &info) == 0 ? Of(info) : FileVersion();
    }
    static FileVersion OfOpenFile(int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? Of(info) : FileVersion();
    }
};

// The version of each store file that this process last read whole or
// wrote. The GUI thread and the saver's thread both reach it.
class KnownVersions {
public:
    static void Remember(const QString &path, const FileVersion &version) {
        const std::lock_guard guard(Mutex());
        Map()[path] = version;
    }
    // Whether the file at path is another version than the one remembered
    // (a file this process never read or wrote counts as another).
    static bool ChangedElsewhere(const QString &path) {
        const FileVersion now = FileVersion::AtPath(path);
        if (!now.Exists)
            return false;
        const std::lock_guard guard(Mutex());
        const auto it = Map().find(path);
        return it == Map().end() || !(it->second == now);
    }

private:
    static std::mutex &Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<QString, FileVersion> &Map() {
        static std::map<QString, FileVersion> map;
        return map;
    }
};

// Writes a file's bytes to path (through its symbolic links) by way of a
// temporary file, flushed to disk and renamed over the old file, then
// flushes the folder. write puts the bytes in the device it is given and
// returns "", or why it could not. Returns the version written.
FileVersion WriteAtomically(const QString &path, const std::function<QString(QIODevice &)> &write) {
    const QString target = FinalPath(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (target != QFileInfo(path).absoluteFilePath() && !QFileInfo(folder).isDir())
        SaveFailed(path, QCoreApplication::translate(
                             "RegFile", "it is a symbolic link to '%1', in a folder that does "
                                        "not exist")
                             .arg(target));
    if (!EnsureFolder(folder))
        SaveFailed(
            path,
            QCoreApplication::translate("RegFile", "cannot create the folder '%1'").arg(folder));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        SaveFailed(path, file.errorString());
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const QString reason = SystemReason(errno);
        file.cancelWriting();
        SaveFailed(path,
                   QCoreApplication::translate("RegFile", "cannot set the file's permissions: %1")
                       .arg(reason));
    }
    // Each step's own reason: the writer's, the device's for the last of
    // its buffer, the system's for the flush to disk, which the device does
    // not see.
    QString reason = write(file);
    if (reason.isEmpty() && !file.flush())
        reason = file.errorString();
    if (reason.isEmpty() && ::fsync(file.handle()) != 0)
        reason = SystemReason(errno);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        SaveFailed(path, reason);
    }
    const FileVersion written = FileVersion::OfOpenFile(file.handle());
    if (!file.commit())
        SaveFailed(path, file.errorString());
    const QString synced = SyncFolder(folder);
    if (!synced.isEmpty())
        SaveFailed(
            path,
            QCoreApplication::translate("RegFile", "cannot flush the folder: %1").arg(synced));
    return written;
}

bool Writable(const QString &path) {
    return ::access(Native(path).constData(), W_OK) == 0;
}

// QLockFile does not tell why it could not write its file: a small file
// written in the same folder does. The system's reason, or a plain one when
// that file could be written.
QString WhyNoFileCanBeWritten(const QString &folder) {
    const QByteArray probe = Native(folder + QStringLiteral("/.plenwick-probe-XXXXXX"));
    QByteArray name = probe;
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return SystemReason(errno);
    const char bytes[64] = {};
    const int error = ::write(fd, bytes, sizeof bytes) == sizeof bytes ? 0 : errno;
    ::close(fd);
    ::unlink(name.constData());
    return error == 0 ? QCoreApplication::translate("RegFile", "it could not be written")
                      : SystemReason(error);
}

qint64 AgeInMs(const QFileInfo &info) {
    return info.lastModified().msecsTo(QDateTime::currentDateTime());
}

// Removes a lock file that no running copy of Plenwick holds, at once
// rather than after QLockFile's stale time, during which the window would
// wait. QLockFile itself passes over a lock whose process has ended or is
// another program; these are the two it would wait for:
// - an empty file: the process making it was killed before it wrote its
//   number there (one that is being written is a moment old);
// - a file whose text is no lock's at all, left by something else.
// It is removed under the same guard QLockFile uses for a stale lock.
void RemoveAbandonedLock(const QString &lockPath) {
    const auto abandoned = [&] {
        const QFileInfo info(lockPath);
        if (!info.isFile())
            return false;
        if (info.size() == 0)
            return AgeInMs(info) > 2000;
        qint64 pid = 0;
        QString host, application;
        return !QLockFile(lockPath).getLockInfo(&pid, &host, &application);
    };
    if (!abandoned())
        return;
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (guard.tryLock(0) && abandoned())
        QFile::remove(lockPath);
}

// The lock beside a store file, taken for as long as this lives. Another
// copy of Plenwick holds it only while it reads or writes the file.
class StoreLock {
public:
    explicit StoreLock(const QString &path) : FPath(path + QStringLiteral(".lock")), FLock(FPath) {
        const QFileInfo info(FPath);
        if (info.exists() && !info.isFile()) {
            FProblem =
                (info.isDir()
                     ? QCoreApplication::translate("RegFile",
                                                   "'%1' is in the way of the lock file: it is "
                                                   "a folder; remove it so that Plenwick can save")
                     : QCoreApplication::translate("RegFile",
                                                   "'%1' is in the way of the lock file: it is "
                                                   "not a plain file; remove it so that "
                                                   "Plenwick can save"))
                    .arg(FPath);
            return;
        }
        RemoveAbandonedLock(FPath);
        FLock.setStaleLockTime(30000);
        if (FLock.tryLock(10000))
            return;
        switch (FLock.error()) {
        case QLockFile::LockFailedError:
            FProblem =
                QCoreApplication::translate("RegFile", "another program holds the lock file '%1'")
                    .arg(FPath);
            break;
        case QLockFile::PermissionError:
            FProblem = QCoreApplication::translate(
                           "RegFile", "no right to create the lock file '%1' in its folder")
                           .arg(FPath);
            break;
        default:
            FProblem =
                QCoreApplication::translate("RegFile", "cannot create the lock file '%1': %2")
                    .arg(FPath, WhyNoFileCanBeWritten(QFileInfo(FPath).absolutePath()));
            break;
        }
    }
    bool Locked() const { return FProblem.isEmpty(); }
    // Why it could not be taken.
    const QString &Problem() const { return FProblem; }

private:
    QString FPath;
    QLockFile FLock;
    QString FProblem;
};

} // namespace

QString RegFile::DataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/plenwick");
}

void RegFile::ReplaceAtomically(const QString &path, const QByteArray &bytes) {
    WriteAtomically(path, [&](QIODevice &out) {
        return RegFormat::WriteAll(out, bytes) ? QString() : out.errorString();
    });
}

std::unique_ptr<RegKey> RegFile::Load(const QList<AnsiString> &leaveOut, bool *leftOut) const {
    if (leftOut)
        *leftOut = false;
    // The lock keeps another copy from replacing the file while it is read;
    // in a folder where no lock can be made, nobody can replace it either.
    const StoreLock lock(FPath);
    const bool whole = leaveOut.isEmpty();
    QFile file(FPath);
    // Through a symbolic link to a file not there yet, there is no file.
    if (!FileVersion::AtPath(FPath).Exists && !QFileInfo(FPath).isDir()) {
        if (whole)
            KnownVersions::Remember(FPath, FileVersion());
        return std::make_unique<RegKey>(FRootName);
    }
    if (QFileInfo(FPath).isDir())
        throw ERegistryFileError(FPath, 0,
                                 QCoreApplication::translate("RegFile", "it is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        throw ERegistryFileError(FPath, 0, file.errorString());
    // The version opened, even if another takes its place while it is read.
    const FileVersion version = FileVersion::OfOpenFile(file.handle());
    auto root = RegFormat::Read(file, FPath, FRootName, leaveOut, leftOut);
    if (whole)
        KnownVersions::Remember(FPath, version);
    return root;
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
           ::access(Native(folder).constData(), X_OK) == 0;
}

QString RegFile::Save(const RegKey &root) const {
    if (!EnsureFolder(QFileInfo(FPath).absolutePath()))
        SaveFailed(FPath, QCoreApplication::translate("RegFile", "cannot create the folder '%1'")
                              .arg(QFileInfo(FPath).absolutePath()));
    const StoreLock lock(FPath);
    if (!lock.Locked())
        SaveFailed(FPath, lock.Problem());
    const QString kept = KnownVersions::ChangedElsewhere(FPath) ? CopyToDatedName() : QString();
    const FileVersion written = WriteAtomically(FPath, [&](QIODevice &out) {
        return RegFormat::Write(root, FRootName, out) ? QString() : out.errorString();
    });
    KnownVersions::Remember(FPath, written);
    return kept;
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
    return CopyToDatedName();
}

// The copy of KeepBackup, under a lock its caller holds.
QString RegFile::CopyToDatedName() const {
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
            if (!RegFormat::WriteAll(out, block))
                return out.errorString();
        }
        return file.error() == QFileDevice::NoError
                   ? QString()
                   : QCoreApplication::translate("RegFile", "cannot read '%1': %2")
                         .arg(FPath, file.errorString());
    });
    return backup;
}

QString RegFile::MoveAside() const {
    const StoreLock lock(FPath);
    if (!QFileInfo::exists(FPath))
        return {};
    const QString aside = DatedName(QStringLiteral(".damaged"));
    if (::rename(Native(FPath).constData(), Native(aside).constData()) != 0)
        SaveFailed(FPath, SystemReason(errno));
    SyncFolder(QFileInfo(FPath).absolutePath());
    KnownVersions::Remember(FPath, FileVersion());
    return aside;
}
