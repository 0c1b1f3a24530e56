#include "FormFixture.h"
#include "TestFiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

namespace {
QString StoreFile() {
    return TRegistry::FileName(HKEY_LOCAL_MACHINE);
}

QByteArray Dword(const char *name, quint32 value) {
    return "\"" + QByteArray(name) +
           "\"=dword:" + QByteArray::number(value, 16).rightJustified(8, '0') + "\n";
}

const QByteArray Options = Dword("sortlist1", 0) + Dword("stayontop", 1);

QByteArray Store(const QByteArray &mainValues, const QByteArray &lists = {}) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n" + mainValues + "\n" + lists;
}

QByteArray List(int i, const QByteArray &values) {
    return "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\" + QByteArray::number(i) + "]\n" + values +
           "\n";
}

// The window against the right edge of the screen, 28 pixels above its foot;
// one larger than the screen made to fit it (as far as the window's minimum
// size of 200 by 350 allows), its title bar on the screen.
QRect Corner(QSize size) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    size = QSize(qMax(200, qMin(size.width(), screen.width())),
                 qMax(350, qMin(size.height(), screen.height() - 28)));
    return {QPoint(qMax(0, screen.width() - size.width()),
                   qMax(0, screen.height() - size.height() - 28)),
            size};
}
} // namespace

// Stores whose values a load cannot take as they stand.
class TestStoreLoad : public QObject {
    Q_OBJECT
private slots:
    void unreadableNameAddsNoList_data();
    void unreadableNameAddsNoList();
    void unreachableBoundsGoToTheCorner_data();
    void unreachableBoundsGoToTheCorner();
};

void TestStoreLoad::unreadableNameAddsNoList_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("name is a number")
        << QByteArray("\"Name\"=dword:00000001\n") << "Invalid data type for 'Name'";
    QTest::newRow("name is binary")
        << QByteArray("\"Name\"=hex:41,42\n") << "Invalid data type for 'Name'";
}

// The load reads a list's name before it adds its row, so a name of the
// wrong type leaves no unnamed list behind for the next save to store.
void TestStoreLoad::unreadableNameAddsNoList() {
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), Store(Dword("No Lists", 2) + Dword("Left", 100) + Dword("Top", 50) +
                                     Dword("Width", 203) + Dword("Height", 412) + Options,
                                 List(0, "\"Name\"=\"A\"\n" + Dword("Tasks", 1) + "\"0\"=\"a\"") +
                                     List(1, name + Dword("Tasks", 0))));
    {
        FormFixture f(home.path());
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].Text, message);
        QCOMPARE(f.lists(), QStringList{"A"});
        f.form->Close();
    }
    FormFixture f(home.path());
    QCOMPARE(f.lists(), QStringList{"A"});
}

void TestStoreLoad::unreachableBoundsGoToTheCorner_data() {
    QTest::addColumn<QByteArray>("bounds");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    const QByteArray size = Dword("Width", 0xffffffff) + Dword("Height", 400);
    QTest::newRow("left at the largest integer")
        << Dword("Left", 0x7fffffff) + Dword("Top", 50) + size << QSize(200, 400) << QString();
    QTest::newRow("left at the smallest integer")
        << Dword("Left", 0x80000000) + Dword("Top", 50) + size << QSize(200, 400) << QString();
    QTest::newRow("top at the largest integer")
        << Dword("Left", 100) + Dword("Top", 0x7fffffff) + size << QSize(200, 400) << QString();
    QTest::newRow("top at the smallest integer")
        << Dword("Left", 100) + Dword("Top", 0x80000000) + size << QSize(200, 400) << QString();
    QTest::newRow("both at the limits, largest size")
        << Dword("Left", 0x7fffffff) + Dword("Top", 0x80000000) + Dword("Width", 0x7fffffff) +
               Dword("Height", 0x7fffffff)
        << QSize(600, 600) << QString();
    // The title bar must be on the screen, not only some part of it.
    QTest::newRow("title bar partly above the screen")
        << Dword("Left", 100) + Dword("Top", 0xfffffff6) + Dword("Width", 203) +
               Dword("Height", 412)
        << QSize(203, 412) << QString();
    QTest::newRow("title bar all but a corner off the left")
        << Dword("Left", 0xffffff47) + Dword("Top", 50) + Dword("Width", 203) +
               Dword("Height", 412)
        << QSize(203, 412) << QString();
    // Saved at a smaller scale (or on a larger screen), the window is larger
    // than the screen: in the corner it must still start on the screen.
    QTest::newRow("larger than the screen, off it")
        << Dword("Left", 5000) + Dword("Top", 206) + Dword("Width", 590) + Dword("Height", 566)
        << QSize(590, 566) << QString();
    // The load stops at the missing width: the left edge read before it
    // must not leave the window out of reach.
    QTest::newRow("far left, then no width") << Dword("Left", 0x7fffffff) + Dword("Top", 50)
                                             << QSize(203, 412) << "Failed to get data for 'Width'";
}

void TestStoreLoad::unreachableBoundsGoToTheCorner() {
    QFETCH(QByteArray, bounds);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    WriteFile(StoreFile(), Store(Dword("No Lists", 0) + bounds + Options));
    FormFixture f(home.path());
    QCOMPARE(f.messages.size(), size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty())
        QCOMPARE(f.messages[0].Text, message);
    QCOMPARE(f.form->Bounds(), Corner(size));
    QTRY_COMPARE(f.form->frameGeometry(), Corner(size));
}

QTEST_MAIN(TestStoreLoad)
#include "tst_storeload.moc"
