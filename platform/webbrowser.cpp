#include "webbrowser.h"

#include "errors.h"
#include "webengine.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineUrlRequestInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

namespace {

const QString FileScheme = QStringLiteral("file");

// What a page may load besides the files of its folder: the data that it
// holds itself, and the empty page of a new frame.
bool IsPageData(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QStringLiteral("data") || scheme == QStringLiteral("blob")
           || url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc"));
}

bool MayLoad(const QString& folder, const QUrl& url)
{
    if (url.scheme() == FileScheme) return !folder.isEmpty() && InsideFolder(folder, url.toLocalFile());
    return IsPageData(url);
}

// Holds every request of the pages (pictures, style sheets, scripts, frames,
// fetch and XMLHttpRequest) to the page folder. Runs on the user-interface
// thread.
class PageFolderInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    PageFolderInterceptor(const TWebBrowser& browser, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_browser(browser)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        info.block(!MayLoad(m_browser.PageFolder(), info.requestUrl()));
    }

private:
    const TWebBrowser& m_browser;
};

// Holds every navigation, of the page and of its frames, to the page folder.
class PageFolderPage : public QWebEnginePage {
public:
    PageFolderPage(const TWebBrowser& browser, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), m_browser(browser)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return MayLoad(m_browser.PageFolder(), url);
    }

private:
    const TWebBrowser& m_browser;
};

}  // namespace

bool InsideFolder(const QString& folder, const QString& path)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(cleanFolder) || !cleanPath.startsWith(cleanFolder + u'/')) return false;
    const QString realPath = QFileInfo(cleanPath).canonicalFilePath();
    if (realPath.isEmpty()) return true;  // nothing there to read: the engine shows its error page
    const QString realFolder = QFileInfo(cleanFolder).canonicalFilePath();
    return !realFolder.isEmpty() && realPath.startsWith(realFolder + u'/');
}

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) { ReserveWebViewDrawing(this); }

TWebBrowser::~TWebBrowser()
{
    // The page must go before the profile that it was made with.
    delete m_view;
}

void TWebBrowser::SetPageFolder(const QString& folder) { m_folder = folder; }

void TWebBrowser::Navigate(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw Exception(QStringLiteral("Cannot navigate to \"%1\": not a local file path").arg(path));
    if (m_folder.isEmpty() || !InsideFolder(m_folder, path))
        throw Exception(QStringLiteral("Cannot navigate to \"%1\": outside the page folder \"%2\"").arg(path, m_folder));
    if (!m_view) createView();
    m_url = QUrl::fromLocalFile(path);
    m_view->load(m_url);
}

void TWebBrowser::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_view) m_view->setVisible(visible);
}

void TWebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view) m_view->setGeometry(rect());
}

void TWebBrowser::createView()
{
    m_profile = new QWebEngineProfile(this);  // off the record: nothing is stored
    m_profile->setUrlRequestInterceptor(new PageFolderInterceptor(*this, m_profile));
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    m_view = new QWebEngineView(this);
    m_view->setPage(new PageFolderPage(*this, m_profile, m_view));
    m_view->setGeometry(rect());
    m_view->setVisible(m_visible);
}

}  // namespace platform
