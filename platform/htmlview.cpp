#include "htmlview.h"

#include "htmlview_forms.h"
#include "htmlview_scheme.h"
#include "webengine.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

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

}  // namespace

THTMLViewer::THTMLViewer(QWidget* parent)
    : QWidget(parent),
      m_profile(new QWebEngineProfile(this)),  // off the record: nothing is stored on disk
      m_scheme(new LabSchemeHandler(m_profile)),
      m_bridge(new FormSubmitBridge(this)),
      m_channel(new QWebChannel(this)),
      m_page(new QWebEnginePage(m_profile)),
      m_view(new QWebEngineView(this))
{
    m_profile->installUrlSchemeHandler(LabScheme, m_scheme);
    m_profile->setUrlRequestInterceptor(new SchemeInterceptor({QString::fromLatin1(LabScheme)}, m_profile));
    setUpPage();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_view);

    // Queued, so that a handler may replace the page that held the form.
    connect(m_bridge, &FormSubmitBridge::submitted, this, &THTMLViewer::FormSubmit, Qt::QueuedConnection);
    connect(m_page, &QWebEnginePage::loadFinished, this, &THTMLViewer::reportLoad);
}

THTMLViewer::~THTMLViewer()
{
    // The page must go before its profile, the view before the page.
    delete m_view;
    delete m_page;
}

void THTMLViewer::setUpPage()
{
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_page->scripts().insert(formCaptureScript());
    m_channel->registerObject(FormSubmitBridge::ChannelName(), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
}

void THTMLViewer::SetDefBackground(const QColor& colour) { m_page->setBackgroundColor(colour); }

void THTMLViewer::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    const int margin = style == htSingle ? 1 : 0;
    layout()->setContentsMargins(margin, margin, margin, margin);
    update();
}

void THTMLViewer::LoadFromString(const QByteArray& html)
{
    m_pageUrl = m_scheme->SetPage(html);
    m_page->load(m_pageUrl);
}

QWebEngineView* THTMLViewer::View() const { return m_view; }

void THTMLViewer::paintEvent(QPaintEvent*)
{
    if (m_borderStyle != htSingle) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void THTMLViewer::reportLoad(bool ok)
{
    if (m_page->requestedUrl() == m_pageUrl) emit PageLoaded(ok);
}

}  // namespace platform
