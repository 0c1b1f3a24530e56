#include "ICalTask.h"

#include "Exception.h"
#include "ICalLines.h"
#include "TaskText.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace Sync {

namespace {

constexpr auto SortOrderName = "X-APPLE-SORT-ORDER";
constexpr auto ExactTextName = "X-PLENWICK-TEXT";

struct FreeComponent {
    void operator()(icalcomponent *Component) const { icalcomponent_free(Component); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;

// The VTODO that the object is about: of a repeating task the master,
// not one of its changed occurrences.
icalcomponent *FindTodo(icalcomponent *Root) {
    if (!Root)
        return nullptr;
    if (icalcomponent_isa(Root) == ICAL_VTODO_COMPONENT)
        return Root;
    icalcomponent *First = nullptr;
    for (icalcomponent *Todo = icalcomponent_get_first_component(Root, ICAL_VTODO_COMPONENT); Todo;
         Todo = icalcomponent_get_next_component(Root, ICAL_VTODO_COMPONENT)) {
        if (!icalcomponent_get_first_property(Todo, ICAL_RECURRENCEID_PROPERTY))
            return Todo;
        if (!First)
            First = Todo;
    }
    return First;
}

const char *XValue(icalcomponent *Todo, const char *Name) {
    for (icalproperty *Prop = icalcomponent_get_first_property(Todo, ICAL_X_PROPERTY); Prop;
         Prop = icalcomponent_get_next_property(Todo, ICAL_X_PROPERTY)) {
        const char *Found = icalproperty_get_x_name(Prop);
        if (Found && qstricmp(Found, Name) == 0)
            return icalproperty_get_value_as_string(Prop);
    }
    return nullptr;
}

// The exact copy, when it is there, is whole and still says what SUMMARY
// says, or says it re-encoded as if its UTF-8 were Latin-1: what a server
// that guesses the charset makes of a text holding U+FFFD (sabre/dav's
// check under PHP 8.1 and later takes it for Latin-1). No person edits a
// text into exactly that.
std::optional<AnsiString> ExactText(icalcomponent *Todo, const QString &Summary) {
    const char *Value = XValue(Todo, ExactTextName);
    if (!Value)
        return std::nullopt;
    const auto Decoded = QByteArray::fromBase64Encoding(QByteArray(Value).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!Decoded)
        return std::nullopt;
    const QString Readable = ReadableText(*Decoded);
    if (Readable != Summary && QString::fromLatin1(Readable.toUtf8()) != Summary)
        return std::nullopt;
    return *Decoded;
}

// A SUMMARY that the server re-encoded as if its UTF-8 were Latin-1 (as
// above), back as it was written, where it held U+FFFD: the text this
// program writes for what iCalendar cannot carry.
QString AsWritten(const QString &Summary) {
    if (std::any_of(Summary.cbegin(), Summary.cend(), [](QChar C) { return C.unicode() > 0xFF; }))
        return Summary;
    QStringDecoder Utf8(QStringDecoder::Utf8);
    const QString Decoded = Utf8(Summary.toLatin1());
    return !Utf8.hasError() && Decoded.contains(QChar::ReplacementCharacter) ? Decoded : Summary;
}

// A SUMMARY read alone as a listing's XML gives it (control characters
// other than tab and line breaks as U+FFFD), so that the text is the same
// whichever way the task was read.
QString AsListed(QString Summary) {
    for (QChar &C : Summary)
        if ((C < u' ' && C != u'\t' && C != u'\n' && C != u'\r') || C == QChar(0xFFFE) || C == QChar(0xFFFF))
            C = QChar::ReplacementCharacter;
    return Summary;
}

QByteArray Utc(const QDateTime &Time) {
    return Time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

void SetText(ICalLines &Lines, const AnsiString &Text) {
    const QString Summary = ReadableText(Text);
    Lines.Set("SUMMARY", EscapeText(Summary), true);
    if (Summary.toUtf8() == Text)
        Lines.Remove(ExactTextName);
    else
        Lines.Set(ExactTextName, Text.toBase64());
}

// The text and the place, each only when it is not already the one
// the server's copy holds.
void SetTextAndPlace(ICalLines &Lines, const std::optional<RemoteTask> &Was, const AnsiString &Text,
                     qint64 SortOrder) {
    if (!Was || Was->Text != Text)
        SetText(Lines, Text);
    if (!Was || Was->SortOrder != SortOrder)
        Lines.Set(SortOrderName, QByteArray::number(SortOrder));
}

// Every change says when it was made, so that other programs see it as new.
void Stamp(ICalLines &Lines, const QDateTime &Now) {
    Lines.Set("DTSTAMP", Utc(Now));
    Lines.Set("LAST-MODIFIED", Utc(Now));
    if (const std::optional<QByteArray> Sequence = Lines.Value("SEQUENCE"))
        Lines.Set("SEQUENCE", QByteArray::number(Sequence->trimmed().toInt() + 1));
}

ICalLines Open(const QByteArray &ICalendar) {
    ICalLines Lines(ICalendar);
    if (!Lines.HasTodo())
        throw Exception(
            QCoreApplication::translate("ICalTask", "The server's copy of a task holds no VTODO."));
    return Lines;
}

} // namespace

std::optional<RemoteTask> ReadTask(const QByteArray &ICalendar) {
    const Component Root(icalcomponent_new_from_string(ICalendar.constData()));
    icalcomponent *Todo = FindTodo(Root.get());
    if (!Todo)
        return std::nullopt;
    RemoteTask Task;
    if (const char *Uid = icalcomponent_get_uid(Todo))
        Task.Uid = QString::fromUtf8(Uid);
    if (const char *Summary = icalcomponent_get_summary(Todo))
        Task.Summary = AsListed(AsWritten(QString::fromUtf8(Summary)));
    const std::optional<AnsiString> Exact = ExactText(Todo, Task.Summary);
    Task.Exact = Exact.has_value();
    Task.Text = Exact ? *Exact : Task.Summary.toUtf8();
    if (const char *Sort = XValue(Todo, SortOrderName)) {
        bool Number = false;
        const qint64 Value = QByteArray(Sort).trimmed().toLongLong(&Number);
        if (Number)
            Task.SortOrder = Value;
    }
    const icalproperty_status Status = icalcomponent_get_status(Todo);
    Task.Open = Status != ICAL_STATUS_COMPLETED && Status != ICAL_STATUS_CANCELLED &&
                !icalcomponent_get_first_property(Todo, ICAL_COMPLETED_PROPERTY);
    return Task;
}

QByteArray NewTask(const QString &Uid, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now) {
    ICalLines Lines("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenwick//Plenwick//EN\r\n"
                    "BEGIN:VTODO\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    Lines.Set("UID", EscapeText(Uid));
    Lines.Set("CREATED", Utc(Now));
    SetText(Lines, Text);
    Lines.Set("STATUS", "NEEDS-ACTION");
    Lines.Set(SortOrderName, QByteArray::number(SortOrder));
    Stamp(Lines, Now);
    return Lines.Text();
}

QByteArray ChangeTask(const QByteArray &ICalendar, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now) {
    const std::optional<RemoteTask> Was = ReadTask(ICalendar);
    ICalLines Lines = Open(ICalendar);
    SetTextAndPlace(Lines, Was, Text, SortOrder);
    Stamp(Lines, Now);
    return Lines.Text();
}

QByteArray CompleteTask(const QByteArray &ICalendar, const QDateTime &Now) {
    ICalLines Lines = Open(ICalendar);
    Lines.Set("STATUS", "COMPLETED");
    Lines.Set("COMPLETED", Utc(Now));
    Lines.Set("PERCENT-COMPLETE", "100");
    Stamp(Lines, Now);
    return Lines.Text();
}

QByteArray ReopenTask(const QByteArray &ICalendar, const AnsiString &Text, qint64 SortOrder, const QDateTime &Now) {
    const std::optional<RemoteTask> Was = ReadTask(ICalendar);
    ICalLines Lines = Open(ICalendar);
    SetTextAndPlace(Lines, Was, Text, SortOrder);
    Lines.Set("STATUS", "NEEDS-ACTION");
    Lines.Remove("COMPLETED");
    Lines.Remove("PERCENT-COMPLETE");
    Stamp(Lines, Now);
    return Lines.Text();
}

} // namespace Sync
