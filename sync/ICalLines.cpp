/*
 * Splits an iCalendar object into logical lines, picks one VTODO and edits its properties by
 * replacing, inserting or removing whole lines. The constructor does the parsing: it unfolds,
 * notes for each line the index of its enclosing BEGIN, then settles FTodo, on which the later
 * lookups rest. Set and Remove touch only lines after FTodo, so that index stays valid. Owner
 * indexes of later components may go stale, which does no harm because after parsing owners are
 * compared with FTodo alone.
 */
#include "ICalLines.h"

#include <QString>

namespace Sync {

namespace {

// Content lines are folded at 75 octets, never inside a UTF-8 sequence.
constexpr qsizetype FoldAt = 75;

// Later pieces hold 74 octets because their leading space counts too: 160 ASCII octets become
// pieces of 75, 74 and 11.
QByteArray Fold(const QByteArray &Unfolded) {
    QByteArray Result;
    qsizetype From = 0;
    qsizetype Room = FoldAt;
    while (Unfolded.size() - From > Room) {
        qsizetype Cut = From + Room;
        // Backs up while the next piece would start with a UTF-8 continuation byte: a two-byte
        // character at octets 74 and 75 moves whole to the next line. Stopping at From + 1 keeps
        // the loop advancing on malformed input.
        while (Cut > From + 1 && (static_cast<unsigned char>(Unfolded[Cut]) & 0xC0) == 0x80)
            --Cut;
        Result += Unfolded.mid(From, Cut - From);
        Result += "\r\n ";
        From = Cut;
        Room = FoldAt - 1;
    }
    return Result + Unfolded.mid(From);
}

// Where the value starts: after the first colon outside a quoted parameter.
qsizetype ValueColon(const QByteArray &Unfolded) {
    // In X;P="a:b":c the colon at 6 is quoted, so the result is 9.
    bool Quoted = false;
    for (qsizetype I = 0; I < Unfolded.size(); ++I) {
        if (Unfolded[I] == '"')
            Quoted = !Quoted;
        else if (Unfolded[I] == ':' && !Quoted)
            return I;
    }
    return -1;
}

} // namespace

// Working on bytes is enough: the escaped characters are ASCII, which never occurs inside a
// multibyte UTF-8 sequence.
QByteArray EscapeText(const QString &Text) {
    QByteArray Result;
    const QByteArray Bytes = Text.toUtf8();
    Result.reserve(Bytes.size());
    for (const char C : Bytes) {
        switch (C) {
        case '\\': Result += "\\\\"; break;
        case ';': Result += "\\;"; break;
        case ',': Result += "\\,"; break;
        case '\n': Result += "\\n"; break;
        default: Result += C;
        }
    }
    return Result;
}

// SUMMARY;LANGUAGE=en:Milk gives the name SUMMARY, the head up to the colon and the value Milk.
// Without a colon the whole line is the head and the value is empty.
ICalLines::Line ICalLines::Make(const QByteArray &Unfolded, const QByteArray &Raw) {
    Line Result;
    Result.Raw = Raw;
    const qsizetype Colon = ValueColon(Unfolded);
    Result.Head = Colon < 0 ? Unfolded : Unfolded.left(Colon);
    Result.Value = Colon < 0 ? QByteArray() : Unfolded.mid(Colon + 1);
    const qsizetype Semicolon = Result.Head.indexOf(';');
    Result.Name = (Semicolon < 0 ? Result.Head : Result.Head.left(Semicolon)).trimmed().toUpper();
    return Result;
}

ICalLines::ICalLines(const QByteArray &ICalendar) {
    // Physical lines into logical ones: a line that starts with a space or
    // a tab goes on the one before.
    QByteArray Unfolded, Raw;
    const auto Flush = [&] {
        if (!Raw.isEmpty())
            FLines << Make(Unfolded, Raw);
        Unfolded.clear();
        Raw.clear();
    };
    for (QByteArray Physical : ICalendar.split('\n')) {
        if (Physical.endsWith('\r'))
            Physical.chop(1);
        // Blank lines are dropped, so Text does not return them; this also guarantees that
        // Physical[0] exists.
        if (Physical.trimmed().isEmpty())
            continue;
        if ((Physical[0] == ' ' || Physical[0] == '\t') && !Raw.isEmpty()) {
            Unfolded += Physical.mid(1);
            Raw += "\r\n" + Physical;
        } else {
            Flush();
            Unfolded = Physical;
            Raw = Physical;
        }
    }
    Flush();

    // Each line's component, and the VTODO that the object is about.
    QList<qsizetype> Open;
    qsizetype FirstTodo = -1;
    for (qsizetype I = 0; I < FLines.size(); ++I) {
        Line &L = FLines[I];
        L.Owner = Open.isEmpty() ? -1 : Open.last();
        const QByteArray Value = L.Value.trimmed().toUpper();
        if (L.Name == "BEGIN") {
            Open << I;
            if (Value == "VTODO" && FirstTodo < 0)
                FirstTodo = I;
        } else if (L.Name == "END" && !Open.isEmpty()) {
            L.Owner = Open.takeLast();
        }
    }
    for (qsizetype I = 0; I < FLines.size() && FTodo < 0; ++I) {
        if (FLines[I].Name != "BEGIN" || FLines[I].Value.trimmed().toUpper() != "VTODO")
            continue;
        bool Occurrence = false;
        for (qsizetype J = I + 1; J < FLines.size(); ++J)
            if (FLines[J].Owner == I)
                Occurrence = Occurrence || FLines[J].Name == "RECURRENCE-ID";
        if (!Occurrence)
            FTodo = I;
    }
    // When every VTODO has a RECURRENCE-ID, the first one serves; without any VTODO this stays -1.
    if (FTodo < 0)
        FTodo = FirstTodo;
}

qsizetype ICalLines::Find(const QByteArray &Name, qsizetype From) const {
    for (qsizetype I = From; I < FLines.size(); ++I)
        if (FLines[I].Owner == FTodo && FLines[I].Name == Name && I != FTodo)
            return I;
    return -1;
}

// Where a new property goes: before the VTODO's first component (an
// alarm) or its END.
qsizetype ICalLines::TodoEnd() const {
    for (qsizetype I = FTodo + 1; I < FLines.size(); ++I)
        if (FLines[I].Owner == FTodo && (FLines[I].Name == "BEGIN" || FLines[I].Name == "END"))
            return I;
    return FLines.size();
}

std::optional<QByteArray> ICalLines::Value(const QByteArray &Name) const {
    if (FTodo < 0)
        return std::nullopt;
    const qsizetype At = Find(Name.toUpper(), FTodo + 1);
    if (At < 0)
        return std::nullopt;
    return FLines[At].Value;
}

void ICalLines::Set(const QByteArray &Name, const QByteArray &Value, bool KeepParameters) {
    if (FTodo < 0)
        return;
    const QByteArray Upper = Name.toUpper();
    qsizetype At = Find(Upper, FTodo + 1);
    const QByteArray Head = At >= 0 && KeepParameters ? FLines[At].Head : Name;
    const QByteArray Unfolded = Head + ':' + Value;
    Line New = Make(Unfolded, Fold(Unfolded));
    New.Owner = FTodo;
    if (At >= 0) {
        FLines[At] = New;
        // Removal shifts the next line into Other, so the search resumes at that same index.
        for (qsizetype Other = Find(Upper, At + 1); Other >= 0; Other = Find(Upper, Other))
            FLines.removeAt(Other);
    } else {
        FLines.insert(TodoEnd(), New);
    }
}

void ICalLines::Remove(const QByteArray &Name) {
    if (FTodo < 0)
        return;
    const QByteArray Upper = Name.toUpper();
    for (qsizetype At = Find(Upper, FTodo + 1); At >= 0; At = Find(Upper, At))
        FLines.removeAt(At);
}

QByteArray ICalLines::Text() const {
    QByteArray Result;
    for (const Line &L : FLines)
        Result += L.Raw + "\r\n";
    return Result;
}

} // namespace Sync
