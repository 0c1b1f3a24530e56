#pragma once

#include <QByteArray>
#include <QString>

// Names and task texts are 8-bit strings in the system's code page, which is
// UTF-8 here. They are kept as bytes so that a text read from the store is
// written back byte for byte, even when it is not valid UTF-8; only what is
// shown on screen or typed by the user is converted.
using AnsiString = QByteArray;

inline QString ToDisplay(const AnsiString &text) {
    return QString::fromUtf8(text);
}
inline AnsiString FromTyped(const QString &text) {
    return text.toUtf8();
}

// Each text's bytes and share count sit in a block of their own, and in a
// long list those blocks lie far apart in memory. A loop that copies or lets
// go of many texts asks for the one PrefetchAhead steps further on, so that
// its memory is at hand when the loop reaches it.
constexpr qsizetype PrefetchAhead = 16;
inline void Prefetch(const AnsiString &text) {
    __builtin_prefetch(text.constData());
}
