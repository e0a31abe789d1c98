// A window whose sheet is begun as the window is shown, before a window
// manager has placed it (as an application's first alert is), the sheet
// holding a button with a pop-up menu: what sheets-on-screen.sh looks at on
// the screen of a virtual X server.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include "AppKit/Sheet.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Sheet host"));
  window.resize(640, 420);
  auto* behind = new QLabel(QStringLiteral("The window behind the sheet"), &window);
  behind->move(20, 380);

  auto* sheet = new QWidget;
  sheet->setWindowTitle(QStringLiteral("Sheet"));
  sheet->setFixedSize(360, 180);
  auto* text = new QLabel(QStringLiteral("A sheet of the window"), sheet);
  text->move(20, 20);
  auto* choose = new QPushButton(QStringLiteral("Choose"), sheet);
  choose->setGeometry(20, 120, 120, 30);
  auto* menu = new QMenu(choose);
  for (const char* item : {"First choice", "Second choice", "Third choice"})
    menu->addAction(QString::fromLatin1(item));
  choose->setMenu(menu);

  window.show();
  appkit::BeginSheet(sheet, &window);
  return application.exec();
}
