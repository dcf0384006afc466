/*
 * Checks how the workbench controls look and react, by grabbing widgets to images and sending
 * events to them directly. The measurement box is a read-only edit drawn white inside a black
 * border. The area shape draws a three-pixel frame only between ShowIt and HideIt, yet always
 * takes mouse moves over its rectangle. The label turns red while hovered. ApplyProperties is
 * called on each control before checking, since the expected looks are tested only after it.
 */
#include "uMyControls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// A white field with one area shape over it, as the workbench places them.
struct AreaOnField {
    AreaOnField()
    {
        // A 60 by 40 white field with the shape at (10,5), 30 by 20, so the shape covers x 10 to
        // 39 and y 5 to 24.
        field.resize(60, 40);
        field.setAutoFillBackground(true);
        QPalette white = field.palette();
        white.setColor(QPalette::Window, Qt::white);
        field.setPalette(white);
        shape = new TDevShape(&field);
        shape->setGeometry(10, 5, 30, 20);
        shape->ApplyProperties();
    }
    // grab renders the widget tree into a pixmap without the field being shown.
    QImage picture() { return field.grab().toImage(); }
    QWidget field;
    TDevShape* shape;
};

bool IsBlack(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }

// A measurement box over a coloured picture: white up to a one-pixel black
// border, with nothing of the picture showing through.
TEST(DevEdit, WhiteBoxInsideAOnePixelBlackBorder)
{
    QWidget picture;
    picture.resize(120, 60);
    picture.setAutoFillBackground(true);
    QPalette yellow = picture.palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    picture.setPalette(yellow);
    auto* box = new TDevEdit(&picture);
    box->ApplyProperties();
    box->setGeometry(QRect(QPoint(10, 10), QSize(80, box->sizeHint().height())));
    box->setText(QStringLiteral("0,00 мВт"));
    const QImage shot = picture.grab().toImage();
    const QRect r = box->geometry();
    // The border is sampled at the middle of each edge, away from the corners.
    const int midX = r.center().x(), midY = r.center().y();
    for (const QPoint& edge : {QPoint(r.left(), midY), QPoint(r.right(), midY), QPoint(midX, r.top()),
                               QPoint(midX, r.bottom())}) {
        SCOPED_TRACE(testing::Message() << edge.x() << "," << edge.y());
        EXPECT_EQ(shot.pixelColor(edge), QColor(Qt::black));
    }
    for (const QPoint& inside : {QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.top() + 1),
                                 QPoint(r.left() + 1, r.bottom() - 1), QPoint(r.right() - 1, r.bottom() - 1),
                                 QPoint(r.right() - 2, midY)}) {
        SCOPED_TRACE(testing::Message() << inside.x() << "," << inside.y());
        EXPECT_EQ(shot.pixelColor(inside), QColor(Qt::white));
    }
    EXPECT_EQ(shot.pixelColor(r.left() - 1, midY), QColor(Qt::yellow));
    // The box is at least two pixels taller than a line of text, room for the top and bottom
    // border.
    EXPECT_GE(box->height(), box->fontMetrics().height() + 2);
}

TEST(DevShape, FrameIsThreePixelsInsideItsBoundsOnlyWhileShown)
{
    AreaOnField area;
    // Before ShowIt no frame is drawn, so the shape starts with the frame hidden.
    EXPECT_FALSE(IsBlack(area.picture(), 10, 5));

    area.shape->ShowIt();
    const QImage shown = area.picture();
    for (int inset = 0; inset < 3; ++inset) {
        // Insets 0, 1 and 2 along each edge must be black, making the frame three pixels thick
        // inside the shape's bounds.
        EXPECT_TRUE(IsBlack(shown, 10 + inset, 15)) << inset;  // left edge
        EXPECT_TRUE(IsBlack(shown, 39 - inset, 15)) << inset;  // right edge
        EXPECT_TRUE(IsBlack(shown, 25, 5 + inset)) << inset;   // top edge
        EXPECT_TRUE(IsBlack(shown, 25, 24 - inset)) << inset;  // bottom edge
    }
    EXPECT_FALSE(IsBlack(shown, 13, 15));  // the inside is never filled
    EXPECT_FALSE(IsBlack(shown, 9, 15));   // nothing outside the bounds
    EXPECT_FALSE(IsBlack(shown, 40, 15));

    area.shape->HideIt();
    EXPECT_FALSE(IsBlack(area.picture(), 10, 15));
}

TEST(DevShape, HideAndShowAreIdempotent)
{
    AreaOnField area;
    area.shape->HideIt();
    area.shape->HideIt();
    EXPECT_FALSE(area.shape->FrameShown());
    area.shape->ShowIt();
    area.shape->ShowIt();
    EXPECT_TRUE(area.shape->FrameShown());
    // ShowIt and HideIt change only the frame, not the widget's own hidden state.
    EXPECT_FALSE(area.shape->isHidden());  // neither touches the visibility
}

TEST(DevShape, HiddenFrameStillReceivesMouseMovesOverItsWholeRectangle)
{
    AreaOnField area;
    area.field.show();
    ASSERT_FALSE(area.shape->FrameShown());
    EXPECT_TRUE(area.shape->hasMouseTracking());
    EXPECT_FALSE(area.shape->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (QPoint inside : {QPoint(10, 5), QPoint(25, 15), QPoint(39, 24)})
        EXPECT_EQ(area.field.childAt(inside), area.shape) << inside.x() << "," << inside.y();
    // (5,5) is left of the shape, and the field has no other child there.
    EXPECT_EQ(area.field.childAt(QPoint(5, 5)), nullptr);
}

QColor TextColour(const QWidget& widget) { return widget.palette().color(QPalette::WindowText); }

void Hover(QWidget& widget, bool enter)
{
    if (enter) {
        // QEnterEvent is built from local, scene and global positions; any point inside the label
        // serves.
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&widget, &event);
    }
}

TEST(DevLabel, RedWhileTheMouseIsOverIt)
{
    QWidget field;
    auto* label = new TDevLabel(&field);
    label->ApplyProperties();
    label->setText(QStringLiteral("5 мА"));
    EXPECT_EQ(TextColour(*label), QColor(Qt::black));
    EXPECT_TRUE(label->font().bold());
    // Bold text and a pointing-hand cursor come from ApplyProperties.
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);

    Hover(*label, true);
    EXPECT_EQ(TextColour(*label), QColor(Qt::red));
    // Setting a new caption while hovered must not reset the colour.
    label->setText(QStringLiteral("6 мА"));  // a new caption while hovered
    EXPECT_EQ(TextColour(*label), QColor(Qt::red));
    Hover(*label, false);
    EXPECT_EQ(TextColour(*label), QColor(Qt::black));
}

TEST(DevEdit, ReadOnlyAndSkippedByTab)
{
    QWidget field;
    auto* before = new QLineEdit(&field);
    auto* reading = new TDevEdit(&field);
    auto* after = new QLineEdit(&field);
    reading->ApplyProperties();
    reading->setText(QStringLiteral("0 В"));
    field.show();
    field.activateWindow();
    // Focus and Tab only work in an active window, so the field is shown and activated first.
    QApplication::setActiveWindow(&field);

    reading->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    // The key carries the text 7, so an editable line edit would insert it.
    QApplication::sendEvent(reading, &typed);
    EXPECT_EQ(reading->text(), QStringLiteral("0 В"));

    before->setFocus();
    ASSERT_TRUE(before->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(before, &tab);
    // Tab from the edit before lands on the edit after, so the reading is left out of the focus
    // chain.
    EXPECT_TRUE(after->hasFocus());
}

}  // namespace
