#pragma once

#include "Exception.h"

// A failure of the registry wrapper: "Failed to get data for '%s'",
// "Invalid data type for '%s'" or "Failed to set data for '%s'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// A store file that cannot be read: not a registry file, damaged, or not
// readable at all. Such a file is never taken as empty.
class ERegistryFileError : public ERegistryException {
public:
    ERegistryFileError(QString fileName, int line, QString reason);

    const QString &FileName() const { return FFileName; }
    // The line at fault, counting from 1; 0 when the file could not be read.
    int Line() const { return FLine; }
    const QString &Reason() const { return FReason; }

private:
    QString FFileName;
    int FLine;
    QString FReason;
};
