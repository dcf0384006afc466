/*
 * Keeps a question-and-answer cycle with a page's renderer: ask runs a trivial script and starts
 * the stuck timer, and answered stops that timer and schedules the next ask. Each question and
 * each watch carry a number, bumped by forgetQuestion and Stop, so callbacks and queued signals of
 * an older question or watch are ignored. Hold pauses the cycle without ending the watch; Release
 * asks anew.
 */
#include "pagewatch.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

namespace platform {

TPageWatch::TPageWatch(QObject* parent) : QObject(parent)
{
    m_nextQuestion.setSingleShot(true);
    m_nextQuestion.setInterval(AskIntervalMs);
    connect(&m_nextQuestion, &QTimer::timeout, this, &TPageWatch::ask);
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(StuckLimitMs);
    connect(&m_answerWait, &QTimer::timeout, this, [this] {
        Stop();
        emit Stuck();
    });
}

void TPageWatch::Watch(QWebEnginePage* page)
{
    Stop();
    m_page = page;
    m_ending = connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        Stop();
        // Told once the engine has done telling, so that the page may go;
        // unless a watch has begun or ended since.
        const quint64 ended = m_watch;
        QMetaObject::invokeMethod(
            this, [this, ended] { if (ended == m_watch) emit Ended(); }, Qt::QueuedConnection);
    });
    ask();
}

void TPageWatch::Stop()
{
    ++m_watch;
    disconnect(m_ending);
    m_page = nullptr;
    forgetQuestion();
}

void TPageWatch::Hold()
{
    m_held = true;
    forgetQuestion();
}

void TPageWatch::Release()
{
    m_held = false;
    ask();
}

// Answers still on their way answer nothing.
void TPageWatch::forgetQuestion()
{
    m_nextQuestion.stop();
    m_answerWait.stop();
    ++m_question;
}

void TPageWatch::ask()
{
    if (!m_page || m_held) return;
    const quint64 question = ++m_question;
    const QPointer<TPageWatch> self(this);
    // The callback holds a QPointer because the page may answer after this watcher is gone.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, question](const QVariant&) {
        if (self) self->answered(question);
    });
    m_answerWait.start();
}

void TPageWatch::answered(quint64 question)
{
    if (question != m_question || !m_page) return;
    m_answerWait.stop();
    m_nextQuestion.start();
}

}  // namespace platform
