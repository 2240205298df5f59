#pragma once
// The main window's docked "Pattern List": a library browser showing
// patterns only, above a small 3D preview of the pattern last picked. It
// keeps the selected pattern, which the board canvas places with its next
// click or drop and the pattern-along-path panel adds to its path; they
// read it with selected() and call clearSelected() once they used it. A
// double click opens a pattern for editing.
//
// The class name is looked for by the board canvas: a drag of list rows
// from inside a widget of class "PatternTools" carries selected().
#include "library/collection/Collection.h"
#include "relief/pattern/Pattern.h"

#include <QDockWidget>
#include <functional>
#include <memory>

class ColWidget;
class GlApi;
class PatternWin;
class QPushButton;
class ViewArea;

class VPatternTools : public QWidget
{
    Q_OBJECT
public:
    explicit VPatternTools(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});
    ColWidget* colWidget;
    ViewArea* preview;
    QPushButton* editButton;
public slots:
    virtual void languageChange();
};

class PatternTools : public QDockWidget
{
    Q_OBJECT
public:
    PatternTools(Qt::DockWidgetArea place = Qt::RightDockWidgetArea, QWidget* parent = nullptr,
                 const char* name = nullptr, Qt::WindowFlags flags = {});
    ~PatternTools() override;

    // A copy sharing the selected pattern's heights; without data when
    // nothing is selected.
    Pattern selected() const { return m_pattern; }
    void setSelected(const Pattern& pattern);
    VPatternTools* form() const { return m_form; }
    ColWidget* browser() const;
    PatternWin* previewWin() const { return m_previewWin; }

    // How the preview draws; tests hand it a recorder. Null: OpenGL.
    static std::function<std::unique_ptr<GlApi>()>& previewGl();

public slots:
    void rescan();
    void launchEditor();
    void clearSelected();
    void show();
    void itemSelected(const Collection* collection, const CollectionItem* item);
    void itemDblClicked(const Collection* collection, const CollectionItem* item);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void makePreview();
    void showPattern(bool resetView);

    Pattern m_pattern;
    VPatternTools* m_form;
    PatternWin* m_previewWin = nullptr;
};
