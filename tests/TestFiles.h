#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

// Whole files read and written by tests; "" for a file that is not there.
inline QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders above the file as needed.
inline void WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file's bytes and which file it is (inode and modification time): a save
// that wrote the same bytes again would still be seen, as a new file.
inline QByteArray Fingerprint(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(static_cast<qulonglong>(info.st_ino)) + ":" +
           QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_sec)) + "." +
           QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_nsec)) + ":" + ReadFile(path);
}
