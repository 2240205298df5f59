#pragma once
// The samples window: one panel per sample project or artwork file of a
// folder (at most ten), each with the file's name, its preview picture and
// an "Open" button. Opening a sample closes the window, which deletes
// itself on close (its opener keeps no pointer to it).
#include <QDir>
#include <QMainWindow>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Opens a file in the main window; true when it was opened.
using SampleOpener = std::function<bool(const QString& path)>;

class DialogButton : public QWidget
{
    Q_OBJECT
public:
    DialogButton(QWidget* parent, const QString& fileName, const SampleOpener& opener, const QDir& folder);
    ~DialogButton() override;

    // Opens the folder's file `fileName`; false for an empty name.
    bool getFileName(const QString& fileName);

    QPushButton* openButton() const { return m_open; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* previewLabel() const { return m_preview; }

public slots:
    void clikedButton();

signals:
    void closeDialog();

private:
    QPushButton* m_open;
    QLabel* m_name;
    QLabel* m_preview;
    QHBoxLayout* m_row;
    QVBoxLayout* m_column;
    SampleOpener m_opener;
    QDir m_folder;
};

class SamplesDialog : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int maxSamples = 10;

    // The folder's entries are listed with its own filter and sort order.
    SamplesDialog(QWidget* parent, const QDir& folder, const SampleOpener& opener);
    ~SamplesDialog() override;

    // Whether a file name is a sample: its complete suffix is exactly
    // "mpj", "mpc" or "mpw".
    static bool isSample(const QString& fileName);

    const QList<DialogButton*>& buttons() const { return m_buttons; }

private:
    QVBoxLayout* m_layout;
    QList<DialogButton*> m_buttons;
};

// Makes sure the library's samples folder exists and holds every installed
// sample (".mpc", ".mpj", ".mpw" and ".bmp" files of `installed`); files
// already there are kept. Answers the folder, sorted by name without regard
// to case, or an empty path when it cannot be made.
QString prepareSamplesFolder(const QString& installed, const QString& library);
