#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace platform {

// Errors raised by the programs and the platform layer. An error that leaves
// an event handler is shown in the default error box (see guard.h).
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A picture that cannot be loaded.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A format text that does not fit its arguments.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
