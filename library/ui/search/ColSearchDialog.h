#pragma once
// "Search Collections": a window of its own with a library browser and a 3D
// preview of the pattern picked in it, for browsing and searching the
// library outside the pattern dock. One per process, opened by launch().
#include "relief/pattern/Pattern.h"

#include <QDialog>

class Collection;
class CollectionItem;
class ColWidget;
class PatternWin;
class QPushButton;
class ViewArea;

class VColSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VColSearchDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags fl = {});
    ColWidget* colWidget;
    ViewArea* preview;
    QPushButton* buttonHelp;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();
    virtual void itemSelected(const Collection* collection, const CollectionItem* item) = 0;
};

class ColSearchDialog : public VColSearchDialog
{
    Q_OBJECT
public:
    // Makes the dialog on first use (the main window its parent), shows
    // and raises it; the one live dialog.
    static ColSearchDialog* launch();
    // The live dialog, or null.
    static ColSearchDialog* instance();

    explicit ColSearchDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);
    ~ColSearchDialog() override;

    PatternWin* previewWin() const { return m_previewWin; }
    const Pattern& shown() const { return m_pattern; }

public slots:
    void itemSelected(const Collection* collection, const CollectionItem* item) override;

private:
    PatternWin* m_previewWin;
    Pattern m_pattern;
};
