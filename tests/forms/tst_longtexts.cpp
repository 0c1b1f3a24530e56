#include "FormFixture.h"

#include <QTemporaryDir>

namespace {
// A text of n characters that shows where it was cut: no two of its long
// prefixes are equal, and it ends in a character outside ASCII.
QString Text(int n) {
    QString text;
    text.reserve(n);
    for (int i = 0; i < n; ++i)
        text += QChar(i + 1 == n ? 0xe9 : 'a' + (i / 7 + i) % 26);
    return text;
}

// Opens the in-place editor on a row that is there and accepts it with Enter,
// as clicking its caption and pressing Enter does.
bool AcceptUnchanged(TListView *view, int row) {
    view->Items()->Item(row)->EditCaption();
    QLineEdit *editor = FormFixture::editor();
    if (!editor)
        return false;
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); });
}

// Types a text into the open editor at once and accepts it.
bool Enter(const QString &text) {
    QLineEdit *editor = FormFixture::editor();
    if (!editor)
        return false;
    editor->setText(text);
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); });
}
} // namespace

// Names and tasks of any length, through the editor, a save and a load.
class TestLongTexts : public QObject {
    Q_OBJECT
private slots:
    void textsKeepTheirLength_data();
    void textsKeepTheirLength();
};

void TestLongTexts::textsKeepTheirLength_data() {
    QTest::addColumn<int>("length");
    for (int n : {0, 255, 32767, 32768, 100000})
        QTest::addRow("%d characters", n) << n;
}

void TestLongTexts::textsKeepTheirLength() {
    QFETCH(int, length);
    const QString name = Text(length);
    const QString task = Text(length + 1).mid(1);
    QTemporaryDir home;
    {
        FormFixture f(home.path());
        f.ctrl(Qt::Key_L);
        QVERIFY(Enter(name));
        f.ctrl(Qt::Key_T);
        QVERIFY(Enter(task));
        QCOMPARE(f.lists(), QStringList{name});
        QCOMPARE(f.storedTasks(0), QStringList{task});

        // Opening the editor on each and accepting it changes nothing.
        QVERIFY(AcceptUnchanged(f.form->ListView1, 0));
        QVERIFY(AcceptUnchanged(f.form->listview2, 0));
        QCOMPARE(f.lists(), QStringList{name});
        QCOMPARE(f.storedTasks(0), QStringList{task});
        QCOMPARE(f.shownTasks(), QStringList{task});
        f.form->Close();
        QVERIFY(!f.form->isVisible());
    }
    FormFixture f(home.path());
    QCOMPARE(f.lists(), QStringList{name});
    QCOMPARE(f.storedTasks(0), QStringList{task});
    QVERIFY(AcceptUnchanged(f.form->listview2, 0));
    QCOMPARE(f.storedTasks(0), QStringList{task});
}

QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
