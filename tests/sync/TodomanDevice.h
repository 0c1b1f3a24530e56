#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Another device on the account: todoman, a task list program for the
// terminal, on a folder that vdirsyncer keeps in step with the server, each
// in a home of its own. Every call runs the programs as a person would and
// fails (returns what went wrong) when one exits with an error or prints
// one: a task it cannot read is an error, not something to skip.
class TodomanDevice {
public:
    TodomanDevice(const QUrl &Server, const QString &User, const QString &Password);

    // vdirsyncer: finds the account's lists (new ones get a folder), then
    // brings tasks and list names both ways.
    QString Sync();

    struct Todo {
        int Id = 0;
        QString List;
        QString Summary;
        bool Completed = false;
    };
    // Every task todoman shows, completed ones included.
    QString Todos(QList<Todo> &Out);
    // todoman's own listing with further options, each task as it prints it.
    QString Listing(const QStringList &Options, QJsonArray &Out);

    QString Add(const QString &List, const QString &Summary);
    // The summary changed in the task's own file, as "todo edit --raw" does.
    QString Rename(int Id, const QString &Summary);
    QString Complete(int Id);
    QString Delete(int Id);

private:
    QString Run(const QString &Program, const QStringList &Args, QByteArray *Out = nullptr,
                const QByteArray &Editor = {});
    QString Todoman(const QStringList &Args, QByteArray *Out = nullptr, const QByteArray &Editor = {});
    QString Vdirsyncer(const QStringList &Args);

    QTemporaryDir FHome;
    QString FConfig;
    QString FTodomanConfig;
    QString FError;
};
