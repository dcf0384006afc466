#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

class QWebEngineUrlRequestJob;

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

    std::optional<QByteArray> m_page;  // until the view has asked for it
    quint64 m_pageNumber = 0;          // the query of the page's URL
};

// The largest file that a page may load: lab pages hold pictures, scripts
// and style sheets of kilobytes to a few megabytes, and the largest of them,
// an uncompressed BMP scan of a page-filling drawing (4000 x 3000 pixels in
// 24 bits), takes 36 MB; above the bound a file is no part of a lab page.
// The view reads a file whole before it shows it, so the bound is also what
// one file may cost the page's renderer.
constexpr qint64 MaxServedFileSize = 64 * 1024 * 1024;

// Answers a request of a page for a file of the folder: the file that the
// request path names by the lab-file rule (LabRequestFile), when it is a
// regular file of at most MaxServedFileSize bytes, read as the view asks for
// it (never whole into memory) and with its content type (LabContentType).
// Anything else fails at once as not found: a FIFO or a device would hold
// the view at its opening, and a bigger file would fill the renderer.
void ServeFolderFile(QWebEngineUrlRequestJob* job, const QString& folder, const QString& requestPath);

// The file inside the folder that a request path names, by the lab-file rule
// ("\" separates folders, letter case may differ, nothing outside the folder).
// Empty for anything else: a folder, a missing file, a refused name.
QString LabRequestFile(const QString& folder, const QString& requestPath);

// The content type of a lab page or file, given its first bytes: an HTML
// document without a declaration of its own character set is Windows-1251.
QByteArray LabContentType(const QString& fileName, QByteArrayView head);

}  // namespace platform
