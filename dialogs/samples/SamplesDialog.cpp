/*
 * Shows a folder's project files as a column of panels and fills such a folder from the installed
 * samples. The window's constructor passes the folder's entries through isSample() and builds a
 * DialogButton for each one accepted. A click travels from the panel's button to the shared opener
 * function, then through closeDialog to the window's close(). prepareSamplesFolder() stands apart
 * from the widgets: it only copies files and returns a path for a caller to list.
 */
#include "dialogs/samples/SamplesDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Scaled to cover 100 x 70, proportions kept.
QPixmap preview(const QString& path)
{
    QPixmap pm;
    if (!pm.load(path))
        return {};
    // The larger of the two scale factors is used, so one side may exceed its target: 400 x 140 is
    // scaled by 0.5 to 200 x 70.
    return pm.scaled(100, 70, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

} // namespace

DialogButton::DialogButton(QWidget* parent, const QString& fileName, const SampleOpener& opener,
                           const QDir& folder)
    : QWidget(parent), m_opener(opener), m_folder(folder)
{
    setObjectName(QStringLiteral("DialogButton"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_column = new QVBoxLayout();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_open = new QPushButton(tr("Open"), this);
    m_open->setFixedSize(50, 20);
    m_name = new QLabel(fileName, this);
    m_name->setFixedSize(150, 30);
    m_preview = new QLabel(this);
    m_preview->setFixedSize(150, 70);

    const QString base = m_folder.path() + QLatin1Char('/');
    // Only the part after the last dot is replaced, so "Tree.mpc" looks for "Tree.bmp"; a name
    // without a dot just gets ".bmp" appended.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    QPixmap pm = preview(base + (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".bmp"));
    if (pm.isNull())
        pm = preview(m_folder.path() + QStringLiteral("/nopreview.bmp"));
    m_preview->setPixmap(pm);

    m_row->addWidget(m_preview);
    m_column->addWidget(m_name);
    m_column->addWidget(m_open, 0, Qt::AlignHCenter);
    m_row->addLayout(m_column);
    connect(m_open, &QPushButton::clicked, this, &DialogButton::clikedButton);
}

DialogButton::~DialogButton() = default;

bool DialogButton::getFileName(const QString& fileName)
{
    // Calling an empty std::function would throw, so a missing opener is answered with false.
    if (fileName.isEmpty() || !m_opener)
        return false;
    return m_opener(m_folder.absolutePath() + QLatin1Char('/') + fileName);
}

void DialogButton::clikedButton()
{
    getFileName(m_name->text());
    // Closing only schedules the window's deletion, so this panel still exists when the signal
    // returns.
    emit closeDialog();
}

bool SamplesDialog::isSample(const QString& fileName)
{
    // The complete suffix starts at the first dot: "Old.mpc.bak" gives "mpc.bak" and is refused.
    const QString suffix = QFileInfo(fileName).completeSuffix();
    return suffix == QLatin1String("mpj") || suffix == QLatin1String("mpc") || suffix == QLatin1String("mpw");
}

SamplesDialog::SamplesDialog(QWidget* parent, const QDir& folder, const SampleOpener& opener)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SamplesDialog"));
    // The window must be created with new unless its owner clears this attribute.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget(this);
    m_layout = new QVBoxLayout(central);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);
    for (const QString& name : folder.entryList()) {
        // The limit counts panels made, so entries that are passed over don't use it up.
        if (m_buttons.size() >= maxSamples)
            break;
        if (!isSample(name) || !QFileInfo(folder, name).isFile())
            continue;
        auto* b = new DialogButton(central, name, opener, folder);
        m_buttons.append(b);
        m_layout->addWidget(b);
        connect(b, &DialogButton::closeDialog, this, &QWidget::close);
    }
    m_layout->addStretch(1);
}

SamplesDialog::~SamplesDialog() = default;

QString prepareSamplesFolder(const QString& installed, const QString& library)
{
    QDir lib(library);
    if (!lib.mkpath(QStringLiteral("samples")))
        return {};
    const QString target = lib.filePath(QStringLiteral("samples"));
    const QDir source(installed);
    const QStringList kinds{QStringLiteral("*.mpc"), QStringLiteral("*.mpj"), QStringLiteral("*.mpw"),
                            QStringLiteral("*.bmp")};
    for (const QFileInfo& fi : source.entryInfoList(kinds, QDir::Files)) {
        const QString to = target + QLatin1Char('/') + fi.fileName();
        // An existing file is left alone, which keeps the user's edits when this runs again.
        if (!QFileInfo::exists(to))
            QFile::copy(fi.absoluteFilePath(), to);
    }
    return target;
}
