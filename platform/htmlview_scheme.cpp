#include "htmlview_scheme.h"

#include "codepage.h"
#include "labfiles.h"
#include "webengine.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

namespace platform {

namespace {

const QString LabHost = QStringLiteral("pack");
const QString PagePath = QStringLiteral("/.page");

void replyWithBytes(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QByteArray& bytes)
{
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(contentType, buffer);
}

bool isHtml(const QByteArray& contentType) { return contentType.startsWith("text/html"); }

}  // namespace

LabSchemeHandler::LabSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QUrl LabSchemeHandler::SetPage(const QByteArray& html)
{
    m_page = html;
    QUrl url;
    url.setScheme(QString::fromLatin1(LabScheme));
    url.setHost(LabHost);
    url.setPath(PagePath);
    url.setQuery(QString::number(++m_pageNumber));
    return url;
}

void LabSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (url.host() != LabHost) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == PagePath) return replyWithBytes(job, LabContentType(QStringLiteral("page.htm"), m_page), m_page);

    const QString fileName = LabRequestFile(QDir::currentPath(), path);
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    const QByteArray bytes = file.readAll();
    replyWithBytes(job, LabContentType(fileName, bytes), bytes);
}

QString LabRequestFile(const QString& folder, const QString& requestPath)
{
    const QStringList components = QString(requestPath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty() || components.contains(QStringLiteral(".."))) return QString();
    const QString relative = components.join(u'/');
    const QString exact = folder + u'/' + relative;
    if (QFileInfo(exact).isFile()) return exact;
    const QString found = ResolveInFolder(folder, relative);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

QByteArray LabContentType(const QString& fileName, const QByteArray& bytes)
{
    static const QMimeDatabase mimeTypes;
    const QByteArray type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toLatin1();
    if (!isHtml(type) || !DeclaredCharset(bytes).isEmpty()) return type;
    return type + ";charset=windows-1251";
}

}  // namespace platform
