#pragma once

// Small fixtures shared by the test programs: folders of lab files written
// the way Windows tools write them, the current directory, the locale, and a
// recorder that answers the message boxes.

#include "boxes.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testing_support {

// Text as a Windows editor saves it: Windows-1251 with CR LF line ends.
QByteArray Ansi(const QString& text);

// Gives the program's run a folder of its own under the temporary folder,
// named after the program and its process, and makes it the temporary folder
// (TMPDIR) and the user's runtime folder (XDG_RUNTIME_DIR) of the run, so that
// whatever the tests, the toolkit and the web engine leave lands there. The
// folder is removed when the program ends, also through exit(); folders that
// earlier runs of the program left when they were killed or crashed are
// removed first. Called first thing in main, before any other thread starts.
void UseOwnTempFolder(const char* programPath);

class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes raw bytes, creating folders on the way.
    void writeBytes(const QString& name, const QByteArray& bytes) const;
    // Writes text as Windows-1251 with CR LF line ends.
    void writeAnsi(const QString& name, const QString& text) const { writeBytes(name, Ansi(text)); }
    // Writes a file of the given size: the head, zero bytes (a hole that takes
    // no disk space) and the tail.
    void writeOfSize(const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail = {}) const;
    // Entries that are no regular file: a FIFO, and a Unix socket left bound
    // on disk with nobody listening.
    void makeFifo(const QString& name) const;
    void makeSocket(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Sets an environment variable, or unsets it for a null value, for the life
// of the guard.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QByteArray& value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* m_name;
    QByteArray m_previous;
};

// A fresh folder that stands as the user's runtime folder (and so holds the
// unpack folder) for the life of the guard.
class RuntimeFolder : public TempDir {
public:
    RuntimeFolder();

private:
    EnvironmentGuard m_variable;
};

// How long a test waits for a state that it needs before it fails: long
// enough for a machine busy with other work, under the sanitizers too. A
// test that passes never waits that long.
constexpr int GenerousWaitMs = 60000;

// Processes events until the condition holds or the time is up; whether it holds.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = GenerousWaitMs);

// Makes a folder the current directory for the life of the guard.
class CurrentDir {
public:
    explicit CurrentDir(const QString& path);
    ~CurrentDir();

private:
    QString m_previous;
};

// Sets the user's regional settings for the life of the guard.
class LocaleGuard {
public:
    explicit LocaleGuard(const QString& name) : m_previous(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleGuard() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Records every box instead of showing it.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    const QList<platform::BoxRequest>& boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

private:
    QList<platform::BoxRequest> m_boxes;
    platform::BoxHandler m_previous;
};

}  // namespace testing_support
