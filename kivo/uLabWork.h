#pragma once

// The one lab that the shell runs: its header texts, its chapters in file
// order, the open chapter, the experiment to return to, and the rule that
// decides whether a chapter may be opened.

#include "inifile.h"
#include "uClasses.h"

#include <memory>

class TChapterList : public TOwningList<TChapter> {};

class TLabWork {
public:
    // Reads the lab description at fileName with the schema file of every
    // experiment chapter. Raises a file-open error when no file is there.
    explicit TLabWork(const QString& fileName);
    ~TLabWork();
    TLabWork(const TLabWork&) = delete;
    TLabWork& operator=(const TLabWork&) = delete;

    // Whether every chapter listed as a prerequisite of the chapter is passed.
    bool IsAccessible(qint32 index) const;
    // The chapter at CurrentIndex, or none.
    TChapter* CurrentChapter() const;
    bool SetCurrent(qint32 index);
    // Makes the last chapter with the identifier current.
    bool SelectByIdentifier(quint8 id);

    TChapterList Chapters;
    std::unique_ptr<platform::TIniFile> Ini;  // freed before the chapters
    QString Title;
    QString Author;
    QString Description;
    qint32 CurrentIndex = -1;
    qint32 ReturnIndex = -1;
};
