#pragma once
// Shows the installed default firmware's version and the card's, and burns
// either the default or an image the user picks, which can become the new
// default. The card is mounted by the caller.
#include <QDialog>

#include <cstdio>

class QLabel;
class QPushButton;

class ChooseFirmwareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseFirmwareDialog(QWidget* parent = nullptr);

    void getReleaseVersion();
    void getCurrentFlashVersion();

    // Burns an image file (the card is mounted): 0, -1 for a file that is no
    // image, or the programmer's error code. Messages and progress have
    // `parent` as their parent; `longFailure` adds the hint to check the
    // programmer and card.
    static int flashBurn(QWidget* parent, const QString& name, const QString& path, bool longFailure = true);
    // True when the image at path is newer than the installed default.
    static bool checkFirmwareVersion(const QString& path);
    // Burns a chosen image, offering to make a newer one the default.
    static void burnChosenFirmware(QWidget* parent, const QString& path);

    // The installed default image (tests point it elsewhere).
    static QString defaultImage();
    static void setDefaultImage(const QString& path);

    QLabel* releaseVersionLabel;
    QLabel* currentFlashVersionLabel;
    QPushButton* latestBtn;
    QPushButton* chooseBtn;
    QPushButton* cancelBtn;

public slots:
    void burnLatestFirmware();
    void chooseFirmware();
    void cancel();
};
