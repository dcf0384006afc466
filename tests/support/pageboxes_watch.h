#pragma once

// Sees the boxes that pages ask for as they open, records what they show,
// and answers each from inside the box's own event loop (a box holds the
// call that asked for it until it is answered, so a test cannot answer it
// after that call returns).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

namespace testing_support {

// What a page box showed.
struct ShownPageBox {
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;  // their captions, in order
    bool field = false;   // a prompt's field
    bool silence = false; // the check box that ends the page's boxes
};

class PageBoxAnswerer : public QObject {
public:
    // The answer is called for each box once it is up (soon after it opened).
    explicit PageBoxAnswerer(std::function<void(QDialog& box)> answer);
    ~PageBoxAnswerer() override;

    const QList<ShownPageBox>& shown() const { return m_shown; }
    // The box that is up, if any.
    QDialog* open() const { return m_open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QDialog&)> m_answer;
    QList<ShownPageBox> m_shown;
    QPointer<QDialog> m_open;
};

// Answers through the box's widgets, as a click does.
void ClickButton(QDialog& box, const QString& caption);
void TickSilence(QDialog& box);
void TypeIntoField(QDialog& box, const QString& text);

}  // namespace testing_support
