#pragma once

// The main window of the lab shell: start-up (choosing, unpacking and loading
// the lab package), the three pages (chapter menu, HTML page, workbench), the
// navigation between them, and the clean-up at exit.

#include "uLabWork.h"
#include "tempfolder.h"
#include "uMyButtons.h"
#include "unzip.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
#include <QVector>
#include <QWidget>

namespace platform {
class THTMLViewer;
}
class TDevShape;

// A variant button of the workbench: its glyph above its caption; it carries
// the section name of its variant, which is how a click finds the variant.
class TVariantButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    QString HelpKeyword;
};

// A panel with the bevels, border and centred caption of the forms' panels.
class TPanel : public QWidget {
    Q_OBJECT
public:
    enum TBevel { bvNone, bvLowered, bvRaised };
    explicit TPanel(QWidget* parent = nullptr);

    void SetColor(const QColor& colour);
    void SetBevels(TBevel outer, TBevel inner);
    // A single border: a sunken edge (2 pixels), or a plain dark line (1
    // pixel) when flat.
    void SetSingleBorder(bool flat = false);
    // The area inside the single border, made on first use: children placed
    // in it count their positions from the inside of the border and never
    // paint over it. It follows the panel's size.
    QWidget* ClientArea();
    void SetCaption(const QString& caption);
    QString Caption() const { return m_caption; }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int BorderWidth() const;
    void PlaceClientArea();

    QColor m_colour;
    TBevel m_outer = bvRaised;
    TBevel m_inner = bvNone;
    bool m_border = false;
    bool m_flatBorder = false;
    QString m_caption;
    QWidget* m_clientArea = nullptr;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up on the given command-line arguments (without the
    // program's name). After a start-up error box StartedUp() is false and the
    // window must not be shown; destroying it runs the exit clean-up.
    explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    bool StartedUp() const { return m_startedUp; }
    // The folder that holds the folder of each run that unpacks an archive
    // (one of this run's own where that folder is not private to the user);
    // empty in folder mode.
    QString UnpackFolder() const { return m_unpackFolder.Path(); }
    // This run's own folder inside it that the archive was unpacked into,
    // the current directory of the run; empty in folder mode.
    QString LabFolder() const { return m_runFolder.FilesPath(); }

    // Makes a page the active one; its on-show handler runs when it becomes
    // visible, and asking for the page already shown runs nothing.
    void ShowPage(QWidget* page);

    // Event handlers.
    void ButtonClick(TMyBitBtn* Sender);
    void tsMenuShow();
    void UpdateMenuButtons();
    void OpenCurrentChapter();
    void tsHTMLShow();
    void tsLabShow();
    void BuildWorkbench();
    void RefreshDevices();
    void DeviceClick(QObject* Sender);
    void DeviceMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void imgSchemaMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void ShowDescription(const QString& line1, const QString& line2, TDevShape* area);
    void HideDescription();
    void VariantClick(QObject* Sender);
    void ViewFormSubmit(const QString& Action, const QString& Target, const QString& EncType,
                        const QString& Method, const QStringList& Results);
    void ViewRendererFailed();
    void btStopClick();
    void btInfoClick();
    void panCopyrightsClick();
    void UnZipperEnd(const QString& FileName);

    QStackedWidget* Pages = nullptr;
    QWidget* tsMenu = nullptr;
    QWidget* tsHTML = nullptr;
    QWidget* tsLab = nullptr;

    TPanel* panBackground = nullptr;
    QLabel* lblBackgroundTitle = nullptr;
    TPanel* panBox = nullptr;
    TPanel* panTitle = nullptr;
    TPanel* panCopyrights = nullptr;

    TPanel* panInfoTop = nullptr;
    QLabel* lbInfoTitle = nullptr;
    TPanel* panHint = nullptr;
    QLabel* lblHint = nullptr;

    TPanel* panLabTop = nullptr;
    QLabel* lbLabTitle = nullptr;
    TPanel* panLabBackground = nullptr;
    TPanel* panSchema = nullptr;
    QLabel* lbSchemaCaption = nullptr;
    TPanel* panWorkfield = nullptr;
    QLabel* imgSchema = nullptr;
    TPanel* panDescription = nullptr;
    QLabel* lbDescr1 = nullptr;
    QLabel* lbDescr2 = nullptr;
    TPanel* panInstruction = nullptr;
    QLabel* lbInstrCaption = nullptr;
    QFrame* bvInstr = nullptr;
    QPlainTextEdit* mHint = nullptr;
    TPanel* panLaunchpad = nullptr;
    QLabel* lbLabCaption = nullptr;
    QToolButton* btInfo = nullptr;
    QToolButton* btStop = nullptr;

    platform::TUnZip UnZipper;

    QStringList FExtractedFiles;
    QAbstractButton* FActiveVariantButton = nullptr;
    TDevShape* FHighlightedArea = nullptr;
    platform::THTMLViewer* FHTMLView = nullptr;

protected:
    void showEvent(QShowEvent* event) override;      // FormShow
    void resizeEvent(QResizeEvent* event) override;  // FormResize
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void CreateMenuPage();
    void CreateHTMLPage();
    void CreateLabPage();
    void CreateHTMLView();
    void WarmUpHTMLPage();
    void EndHTMLWarmUp();
    // The full name of the lab description named by a ".lbw" argument; its
    // folder becomes the current directory.
    QString OpenFolderPackage(const QString& packageName, const QString& startFolder);
    // Unpacks the archive into a folder of this run's own inside the unpack
    // folder and names its lab description, to read and as the messages show
    // it; false after an error box.
    bool OpenArchivePackage(const QString& packageName, QString& description, QString& shownName);
    void LoadLab(const QString& description, const QString& shownName);
    void CreateMenuButtons();
    // Workbench pieces.
    void ClearWorkbench();
    void LoadSchemaPicture(const QString& imageFile);
    void CreateDeviceControl(int index, TSchemaDevice* device, const QPoint& pictureOrigin);
    void CreateVariantButtons(const TExperimentChapter& experiment);
    void PlaceVariantButtons();
    void MarkVariantButton(QAbstractButton* button, bool selected);
    bool WorkbenchEvent(QObject* watched, QEvent* event);
    // The device that a control of the current build stands for, or none.
    TSchemaDevice* DeviceOf(QObject* control) const;
    void FailStartUp(const QString& text);
    void FormDestroy();
    void SizeLabBackground();

    bool m_startedUp = false;
    // Archive mode: the user's temporary folder, the unpack folder in it, and
    // this run's part of the unpack folder; let go in the reverse order.
    platform::TPrivateFolder m_tempFolder;
    platform::TPrivateFolder m_unpackFolder;
    platform::TRunFolder m_runFolder;
    bool m_warmingUp = false;  // the HTML page is being shown for its warm-up, its handler held back
    QVector<TVariantButton*> m_variantButtons;
};

extern TMainForm* MainForm;
// The loaded lab, owned by the main window.
extern TLabWork* LabWork;
// The chapter buttons in chapter order, then the exit button.
extern QVector<TMyBitBtn*> MenuButtons;
// The on-scheme control of each device of the open experiment.
extern QVector<QWidget*> DeviceControls;
