#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

namespace platform {

// Watches whether the renderer of a page still answers. While it watches,
// it asks the page for an answer (an empty script in the application world,
// which runs whether or not the page's own scripts may) and, once the answer
// has come, asks again a second later. A renderer that owes an answer for
// StuckLimitMs is stuck; one that ends (it crashed, was killed, ran out of
// memory) has ended. Either ends the watch.
//
// The renderer of a healthy page answers between the pieces of its work.
// The longest piece measured here, the layout of the largest page that a
// lab may hold (16 MiB) on a busy machine, kept it from answering for 2 s,
// and a page's start-up scripts may work for a second or two on end. A
// slow, busy lab machine takes several times as long: the limit stands at
// five times the longest of those, well past anything a healthy page does
// and still short of what a student waits before giving up.
class TPageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int StuckLimitMs = 10000;
    static constexpr int AskIntervalMs = 1000;

    explicit TPageWatch(QObject* parent = nullptr);

    // Watches the page, from now on: it owes no answer yet. The watch of a
    // page before ends.
    void Watch(QWebEnginePage* page);
    void Stop();
    bool Watching() const { return !m_page.isNull(); }

    // While held, the page owes no answer: it waits for the student in one
    // of its boxes, and its renderer with it. Released, its time runs afresh.
    void Hold();
    void Release();

signals:
    void Stuck();
    void Ended();

private:
    void ask();
    void answered(quint64 question);
    void forgetQuestion();

    QPointer<QWebEnginePage> m_page;
    QMetaObject::Connection m_ending;
    QTimer m_nextQuestion;
    QTimer m_answerWait;
    quint64 m_watch = 0;     // the number of the watch begun or ended last
    quint64 m_question = 0;  // the number of the question asked last
    bool m_held = false;
};

}  // namespace platform
