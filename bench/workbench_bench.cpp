// Building the experiment workbench: a real main window on a lab folder with
// one experiment of n devices (passive, measurement and area devices in
// turn), shown on the offscreen platform. One build is showing the workbench
// page (the previous build is cleared, the picture loaded, the controls made
// and their texts written) and painting it once. The floor clears, creates,
// places and shows as many plain child widgets in a shown window and paints
// it once.

#include "bench_support.h"
#include "testfiles.h"
#include "uMenuForm.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <memory>
#include <vector>

namespace {

using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;

constexpr QSize PictureSize(600, 300);

QString Device(int i)
{
    const int left = (i * 37) % (PictureSize.width() - 60);
    const int top = (i * 53) % (PictureSize.height() - 20);
    const QString place = QStringLiteral("Left=%1\nTop=%2\n").arg(left).arg(top);
    switch (i % 3) {
    case 0:
        return QStringLiteral("[P%1]\nClass=Passive\nTitle=Ток %1\nUnit=мА\nAjustable=1\nValue=2\nMin=0\nMax=10\n")
                   .arg(i) +
               place;
    case 1:
        return QStringLiteral("[M%1]\nClass=Measurement\nWidth=60\nUnit=мВт\n").arg(i) + place;
    default:
        return QStringLiteral("[A%1]\nClass=Area\nWidth=30\nHeight=20\nHint=Элемент|Описание %1\n").arg(i) + place;
    }
}

// A lab folder with one experiment chapter of n devices.
void WriteLab(const TempDir& folder, int devices)
{
    QImage picture(PictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    folder.writeBytes(QStringLiteral("lab/p.png"), QByteArray());
    picture.save(folder.file(QStringLiteral("lab/p.png")));
    QString schema = QStringLiteral("[SchemaHeader]\nImageFile=p.png\nTitle=Схема\n");
    for (int i = 0; i < devices; ++i) schema += Device(i);
    folder.writeAnsi(QStringLiteral("lab/s.ini"), schema);
    folder.writeAnsi(QStringLiteral("lab/labwork.lbw"),
                     QStringLiteral("[Header]\nTitle=Лаба\n[E]\nType=Experiment\nTitle=Опыт\nIdentifier=1\n"
                                    "SchemaFile=s.ini\nLinkedChapter=0\n"));
}

// Lets the window paint what the step changed and handles what the paint
// posted, as the event loop does before the student's next click.
void Paint(QWidget& window)
{
    QApplication::sendPostedEvents();
    window.repaint();
    QApplication::sendPostedEvents();
}

void Workbench(benchmark::State& state, int devices)
{
    RuntimeFolder runtime;
    TempDir start;
    WriteLab(start, devices);
    CurrentDir current(start.path());
    TMainForm form(QStringList{QStringLiteral("lab/labwork.lbw")});
    if (!form.StartedUp()) {
        state.SkipWithError("the lab did not load");
        return;
    }
    form.show();
    LabWork->SetCurrent(0);
    for (auto _ : state) {
        state.PauseTiming();
        form.ShowPage(form.tsMenu);
        Paint(form);
        state.ResumeTiming();
        form.ShowPage(form.tsLab);
        Paint(form);
    }
    if (DeviceControls.size() != devices) state.SkipWithError("not every device has its control");
}

void PlainWidgets(benchmark::State& state, int count)
{
    QWidget window;
    window.resize(800, 600);
    auto* field = new QWidget(&window);
    field->setGeometry(10, 10, 745, 354);
    window.show();
    std::vector<QWidget*> children;
    for (auto _ : state) {
        for (QWidget* child : children) delete child;
        children.clear();
        for (int i = 0; i < count; ++i) {
            auto* child = new QLabel(QStringLiteral("2,00 мА"), field);
            child->move((i * 37) % 540, (i * 53) % 280);
            child->show();
            children.push_back(child);
        }
        Paint(window);
    }
}

const bool registered = [] {
    for (int n : bench::Sizes({20, 200, 2000})) {
        bench::Register("workbench", n, "ours", Workbench);
        bench::Register("workbench", n, "plain_widgets", PlainWidgets);
    }
    return true;
}();

}  // namespace
