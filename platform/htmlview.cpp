#include "htmlview.h"

#include "htmlview_forms.h"
#include "htmlview_scheme.h"
#include "webengine.h"

#include <QEvent>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

namespace platform {

// The view's page: it accepts only the loads of the pages that the view is
// given. Every other navigation of the main frame (a link, a form sent past
// the capture, a refresh, a script, the history) is refused, so the page
// stays; a move to an anchor of the page is no navigation here and still
// scrolls. Frames of the page load lab files like the page itself. A link
// that asks for a new window opens none.
class LabPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    void LoadOwnPage(const QUrl& url)
    {
        m_ownLoad = url;
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame) return true;
        if (type != NavigationTypeTyped || url != m_ownLoad) return false;
        m_ownLoad.clear();
        return true;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_ownLoad;
};

namespace {

QWebEngineScript formCaptureScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("labFormCapture"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(FormSubmitBridge::CaptureScript());
    return script;
}

// Waits for frames of the view's drawing and then calls back, once. The
// first frame after a showing may be drawn before the renderer's frame has
// arrived, so two are waited for.
class DrawnPageWait : public QObject {
public:
    DrawnPageWait(QObject* context, std::function<void()> done) : QObject(context), m_done(std::move(done)) {}

    void FrameRendered()
    {
        if (++m_frames == FramesToPage) Finish();
    }

    void Finish()
    {
        if (!m_done) return;
        const std::function<void()> done = std::exchange(m_done, nullptr);
        deleteLater();
        done();
    }

private:
    static constexpr int FramesToPage = 2;
    std::function<void()> m_done;
    int m_frames = 0;
};

}  // namespace

THTMLViewer::THTMLViewer(QWidget* parent)
    : QWidget(parent), m_bridge(new FormSubmitBridge(this)), m_channel(new QWebChannel(this)),
      m_watch(new TPageWatch(this))
{
    ReserveWebViewDrawing(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    m_channel->registerObject(FormSubmitBridge::ChannelName(), m_bridge);
    // Queued, so that a handler may replace the page that held the form.
    connect(m_bridge, &FormSubmitBridge::submitted, this, &THTMLViewer::FormSubmit, Qt::QueuedConnection);
    connect(m_watch, &TPageWatch::Stuck, this, &THTMLViewer::dropFailedPage);
    connect(m_watch, &TPageWatch::Ended, this, &THTMLViewer::dropFailedPage);
}

THTMLViewer::~THTMLViewer()
{
    // The page must go before its profile, the view before the page.
    delete m_view;
    delete m_page;
}

void THTMLViewer::createRenderer()
{
    m_profile = new QWebEngineProfile(this);  // off the record: nothing is stored on disk
    m_scheme = new LabSchemeHandler(m_profile);
    m_profile->installUrlSchemeHandler(LabScheme, m_scheme);
    m_profile->setUrlRequestInterceptor(new SchemeInterceptor({QString::fromLatin1(LabScheme)}, m_profile));
    ContainSettings(m_profile->settings());
    m_view = new QWebEngineView(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    createPage();
}

// A page of its own, in a renderer of its own.
void THTMLViewer::createPage()
{
    m_page = new LabPage(m_profile);
    setUpPage();
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &THTMLViewer::reportLoad);
}

void THTMLViewer::setUpPage()
{
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_page->scripts().insert(formCaptureScript());
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    if (m_background.isValid()) m_page->setBackgroundColor(m_background);
}

void THTMLViewer::SetDefBackground(const QColor& colour)
{
    m_background = colour;
    if (m_page) m_page->setBackgroundColor(colour);
}

void THTMLViewer::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    const int margin = style == htSingle ? 1 : 0;
    layout()->setContentsMargins(margin, margin, margin, margin);
    update();
}

void THTMLViewer::LoadFromString(const QByteArray& html)
{
    if (!m_page) createRenderer();
    m_pageUrl = m_scheme->SetPage(html);
    m_page->LoadOwnPage(m_pageUrl);
    m_holdsGivenPage = true;
    if (isVisible()) m_watch->Watch(m_page);
}

void THTMLViewer::StartRenderer()
{
    if (m_page) return;
    createRenderer();
    // A little text, in Latin and Cyrillic letters, so that the fonts are loaded too.
    m_startUrl = m_scheme->SetPage("<html><body><p>Aa &#1040;&#1072; 0</p></body></html>");
    m_page->LoadOwnPage(m_startUrl);
}

void THTMLViewer::StartRendererAfterPaintOf(QWidget* widget) { widget->installEventFilter(this); }

bool THTMLViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // After the paint has been flushed to the screen.
        QTimer::singleShot(0, this, &THTMLViewer::StartRenderer);
    }
    return QWidget::eventFilter(watched, event);
}

void THTMLViewer::WhenPageDrawn(QObject* context, std::function<void()> done, int limitMs)
{
    auto* wait = new DrawnPageWait(context, std::move(done));
    // The view draws through a Qt Quick widget of its own, made with its first page.
    const QQuickWidget* drawing = m_view ? m_view->findChild<QQuickWidget*>() : nullptr;
    if (!drawing) limitMs = 0;
    else
        connect(drawing->quickWindow(), &QQuickWindow::afterRendering, wait, &DrawnPageWait::FrameRendered,
                Qt::QueuedConnection);
    QTimer::singleShot(limitMs, wait, &DrawnPageWait::Finish);
}

QWebEngineView* THTMLViewer::View() const { return m_view; }

void THTMLViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_holdsGivenPage) m_watch->Watch(m_page);
}

// A page out of sight holds no one up.
void THTMLViewer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_watch->Stop();
}

// The failed page goes, and its renderer with it; a fresh page stands in
// its place, empty, for the next page given.
void THTMLViewer::dropFailedPage()
{
    m_holdsGivenPage = false;
    m_pageUrl.clear();
    LabPage* failed = m_page;
    createPage();
    delete failed;
    emit RendererFailed();
}

void THTMLViewer::paintEvent(QPaintEvent*)
{
    if (m_borderStyle != htSingle) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Once per page given: a refused navigation ends as a failed load of its own,
// which is not the page's.
void THTMLViewer::reportLoad(const QWebEngineLoadingInfo& loading)
{
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (!m_startUrl.isEmpty() && loading.url() == m_startUrl) {
        m_startUrl.clear();
        emit RendererStarted();
        return;
    }
    if (m_pageUrl.isEmpty() || loading.url() != m_pageUrl) return;
    if (loading.status() != QWebEngineLoadingInfo::LoadSucceededStatus
        && loading.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    m_pageUrl.clear();
    emit PageLoaded(loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

}  // namespace platform
