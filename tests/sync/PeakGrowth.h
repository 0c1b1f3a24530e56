#pragma once

// How far this process's resident memory rose during a stretch of work, at
// its highest, from the kernel's own figures (/proc/self/status). The
// kernel's high-water mark is set back to what is resident at the start, so
// that a peak reached before the stretch does not hide one within it.

#include <QByteArray>
#include <QFile>

class PeakGrowth {
public:
    PeakGrowth() {
        QFile Refs(QStringLiteral("/proc/self/clear_refs"));
        FReset = Refs.open(QIODevice::WriteOnly) && Refs.write("5") == 1;
        Refs.close();
        FStart = Status("VmRSS:");
    }
    // Whether the high-water mark could be set back (Linux lets a process
    // do it to itself); without it, Bytes() means nothing.
    bool Measured() const { return FReset && FStart >= 0; }
    qint64 Bytes() const { return Status("VmHWM:") - FStart; }

private:
    // A figure of /proc/self/status in bytes, or -1.
    static qint64 Status(const char *Field) {
        QFile File(QStringLiteral("/proc/self/status"));
        if (!File.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &Line : File.readAll().split('\n'))
            if (Line.startsWith(Field))
                return Line.mid(qstrlen(Field)).trimmed().split(' ').first().toLongLong() * 1024; // in kB
        return -1;
    }

    bool FReset = false;
    qint64 FStart = -1;
};
