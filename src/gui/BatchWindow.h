#pragma once

#include "core/imaging/FileTypes.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDateTime>
#include <QDialog>

#include <atomic>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class SizeChooser;

// "批量生成…": asks for the sheet (and the workbook's sheet to read), the folder, the file type,
// whether long texts are shrunk, and what the command line's batch is also told: the wallpapers'
// size, the moment the promotions are read as of and whether a crossed-out price that cannot be
// checked is refused.
class BatchSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchSetupDialog(QWidget* parent);

    QString sheetPath() const;
    // The workbook's sheet chosen; empty for a CSV file or a workbook of one sheet.
    QString sheetName() const;
    QString folder() const;
    imaging::FileType format() const;
    bool overwrite() const;
    bool shrinkToFit() const;
    // Of every row without a size of its own; empty: each page's design size.
    QSize wallpaperSize() const;
    // The moment the promotions are read as of; invalid: the moment the run starts.
    QDateTime asOf() const;
    bool strict() const;

    QLineEdit* sheetEdit() const { return m_sheet; }
    QComboBox* sheetNameList() const { return m_sheetName; }
    QLineEdit* folderEdit() const { return m_folder; }
    QComboBox* formatList() const { return m_format; }
    QCheckBox* overwriteBox() const { return m_overwrite; }
    QCheckBox* shrinkBox() const { return m_shrink; }
    SizeChooser* sizeList() const { return m_size; }
    QLineEdit* atEdit() const { return m_at; }
    // Under the time: the moment it reads as, or why it is not one.
    QLabel* atNote() const { return m_atNote; }
    QCheckBox* strictBox() const { return m_strict; }
    // Which subsidy rules the rows are worked out by.
    QLabel* rulesNote() const { return m_rules; }

    void accept() override;

private:
    struct AtReading {
        QDateTime at; // invalid: now
        QString problem;
    };
    AtReading readAt() const;
    void updateStart();
    void listSheetNames();
    void showAt();

    QLineEdit* m_sheet = nullptr;
    QComboBox* m_sheetName = nullptr;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_shrink = nullptr;
    SizeChooser* m_size = nullptr;
    QLineEdit* m_at = nullptr;
    QLabel* m_atNote = nullptr;
    QCheckBox* m_strict = nullptr;
    QLabel* m_rules = nullptr;
    QPushButton* m_start = nullptr;
};

// The sheet's rows read and checked, then rows done, failures and the time left while the rows are
// made on threads of their own; Cancel stops the reading at once and lets the files in flight
// finish.
class BatchProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchProgressDialog(QWidget* parent);

    // Reading the sheet (total 0), then checking its rows.
    void reading(int done, int total);
    // Making total wallpapers.
    void makingRows(int total);
    void advance(bool made);
    bool stopAsked() const { return m_stop; }
    const std::atomic<bool>& stopFlag() const { return m_stop; }
    void reject() override; // Esc and the window's close button cancel too

private:
    std::atomic<bool> m_stop = false;
    int m_total = 0;
    int m_done = 0;
    int m_failed = 0;
    qint64 m_started = 0;
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The window's two batch commands.
class BatchCommands {
public:
    explicit BatchCommands(imaging::OutputServices& services)
        : m_services(services)
    {}

    // Asks, makes every row's wallpaper off the GUI thread under a progress dialog, and sums up.
    void run(QWidget* parent);
    // Saves the sheet to fill in where the user says.
    void exportTemplate(QWidget* parent);

private:
    imaging::OutputServices& m_services;
};
