#pragma once
// The toolbar customisation dialog: which actions a toolbar shows, in which
// order and with which separators, and whether the window's toolbars use
// large icons and text labels. Every change applies at once. The same class,
// never shown, turns a toolbar into its stored text and back.
#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMainWindow;
class QPushButton;
class QToolBar;
class CustomizeDialog;

// What the dialog needs of the window that owns the toolbars.
class CustomizableWindow
{
public:
    virtual ~CustomizableWindow() = default;
    // The default contents of a toolbar, null for a separator; empty for a
    // toolbar without defaults.
    virtual QList<QAction*> getToolBarDefaults(QToolBar* bar) const = 0;
    // Fills the toolbar with its defaults; false when it has none.
    virtual bool defaultToolbar(QToolBar* bar) = 0;
    // Actions that a stored list of the older form gains on this toolbar.
    virtual QStringList olderFormAdditions(QToolBar* bar) const { return {}; }
};

// One of the two lists; rows dropped on it go through the dialog.
class ToolbarItemList : public QListWidget
{
    Q_OBJECT
public:
    ToolbarItemList(CustomizeDialog* dialog, QWidget* parent);

protected:
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    CustomizeDialog* m_dialog;
};

class VCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    VCustomizeDialog(QWidget* parent, const char* name, bool modal);

    QGroupBox* groupBox1;
    QComboBox* toolbarBox;
    QPushButton* resetButton;
    ToolbarItemList* chosenList;
    ToolbarItemList* availableList;
    QGroupBox* groupBox2;
    QCheckBox* largeIconsBox;
    QCheckBox* iconLabelsBox;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void toolbarSelected(int index) = 0;
    virtual void resetPressed() = 0;
    virtual void largeIconsToggled(bool on) = 0;
    virtual void iconLabelsToggled(bool on) = 0;
    virtual void languageChange();

private:
    // The lists need the finished dialog, so the subclass makes them.
    friend class CustomizeDialog;
    void placeLists();
};

class CustomizeDialog : public VCustomizeDialog
{
    Q_OBJECT
public:
    CustomizeDialog(QMainWindow* owner, const char* name = nullptr, bool modal = true);

    void addToolbar(QToolBar* bar);
    QString saveToolbar(QToolBar* bar);
    bool restoreToolbar(QToolBar* bar, const QString& text);
    int findAction(QString name) const;
    const QList<QAction*>& customizableActions() const { return m_actions; }

    QListWidgetItem* addAction(QListWidget* list, QListWidgetItem* after, int index, bool chosen);
    QListWidgetItem* addSeparator(QListWidget* list, QListWidgetItem* after);
    void updateToolbar();
    // Rows dropped on a list after a row (null: at the top).
    void dropTo(QListWidget* target, const QList<QListWidgetItem*>& rows, QListWidgetItem* after);

    // Whether a toolbar widget ends the customisable part of a toolbar.
    static bool isUnhandledType(const QObject* object);
    // Adds an action to a toolbar before another (null: at the end),
    // letting a drop-down fit out its button.
    static void insertIntoToolBar(QToolBar* bar, QAction* before, QAction* action);

public slots:
    void help();
    void accept() override;
    void toolbarSelected(int index) override;
    void resetPressed() override;
    void reloadLists();
    void largeIconsToggled(bool on) override;
    void iconLabelsToggled(bool on) override;

private:
    static QString cleanText(QString text);
    QListWidgetItem* insertRow(QListWidget* list, QListWidgetItem* after, QListWidgetItem* row);

    QMainWindow* m_owner;
    QList<QAction*> m_actions;
    QList<QToolBar*> m_toolbars;
    QToolBar* m_current = nullptr;
};
