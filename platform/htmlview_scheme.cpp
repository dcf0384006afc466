/*
 * Serves lab-scheme requests for the HTML view. SetPage stores one page and returns a URL on host
 * "pack", path "/.page", with a counter as its query. requestStarted sends that URL to servePage,
 * which hands the stored bytes out once, and sends any other path on that host to ServeFolderFile,
 * which opens the named file from the current directory. Content types come from the file
 * extension, and HTML whose first 8192 bytes declare no character set is marked windows-1251.
 */
#include "htmlview_scheme.h"

#include "codepage.h"
#include "labfiles.h"
#include "webengine.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <memory>
#include <utility>

namespace platform {

namespace {

const QString LabHost = QStringLiteral("pack");
const QString PagePath = QStringLiteral("/.page");

// The part of a document in which its character set declaration is looked for.
constexpr qint64 DeclarationSpan = 8192;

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
    // The counter goes up on every call, so the first page is served under query "1" and the next
    // under "2"; servePage then rejects the older URL.
    url.setQuery(QString::number(++m_pageNumber));
    return url;
}

void LabSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Requests for any other host fail before their path is looked at.
    if (url.host() != LabHost) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == PagePath) return servePage(job);
    ServeFolderFile(job, QDir::currentPath(), path);
}

// The bytes go with the job, which frees them when the view has read them.
void LabSchemeHandler::servePage(QWebEngineUrlRequestJob* job)
{
    // Fails for a stale query and for a page already served, since serving empties m_page.
    if (job->requestUrl().query() != QString::number(m_pageNumber) || !m_page)
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto* buffer = new QBuffer(job);
    // std::exchange leaves m_page empty, so a second request for the same URL fails as not found.
    buffer->setData(*std::exchange(m_page, std::nullopt));
    buffer->open(QIODevice::ReadOnly);
    // The fixed name "page.htm" makes the extension lookup give text/html, so the charset rule
    // looks at the page's own bytes.
    job->reply(LabContentType(QStringLiteral("page.htm"), buffer->data()), buffer);
}

void ServeFolderFile(QWebEngineUrlRequestJob* job, const QString& folder, const QString& requestPath)
{
    const QString fileName = LabRequestFile(folder, requestPath);  // empty: opens nothing
    std::unique_ptr<QFile> file = OpenRegularFile(fileName, MaxServedFileSize);
    if (!file) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    // peek does not move the read position, so the view still reads the file from its first byte.
    const QByteArray contentType = LabContentType(fileName, file->peek(DeclarationSpan));
    file->setParent(job);  // freed with the job
    // Ownership passes to the job, whose child the file now is.
    job->reply(contentType, file.release());
}

QString LabRequestFile(const QString& folder, const QString& requestPath)
{
    // Every request path starts at the lab folder's root.
    const QString relative = requestPath.startsWith(u'/') ? requestPath.mid(1) : requestPath;
    // A path of "/" alone names no file.
    if (relative.isEmpty()) return QString();
    const LabFileName found = LabFolder(folder).Find(relative);
    return found.isFile ? found.path : QString();
}

QByteArray LabContentType(const QString& fileName, QByteArrayView head)
{
    static const QMimeDatabase mimeTypes;
    // The type comes from the name's extension only, never from the content.
    const QByteArray type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toLatin1();
    // For example, "text/html" with no declared charset becomes "text/html;charset=windows-1251";
    // other types pass unchanged.
    if (!isHtml(type) || !DeclaredCharset(head).isEmpty()) return type;
    return type + ";charset=windows-1251";
}

}  // namespace platform
