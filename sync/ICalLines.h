#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// An iCalendar object as its content lines, for changing a few properties
// of its VTODO in place: a line that is set or removed is the only one that
// changes, every other line stays exactly as the server wrote it (its
// folding, its parameters, CATEGORIES on one line or several), in its place.
namespace Sync {

class ICalLines {
public:
    explicit ICalLines(const QByteArray &ICalendar);

    // Whether it holds a VTODO: of a repeating task the master, not one of
    // its changed occurrences.
    bool HasTodo() const { return FTodo >= 0; }

    // The raw value (unfolded, still escaped) of the VTODO's first property
    // of that name (any case), or nothing.
    std::optional<QByteArray> Value(const QByteArray &Name) const;
    // Gives the VTODO's first property of that name this raw value, in its
    // place and with its parameters when KeepParameters, and removes the
    // others of that name; adds one after the VTODO's own properties when
    // it has none.
    void Set(const QByteArray &Name, const QByteArray &Value, bool KeepParameters = false);
    void Remove(const QByteArray &Name);

    // The object again, each line ended by CR LF.
    QByteArray Text() const;

private:
    struct Line {
        QByteArray Raw;     // the physical lines, as read, joined by CR LF
        QByteArray Name;    // the property name in capitals
        QByteArray Head;    // name and parameters, unfolded
        QByteArray Value;   // unfolded
        qsizetype Owner = -1; // the BEGIN line of the component it belongs to
    };
    static Line Make(const QByteArray &Unfolded, const QByteArray &Raw);
    qsizetype Find(const QByteArray &Name, qsizetype From) const;
    qsizetype TodoEnd() const;

    QList<Line> FLines;
    qsizetype FTodo = -1; // the VTODO's BEGIN line
};

// A TEXT value escaped for a content line.
QByteArray EscapeText(const QString &Text);

} // namespace Sync
