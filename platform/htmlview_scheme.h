#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace platform {

// Serves the "lab" scheme to the HTML view: the page that the view was last
// given, and the files of the current directory that the page refers to.
class LabSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit LabSchemeHandler(QObject* parent = nullptr);

    // Keeps the page and answers the URL under which it is served; each page
    // gets a URL of its own, so every page starts fresh at its top.
    QUrl SetPage(const QByteArray& html);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray m_page;
    quint64 m_pageNumber = 0;
};

// The file inside the folder that a request path names: the exact file, else
// the one found by the lab-file rule ("\" separates folders, letter case may
// differ). Empty for anything else, and for any path that climbs out with "..".
QString LabRequestFile(const QString& folder, const QString& requestPath);

// The content type of a lab page or file: an HTML document without a
// declaration of its own character set is Windows-1251.
QByteArray LabContentType(const QString& fileName, const QByteArray& bytes);

}  // namespace platform
