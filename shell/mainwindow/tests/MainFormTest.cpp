// The main window offscreen: its actions, groups and menus against a
// listing checked by hand, the commands on offer without a document, the
// stored toolbar layouts and settings, shortcuts, the context menu of
// enabled actions, and a picture of the window.
#include "shell/mainwindow/tests/WindowFixture.h"
#include "widgets/ComboAction.h"
#include "widgets/CustomizeDialog.h"
#include "shell/mainwindow/MainForm.h"
#include "dialogs/board/NewDialog.h"
#include "foundation/runtime/Cache.h"
#include "dialogs/board/PreferencesDialog.h"
#include "model/board/Board.h"
#include "widgets/FractionEdit.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/gl/GLWin.h"

#include "tests/common/Fixture.h"
#include <QActionGroup>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace shelltest;

namespace {

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void dumpAction(QTextStream& out, const QAction* a, const QString& indent)
{
    out << indent << "action " << a->objectName() << (a->isCheckable() ? " toggle" : "") << " text=" << quoted(a->text())
        << " iconText=" << quoted(a->iconText());
    if (!a->shortcut().isEmpty())
        out << " key=" << quoted(a->shortcut().toString(QKeySequence::PortableText));
    out << " tip=" << quoted(a->toolTip());
    if (!a->isVisible())
        out << " hidden";
    out << "\n";
}

void dumpGroup(QTextStream& out, const QActionGroup* g, const QString& indent)
{
    out << indent << "group " << g->objectName() << " parent=" << g->parent()->objectName()
        << " exclusive=" << (g->exclusionPolicy() == QActionGroup::ExclusionPolicy::Exclusive)
        << " dropDown=" << g->property("dropDown").toBool() << " checkable=" << g->property("checkable").toBool()
        << " text=" << quoted(g->property("text").toString());
    if (g->property("menuText").isValid())
        out << " menuText=" << quoted(g->property("menuText").toString());
    out << "\n";
    for (const QObject* child : g->children()) {
        if (auto* sub = qobject_cast<const QActionGroup*>(child))
            dumpGroup(out, sub, indent + QStringLiteral("  "));
        else if (auto* a = qobject_cast<const QAction*>(child))
            dumpAction(out, a, indent + QStringLiteral("  "));
    }
}

void dumpMenu(QTextStream& out, const QMenu* menu, const QString& indent)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << indent << "---\n";
        else if (a->menu() && !qobject_cast<const ComboAction*>(a))
            out << indent << "menu " << quoted(a->text()) << (a->icon().isNull() ? "" : " icon") << "\n",
                dumpMenu(out, a->menu(), indent + QStringLiteral("  "));
        else
            out << indent << a->objectName() << "\n";
    }
}

// The form as the user meets it: groups with their actions in the order
// they are made, the actions outside groups, the menu bar.
QString dump(MainForm& w)
{
    QString text;
    QTextStream out(&text);
    for (const QObject* child : w.children()) {
        if (auto* g = qobject_cast<const QActionGroup*>(child))
            dumpGroup(out, g, QString());
        else if (auto* a = qobject_cast<const QAction*>(child); a && !a->objectName().isEmpty() &&
                                                                 !qobject_cast<const ComboAction*>(a) && !a->menu())
            dumpAction(out, a, QString());
    }
    for (const QAction* m : w.menubar->actions()) {
        out << "menubar " << quoted(m->text()) << "\n";
        dumpMenu(out, m->menu(), QStringLiteral("  "));
    }
    out.flush();
    return text;
}

QStringList enabledVisible(MainForm& w)
{
    QStringList out;
    for (QAction* a : w.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && (!a->menu() || qobject_cast<ComboAction*>(a)) && a->isVisible() &&
            a->isEnabled())
            out << a->objectName();
    out.sort();
    return out;
}

// Plays the user of the next modal dialog of that class: once it runs,
// `act` fills it and presses a button. Any other modal window is closed and
// the test fails.
template <class Dialog>
void answerNext(std::function<void(Dialog&)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* d = qobject_cast<Dialog*>(modal);
        if (!d) {
            ADD_FAILURE() << "expected a modal " << Dialog::staticMetaObject.className();
            if (modal)
                modal->close();
            return;
        }
        act(*d);
    });
}

// A main window whose document windows are the boards it was handed.
class BoardCatcher : public MainForm
{
public:
    BoardCatcher() : MainForm(false) {}
    void createWin(std::unique_ptr<Board> board, const QImage* image, const QString&) override
    {
        EXPECT_EQ(image, nullptr);
        boards.push_back(std::move(board));
    }
    std::vector<std::unique_ptr<Board>> boards;
};

} // namespace

TEST(MainForm, ActionsGroupsAndMenusMatchTheListing)
{
    Window t;
    const QString got = dump(t.w);
    QFile golden(fixture::path("mainwindow", "form.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString want = QString::fromUtf8(golden.readAll());
    if (got != want) {
        QFile out(QDir::current().filePath(QStringLiteral("form-dump.txt")));
        if (out.open(QIODevice::WriteOnly))
            out.write(got.toUtf8());
    }
    EXPECT_EQ(got.toStdString(), want.toStdString());

    // Counted another way: 217 form actions in 29 groups (and outside), and
    // the window's own "Search Collections..." of the library.
    int actions = 0, groups = 0;
    for (QActionGroup* g : t.w.findChildren<QActionGroup*>()) {
        ++groups;
        actions += int(g->actions().size());
    }
    for (QObject* c : t.w.children())
        if (auto* a = qobject_cast<QAction*>(c); a && !a->objectName().isEmpty() && !a->menu())
            ++actions;
    EXPECT_EQ(groups, 29);
    EXPECT_EQ(actions, 218);
    EXPECT_EQ(t.w.menubar->actions().size(), 9);
}

TEST(MainForm, WithoutADocumentOnlyTheStartCommandsAreOn)
{
    Window t;
    const QStringList want = [] {
        QStringList l{"automaticUpdateAction", "toggleGeneratePreviewsAction", "fileOpenWithNavigationAction",
                      "fileNewAction", "fileImportAction", "fileExitAction", "fileFlashAction",
                      "fileDownloadAction", "fileDownloadFromDiskAction", "importCO2CarFileAction",
                      "importSTLFileAction", "importDXFFileAction", "importImageFileAction",
                      "importTracingImageAction", "importVezozOvEridFileAction", "launchPatternEditorAction",
                      "preferencesAction", "helpSamplesAction", "helpTutorialsAction", "helpStart_WizardAction",
                      "patternStoreAction", "homepageAction", "helpUpdate_SoftwareAction",
                      "helpHardwareManualNewerAction", "helpHardwareManualOlderAction", "helpSoftwareManualAction",
                      "helpWebLoginAction", "helpForumAction", "helpAboutAction", "toggleTabViewAction",
                      "carvListAction", "searchCollectionsAction"};
        l.sort();
        return l;
    }();
    // The preview builder is not running and no pattern modeller was found:
    // "Open with Preview" is not shown and the modeller stays off. The
    // hidden vectorize command is on the list too, but Qt counts a hidden
    // action as disabled.
    EXPECT_EQ(enabledVisible(t.w).join(' ').toStdString(), want.join(' ').toStdString());
    EXPECT_FALSE(t.w.fileOpenWithPreviewAction->isVisible());
    EXPECT_FALSE(t.w.launchPatternEmbossaAction->isEnabled());
    EXPECT_FALSE(t.w.importSurfaceFileAction->isEnabled());
    // The commands with nothing behind them show nowhere: in no menu (nor
    // its submenus) and on no toolbar.
    for (QAction* a : {t.w.importSurfaceFileAction, t.w.dumpProjectPatternsAction, t.w.importProjectPatternsAction,
             t.w.vectorizeImageAction}) {
        QStringList shownIn;
        for (QObject* holder : a->associatedObjects())
            if (a->isVisible() && (qobject_cast<QMenu*>(holder) || qobject_cast<QToolBar*>(holder)))
                shownIn << holder->objectName();
        EXPECT_TRUE(shownIn.isEmpty()) << a->objectName().toStdString() << " shows in " << shownIn.join(", ").toStdString();
    }

    // A greyed button on a toolbar; the tool buttons of enabled commands work.
    auto* save = qobject_cast<QToolButton*>(t.w.standardToolbar->widgetForAction(t.w.fileSaveAction));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());

    // The input toolbar shows its widgets: empty fields, labels, "in" units,
    // the aspect toggle pressed; the flatten box shows for rotary boards only.
    EXPECT_TRUE(t.w.aspectButton->isChecked());
    for (QLabel* unit : {t.w.carvingDepthUnitLabel, t.w.carvingLengthUnitLabel, t.w.carvingSizeUnitLabel})
        EXPECT_EQ(unit->text(), QStringLiteral("in"));
    EXPECT_TRUE(t.w.carvingDepthBox->text().isEmpty());
    EXPECT_FALSE(t.w.flattenCheckBox->isVisible());
    EXPECT_TRUE(t.w.conformCheckBox->isVisible());
    EXPECT_EQ(t.w.statusBarTasks().label()->text(), QStringLiteral("Ready"));
    shelltest::screenshot(&t.w, QStringLiteral("main-window"));
}

TEST(MainForm, ToolbarTextsRoundTrip)
{
    // The stored text of a toolbar, spelled out by hand.
    QMainWindow owner;
    owner.setObjectName(QStringLiteral("owner"));
    QAction* make = new QAction(QStringLiteral("Make Pattern"), &owner);
    make->setObjectName(QStringLiteral("MakePatternAction"));
    QAction* cut = new QAction(QStringLiteral("Edit Cut Out"), &owner);
    cut->setObjectName(QStringLiteral("EditCutoutAction"));
    for (const char* name : {"MergeNormalAction", "MergeAdditiveAction"})
        (new QAction(&owner))->setObjectName(QString::fromLatin1(name));
    QToolBar bar(&owner);
    bar.addAction(make);
    bar.addSeparator();
    bar.addAction(cut);
    bar.addWidget(new QLabel(QStringLiteral("Depth:")));
    bar.addWidget(new QCheckBox(QStringLiteral("Pierced")));
    CustomizeDialog dialog(&owner);
    const QString text = QStringLiteral("MakePatternAction:Y,SEP,EditCutoutAction:Y,MergeAdditiveAction:N,"
                                        "MergeNormalAction:N");
    EXPECT_EQ(dialog.saveToolbar(&bar), text);
    bar.clear();
    bar.addWidget(new QLabel(QStringLiteral("Depth:")));
    EXPECT_TRUE(dialog.restoreToolbar(&bar, text));
    EXPECT_EQ(dialog.saveToolbar(&bar), text);
    // The widget stays after the actions.
    EXPECT_NE(qobject_cast<QLabel*>(bar.widgetForAction(bar.actions().last())), nullptr);

    // The older form names the actions on the toolbar only.
    EXPECT_TRUE(dialog.restoreToolbar(&bar, QStringLiteral("MergeNormalAction,SEP,MakePatternAction,EMPTY")));
    EXPECT_EQ(dialog.saveToolbar(&bar),
              QStringLiteral("MergeNormalAction:Y,SEP,MakePatternAction:Y,EditCutoutAction:N,MergeAdditiveAction:N"));
    // Nothing to restore leaves the toolbar as it was; unknown names are skipped.
    EXPECT_FALSE(dialog.restoreToolbar(&bar, QStringLiteral(",,")));
    EXPECT_TRUE(dialog.restoreToolbar(&bar, QStringLiteral("NoSuchAction:Y,MergeAdditiveAction:Y")));
    EXPECT_EQ(dialog.saveToolbar(&bar),
              QStringLiteral("MergeAdditiveAction:Y,EditCutoutAction:N,MakePatternAction:N,MergeNormalAction:N"));
}

TEST(MainForm, MainWindowToolbarsRestoreOlderAndNewerTexts)
{
    Window t;
    CustomizeDialog dialog(&t.w);
    // Each default toolbar survives save -> restore -> save unchanged.
    for (QToolBar* bar : t.w.toolbars()) {
        const QString saved = dialog.saveToolbar(bar);
        ASSERT_TRUE(dialog.restoreToolbar(bar, saved)) << bar->windowTitle().toStdString();
        EXPECT_EQ(dialog.saveToolbar(bar), saved) << bar->windowTitle().toStdString();
    }
    // An older text for the Tools toolbar gains the two pattern commands once.
    ASSERT_TRUE(dialog.restoreToolbar(t.w.toolsToolbar, QStringLiteral("regionAction,SEP,MakePatternAction")));
    QStringList names;
    for (QAction* a : t.w.toolsToolbar->actions())
        names << (a->isSeparator() ? QStringLiteral("SEP") : a->objectName());
    EXPECT_EQ(names, (QStringList{"regionAction", "SEP", "MakePatternAction", "EditCutoutAction"}));
    // A newer text that does not mention a default action gets it; one that
    // turned it off keeps it off.
    ASSERT_TRUE(dialog.restoreToolbar(t.w.drawingToolbar, QStringLiteral("pointerToolAction:Y,textToolAction:N")));
    names.clear();
    for (QAction* a : t.w.drawingToolbar->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"pointerToolAction", "lineCombo", "rectangleCombo", "circleCombo"}));
    // The input toolbar keeps its widgets and writes none of them.
    const QString input = dialog.saveToolbar(t.w.inputToolbar);
    EXPECT_FALSE(input.contains(QStringLiteral(":Y")));
    EXPECT_FALSE(input.contains(QStringLiteral("SEP")));
}

TEST(MainForm, SettingsRoundTrip)
{
    PrivateHome home;
    BoxRecorder boxes;
    QString storedStandard;
    {
        MainForm w(false);
        EXPECT_TRUE(w.windows().tabView());
        EXPECT_EQ(w.size(), QSize(800, 600).expandedTo(w.minimumSizeHint()));
        w.resize(900, 640);
        w.move(30, 40);
        w.setIconSize(QSize(32, 32));
        w.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        w.layoutToolbar->show();
        w.carvingToolbar->hide();
        CustomizeDialog dialog(&w);
        ASSERT_TRUE(dialog.restoreToolbar(w.standardToolbar, QStringLiteral("fileSaveAction:Y,SEP,fileNewAction:Y")));
        storedStandard = dialog.saveToolbar(w.standardToolbar);
        w.toggleTabViewAction->setChecked(false);
        w.woodTextureAction->setChecked(false);
        w.viewGridAction->setChecked(true);
        w.setShowStartWizard(false);
        w.close();
    }
    QelSettings s;
    EXPECT_EQ(s.readNumEntry(QStringLiteral("/geometry/width")), 900);
    EXPECT_EQ(s.readEntry(QStringLiteral("/state/tb/StandardToolbar/newActions")), storedStandard);
    EXPECT_TRUE(s.readBoolEntry(QStringLiteral("/state/tb/CarvingToolbar/hidden")));
    EXPECT_FALSE(s.readBoolEntry(QStringLiteral("/settings/useTabView"), true));
    EXPECT_TRUE(s.readBoolEntry(QStringLiteral("boardwin/ViewGrid")));
    EXPECT_DOUBLE_EQ(s.readDoubleEntry(QStringLiteral("boardwin/SnapInteval")), 0.5);

    s.writeEntry(QStringLiteral("/state/view/perspective"), 5);
    s.sync();
    MainForm again(false);
    EXPECT_EQ(GLWin::_perspectiveLevel, 5);
    EXPECT_EQ(GLWin::_ambientLight, 2);
    EXPECT_EQ(again.size(), QSize(900, 640));
    EXPECT_EQ(again.iconSize(), QSize(32, 32));
    EXPECT_EQ(again.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(again.layoutToolbar->isHidden());
    EXPECT_TRUE(again.carvingToolbar->isHidden());
    EXPECT_TRUE(again.utilityToolbar()->isHidden());
    CustomizeDialog dialog(&again);
    EXPECT_EQ(dialog.saveToolbar(again.standardToolbar), storedStandard);
    EXPECT_FALSE(again.windows().tabView());
    EXPECT_FALSE(again.toggleTabViewAction->isChecked());
    EXPECT_FALSE(again.woodTextureAction->isChecked());
    EXPECT_FALSE(again.showStartWizard());
    again.setBoardWinOptions();
    EXPECT_TRUE(again.viewGridAction->isChecked());
}

TEST(MainForm, ShortcutsTwiceKeepOneKeyInTheToolTip)
{
    Window t;
    t.w.assignKeyboardShortcuts();
    const QString home = QKeySequence(Qt::Key_Home).toString(QKeySequence::NativeText);
    EXPECT_EQ(t.w.pointerToolAction->toolTip(), QStringLiteral("Pointer Tool (%1)").arg(home));
    EXPECT_EQ(t.w.pointerToolAction->toolTip().count(QLatin1Char('(')), 1);
    // Not in the table: the mouse hint stays.
    EXPECT_EQ(t.w.lookAtToolAction->toolTip(), QStringLiteral("Look At Tool (Ctrl + Shift+LeftClick)"));
    // The drop-down shows its current item's new tool tip.
    EXPECT_EQ(t.w.combo(QStringLiteral("lineCombo"))->toolTip(), t.w.segmentsToolAction->toolTip());
    EXPECT_EQ(t.w.CenterHorizAction->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_H));
    // Each key names one action.
    QMap<QString, QString> seen;
    for (QAction* a : t.w.findChildren<QAction*>()) {
        const QString key = a->shortcut().toString();
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(seen.contains(key)) << key.toStdString() << " " << a->objectName().toStdString() << " "
                                         << seen.value(key).toStdString();
        seen.insert(key, a->objectName());
    }
}

TEST(MainForm, SubMenuEntriesAndContextMenu)
{
    Window t;
    EXPECT_EQ(MainForm::findItemByName(t.w.carvingMenu, QStringLiteral("Merge")),
              int(t.w.carvingMenu->actions().indexOf(t.w.mergeStyleMenu->menuAction())));
    EXPECT_EQ(MainForm::findItemByName(t.w.carvingMenu, QStringLiteral("Nothing")), -1);
    EXPECT_EQ(MainForm::findItemByName(t.w.toolsMenu, QStringLiteral("Cut Bit Size")), -1);
    EXPECT_FALSE(t.w.mergeStyleMenu->menuAction()->icon().isNull());

    QMenu menu;
    // Nothing enabled among the carving commands: nothing added.
    EXPECT_FALSE(t.w.addEnabledActions(&menu, false));
    t.w.Rotate180Action->setEnabled(true);
    EXPECT_TRUE(t.w.addEnabledActions(&menu, false));
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* flip = menu.actions().first()->menu();
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Flip && Rotate"));
    EXPECT_EQ(flip->actions(), QList<QAction*>{t.w.Rotate180Action});

    QMenu second;
    t.w.FlipVertAction->setEnabled(true);
    t.w.Rotate90RightAction->setEnabled(true);
    t.w.Rotate180Action->setEnabled(false);
    t.w.editCopyAction->setEnabled(true);
    EXPECT_TRUE(t.w.addEnabledActions(&second, false));
    ASSERT_EQ(second.actions().size(), 2);
    flip = second.actions()[0]->menu();
    ASSERT_EQ(flip->actions().size(), 3);
    EXPECT_EQ(flip->actions()[0], t.w.FlipVertAction);
    EXPECT_TRUE(flip->actions()[1]->isSeparator());
    EXPECT_EQ(flip->actions()[2], t.w.Rotate90RightAction);
    EXPECT_EQ(second.actions()[1], t.w.editCopyAction);
    EXPECT_FALSE(second.actions()[0]->icon().isNull());

    QMenu suppressed;
    EXPECT_FALSE(t.w.addEnabledActions(&suppressed, true));
    EXPECT_TRUE(suppressed.actions().isEmpty());
    EXPECT_STREQ(t.w.menuName(t.w.contextMenu(8)), "Cut Size");
    EXPECT_TRUE(t.w.menuIcon(t.w.contextMenu(8)).isNull());
    EXPECT_FALSE(t.w.menuIcon(t.w.contextMenu(10)).isNull());
    QMenu other;
    EXPECT_STREQ(t.w.menuName(&other), "Sub-Menu");
}

TEST(MainForm, CommandsWithoutACanvasDoNothingAndTheTogglesWork)
{
    Window t;
    // A canvas command without a canvas does nothing.
    t.w.editSelectAllAction->setEnabled(true);
    t.w.editSelectAllAction->trigger();
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
    // Edit Text runs on the active canvas: without one it does nothing.
    t.w.EditTextAction->setEnabled(true);
    t.w.EditTextAction->trigger();
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
    // The status bar, progress and the toggles that work already.
    t.w.statusBarTasks().setProgress(3, 10);
    EXPECT_EQ(t.w.statusBarTasks().progressBar()->value(), 30);
    t.w.statusBarTasks().setProgress(10, 10);
    EXPECT_EQ(t.w.statusBarTasks().progressBar()->value(), 0);
    t.w.toggleGeneratePreviewsAction->trigger();
    EXPECT_FALSE(QelSettings().readBoolEntry(QStringLiteral("generatePreviews"), true));
    EXPECT_FALSE(t.w.toggleGeneratePreviewsAction->isEnabled());
    EXPECT_EQ(t.boxes.boxes.last(),
              QStringLiteral("Restart needed: Please restart designer to make this change effective."));
    t.w.automaticUpdateAction->setChecked(true);
    EXPECT_TRUE(QelSettings().readBoolEntry(QStringLiteral("checkForUpdatesAutomatically")));
}

TEST(MainForm, FocusLatchKeepsTheFieldSelected)
{
    Window t;
    FractionEdit* field = t.w.carvingDepthBox;
    // Without a document the bar is off; the latch is the field's own.
    field->setEnabled(true);
    field->setText(QStringLiteral("1 3/8"));
    field->setModified(false);
    field->deselect();
    // Focus in selects the whole text; the click that gave the focus does
    // not move the cursor.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &in);
    EXPECT_EQ(field->selectedText(), QStringLiteral("1 3/8"));
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(field->selectedText(), QStringLiteral("1 3/8"));
    // Any other event ends the latch: a later click places the cursor.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(field, &shift);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(field->selectedText().isEmpty());
    // Leaving without typing sends nothing; after typing, the change goes
    // to the property bar, which applies nothing without a document.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
    field->setModified(true);
    QApplication::sendEvent(field, &out);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(MainForm, CustomizeDialogEditsToolbarsAtOnce)
{
    Window t;
    CustomizeDialog dialog(&t.w, "customizeDialog", true);
    for (QToolBar* bar : t.w.toolbars())
        if (bar != t.w.inputToolbar)
            dialog.addToolbar(bar);
    EXPECT_EQ(dialog.toolbarBox->currentText(), QStringLiteral("Standard Toolbar"));
    EXPECT_FALSE(dialog.buttonCancel->isVisibleTo(&dialog));
    // The Standard toolbar's eleven entries, separators included.
    ASSERT_EQ(dialog.chosenList->count(), 11);
    EXPECT_EQ(dialog.chosenList->item(0)->text(), QStringLiteral("New..."));
    EXPECT_EQ(dialog.chosenList->item(4)->text(), QStringLiteral("<Separator>"));
    // Actions without an icon are not offered; the separator row is.
    QStringList offered;
    for (int i = 0; i < dialog.availableList->count(); ++i)
        offered << dialog.availableList->item(i)->text();
    EXPECT_TRUE(offered.contains(QStringLiteral("<Separator>")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Save As...")));
    EXPECT_FALSE(offered.contains(QStringLiteral("New...")));
    shelltest::screenshot(&dialog, QStringLiteral("customize-toolbars"));

    // The separator dragged twice adds two; the available list keeps one.
    QListWidgetItem* sep = dialog.availableList->findItems(QStringLiteral("<Separator>"), Qt::MatchExactly).first();
    dialog.dropTo(dialog.chosenList, {sep}, nullptr);
    dialog.dropTo(dialog.chosenList, {sep}, nullptr);
    EXPECT_EQ(dialog.availableList->findItems(QStringLiteral("<Separator>"), Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(t.w.standardToolbar->actions().at(0)->isSeparator());
    EXPECT_TRUE(t.w.standardToolbar->actions().at(1)->isSeparator());
    // Dragging "New..." back to the available list takes it off the toolbar.
    QListWidgetItem* newRow = dialog.chosenList->findItems(QStringLiteral("New..."), Qt::MatchExactly).first();
    dialog.dropTo(dialog.availableList, {newRow}, nullptr);
    EXPECT_FALSE(t.w.standardToolbar->actions().contains(t.w.fileNewAction));
    // Reset, answered Yes, brings the defaults back.
    t.boxes.answer = 0;
    dialog.resetPressed();
    EXPECT_EQ(t.boxes.boxes.last(), QStringLiteral("Reset Toolbar?: Reset Standard Toolbar to its defaults?\n"));
    EXPECT_EQ(t.w.standardToolbar->actions().first(), t.w.fileNewAction);
    EXPECT_EQ(dialog.chosenList->count(), 11);
    // Large icons and labels apply to the window at once.
    dialog.largeIconsBox->setChecked(true);
    dialog.iconLabelsBox->setChecked(true);
    EXPECT_EQ(t.w.iconSize(), QSize(32, 32));
    EXPECT_EQ(t.w.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(MainForm, NewBoardComesFromTheNewBoardDialog)
{
    PrivateHome home;
    BoxRecorder boxes;
    BoardCatcher w;
    // A flat board in inches: 24 x 6 x 0.75 at 128 cells an inch.
    answerNext<NewDialog>([](NewDialog& d) {
        EXPECT_EQ(d.scaleBox->currentIndex(), 0); // standard units
        EXPECT_TRUE(d.tabWidget->isTabEnabled(1));
        d.widthBox->setText(QStringLiteral("24"));
        d.heightBox->setText(QStringLiteral("6"));
        d.depthBox->setText(QStringLiteral("0.75"));
        d.buttonOk->click();
    });
    w.fileNewAction->trigger();
    // A rotary piece in centimetres: 30 long, 8 across, parted off at 2,
    // at 50 cells a centimetre.
    w.standardUnits = false;
    answerNext<NewDialog>([](NewDialog& d) {
        EXPECT_EQ(d.scaleBox->currentIndex(), 1);
        d.tabWidget->setCurrentWidget(d.RotaryTab);
        d.lengthBox->setText(QStringLiteral("30"));
        d.diameterBox->setText(QStringLiteral("8"));
        d.partOffBox->setText(QStringLiteral("2"));
        d.buttonOk->click();
    });
    w.fileNewAction->trigger();
    // Cancelled: no board.
    answerNext<NewDialog>([](NewDialog& d) { d.buttonCancel->click(); });
    w.fileNewAction->trigger();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(w.boards.size(), 2u);
    const struct
    {
        MeasureSystem ms;
        int upm, length, width, thickness;
        bool rotary;
        int partOff;
    } want[] = {// a flat board keeps the board's own part-off of 3/8 inch
                {Inches, 128, 24 * 128, 6 * 128, 96, false, 48},
                // circumference 8 cm x pi x 50 = 1256.6, length 1500, radius 200, part-off radius 50
                {Centimeters, 50, 1256, 1500, 200, true, 50}};
    for (size_t i = 0; i < 2; ++i) {
        const Board& b = *w.boards[i];
        EXPECT_EQ(b.measureSystem, want[i].ms) << i;
        EXPECT_EQ(b.upm, want[i].upm) << i;
        EXPECT_EQ(b.faceWidth(0), want[i].length) << i;
        EXPECT_EQ(b.faceHeight(0), want[i].width) << i;
        EXPECT_EQ(b.faceThickness(0), want[i].thickness) << i;
        EXPECT_EQ(b.rotary, want[i].rotary) << i;
        EXPECT_EQ(b.partOffDepth, want[i].partOff) << i;
        EXPECT_TRUE(b.name.isNull()) << i;
    }
}

TEST(MainForm, NewBoardOpensAnUntitledDocumentWindow)
{
    Window t;
    answerNext<NewDialog>([](NewDialog& d) {
        d.widthBox->setText(QStringLiteral("12"));
        d.heightBox->setText(QStringLiteral("12"));
        d.depthBox->setText(QStringLiteral("1"));
        d.buttonOk->click();
    });
    t.w.fileNewAction->trigger();
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
    ASSERT_EQ(t.w.windows().list().size(), 1);
    ASSERT_TRUE(t.w.activeWin());
    EXPECT_EQ(t.w.activeWin()->board()->faceThickness(0) > 0, true);
    EXPECT_EQ(t.w.windows().list().first()->windowTitle(), QStringLiteral("Untitled Project"));
    EXPECT_TRUE(t.w.activeWin()->fileName().isEmpty());
}

TEST(MainForm, PreferencesAreStoredAndAppliedAtOnce)
{
    const int ambient = GLWin::_ambientLight;
    const int light = GLWin::_lightPos;
    const int perspective = GLWin::_perspectiveLevel;
    {
        Window t;
        QelSettings().writeEntry(QStringLiteral("/state/view/ambient"), 3);
        // Cancelled: nothing changes.
        answerNext<PreferencesDialog>([](PreferencesDialog& d) {
            d.resetToolCheckBox->setChecked(false);
            d.buttonCancel->click();
        });
        t.w.preferencesAction->trigger();
        EXPECT_TRUE(t.w.resetTool);
        EXPECT_EQ(QelSettings().readNumEntry(QStringLiteral("/state/general/resetTool"), -1), -1);

        // Filled from the store and the window; every choice changed.
        t.w.profileDockPreference = 1;
        answerNext<PreferencesDialog>([](PreferencesDialog& d) {
            EXPECT_EQ(d.ambientSlider->value(), 3);
            EXPECT_TRUE(d.standardRadioButton->isChecked());
            EXPECT_TRUE(d.startWizardCheckBox->isChecked());
            EXPECT_TRUE(d.dockTopRadioButton_2->isChecked());
            EXPECT_TRUE(d.accelAutoButton->isChecked());
            d.resetToolCheckBox->setChecked(false);
            d.startWizardCheckBox->setChecked(false);
            d.metricRadioButton->click();
            d.renderCache->setValue(4);
            d.ambientSlider->setValue(4);
            d.lightDirectionBox->setCurrentIndex(7);
            d.perspectiveSlider->setValue(1);
            d.accelOffButton->click();
            d.buttonOk->click();
        });
        t.w.preferencesAction->trigger();
        EXPECT_FALSE(t.w.resetTool);
        EXPECT_FALSE(t.w.showStartWizard());
        EXPECT_FALSE(t.w.standardUnits);
        EXPECT_EQ(t.w.profileDockPreference, 1); // its page is never shown: passed through
        EXPECT_EQ(GLWin::_ambientLight, 4);
        EXPECT_EQ(GLWin::_lightPos, 7);
        EXPECT_EQ(GLWin::_perspectiveLevel, 1);
        if (renderCache) {
            EXPECT_EQ(renderCache->maxSize(), 4u * 1048576u);
        }
        QelSettings s;
        const struct
        {
            const char* key;
            int value;
        } stored[] = {{"/state/view/ambient", 4},       {"/state/view/pos", 7},
                      {"/state/view/perspective", 1},   {"/state/view/hwAccel", 2},
                      {"/state/general/resetTool", 0},  {"/startwizard/startup", 0},
                      {"/state/general/standard", 0},   {"/state/general/renderCache", 4194304},
                      {"/state/profile/dockPreference", 1}};
        for (const auto& e : stored)
            EXPECT_EQ(s.readNumEntry(QLatin1String(e.key), -1), e.value) << e.key;
        // The acceleration choice waits for the next start, and says so.
        ASSERT_EQ(t.boxes.boxes.size(), 1);
        EXPECT_EQ(t.boxes.boxes.first(),
                  QStringLiteral("Restart Vedaravi: Hardware Acceleration settings will take effect after "
                                 "you\nquit and restart the Tessellan Vedaravi software."));
        // Accepted again unchanged: no second box.
        answerNext<PreferencesDialog>([](PreferencesDialog& d) {
            EXPECT_TRUE(d.accelOffButton->isChecked());
            d.buttonOk->click();
        });
        t.w.preferencesAction->trigger();
        EXPECT_EQ(t.boxes.boxes.size(), 1);
    }
    GLWin::_ambientLight = ambient;
    GLWin::_lightPos = light;
    GLWin::_perspectiveLevel = perspective;
}

TEST(MainForm, CompileModeOffersTheLogicFlashAfterExit)
{
    for (const bool compile : {false, true}) {
        MainForm::setCompileMode(compile);
        Window t;
        MainForm::setCompileMode(false);
        const QList<QAction*> file = t.w.fileMenu->actions();
        const qsizetype exit = file.indexOf(t.w.fileExitAction);
        ASSERT_GE(exit, 0);
        if (compile) {
            ASSERT_EQ(file.size(), exit + 3);
            EXPECT_TRUE(file[exit + 1]->isSeparator());
            EXPECT_EQ(file[exit + 2], t.w.flashControlAction);
        } else {
            EXPECT_EQ(file.size(), exit + 1);
            EXPECT_FALSE(file.contains(t.w.flashControlAction));
        }
    }
}

TEST(MainForm, TheLightPositionIsKeptAndTheRenderSwitchesAgree)
{
    PrivateHome home;
    BoxRecorder boxes;
    {
        MainForm w(false);
        // The lighting actions in the views' order; anything else is -1.
        const QList<QPair<QAction*, int>> rows = {{w.topLeftAction, 0},     {w.topCenterAction, 1},
                                                  {w.topRightAction, 2},    {w.centerRightAction, 3},
                                                  {w.centerLeftAction, 4},  {w.botLeftAction, 5},
                                                  {w.botCenterAction, 6},   {w.botRightAction, 7},
                                                  {w.viewGridAction, -1}};
        for (const auto& [action, pos] : rows) {
            w.updateLightingPos(action);
            EXPECT_EQ(GLWin::_lightPos, pos) << action->objectName().toStdString();
            EXPECT_EQ(QelSettings().readNumEntry(QStringLiteral("/state/view/pos"), 99), pos);
        }
        w.updateLightingPos(w.botLeftAction);

        // The render box and the menu item follow each other both ways.
        QAction* box = w.combo(QStringLiteral("renderCombo"));
        ASSERT_TRUE(box);
        for (bool on : {false, true, false}) {
            w.autoRenderAction->setChecked(on);
            EXPECT_EQ(box->isChecked(), on);
            box->setChecked(!on);
            EXPECT_EQ(w.autoRenderAction->isChecked(), !on);
        }
        w.close();
    }
    // The next window starts with the kept light position.
    GLWin::_lightPos = 0;
    MainForm again(false);
    EXPECT_EQ(GLWin::_lightPos, 5);
}
