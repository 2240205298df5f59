/*
 * Edits a pattern's settings in a modal dialog. run() reads them from the canvas, setSettings()
 * fills the fields and has genHist() draw the histogram with its two nodes, and after OK
 * applySettings() gets the old settings, the edited ones and the depth percentage. Moving the
 * bottom node calls updateText(), which refreshes the labels and records that percentage.
 */
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"

#include "foundation/runtime/AppHooks.h"
#include "patterneditor/settings/DepthCurve.h"
#include "patterneditor/settings/PatternSettings.h"
#include "patterneditor/ui/dialogs/DepthCurveView.h"
#include "widgets/FractionEdit.h"

#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using namespace depthcurve;

namespace {
constexpr int HelpTopic = 15;
}

PatternSettingsDialog::PatternSettingsDialog(QWidget* parent, const char* name, bool modal)
    : VPatternSettingsDialog(parent, name, modal)
{
    for (FractionEdit* box : {widthBox, heightBox, depthBox})
        box->setMinLimit(0);
    m_scene.setSceneRect(0, 0, CanvasSide, CanvasSide);
    m_view = new DepthCurveView(&m_scene, canvasFrame);
    m_view->setObjectName(QStringLiteral("depthCurveView"));
    m_view->resize(505, 505);
    m_view->show();
    drawGrid();
    connect(buttonHelp, &QPushButton::clicked, this, &PatternSettingsDialog::help);
    // The name is still empty here, so OK starts disabled.
    checkSettings();
}

void PatternSettingsDialog::drawGrid()
{
    // A pen of width 0 is cosmetic: it draws one pixel wide at any view scale.
    const QPen grey(Qt::gray, 0);
    // With the default 256 levels the spacing is 25.6, so truncation puts the lines at 0, 25, 51
    // and so on up to 256.
    const double s = m_levels / 10.0;
    for (int i = 0; i <= 10; ++i) {
        const int at = int(s * i);
        m_scene.addLine(LeftMargin, TopMargin + at, LeftMargin + m_levels, TopMargin + at, grey);
        m_scene.addLine(LeftMargin + at, TopMargin, LeftMargin + at, TopMargin + m_levels, grey);
    }
}

void PatternSettingsDialog::setSettings(const PatternSettings& s)
{
    nameBox->setText(s.name);
    descBox->setPlainText(s.description);
    widthBox->setValue(s.width, 3);
    heightBox->setValue(s.height, 3);
    depthBox->setValue(s.depth, 3);
    // Comes after depthBox is filled, because genHist() reads the depth from it for the labels.
    genHist(s.histogram);
}

PatternSettings PatternSettingsDialog::settings() const
{
    PatternSettings s;
    s.name = nameBox->text();
    s.description = descBox->toPlainText();
    s.width = widthBox->value();
    s.height = heightBox->value();
    s.depth = depthBox->value();
    // The histogram is returned as it was given; no field edits it.
    s.histogram = m_histogram;
    return s;
}

void PatternSettingsDialog::genHist(const std::vector<int>& histogram)
{
    // An existing top node means the scene is already built, and a second pass would add every
    // item twice. An empty histogram draws nothing, leaving the nodes and labels null.
    if (m_topNode || histogram.empty())
        return;
    m_histogram = histogram;
    m_levels = int(histogram.size());
    m_histogramItem = new CanvasImage(&m_scene);
    m_histogramItem->setPos(LeftMargin, TopMargin);
    m_histogramItem->setZValue(250);
    m_histogramItem->setImage(histogramImage(histogram));
    m_bottomLevel = bottomLevel(histogram);

    auto text = [&](double x, double y, const QString& t) {
        QGraphicsSimpleTextItem* item = m_scene.addSimpleText(t);
        item->setPos(x, y);
        item->setZValue(1);
        return item;
    };
    const int n = m_levels;
    const double depth = depthBox->value();
    text(LeftMargin - 20, TopMargin - 5, QStringLiteral("0"));
    m_percentText = text(LeftMargin - 30, TopMargin + n - 6, QStringLiteral("100"));
    m_depthText = text(LeftMargin + 10, TopMargin - 20, tr("Depth: %1\"").arg(depth, 0, 'f', 3));
    // The level's share of the scale, truncated: bottom level 191 of 256 gives 191 / 255 * 100 =
    // 74.9, so 74.
    const int startPercent = int(double(m_bottomLevel) / (n - 1) * 100);
    m_maxDepthText = text(LeftMargin + 120, TopMargin - 20,
                          tr("Max Depth: %1\"").arg(maxDepth(depth, startPercent), 0, 'f', 3));
    m_topNode = new NodeItem(LeftMargin, TopMargin, &m_scene);
    m_topNode->setNodeActive(false);
    m_topNode->setZValue(500);
    m_bottomNode = new NodeItem(LeftMargin, TopMargin + m_bottomLevel, &m_scene);
    m_bottomNode->setZValue(500);
    m_bottomNode->minY = nodeMinY(n);
    m_bottomNode->maxY = nodeMaxY(n);
    // Connected after the node is placed, so m_depthPercent stays 0 until a later move.
    connect(m_bottomNode, &NodeItem::nodeMoved, this, &PatternSettingsDialog::updateText);
}

void PatternSettingsDialog::updateText()
{
    // The y is a scene position, so it still includes TopMargin, just as when the node was placed.
    const double y = m_bottomNode->y();
    const int percent = percentAt(y, m_levels);
    m_percentText->setText(QString::number(percent));
    // The percentage label follows the node vertically and keeps its column.
    m_percentText->setPos(m_percentText->x(), y);
    m_depthPercent = percent;
    m_maxDepthText->setText(tr("Max Depth: %1\"").arg(maxDepth(depthBox->value(), percent), 0, 'f', 3));
}

QString PatternSettingsDialog::maxDepthLabel() const
{
    // Empty until genHist() has created the label.
    return m_maxDepthText ? m_maxDepthText->text() : QString();
}

QString PatternSettingsDialog::percentLabel() const
{
    return m_percentText ? m_percentText->text() : QString();
}

void PatternSettingsDialog::checkSettings()
{
    buttonOk->setEnabled(!nameBox->text().isEmpty());
}

void PatternSettingsDialog::help()
{
    if (AppHooks* hooks = AppHooks::instance())
        hooks->showHelpTopic(HelpTopic);
}

bool PatternSettingsDialog::run(CanvasEdit* canvas, QWidget* parent, QString* why)
{
    PatternSettings before;
    // Nothing is shown when the settings cannot be read.
    if (!canvas || !readSettings(*canvas, before))
        return false;
    PatternSettingsDialog dialog(parent, "patternSettingsDialog", true);
    dialog.setSettings(before);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The percentage is 0 if the node was never moved, so applySettings() can tell an untouched
    // curve from a chosen depth.
    applySettings(*canvas, before, dialog.settings(), dialog.depthPercent(), why);
    // Failure is recognised only by text in *why; without a string to fill, any accepted dialog
    // returns true.
    return why == nullptr || why->isEmpty();
}
