#include "markuptexts.h"

#include <QFile>
#include <stdexcept>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support {

namespace {

const QColor MarkupColour(201, 17, 233);

}  // namespace

std::vector<Markup> AllMarkups()
{
    return {Markup::OutsidePicture, Markup::EndlessDevice, Markup::Fifo, Markup::BoldColour};
}

const char* MarkupName(Markup markup)
{
    switch (markup) {
    case Markup::OutsidePicture: return "OutsidePicture";
    case Markup::EndlessDevice: return "EndlessDevice";
    case Markup::Fifo: return "Fifo";
    case Markup::BoldColour: return "BoldColour";
    }
    return "";
}

void PrintTo(Markup markup, std::ostream* os) { *os << MarkupName(markup); }

MarkupTexts::MarkupTexts()
    : m_picture(m_folder.file(QStringLiteral("picture.png"))), m_fifo(m_folder.file(QStringLiteral("fifo")))
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(MarkupColour);
    if (!picture.save(m_picture)) throw std::runtime_error("cannot write the picture");
    m_folder.makeFifo(QStringLiteral("fifo"));
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const QString& path : {m_picture, m_fifo})
        if (m_watch < 0 || ::inotify_add_watch(m_watch, QFile::encodeName(path).constData(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + path.toStdString());
    m_fifoWriter = std::thread([this] { AnswerFifoReaders(); });
}

// Opens the FIFO for writing, which waits for a reader, and closes it at
// once, so that the reader sees the end; again for every reader.
void MarkupTexts::AnswerFifoReaders()
{
    const QByteArray fifo = QFile::encodeName(m_fifo);
    while (!m_stopping) {
        const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
}

MarkupTexts::~MarkupTexts()
{
    // A reader of its own lets the writer's last opening return; it stays
    // open until the writer has ended, so that no opening waits again.
    m_stopping = true;
    const int reader = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_fifoWriter.join();
    if (reader >= 0) ::close(reader);
    if (m_watch >= 0) ::close(m_watch);
}

QString MarkupTexts::Text(Markup markup) const
{
    switch (markup) {
    case Markup::OutsidePicture: return QStringLiteral("<img src=\"%1\">").arg(m_picture);
    case Markup::EndlessDevice: return QStringLiteral("<img src=\"/dev/zero\">");
    case Markup::Fifo: return QStringLiteral("<img src=%1>").arg(m_fifo);
    case Markup::BoldColour:
        return QStringLiteral("<b><font color=\"%1\">Жирный</font></b>").arg(MarkupColour.name());
    }
    return QString();
}

bool MarkupTexts::FilesOpened() const
{
    // Any event at all is an opening: nothing else is watched.
    alignas(inotify_event) char events[4096];
    if (!m_opened) m_opened = ::read(m_watch, events, sizeof events) > 0;
    return m_opened;
}

bool MarkupTexts::ShowsMarkupColour(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.pixelColor(x, y) == MarkupColour) return true;
    return false;
}

}  // namespace testing_support
