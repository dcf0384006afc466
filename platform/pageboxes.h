#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

namespace platform {

// The boxes that the scripts of a page ask for (alert, confirm, prompt),
// shown as boxes of the program's own: captioned as the window that shows
// the page, the page's text as plain text, the buttons "OK" and "Отмена".
// A box stands over that window without holding it: the window's buttons
// and its closing go on working while a box is up, and a box that the
// program closes (the page is left, the window goes) answers "Отмена".
//
// No page chains boxes without end:
// - from the second box of a page on, a box carries the check box
//   "Больше не показывать окна этой страницы"; answered with it ticked, it
//   is the page's last: its later boxes are answered at once;
// - a box that comes less than ChainGapMs after the answer to the page's
//   box before follows it; after ChainedBoxLimit such boxes in a row, the
//   next one is the page's last, answered at once (so a loop of boxes shows
//   three: its first, and two that follow);
// - a box asked for while another is up is answered at once.
// A box answered at once answers as if closed: an alert returns, a confirm
// and a prompt answer "Отмена". A page counts from the program's navigation
// to it (NewPage), whatever the page then loads itself.
class TPageBoxes : public QObject {
    Q_OBJECT
public:
    enum class TKind { Alert, Confirm, Prompt };

    struct TAnswer {
        bool accepted = false;
        QString text;  // what a prompt's field held
    };

    // A script that asks again asks at once; a student who answers a box and
    // then has the page ask another (a click on it) takes longer than this.
    static constexpr int ChainGapMs = 2000;
    static constexpr int ChainedBoxLimit = 2;

    // The text of the check box that ends a page's boxes.
    static QString SilenceCaption();

    // The boxes stand over the window of the owner.
    explicit TPageBoxes(QWidget* owner);
    ~TPageBoxes() override;

    // Shows a box for the page on display and returns its answer. The
    // program's events go on meanwhile (in an event loop of the box's own).
    TAnswer Ask(TKind kind, const QString& text, const QString& defaultText = QString());
    bool IsOpen() const { return !m_box.isNull(); }
    // Whether the page may be in a loop of boxes, which goes on for as long
    // as the page does: a box is up, the page's boxes are answered at once,
    // or one was answered less than ChainGapMs ago.
    bool MayLoop() const;

    // Closes the box that is up, as "Отмена".
    void Close();
    // The program shows another page: the box that is up closes, and the
    // new page's boxes are counted afresh.
    void NewPage();
    // The page has left the student's sight: the box that is up closes, and
    // the page's later boxes are answered at once, until the next NewPage.
    void Silence();

signals:
    void Opened();  // a box is up: the page waits for the student
    void Closed();

private:
    bool answersAtOnce() const { return IsOpen() || m_silenced; }
    QDialog* makeBox(TKind kind, const QString& text, const QString& defaultText, bool offerSilence) const;

    QPointer<QWidget> m_owner;
    QPointer<QDialog> m_box;
    quint64 m_page = 0;         // the number of the page on display
    int m_shown = 0;            // boxes of the page shown so far
    int m_chained = 0;          // of them, the last ones in a row that followed their predecessor's answer
    bool m_silenced = false;    // the page's boxes are answered at once
    QElapsedTimer m_answered;   // since the answer to the page's box before
};

}  // namespace platform
