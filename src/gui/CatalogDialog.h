#pragma once

#include "core/catalog/ModelCatalog.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "型号库": the notebook models and their three selling points, edited, reordered, imported and
// exported. Each change is put in force at once, so the preview behind shows it; 保存 keeps it as
// the shop's catalog, 取消 puts back the one there was.
class CatalogDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on the model of row shown, the one the page shows.
    CatalogDialog(int shown, QWidget* parent);
    ~CatalogDialog() override;

    const catalog::Catalog& draft() const { return m_draft; }
    int currentModel() const;
    QListWidget* modelList() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* pointEdit(int point) const { return m_points.at(std::size_t(point)); }
    QLabel* pointNote(int point) const { return m_pointNotes.at(std::size_t(point)); }
    QLabel* problemsLabel() const { return m_problems; }
    QPushButton* saveButton() const { return m_save; }
    // Imports path as the dialog's import does, without asking for it; false when refused (said).
    bool importFile(const QString& path);

    void accept() override;
    void reject() override;

Q_SIGNALS:
    // The catalog in force changed; model is the row being edited.
    void catalogChanged(int model);

private:
    void showModel(int row);
    void edited();
    void refreshList(int select);
    void putInForce();
    void checkDraft();

    catalog::Catalog m_original;
    catalog::Catalog m_draft;
    bool m_showing = false; // while a model's fields are filled in
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    std::array<QLineEdit*, 3> m_points{};
    std::array<QLabel*, 3> m_pointNotes{};
    QLabel* m_problems = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_save = nullptr;
};
