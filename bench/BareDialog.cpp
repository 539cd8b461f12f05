// The yardstick for start-up: the smallest Qt dialog worth showing.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a label and a button in a 400×300 dialog; the button accepts it, and exec's result becomes
// the exit status.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    // The layout and widgets are declared after the dialog, so they are destroyed before it and
    // leave their parent before it would delete them.
    QVBoxLayout layout(&dialog);
    QLabel label(QStringLiteral("桌面壁纸"));
    QPushButton button(QStringLiteral("退出"));
    layout.addWidget(&label);
    layout.addWidget(&button);
    QObject::connect(&button, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(400, 300);
    return dialog.exec();
}
