#pragma once

#include "core/imaging/FileTypes.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDialog>

#include <atomic>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// "批量生成…": asks for the sheet (and the workbook's sheet to read), the folder, the file type
// and whether long texts are shrunk.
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

    QLineEdit* sheetEdit() const { return m_sheet; }
    QComboBox* sheetNameList() const { return m_sheetName; }
    QLineEdit* folderEdit() const { return m_folder; }
    QComboBox* formatList() const { return m_format; }
    QCheckBox* overwriteBox() const { return m_overwrite; }
    QCheckBox* shrinkBox() const { return m_shrink; }

    void accept() override;

private:
    void updateStart();
    void listSheetNames();

    QLineEdit* m_sheet = nullptr;
    QComboBox* m_sheetName = nullptr;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_shrink = nullptr;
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
    void begin(int total);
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
