#include "testfiles.h"

#include "codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testing_support {

QByteArray Ansi(const QString& text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    return platform::EncodeWin1251(crlf);
}

TempDir::TempDir()
{
    if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

void TempDir::writeBytes(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

RuntimeFolder::RuntimeFolder() : m_previous(qgetenv("XDG_RUNTIME_DIR"))
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path()));
}

RuntimeFolder::~RuntimeFolder()
{
    if (m_previous.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", m_previous);
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

CurrentDir::CurrentDir(const QString& path) : m_previous(QDir::currentPath())
{
    if (!QDir::setCurrent(path)) throw std::runtime_error("cannot enter " + path.toStdString());
}

CurrentDir::~CurrentDir() { QDir::setCurrent(m_previous); }

BoxRecorder::BoxRecorder()
    : m_previous(platform::SetBoxHook([this](const platform::BoxRequest& r) { m_boxes.append(r); }))
{
}

BoxRecorder::~BoxRecorder() { platform::SetBoxHook(m_previous); }

}  // namespace testing_support
