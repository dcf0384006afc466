#include "webbrowser.h"

#include "errors.h"
#include "webengine.h"

#include <QDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

namespace {

// What a local page can load without the network: files and the data that
// a page holds itself.
const QStringList LocalSchemes{QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("blob")};

}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) { ReserveWebViewDrawing(this); }

TWebBrowser::~TWebBrowser()
{
    // The page must go before the profile that it was made with.
    delete m_view;
}

void TWebBrowser::Navigate(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw Exception(QStringLiteral("Cannot navigate to \"%1\": not a local file path").arg(path));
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
    m_profile->setUrlRequestInterceptor(new SchemeInterceptor(LocalSchemes, m_profile));
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    m_view = new QWebEngineView(this);
    m_view->setPage(new QWebEnginePage(m_profile, m_view));
    m_view->setGeometry(rect());
    m_view->setVisible(m_visible);
}

}  // namespace platform
