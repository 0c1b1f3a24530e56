/*
 * Drives TSaveDialog through Qt's own widget-based QFileDialog, or through a hook that answers in
 * the dialog's place. Execute blocks in a modal loop until the dialog closes, so a test first arms
 * OnDialog with what the user would do and then calls Execute; the action runs inside that loop.
 * Results are read back from Execute's return value and FileName. init gives each test function
 * and data row a fresh folder and a newly configured dialog.
 */
#include "TSaveDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Runs `act` on the file dialog as soon as Execute has shown it.
void OnDialog(std::function<void(QFileDialog *)> act) {
    // The timer has no parent and frees itself once it has found the dialog. It ticks in whichever
    // event loop is running, which is why it must be started before Execute is called.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Null while no modal window is up, and also when the modal window is something other than
        // a file dialog; in both cases the next tick looks again.
        if (!dialog)
            return;
        // Stopped before act runs: act can process events itself, as QTRY_COMPARE does, and
        // another tick would then start act a second time.
        timer->stop();
        // Deleted later, since this lambda belongs to a connection of the timer that is still
        // emitting.
        timer->deleteLater();
        act(dialog);
        // A failed check returns early: never leave the dialog open.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

QLineEdit *NameBox(QFileDialog *dialog) {
    // This is the object name Qt gives the name field of its widget dialog. A native dialog has no
    // such child, so the tests rely on DontUseNativeDialog.
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void TypeAndEnter(QFileDialog *dialog, const QString &typed) {
    QLineEdit *box = NameBox(dialog);
    box->setFocus();
    // Set, not typed key by key: the name completer's popup would take the
    // Enter.
    box->setText(typed);
    QTest::keyClick(box, Qt::Key_Return);
}

void MakeFile(const QString &path) {
    QFile file(path);
    // A failed QVERIFY in a helper marks the test as failed but returns from the helper alone; the
    // calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsItsSettings();
    void typedNameBecomesFullPath_data();
    void typedNameBecomesFullPath();
    void cancelKeepsFileName();
    void offersRememberedPathNextTime();
    void filterMatchesTxtInAnyCase();
    void hookAnswersInsteadOfDialog();

private:
    void Configure();

    QTemporaryDir *FDir = nullptr;
    TSaveDialog *FDialog = nullptr;
};

void TestSaveDialog::init() {
    FDir = new QTemporaryDir;
    QVERIFY(FDir->isValid());
    FDialog = new TSaveDialog;
    // Comes last because it needs both the folder's path and the dialog object.
    Configure();
}

void TestSaveDialog::cleanup() {
    // The hook is set through a free function and outlives FDialog. hookAnswersInsteadOfDialog
    // installs one that refers to its local variables, which are gone by now.
    SetSaveDialogHook({});
    delete FDialog;
    delete FDir;
}

void TestSaveDialog::Configure() {
    FDialog->SetDefaultExt(QStringLiteral("txt"));
    FDialog->SetFileName(QStringLiteral("todolist.txt"));
    // The part before the bar is the label shown in the type box, the part after it the pattern.
    // The pattern is upper case, yet lower-case names have to match it too.
    FDialog->SetFilter(QStringLiteral("Text files (*.txt)|*.TXT"));
    FDialog->SetTitle(QStringLiteral("Export to Text file"));
    FDialog->SetInitialDir(FDir->path());
}

void TestSaveDialog::showsItsSettings() {
    // Shows that the checks below ran. Without it, an Execute that returned false without opening
    // a dialog would pass.
    bool seen = false;
    OnDialog([&](QFileDialog *dialog) {
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export to Text file"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog->isSizeGripEnabled());
        QCOMPARE(QDir(dialog->directory()), QDir(FDir->path()));
        QCOMPARE(NameBox(dialog)->text(), QStringLiteral("todolist.txt"));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QCOMPARE(types->count(), 1);
        QCOMPARE(types->currentText(), QStringLiteral("Text files (*.txt)"));
        // The dialog offers no read-only check box of any kind.
        QVERIFY(dialog->findChildren<QCheckBox *>().isEmpty());
        dialog->reject();
    });
    QVERIFY(!FDialog->Execute());
    QVERIFY(seen);
}

void TestSaveDialog::typedNameBecomesFullPath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // relative to the dialog's folder
    // An empty typed text stands for pressing Return on the name already offered.
    QTest::newRow("offered name") << QString() << "todolist.txt";
    QTest::newRow("no extension gets .txt") << "notes"
                                            << "notes.txt";
    QTest::newRow("upper-case extension kept") << "notes.TXT"
                                               << "notes.TXT";
    QTest::newRow("other extension kept") << "report.md"
                                          << "report.md";
    QTest::newRow("existing file, no question") << "old.txt"
                                                << "old.txt";
}

void TestSaveDialog::typedNameBecomesFullPath() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // Made for each row, though the "existing file" row is the one that needs it: there Execute
    // has to return true with no further window to answer.
    MakeFile(FDir->filePath(QStringLiteral("old.txt")));
    OnDialog([&](QFileDialog *dialog) {
        if (typed.isEmpty())
            QTest::keyClick(NameBox(dialog), Qt::Key_Return);
        else
            TypeAndEnter(dialog, typed);
    });
    QVERIFY(FDialog->Execute());
    QCOMPARE(FDialog->FileName(), FDir->filePath(expected));
}

void TestSaveDialog::cancelKeepsFileName() {
    OnDialog([](QFileDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QVERIFY(!FDialog->Execute());
    QCOMPARE(FDialog->FileName(), QStringLiteral("todolist.txt"));
    QCOMPARE(QDir(FDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), {});
}

void TestSaveDialog::offersRememberedPathNextTime() {
    const QString sub = FDir->filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(sub));
    // The typed text is an absolute path outside the initial folder and has no extension, so both
    // the folder and ".txt" show in the result.
    OnDialog([&](QFileDialog *dialog) { TypeAndEnter(dialog, sub + QStringLiteral("/mine")); });
    QVERIFY(FDialog->Execute());
    QCOMPARE(FDialog->FileName(), sub + QStringLiteral("/mine.txt"));

    OnDialog([&](QFileDialog *dialog) {
        // The remembered full path is split again: its folder takes precedence over the initial
        // folder from Configure, and the bare name goes into the name box.
        QCOMPARE(QDir(dialog->directory()), QDir(sub));
        QCOMPARE(NameBox(dialog)->text(), QStringLiteral("mine.txt"));
        dialog->reject();
    });
    QVERIFY(!FDialog->Execute());
    QCOMPARE(FDialog->FileName(), sub + QStringLiteral("/mine.txt"));
}

void TestSaveDialog::filterMatchesTxtInAnyCase() {
    // "etxt" ends in the right letters but lacks the dot, so a match on the ending alone would
    // wrongly list it.
    for (const char *name : {"a.txt", "B.TXT", "c.Txt", "d.md", "etxt"})
        MakeFile(FDir->filePath(QLatin1String(name)));
    QStringList shown;
    OnDialog([&](QFileDialog *dialog) {
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        const auto listed = [view] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex index = view->model()->index(row, 0, root);
                // A name that the filter rejects may be hidden or merely greyed out; it counts as
                // listed if it is neither.
                if (!view->isRowHidden(row) && (view->model()->flags(index) & Qt::ItemIsEnabled))
                    names << index.data().toString();
            }
            names.sort();
            return names;
        };
        // QFileSystemModel reads folders in the background, so the list fills up after the dialog
        // opens. The sort goes by character code, which puts "B.TXT" before "a.txt".
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"B.TXT", "a.txt", "c.Txt"}), 5000);
        shown = listed();
        dialog->reject();
    });
    QVERIFY(!FDialog->Execute());
    QCOMPARE(shown.size(), 3);
}

void TestSaveDialog::hookAnswersInsteadOfDialog() {
    QList<TSaveDialogRequest> asked;
    // Captured by reference, so the assignment further down changes what the installed hook
    // replies.
    std::optional<QString> answer = QStringLiteral("notes");
    SetSaveDialogHook([&](const TSaveDialogRequest &request) {
        asked << request;
        return answer;
    });
    QVERIFY(FDialog->Execute());
    QCOMPARE(FDialog->FileName(), FDir->filePath(QStringLiteral("notes.txt")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].Title, QStringLiteral("Export to Text file"));
    QCOMPARE(asked[0].FileName, QStringLiteral("todolist.txt"));
    QCOMPARE(QDir(asked[0].Directory), QDir(FDir->path()));

    // No value means cancelled: Execute returns false and the path from the first call stays,
    // split into folder and name for the hook.
    answer = std::nullopt;
    QVERIFY(!FDialog->Execute());
    QCOMPARE(FDialog->FileName(), FDir->filePath(QStringLiteral("notes.txt")));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].FileName, QStringLiteral("notes.txt"));
    QCOMPARE(QDir(asked[1].Directory), QDir(FDir->path()));
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
