#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

namespace platform {

// Serves the "lab" scheme to the HTML view: the page that the view was last
// given, and the files of the current directory that the page refers to.
class LabSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit LabSchemeHandler(QObject* parent = nullptr);

    // Keeps the page until the view asks for it and answers the URL under
    // which it is served; each page gets a URL of its own, so every page
    // starts fresh at its top. Once served, the page is no longer kept.
    QUrl SetPage(const QByteArray& html);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void servePage(QWebEngineUrlRequestJob* job);
    static void serveFile(QWebEngineUrlRequestJob* job, const QString& requestPath);

    std::optional<QByteArray> m_page;  // until the view has asked for it
    quint64 m_pageNumber = 0;          // the query of the page's URL
};

// The file inside the folder that a request path names, by the lab-file rule
// ("\" separates folders, letter case may differ, nothing outside the folder).
// Empty for anything else: a folder, a missing file, a refused name.
QString LabRequestFile(const QString& folder, const QString& requestPath);

// The content type of a lab page or file, given its first bytes: an HTML
// document without a declaration of its own character set is Windows-1251.
QByteArray LabContentType(const QString& fileName, QByteArrayView head);

}  // namespace platform
