#pragma once
// The memory-card dialog: the card's files with their details, arranged as
// the card manager, the upload dialog, the scan download chooser or the list
// of machine error traces. The card stays mounted while it is open.
#include "machineroads/ui/VFlashDialog.h"

#include <QString>
#include <QTreeWidgetItem>

#include <functional>

class QTimer;

enum class DisplayType { Manage = 0, Upload = 1, Download = 2 };

class FlashDialog : public VFlashDialog
{
    Q_OBJECT
public:
    class FlashItem : public QTreeWidgetItem
    {
    public:
        int address = 0;
        int size = 0;
        qint64 dateKey = 0;
        char type = 0;
        // The card's code when it does not read the file whole (0: it does),
        // and whether it is part deleted (a delete of it was cut off).
        int cardError = 0;
        bool partDeleted = false;
        QString project, firmware;
        bool operator<(const QTreeWidgetItem& other) const override;
    };

    // uploadSize: bytes of the program to be uploaded, 0 when none.
    explicit FlashDialog(int uploadSize, QWidget* parent = nullptr);

    void setType(unsigned char letter);
    void configDisplay(DisplayType type);
    DisplayType displayType() const { return m_display; }

    void setTime(int row, int column, int seconds) { m_times[row & 3][column & 3] = seconds; }
    int time(int row, int column) const { return m_times[row & 3][column & 3]; }
    // Some hardwood time is at least a second.
    bool testTimes();

    int selectedFile() const { return m_selected; }
    // The card file the user agreed to overwrite (0: none). The caller
    // deletes it once the new file is written.
    int replaceAddress() const { return m_replace; }
    QString notes() const;

    void reloadFiles();
    void showFreeSpace();
    int readMetadata(int address);
    bool overwriteFile();
    void updateEnabled();

    // The status or date column of a file the card does not read whole
    // begins with this; unreadableText is all of it: whether the file is
    // part deleted, its date and its size in bytes, what tells it from
    // another row of its name.
    static QString readErrorText();
    static QString unreadableText(const FlashItem& item, quint32 time);

    // "%d:%02d:%02d" or "%d:%02d".
    static QString timeText(int seconds);
    // The date column of a card file's time stamp at the time `now`.
    static QString dateText(quint32 time, qint64 now);

    static bool lastMultiBit;
    // The main window's help (topic numbers); unset, Help does nothing.
    static std::function<void(int)> showHelpTopic;

public slots:
    void accept() override;
    void show();
    void fileDelete();
    void flashFormat();
    void flashFirmware();
    void fileDownload();
    void help();
    void itemClicked();
    void itemDoubleClicked(QTreeWidgetItem* item);
    void delayInput(QTreeWidgetItem* item);
    void recalcTime();

signals:
    // Download Scan: the main window reads the scan at this address.
    void scanDownloadRequested(int address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetFileData();
    // A warning with Cancel (default and Escape) and a "yes" button.
    bool confirm(const QString& caption, const QString& text, const QString& yes);
    void critical(const QString& caption, const QString& text);
    FlashItem* makeItem(int address, const struct file_info& info);
    // The details of a file the card does not read whole.
    void showUnreadable(const FlashItem* item);
    // Why the card does not read it.
    static QString unreadableWhy(const FlashItem& item);

    unsigned char m_type = 0xFF;
    int m_selected = 0;
    int m_replace = 0;
    QTreeWidgetItem* m_pending = nullptr;
    QTimer* m_itemTimer;
    int m_times[4][4] = {};
    int m_uploadSize = 0;
    DisplayType m_display = DisplayType::Manage;
};
