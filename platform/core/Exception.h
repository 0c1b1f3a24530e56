#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The failures that handlers raise. A handler does not catch them; the
// dispatch (Dispatch.h) shows the message in the application's error box.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A list position outside 0 .. Count - 1.
class EListError : public Exception {
public:
    using Exception::Exception;
};
