/*
 * Builds and runs the boxes that a page's scripts ask for. makeBox assembles a TPageBox over the
 * owner's window, and Ask shows it in an event loop of its own, reads the answer and deletes the
 * box. Per-page state decides whether a box is shown at all: m_page, m_shown, m_chained,
 * m_silenced and m_answered. NewPage resets that state, and Close or Silence reject the box that
 * is up so that Ask's loop ends. Because the loop lets other events run, Ask checks through
 * QPointer that the box and this object still exist before it touches them.
 */
#include "pageboxes.h"

#include "boxes.h"
#include "textlabel.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

// What of a page's text a box shows: its first lines, up to a length that
// keeps the box and its buttons on the screen.
constexpr int MaxShownLines = 25;
constexpr qsizetype MaxShownLength = 2000;

// Turns CRLF into LF first so that split counts each line once, then cuts to 25 lines and then to
// 2000 characters, each cut marked with an ellipsis. For example, 30 lines of 100 characters
// become 25 lines plus "…" (2525 characters), then the first 2000 plus "…".
QString shownText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = shown.split(u'\n');
    if (lines.size() > MaxShownLines) shown = lines.mid(0, MaxShownLines).join(u'\n') + QStringLiteral("…");
    if (shown.size() > MaxShownLength) shown = shown.left(MaxShownLength) + QStringLiteral("…");
    return shown;
}

// The box of one question of a page.
class TPageBox : public QDialog {
public:
    TPageBox(QWidget* parent, const QString& caption) : QDialog(parent)
    {
        setObjectName(QStringLiteral("pageBox"));
        setWindowTitle(caption);
    }

    QLineEdit* field = nullptr;      // a prompt's
    QCheckBox* silence = nullptr;    // from a page's second box on
};

}  // namespace

QString TPageBoxes::SilenceCaption() { return QStringLiteral("Больше не показывать окна этой страницы"); }

TPageBoxes::TPageBoxes(QWidget* owner) : QObject(owner), m_owner(owner) {}

TPageBoxes::~TPageBoxes() { Close(); }

QDialog* TPageBoxes::makeBox(TKind kind, const QString& text, const QString& defaultText, bool offerSilence) const
{
    // m_owner is a QPointer, so with no owner or one already gone the box has no parent window and
    // takes the application's title.
    QWidget* window = m_owner ? m_owner->window() : nullptr;
    const QString caption = window && !window->windowTitle().isEmpty() ? window->windowTitle() : ApplicationTitle();
    auto* box = new TPageBox(window, caption);
    auto* layout = new QVBoxLayout(box);
    auto* label = new TTextLabel(shownText(text), box);
    label->setWordWrap(true);
    label->setMinimumWidth(280);
    label->setMaximumWidth(560);
    layout->addWidget(label);
    if (kind == TKind::Prompt) {
        box->field = new QLineEdit(defaultText, box);
        box->field->selectAll();
        layout->addWidget(box->field);
    }
    if (offerSilence) {
        box->silence = new QCheckBox(SilenceCaption(), box);
        layout->addWidget(box->silence);
    }
    auto* buttons = new QDialogButtonBox(box);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    // An alert gets OK alone; a confirm and a prompt also get a reject button, which finishes the
    // box as Rejected.
    if (kind != TKind::Alert) buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    if (box->field) box->field->setFocus();
    else
        ok->setFocus();
    return box;
}

bool TPageBoxes::MayLoop() const
{
    return answersAtOnce() || (m_answered.isValid() && m_answered.elapsed() < ChainGapMs);
}

TPageBoxes::TAnswer TPageBoxes::Ask(TKind kind, const QString& text, const QString& defaultText)
{
    if (answersAtOnce()) return {};
    // m_chained counts chained boxes in a row: box 1 sets it to 0, boxes 2 and 3 to 1 and 2, and
    // box 4, at 3, silences the page instead of showing.
    const bool chained = m_answered.isValid() && m_answered.elapsed() < ChainGapMs;
    m_chained = chained ? m_chained + 1 : 0;
    if (m_chained > ChainedBoxLimit) {
        m_silenced = true;
        return {};
    }

    const quint64 page = m_page;
    const QPointer<TPageBoxes> self(this);
    // m_shown counts the boxes shown before this one, so the silence check box first appears on
    // the page's second box.
    const QPointer<QDialog> box = makeBox(kind, text, defaultText, m_shown > 0);
    ++m_shown;
    m_box = box;
    QEventLoop wait;
    connect(box, &QDialog::finished, &wait, &QEventLoop::quit);
    // Quitting on destroyed too keeps the loop from waiting for ever when the box goes with its
    // parent window without finishing.
    connect(box, &QObject::destroyed, &wait, &QEventLoop::quit);
    box->show();
    box->raise();
    box->activateWindow();
    emit Opened();
    wait.exec();

    // The box, and this, may be gone with the window that they stood over.
    TAnswer answer;
    bool silenced = false;
    // The QPointer is null when the box was destroyed during the loop; the answer then stays not
    // accepted, with empty text.
    if (auto* asked = static_cast<TPageBox*>(box.data())) {
        answer.accepted = asked->result() == QDialog::Accepted;
        if (asked->field && answer.accepted) answer.text = asked->field->text();
        silenced = asked->silence && asked->silence->isChecked();
        delete asked;
    }
    // This object was destroyed during the loop: no member may be touched, and Closed is not
    // emitted.
    if (!self) return answer;
    // Only an answer to a box of the page still on display may silence the page or start the chain
    // timer; after a NewPage the fresh counts stay.
    if (m_page == page) {
        m_silenced = m_silenced || silenced;
        m_answered.start();
    }
    emit Closed();
    return answer;
}

void TPageBoxes::Close()
{
    // Rejecting finishes the box, which quits Ask's event loop; Ask, not this, deletes the box.
    if (m_box) m_box->reject();
}

void TPageBoxes::NewPage()
{
    Close();
    // Ask resumes only after this returns, so the page number has already changed and Ask's answer
    // leaves the reset state alone.
    ++m_page;
    m_shown = 0;
    m_chained = 0;
    m_silenced = false;
    m_answered.invalidate();
}

void TPageBoxes::Silence()
{
    Close();
    // Set after Close, so Ask, resuming later, cannot clear it: Ask only ORs its own check box
    // into m_silenced.
    m_silenced = true;
}

}  // namespace platform
