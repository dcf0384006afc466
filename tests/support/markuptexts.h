#pragma once

// Lab texts written as markup that reads files, as a hostile lab author
// writes them into titles, units, hints and file names, and a watch on the
// files that they name: a text shown as the text it is reads none of them.

#include "testfiles.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

namespace testing_support {

enum class Markup {
    OutsidePicture,  // <img> of a picture outside the lab, by its full path
    EndlessDevice,   // <img> of /dev/zero, which never ends
    Fifo,            // <img> of a FIFO that nobody writes to, unquoted
    BoldColour,      // bold text in a colour of its own
};

// The markups in a table's order, and a name for each case.
std::vector<Markup> AllMarkups();
const char* MarkupName(Markup markup);
void PrintTo(Markup markup, std::ostream* os);

class MarkupTexts {
public:
    // Makes the picture and the FIFO in a folder of their own and starts
    // watching them.
    MarkupTexts();
    ~MarkupTexts();
    MarkupTexts(const MarkupTexts&) = delete;
    MarkupTexts& operator=(const MarkupTexts&) = delete;

    QString Text(Markup markup) const;
    // Whether anything has opened the picture or the FIFO since they were
    // made. A reader of the FIFO finds it at its end at once instead of
    // waiting for good, so that a fault shows here instead of hanging.
    bool FilesOpened() const;
    // Whether an image shows the colour of the picture and of the bold text,
    // which no window of the programs draws.
    static bool ShowsMarkupColour(const QImage& image);

private:
    void AnswerFifoReaders();

    TempDir m_folder;
    QString m_picture;
    QString m_fifo;
    int m_watch = -1;
    mutable bool m_opened = false;
    std::atomic<bool> m_stopping{false};
    std::thread m_fifoWriter;
};

}  // namespace testing_support
