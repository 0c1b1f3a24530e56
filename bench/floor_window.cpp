// The toolkit's floor for start-up: a bare Qt Widgets window with a menu bar
// and two list views, and nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    for (const char *name : {"File", "Lists", "Tasks", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(name))->addAction(QStringLiteral("Item"));
    auto *splitter = new QSplitter(Qt::Vertical, &window);
    auto *model = new QStringListModel(&window);
    for (int i = 0; i < 2; ++i) {
        auto *view = new QTableView(splitter);
        view->setModel(model);
    }
    window.setCentralWidget(splitter);
    window.resize(203, 412);
    window.show();
    return app.exec();
}
