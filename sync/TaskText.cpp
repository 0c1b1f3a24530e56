#include "TaskText.h"

namespace Sync {

namespace {

// What XML 1.0 and iCalendar's TEXT cannot carry: control characters but
// tab and line feed, DEL, and the two code points XML excludes.
bool Unsafe(char16_t C) {
    return (C < 0x20 && C != u'\t' && C != u'\n') || C == 0x7F || C == 0xFFFE || C == 0xFFFF;
}

bool Blank(QChar C) {
    return C == u' ' || C == u'\t';
}

} // namespace

QString ReadableText(const AnsiString &Text) {
    const QString Decoded = QString::fromUtf8(Text);
    QString Result;
    Result.reserve(Decoded.size());
    for (qsizetype I = 0; I < Decoded.size(); ++I) {
        const char16_t C = Decoded[I].unicode();
        if (C == u'\r') {
            Result += u'\n';
            if (I + 1 < Decoded.size() && Decoded[I + 1] == u'\n')
                ++I;
        } else {
            Result += Unsafe(C) ? QChar(QChar::ReplacementCharacter) : QChar(C);
        }
    }
    qsizetype From = 0, To = Result.size();
    while (From < To && Blank(Result[From]))
        ++From;
    while (To > From && Blank(Result[To - 1]))
        --To;
    return Result.mid(From, To - From);
}

} // namespace Sync
