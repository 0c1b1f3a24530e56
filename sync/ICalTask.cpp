#include "ICalTask.h"

#include "Exception.h"

#include <QCoreApplication>
#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace Sync {

namespace {

constexpr auto SortOrderName = "X-APPLE-SORT-ORDER";

struct FreeComponent {
    void operator()(icalcomponent *Component) const { icalcomponent_free(Component); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;

Component Parse(const QByteArray &ICalendar) {
    return Component(icalcomponent_new_from_string(ICalendar.constData()));
}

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

icalproperty *FindSortOrder(icalcomponent *Todo) {
    for (icalproperty *Prop = icalcomponent_get_first_property(Todo, ICAL_X_PROPERTY); Prop;
         Prop = icalcomponent_get_next_property(Todo, ICAL_X_PROPERTY)) {
        const char *Name = icalproperty_get_x_name(Prop);
        if (Name && qstricmp(Name, SortOrderName) == 0)
            return Prop;
    }
    return nullptr;
}

void RemoveAll(icalcomponent *Todo, icalproperty_kind Kind) {
    while (icalproperty *Prop = icalcomponent_get_first_property(Todo, Kind)) {
        icalcomponent_remove_property(Todo, Prop);
        icalproperty_free(Prop);
    }
}

void Replace(icalcomponent *Todo, icalproperty_kind Kind, icalproperty *Prop) {
    RemoveAll(Todo, Kind);
    icalcomponent_add_property(Todo, Prop);
}

icaltimetype Utc(const QDateTime &Time) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(Time.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

void SetSortOrder(icalcomponent *Todo, qint64 SortOrder) {
    while (icalproperty *Old = FindSortOrder(Todo)) {
        icalcomponent_remove_property(Todo, Old);
        icalproperty_free(Old);
    }
    icalproperty *Prop = icalproperty_new_x(QByteArray::number(SortOrder).constData());
    icalproperty_set_x_name(Prop, SortOrderName);
    icalcomponent_add_property(Todo, Prop);
}

// Every change says when it was made, so that other programs see it as new.
void Stamp(icalcomponent *Todo, const QDateTime &Now) {
    Replace(Todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(Utc(Now)));
    Replace(Todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(Utc(Now)));
}

QByteArray Text(icalcomponent *Root) {
    char *Data = icalcomponent_as_ical_string_r(Root);
    QByteArray Result(Data);
    std::free(Data);
    return Result;
}

// The server's object, parsed, with its VTODO; throws when it holds none.
std::pair<Component, icalcomponent *> Open(const QByteArray &ICalendar) {
    Component Root = Parse(ICalendar);
    icalcomponent *Todo = FindTodo(Root.get());
    if (!Todo)
        throw Exception(
            QCoreApplication::translate("ICalTask", "The server's copy of a task holds no VTODO."));
    return {std::move(Root), Todo};
}

} // namespace

std::optional<RemoteTask> ReadTask(const QByteArray &ICalendar) {
    const Component Root = Parse(ICalendar);
    icalcomponent *Todo = FindTodo(Root.get());
    if (!Todo)
        return std::nullopt;
    RemoteTask Task;
    if (const char *Uid = icalcomponent_get_uid(Todo))
        Task.Uid = QString::fromUtf8(Uid);
    if (const char *Summary = icalcomponent_get_summary(Todo))
        Task.Summary = QString::fromUtf8(Summary);
    if (icalproperty *Prop = FindSortOrder(Todo)) {
        bool Number = false;
        const qint64 Value = QByteArray(icalproperty_get_value_as_string(Prop)).trimmed().toLongLong(&Number);
        if (Number)
            Task.SortOrder = Value;
    }
    const icalproperty_status Status = icalcomponent_get_status(Todo);
    Task.Open = Status != ICAL_STATUS_COMPLETED && Status != ICAL_STATUS_CANCELLED &&
                !icalcomponent_get_first_property(Todo, ICAL_COMPLETED_PROPERTY);
    return Task;
}

QByteArray NewTask(const QString &Uid, const QString &Summary, qint64 SortOrder, const QDateTime &Now) {
    Component Root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(Root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(Root.get(), icalproperty_new_prodid("-//Plenwick//Plenwick//EN"));
    icalcomponent *Todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(Todo, icalproperty_new_uid(Uid.toUtf8().constData()));
    icalcomponent_add_property(Todo, icalproperty_new_created(Utc(Now)));
    icalcomponent_add_property(Todo, icalproperty_new_summary(Summary.toUtf8().constData()));
    icalcomponent_add_property(Todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    SetSortOrder(Todo, SortOrder);
    Stamp(Todo, Now);
    icalcomponent_add_component(Root.get(), Todo);
    return Text(Root.get());
}

QByteArray ChangeTask(const QByteArray &ICalendar, const QString &Summary, qint64 SortOrder, const QDateTime &Now) {
    auto [Root, Todo] = Open(ICalendar);
    icalcomponent_set_summary(Todo, Summary.toUtf8().constData());
    SetSortOrder(Todo, SortOrder);
    Stamp(Todo, Now);
    return Text(Root.get());
}

QByteArray CompleteTask(const QByteArray &ICalendar, const QDateTime &Now) {
    auto [Root, Todo] = Open(ICalendar);
    icalcomponent_set_status(Todo, ICAL_STATUS_COMPLETED);
    Replace(Todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(Utc(Now)));
    Replace(Todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
    Stamp(Todo, Now);
    return Text(Root.get());
}

QByteArray ReopenTask(const QByteArray &ICalendar, const QString &Summary, qint64 SortOrder, const QDateTime &Now) {
    auto [Root, Todo] = Open(ICalendar);
    icalcomponent_set_summary(Todo, Summary.toUtf8().constData());
    icalcomponent_set_status(Todo, ICAL_STATUS_NEEDSACTION);
    RemoveAll(Todo, ICAL_COMPLETED_PROPERTY);
    RemoveAll(Todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    SetSortOrder(Todo, SortOrder);
    Stamp(Todo, Now);
    return Text(Root.get());
}

} // namespace Sync
