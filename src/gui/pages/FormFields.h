#pragma once

#include <QComboBox>
#include <QStringList>

class QLineEdit;
enum class FieldKey;

// A control of a page's form: its field, and the page's member it is bound to, an edit or a list.
// Its resource id is the field's in the page's description.
template <class Dialog> struct FormControl {
    FieldKey key;
    QLineEdit* Dialog::*edit = nullptr;
    QComboBox* Dialog::*list = nullptr;
};

// Fills a list with names whose item data is their row, and selects the first.
inline void fillList(QComboBox* list, const QStringList& names)
{
    list->addItems(names);
    for (int row = 0; row < list->count(); ++row) {
        list->setItemData(row, row);
    }
    list->setCurrentIndex(0);
}

// The item data of the selected row; -1 when no row is selected.
inline int selectedRow(const QComboBox* list)
{
    const int index = list->currentIndex();
    return index < 0 ? -1 : list->itemData(index).toInt();
}
