#include "webbrowser.h"

#include "errors.h"
#include "htmlview_scheme.h"
#include "labfiles.h"
#include "webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace platform {

namespace {

// The one host of the page scheme: every path under it starts at the page
// folder, and all pages share its origin, as files of one folder do.
const QString PageHost = QStringLiteral("folder");

QUrl pageUrl(const QString& relativePath)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(PageScheme));
    url.setHost(PageHost);
    url.setPath(u'/' + relativePath);
    return url;
}

bool isPageSchemeUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(PageScheme) && url.host() == PageHost;
}

// What a page may hold besides the files of its folder: the data that it
// holds itself, and the empty page of a new frame.
bool isPageData(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QStringLiteral("data") || scheme == QStringLiteral("blob")
           || url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc"));
}

// The path below the folder that a page URL names, as the lab-file rule
// reads it (every path starts at the folder).
QString requestPath(const QUrl& url) { return url.path(QUrl::FullyDecoded).mid(1); }

// The question that the engine asks before it leaves a page whose script
// wants it kept, in the words of the engine's own.
QString leavingQuestion()
{
    return QCoreApplication::translate("QWebEnginePage",
                                       "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// Holds every navigation, of the page and of its frames, to the page folder:
// a page of the folder (shown, or the engine's error page when missing) or
// data of the page. A name that leads outside leaves the page in place.
// The page's alerts, confirmations and prompts are the browser's boxes; the
// page never holds a navigation of the program's by asking before it is left.
class PageFolderPage : public QWebEnginePage {
public:
    PageFolderPage(TWebBrowser* browser, TPageBoxes* boxes, QWebEngineProfile* profile)
        : QWebEnginePage(profile, nullptr), m_browser(browser), m_boxes(boxes)
    {
    }

    bool InBox() const { return m_inBox; }

    // The page goes, and its renderer with it. A box's event loop runs inside
    // a call of the engine's on the page, so a page that waits in a box goes
    // once the box has returned.
    void Retire()
    {
        if (!m_inBox) {
            delete this;
            return;
        }
        m_retired = true;
        if (m_boxes) m_boxes->Close();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (isPageData(url)) return true;
        return m_browser && isPageSchemeUrl(url) && !m_browser->PageFolder().isEmpty()
               && LabFolder(m_browser->PageFolder()).Find(requestPath(url)).status != LabFileStatus::Refused;
    }

    void javaScriptAlert(const QUrl&, const QString& text) override { ask(TPageBoxes::TKind::Alert, text); }

    bool javaScriptConfirm(const QUrl&, const QString& text) override
    {
        if (text == leavingQuestion()) return true;
        return ask(TPageBoxes::TKind::Confirm, text).accepted;
    }

    bool javaScriptPrompt(const QUrl&, const QString& text, const QString& defaultValue, QString* result) override
    {
        const TPageBoxes::TAnswer answer = ask(TPageBoxes::TKind::Prompt, text, defaultValue);
        if (answer.accepted && result) *result = answer.text;
        return answer.accepted;
    }

private:
    TPageBoxes::TAnswer ask(TPageBoxes::TKind kind, const QString& text, const QString& defaultValue = QString())
    {
        if (!m_boxes || m_retired) return {};
        m_inBox = true;
        const TPageBoxes::TAnswer answer = m_boxes->Ask(kind, text, defaultValue);
        m_inBox = false;
        if (m_retired) deleteLater();  // once the engine's call has returned
        return answer;
    }

    QPointer<TWebBrowser> m_browser;
    QPointer<TPageBoxes> m_boxes;
    bool m_inBox = false;
    bool m_retired = false;
};

// Serves the page scheme: the file of the page folder that the path names,
// read-only, as the HTML view serves its lab files (which keeps names and
// links inside the folder and files within their bound); anything else
// fails as not found. Every load of the pages meets it, whatever asks: a
// page, a frame, a script, a worker of any kind or its imports.
class PageFolderSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PageFolderSchemeHandler(TWebBrowser* browser, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_browser(browser)
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString folder = m_browser ? m_browser->PageFolder() : QString();
        if (!isPageSchemeUrl(url) || folder.isEmpty()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        ServeFolderFile(job, folder, requestPath(url));
    }

private:
    QPointer<TWebBrowser> m_browser;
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

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent), m_boxes(new TPageBoxes(this))
{
    ReserveWebViewDrawing(this);
    connect(m_boxes, &TPageBoxes::Opened, &m_watch, &TPageWatch::Hold);
    connect(m_boxes, &TPageBoxes::Closed, &m_watch, &TPageWatch::Release);
    connect(&m_watch, &TPageWatch::Stuck, this, &TWebBrowser::replaceStuckPage);
    connect(&m_watch, &TPageWatch::Ended, this, &TWebBrowser::replaceStuckPage);
}

TWebBrowser::~TWebBrowser()
{
    // Loads of the page still arrive while its view and profile go, after
    // this browser has gone: from here on they fail without asking it.
    if (m_profile) m_profile->removeAllUrlSchemeHandlers();
    // The page must go before the profile that it was made with: a page
    // that still waits in a box takes the profile along.
    delete m_view;
    auto* page = static_cast<PageFolderPage*>(m_page.data());
    if (!page) return;
    if (page->InBox()) {
        m_profile->setParent(nullptr);
        connect(page, &QObject::destroyed, m_profile, &QObject::deleteLater);
    }
    page->Retire();
}

void TWebBrowser::SetPageFolder(const QString& folder) { m_folder = folder; }

void TWebBrowser::Navigate(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw Exception(QStringLiteral("Путь \"%1\" не ведет к файлу на этом компьютере: страница не открыта").arg(path));
    if (m_folder.isEmpty())
        throw Exception(QStringLiteral("Папка страниц не задана: страница \"%1\" не открыта").arg(path));
    if (!InsideFolder(m_folder, path))
        throw Exception(QStringLiteral("Страница \"%1\" ведет за пределы папки \"%2\": страница не открыта")
                            .arg(path, m_folder));
    m_url = QUrl::fromLocalFile(path);
    m_pageUrl = pageUrl(QDir::cleanPath(path).mid(QDir::cleanPath(m_folder).size() + 1));
    // A page in a loop of boxes goes on with it until the next page has
    // replaced it, and its boxes would then count as the next page's: it
    // goes at once, with its script, and a fresh page loads.
    if (!m_view) {
        createView();
    } else if (m_boxes->MayLoop()) {
        m_watch.Stop();
        replacePage();
    }
    m_boxes->NewPage();
    m_page->load(m_pageUrl);
    // A page whose script never ends holds its renderer, and with it every
    // later navigation in it, for good, whether the script runs in the page
    // on display or in the page that loads. So the page is watched until the
    // navigation has ended. The watch runs from the first navigation that
    // has not ended, so that presses in quick succession do not put it off.
    if (!m_watch.Watching()) m_watch.Watch(m_page);
}

void TWebBrowser::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_view) m_view->setVisible(visible);
    if (!visible) m_boxes->Silence();
}

void TWebBrowser::LeavePage() { m_boxes->Silence(); }

void TWebBrowser::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_boxes->Silence();
}

void TWebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view) m_view->setGeometry(rect());
}

void TWebBrowser::createView()
{
    m_profile = new QWebEngineProfile(this);  // off the record: nothing is stored
    m_profile->installUrlSchemeHandler(PageScheme, new PageFolderSchemeHandler(this, m_profile));
    // A second layer behind the scheme, for the loads that pass it.
    m_profile->setUrlRequestInterceptor(new SchemeInterceptor(
        {QString::fromLatin1(PageScheme), QStringLiteral("data"), QStringLiteral("blob")}, m_profile));
    ContainSettings(m_profile->settings());
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);

    m_view = new QWebEngineView(this);
    m_page = createPage();
    m_view->setPage(m_page);
    m_view->setGeometry(rect());
    m_view->setVisible(m_visible);
}

QWebEnginePage* TWebBrowser::createPage()
{
    auto* page = new PageFolderPage(this, m_boxes, m_profile);
    connect(page, &QWebEnginePage::loadingChanged, this, &TWebBrowser::loadEnded);
    return page;
}

// The navigation asked for last has ended, shown or failed.
void TWebBrowser::loadEnded(const QWebEngineLoadingInfo& loading)
{
    if (loading.url() != m_pageUrl || loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    m_watch.Stop();
}

// A fresh page in its own renderer shows the page asked for last; the stuck
// one goes, and its renderer with it (also one that has ended). A page that
// sticks at once again waits for the next navigation.
void TWebBrowser::replaceStuckPage()
{
    replacePage();
    m_page->load(m_pageUrl);
}

// A fresh page in a renderer of its own takes the place of the page on
// display, which goes.
void TWebBrowser::replacePage()
{
    QWebEnginePage* replaced = m_page;
    m_page = createPage();
    m_view->setPage(m_page);
    static_cast<PageFolderPage*>(replaced)->Retire();
}

}  // namespace platform
