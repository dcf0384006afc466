/*
 * Helpers for files, environment and waiting. UseOwnTempFolder gives each test program a folder
 * named after the program and its process id, and clears such folders whose process is gone. It
 * points TMPDIR and XDG_RUNTIME_DIR into that folder and removes it at exit. TempDir writes files,
 * FIFOs and sockets in a temporary folder and throws when one cannot be made. The guards set an
 * environment variable, the current folder or the box hook, and put the previous one back when
 * they end.
 */
#include "testfiles.h"

#include "codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing_support {

QByteArray Ansi(const QString& text)
{
    QString crlf = text;
    // Line ends are first reduced to \n and then all widened, so "a\r\nb\nc" becomes "a\r\nb\r\nc"
    // without doubling an existing \r.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    return platform::EncodeWin1251(crlf);
}

namespace {

// The run's own folder, removed at exit without the toolkit, which may be
// gone by then; links in it are removed, never followed.
std::string& runFolder()
{
    // Never freed, so it stays valid at every point of exit.
    static std::string* folder = new std::string;
    return *folder;
}

void removeRunFolder()
{
    std::error_code ignored;
    // An empty path means no run folder was set up, and nothing is removed.
    if (!runFolder().empty()) std::filesystem::remove_all(runFolder(), ignored);
}

// Signal 0 only checks whether the process exists; ESRCH means there is none, while EPERM (a live
// process of another user) counts as alive.
bool processIsGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Folders "<program>-run-<pid>" of earlier runs whose process is gone.
void removeAbandonedRuns(const QString& parent, const QString& program)
{
    // The name is escaped so its dots match literally, and the pattern is anchored, so
    // "prog-run-12" matches but "prog-run-12x" and "myprog-run-12" do not.
    const QRegularExpression own(QRegularExpression::anchoredPattern(QRegularExpression::escape(program) +
                                                                     QStringLiteral("-run-([0-9]+)")));
    for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = own.match(name);
        if (match.hasMatch() && processIsGone(match.captured(1).toLongLong()))
            QDir(parent + u'/' + name).removeRecursively();
    }
}

}  // namespace

void UseOwnTempFolder(const char* programPath)
{
    const QString parent = QDir::tempPath();
    const QString program = QFileInfo(QFile::decodeName(programPath)).fileName();
    removeAbandonedRuns(parent, program);

    // For example, program ui_tests with pid 4242 under /tmp gives /tmp/ui_tests-run-4242 and
    // /tmp/ui_tests-run-4242/runtime.
    const QString folder = parent + u'/' + program + QStringLiteral("-run-") + QString::number(::getpid());
    const QString runtime = folder + QStringLiteral("/runtime");
    // The folder comes before its runtime subfolder; mkdir fails if either one already exists,
    // which throws rather than reusing the folder.
    for (const QString& path : {folder, runtime})
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            throw std::runtime_error("cannot create " + path.toStdString());
    runFolder() = QFile::encodeName(folder).toStdString();
    // Registered only after the path is stored, so the handler has a folder to remove.
    std::atexit(removeRunFolder);
    // Later QDir::tempPath calls and child processes use this folder.
    qputenv("TMPDIR", QFile::encodeName(folder));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

TempDir::TempDir()
{
    if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

void TempDir::writeBytes(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    // Makes any missing parent folders, so names such as "a/b/c.txt" work.
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void TempDir::writeOfSize(const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail) const
{
    const QString path = file(name);
    QFile out(path);
    // Writes the head, resizes the file to leave room for the tail, then writes the tail at the
    // end; size 100 with a 4-byte head and a 6-byte tail leaves bytes 4 to 93 as zeros, with the
    // tail at 94.
    const bool written = out.open(QIODevice::WriteOnly) && out.write(head) == head.size() && out.resize(size - tail.size()) &&
                         out.seek(size - tail.size()) && out.write(tail) == tail.size();
    if (!written || out.size() != size) throw std::runtime_error("cannot write " + path.toStdString());
}

void TempDir::makeFifo(const QString& name) const
{
    const QString path = file(name);
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        throw std::runtime_error("cannot make the FIFO " + path.toStdString());
}

void TempDir::makeSocket(const QString& name) const
{
    const QByteArray path = QFile::encodeName(file(name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating zero, hence >=; the zeroed address supplies
    // that zero.
    if (size_t(path.size()) >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file; the descriptor is closed right after, which leaves a socket
    // file that nothing listens on.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    if (!bound) throw std::runtime_error("cannot make the socket " + path.toStdString());
}

EnvironmentGuard::EnvironmentGuard(const char* name, const QByteArray& value) : m_name(name), m_previous(qgetenv(name))
{
    // A null value unsets the variable; the destructor restores the previous value the same way,
    // unsetting it when it was null.
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
}

EnvironmentGuard::~EnvironmentGuard()
{
    if (m_previous.isNull()) qunsetenv(m_name);
    else qputenv(m_name, m_previous);
}

// Points XDG_RUNTIME_DIR at the folder that path() gives, for the life of the guard.
RuntimeFolder::RuntimeFolder() : m_variable("XDG_RUNTIME_DIR", QFile::encodeName(path())) {}

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked once more after the deadline, so a condition met during the last round of events
    // still counts.
    return condition();
}

CurrentDir::CurrentDir(const QString& path) : m_previous(QDir::currentPath())
{
    // Throws if the folder cannot be entered; the previous folder is kept so the destructor can go
    // back to it.
    if (!QDir::setCurrent(path)) throw std::runtime_error("cannot enter " + path.toStdString());
}

CurrentDir::~CurrentDir() { QDir::setCurrent(m_previous); }

// Appends each box request that reaches the hook to m_boxes, and puts the previous hook back when
// the guard ends.
BoxRecorder::BoxRecorder()
    : m_previous(platform::SetBoxHook([this](const platform::BoxRequest& r) { m_boxes.append(r); }))
{
}

BoxRecorder::~BoxRecorder() { platform::SetBoxHook(m_previous); }

}  // namespace testing_support
