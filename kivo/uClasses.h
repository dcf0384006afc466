#pragma once

// The lab's chapters, the devices and variants of experiment schemes, and
// their owning lists. No widget code: the windows call into these.

#include "inifile.h"
#include "uAnswers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The universal default of the readers for missing text keys.
extern const QString DefaultText;  // "* Error reading chapter *"

// The most that a page is built from: an information document, or the
// question files of one quiz page all together; a bigger document, or the
// question file that would take its page past it, cannot be opened. Lab pages
// are kilobytes to a few megabytes; a page is held whole in memory while the
// view shows it, and the view takes many seconds to lay out a page of this size.
constexpr qint64 MaxPageFileSize = 16 * 1024 * 1024;

// The section names of an INI file in file order, without the first one that
// equals the header's name regardless of case (later ones stay).
QStringList SectionsWithoutHeader(const platform::TIniFile& ini, const QString& header);

// ---------------------------------------------------------------- chapters

class TChapter {
public:
    TChapter(const QString& section, platform::TIniFile* ini);
    virtual ~TChapter();
    TChapter(const TChapter&) = delete;
    TChapter& operator=(const TChapter&) = delete;

    // Builds the text of the chapter's page (Windows-1251 bytes unless the
    // document declares another character set).
    virtual void GetHTML(QByteArray& html) = 0;
    // Counts the right answers among submitted name=value lines.
    virtual qint32 Check(const QStringList& answers) = 0;

    QString Section;
    platform::TIniFile* Ini;  // the lab's reader, borrowed
    QString Title;
    quint8 Identifier = 0;
    QByteArray RequiredChapters;  // one byte per listed identifier
    bool Passed = false;
};

class TInfoChapter : public TChapter {
public:
    TInfoChapter(const QString& section, platform::TIniFile* ini);
    void GetHTML(QByteArray& html) override;
    qint32 Check(const QStringList& answers) override;

    QString Document;
};

class TTaskChapter : public TChapter {
public:
    TTaskChapter(const QString& section, platform::TIniFile* ini);
    ~TTaskChapter() override;
    void GetHTML(QByteArray& html) override;
    qint32 Check(const QStringList& answers) override;

    TAnswerList CorrectAnswers;
    qint32 RightCount = 0;
    qint32 Questions = 0;
    QString Heading;
    qint32 Attempt = 0;
    qint32 Attempts = -1;
    qint32 MessageStyle = 0;
};

// ---------------------------------------------------------------- devices

class TSchemaDevice {
public:
    TSchemaDevice(platform::TIniFile* ini, const QString& section);
    virtual ~TSchemaDevice();
    TSchemaDevice(const TSchemaDevice&) = delete;
    TSchemaDevice& operator=(const TSchemaDevice&) = delete;

    double DefaultValue = 0;
    QString Section;
    QString Title;
    QString Unit;
    double Value = 0;
    qint32 Left = 0, Top = 0, Width = 100, Height = 100;
};

class TMeasurementDevice : public TSchemaDevice {
public:
    TMeasurementDevice(platform::TIniFile* ini, const QString& section);
    QString ValueText;
};

class TPassiveDevice : public TSchemaDevice {
public:
    TPassiveDevice(platform::TIniFile* ini, const QString& section);
    QString Identifier;
    double Min = 0;
    double Max = 0;
    bool Ajustable = false;
};

class TAreaDevice : public TSchemaDevice {
public:
    TAreaDevice(platform::TIniFile* ini, const QString& section);
    QString Hint;
};

// An ordered list that owns its items.
template <class T>
class TOwningList {
public:
    int Count() const { return int(m_items.size()); }
    T* Items(int index) const;  // raises the list index error outside the list
    // The first item whose section name equals the name exactly, with case.
    T* FindBySection(const QString& section) const;
    void Add(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

class TDeviceList : public TOwningList<TSchemaDevice> {};

// ---------------------------------------------------------------- variants

// Replaces every "RAND()", leftmost first, by the text of a random number of
// its own drawn from the program's generator.
QString ReplaceRandom(const QString& text);

class TSchemeVariant {
public:
    TSchemeVariant(platform::TIniFile* ini, const QString& section);

    QString Title;
    QString ImageFile;
    QString Section;
    QStringList Values;  // name=value lines for devices
};

class TVariantList : public TOwningList<TSchemeVariant> {
public:
    // Appends one variant per section whose name begins with "__", in file order.
    void Load(platform::TIniFile* ini);
};

// ---------------------------------------------------------------- experiment

class TExperimentChapter : public TChapter {
public:
    TExperimentChapter(const QString& section, platform::TIniFile* ini);
    ~TExperimentChapter() override;
    void GetHTML(QByteArray& html) override;    // no page: empty
    qint32 Check(const QStringList& answers) override;  // -1

    bool SelectVariant(const QString& name);
    void Recalculate();

    TDeviceList Devices;
    TVariantList Variants;
    std::unique_ptr<platform::TIniFile> SchemaIni;
    QString ImageFile;
    QString SchemaTitle;
    quint8 LinkedChapter = 0;
    QString StartFrom;
    QString CurrentVariant;
};

// ---------------------------------------------------------------- templates

#include "errors.h"

template <class T>
T* TOwningList<T>::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

template <class T>
T* TOwningList<T>::FindBySection(const QString& section) const
{
    for (const auto& item : m_items)
        if (item->Section == section) return item.get();
    return nullptr;
}
