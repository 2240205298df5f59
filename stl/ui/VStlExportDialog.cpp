/*
 * Builds the dialog's widgets without text, sets the texts through languageChange, and then sizes
 * the window to fit the result. The widgets and layouts belong to the dialog through Qt's parent
 * links. OK and Cancel just end the dialog as accepted or rejected; no field is read here.
 */
#include "stl/ui/VStlExportDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

VStlExportDialog::VStlExportDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VStlExportDialog"));
    setModal(modal);
    setMinimumSize(480, 240);
    setBaseSize(480, 240);
    setSizeGripEnabled(true);

    VStlExportDialogLayout = new QVBoxLayout(this);
    VStlExportDialogLayout->setObjectName(QStringLiteral("VStlExportDialogLayout"));
    VStlExportDialogLayout->setContentsMargins(11, 11, 11, 11);
    VStlExportDialogLayout->setSpacing(6);

    textLabel1_4 = new QLabel(this);
    textLabel1_4->setObjectName(QStringLiteral("textLabel1_4"));
    textLabel1_4->setMinimumHeight(80);
    textLabel1_4->setWordWrap(true);
    VStlExportDialogLayout->addWidget(textLabel1_4);

    // Created without a parent; addLayout below hands it to the main layout. Row 0 holds the two
    // counts, row 1 the slider, row 2 a gap and row 3 the error.
    layout5 = new QGridLayout();
    layout5->setObjectName(QStringLiteral("layout5"));
    layout5->setSpacing(6);
    textLabel1_2 = new QLabel(this);
    textLabel1_2->setObjectName(QStringLiteral("textLabel1_2"));
    textLabel1_2->setMinimumWidth(125);
    layout5->addWidget(textLabel1_2, 0, 0);
    _targetTrianglesEdit = new QLineEdit(this);
    _targetTrianglesEdit->setObjectName(QStringLiteral("_targetTrianglesEdit"));
    layout5->addWidget(_targetTrianglesEdit, 0, 1);
    textLabel1_2_2 = new QLabel(this);
    textLabel1_2_2->setObjectName(QStringLiteral("textLabel1_2_2"));
    textLabel1_2_2->setMinimumWidth(125);
    layout5->addWidget(textLabel1_2_2, 0, 2);
    _initialTrianglesEdit = new QLineEdit(this);
    _initialTrianglesEdit->setObjectName(QStringLiteral("_initialTrianglesEdit"));
    _initialTrianglesEdit->setEnabled(false);
    _initialTrianglesEdit->setReadOnly(true);
    QPalette white = _initialTrianglesEdit->palette();
    // A disabled field is painted with the palette's Disabled group, which many styles make grey;
    // a white base there keeps this display-only count looking like the other fields.
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    _initialTrianglesEdit->setPalette(white);
    layout5->addWidget(_initialTrianglesEdit, 0, 3);
    _triangleSlider = new QSlider(Qt::Horizontal, this);
    _triangleSlider->setObjectName(QStringLiteral("_triangleSlider"));
    // A placeholder range: StlExportDialog sets the real one from the initial triangle count.
    _triangleSlider->setMaximum(100);
    // Row 1, column 1, one row high and three columns wide, so it runs under both count fields.
    layout5->addWidget(_triangleSlider, 1, 1, 1, 3);
    layout5->addItem(new QSpacerItem(20, 20), 2, 1);
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    layout5->addWidget(textLabel1, 3, 0);
    _maxErrorEdit = new QLineEdit(this);
    _maxErrorEdit->setObjectName(QStringLiteral("_maxErrorEdit"));
    layout5->addWidget(_maxErrorEdit, 3, 1);
    textLabel1_3 = new QLabel(this);
    textLabel1_3->setObjectName(QStringLiteral("textLabel1_3"));
    layout5->addWidget(textLabel1_3, 3, 2);
    VStlExportDialogLayout->addLayout(layout5);

    Layout1 = new QHBoxLayout();
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setSpacing(6);
    // Takes up the spare width, which pushes the two buttons to the right.
    Layout1->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    // Return presses this button unless the focused widget or an event filter takes the key first.
    buttonOk->setDefault(true);
    Layout1->addWidget(buttonOk);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    Layout1->addWidget(buttonCancel);
    VStlExportDialogLayout->addLayout(Layout1);

    // The texts must be in place before sizeHint is asked, or the window would be sized for empty
    // labels.
    languageChange();
    resize(QSize(480, 240).expandedTo(sizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

VStlExportDialog::~VStlExportDialog() = default;

// Holds the visible texts in one place, so a second call after a change of translator renews them.
// Called from the constructor, it runs this class's version even where a derived class overrides
// it.
void VStlExportDialog::languageChange()
{
    setWindowTitle(tr("Pattern to STL Export Settings"));
    textLabel1_4->setText(
        tr("<p>The STL Export will try to minimize the size of the STL file being generated based on the settings "
           "below.  Optimization will be continue until the triangle count is reduced to the target level or no "
           "more triangles can be removed without exceding the maximum error.</p><p><b>Note:</b>File size will "
           "be approximately 100 bytes/triangle</p>"));
    textLabel1_2->setText(tr("<b>Target Triangle Count</b>"));
    textLabel1_2_2->setText(tr("<b>Inititial Triangle Count</b>"));
    textLabel1->setText(tr("<b>Maximum Error</b>"));
    textLabel1_3->setText(tr("inches"));
    buttonOk->setText(tr("&OK"));
    // setText turns the & into an Alt shortcut, so the empty sequence has to come after it to take
    // that shortcut away.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}
