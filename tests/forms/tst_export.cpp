/*
 * Drives the export menu item of a real main window and checks the bytes written, the save
 * dialog's settings and requests, and what a failed export leaves behind. Hooks answer the save
 * dialog and record the message boxes, so a test gives a path, exports, and then looks at the disk
 * and the records. The failure cases compare the old file and its folder before and after, using
 * full or read-only disks, a file size limit and permission bits. Where root would get past those
 * bits, the program starts itself again as an unprivileged child and reads that child's output.
 */
#include "Dialogs.h"
#include "TSaveDialog.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The example of the manual: Home with two tasks, Work with one.
static const QList<QByteArrayList> Example = {{"Home", "Paint fence", "Call plumber"},
                                              {"Work", "Send report"}};
// A list is its name between hyphens, one line for each task, then a line with a single space, all
// ended by CR LF. Home takes 8 + 13 + 14 + 3 = 38 bytes and Work 8 + 13 + 3 = 24, which gives the
// 62 bytes of the first data row.
static const QByteArray ExampleText = "-Home-\r\nPaint fence\r\nCall plumber\r\n \r\n"
                                      "-Work-\r\nSend report\r\n \r\n";
static const QByteArray OldContent = "old content, kept after a failure\n";
// The same number is written out in the setpriv arguments of deniedWriteKeepsOldFile; the two must
// agree, or the child would not own the files handed to it.
static const uid_t Nobody = 65534;

namespace {
// One message box as the program asked for it.
struct TShownBox {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton DefaultButton;
    QMessageBox::StandardButton EscapeButton;
};

// Each list: its name first, then its tasks.
void AddLists(TForm1 *form, const QList<QByteArrayList> &lists) {
    // An inner list must hold at least its name, since first() needs an element. A list with the
    // name alone, such as {"-a"}, makes a row without tasks.
    for (const QByteArrayList &list : lists) {
        TListItem *row = form->ListView1->Items()->Add();
        row->SetCaption(list.first());
        for (qsizetype i = 1; i < list.size(); ++i)
            row->SubItems().Add(list[i]);
    }
}

// A file that cannot be read gives a text naming the path instead of empty bytes. Otherwise a
// missing file would pass for the empty one that the "no lists" row expects.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + path.toUtf8() + ">";
    return file.readAll();
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // QFile buffers what it is given, so a full disk may show only at the flush; the result is
    // true only when that worked too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Which file it is, whose and who may use it: "inode uid:gid mode".
QByteArray Identity(const QString &path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return "<no file " + path.toUtf8() + ">";
    // The inode tells a file left alone from a new one with the same bytes. The mask drops the
    // file type bits, so a regular file with rights 0640 ends in "640".
    return QByteArray::number(static_cast<qulonglong>(info.st_ino)) + ' ' +
           QByteArray::number(info.st_uid) + ':' + QByteArray::number(info.st_gid) + ' ' +
           QByteArray::number(info.st_mode & 07777, 8);
}

// Fills the file system that holds dir until a write fails; the bytes
// written.
qint64 FillDisk(const QString &dir) {
    const int fd = open(QFile::encodeName(dir + QStringLiteral("/filler")).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The caller asks for more than 0 bytes, so -1 fails its check just as a disk with no room for
    // the filler does.
    if (fd < 0)
        return -1;
    const QByteArray block(4096, 'f');
    qint64 total = 0;
    // The bound stops the loop after about 410 MB (100000 blocks of 4096 bytes) should the disk be
    // larger than expected. A short write still counts and the loop goes on; only a write that
    // stores nothing ends it.
    for (int i = 0; i < 100000; ++i) {
        const ssize_t written = write(fd, block.constData(), block.size());
        if (written <= 0)
            break;
        total += written;
    }
    close(fd);
    return total;
}

QStringList Entries(const QString &dir) {
    // Hidden entries are included so that a leftover temporary file with a leading dot is seen
    // too. Sorting by name lets two listings be compared directly.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The main window with the save dialog answering `answer` (nullopt cancels)
// and message boxes recorded instead of shown.
class TExportRun {
public:
    TExportRun() {
        Form = new TForm1;
        // Both hooks are global and capture this object, so only one run can be in use at a time,
        // and it must stay where it was built.
        SetSaveDialogHook([this](const TSaveDialogRequest &request) {
            Requests << request;
            return Answer;
        });
        SetMessageBoxHook([this](const TMessageBoxRequest &r) {
            Boxes << TShownBox{r.Caption, r.Text,          r.Icon,
                               r.Buttons, r.DefaultButton, r.EscapeButton};
            return QMessageBox::Ok;
        });
    }
    // The hooks come off first: left in place, the next dialog or message box would call into a
    // destroyed object.
    ~TExportRun() {
        SetSaveDialogHook({});
        SetMessageBoxHook({});
        delete Form;
    }
    // Exports through the menu item, as the user's command does.
    void Export(std::optional<QString> answer) {
        // The hook reads Answer while Click is running, so it has to be set before. The tests look
        // at the file and the records as soon as this returns.
        Answer = std::move(answer);
        Form->ExporttoaTextFile1->Click();
    }

    TForm1 *Form;
    std::optional<QString> Answer;
    QList<TSaveDialogRequest> Requests;
    QList<TShownBox> Boxes;
};

void VerifyOneIoError(const QList<TShownBox> &boxes) {
    // The count is checked first because the lines below index the first box. A failed QCOMPARE
    // returns only from this helper: the test is marked as failed, but its caller carries on.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].Caption, QStringLiteral("Error"));
    QCOMPARE(boxes[0].Text, QStringLiteral("File I/O error."));
    QCOMPARE(boxes[0].Icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(boxes[0].DefaultButton, QMessageBox::Ok);
    QCOMPARE(boxes[0].EscapeButton, QMessageBox::Ok);
}

// The child half of the cases that need an unprivileged user: exports the
// example to `path` and prints each message box as "caption|text".
int ExportAsChild(const char *path) {
    // The exit code is 0 whatever the export did; the parent judges by the printed lines. One I/O
    // error prints "Error|File I/O error.", and no box prints nothing.
    TExportRun run;
    AddLists(run.Form, Example);
    run.Export(QString::fromLocal8Bit(path));
    for (const TShownBox &box : run.Boxes)
        printf("%s|%s\n", qPrintable(box.Caption), qPrintable(box.Text));
    return 0;
}
} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writesListsByteForByte_data();
    void writesListsByteForByte();
    void replacesExistingFileWithoutQuestion();

    void saveDialogSettings();
    void dialogOffersLastPathAndAppendsExtension();
    void cancelWritesNothingAndShowsNothing();

    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void fullOrReadOnlyDiskKeepsOldFile_data();
    void fullOrReadOnlyDiskKeepsOldFile();
    void deniedWriteKeepsOldFile_data();
    void deniedWriteKeepsOldFile();

private:
    QTemporaryDir *FDir = nullptr;
    TExportRun *FRun = nullptr;
    // Where a test mounted a tmpfs, or empty; cleanup unmounts it even when the test stopped
    // halfway.
    QString FMounted;
};

// Qt Test calls this before each data row as well, so every row gets an empty folder and a new
// window.
void TestExport::init() {
    FDir = new QTemporaryDir;
    QVERIFY(FDir->isValid());
    FRun = new TExportRun;
}

void TestExport::cleanup() {
    delete FRun;
    FRun = nullptr;
    // Unmounting comes before the chmod and the removal: a read-only mount would refuse both, and
    // a mount point cannot be removed. MNT_DETACH takes it out of the tree even while something
    // still has it open.
    if (!FMounted.isEmpty())
        umount2(QFile::encodeName(FMounted).constData(), MNT_DETACH);
    FMounted.clear();
    // Give back write permission where a case took it away, so the folder
    // can be removed.
    QProcess::execute(QStringLiteral("chmod"),
                      {QStringLiteral("-R"), QStringLiteral("u+rwX"), FDir->path()});
    delete FDir;
}

// ---- The file's bytes ------------------------------------------------------

void TestExport::writesListsByteForByte_data() {
    QTest::addColumn<QList<QByteArrayList>>("lists");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("two lists, 62 bytes") << Example << false << ExampleText;
    // The file must exist although it is empty, and Entries has to show it.
    QTest::newRow("no lists, 0 bytes") << QList<QByteArrayList>{} << false << QByteArray("");
    QTest::newRow("list without tasks") << QList<QByteArrayList>{{"Empty"}, {"Next", "x"}} << false
                                        << QByteArray("-Empty-\r\n \r\n-Next-\r\nx\r\n \r\n");
    QTest::newRow("empty name") << QList<QByteArrayList>{{"", "t"}} << false
                                << QByteArray("--\r\nt\r\n \r\n");
    // An empty task is a bare CR LF, while the separator has a space before it, so the two can be
    // told apart in the text.
    QTest::newRow("empty tasks beside the separator")
        << QList<QByteArrayList>{{"L", "", "x", ""}} << false
        << QByteArray("-L-\r\n\r\nx\r\n\r\n \r\n");
    QTest::newRow("hyphens at the ends of names")
        << QList<QByteArrayList>{{"-a"}, {"b-"}, {"-"}} << false
        << QByteArray("--a-\r\n \r\n-b--\r\n \r\n---\r\n \r\n");
    QTest::newRow("spaces and tabs kept") << QList<QByteArrayList>{{" n ", "\tt  "}} << false
                                          << QByteArray("- n -\r\n\tt  \r\n \r\n");
    // The expected order is not that of the bytes, where "Alpha" would come before "alpha". Tasks
    // move along with their list.
    QTest::newRow("sorted lists in pane order")
        << QList<QByteArrayList>{{"beta", "b1"}, {"Alpha", "A1", "A2"}, {"alpha"}} << true
        << QByteArray("-alpha-\r\n \r\n-Alpha-\r\nA1\r\nA2\r\n \r\n-beta-\r\nb1\r\n \r\n");
    // The bytes ff fe are not valid UTF-8, so a trip through QString would replace them; the row
    // passes only if the export writes the stored bytes as they are.
    QTest::newRow("bytes outside ASCII unchanged")
        << QList<QByteArrayList>{{"Caf\xc3\xa9", "\xe2\x82\xac 5", "raw \xff\xfe byte"}} << false
        << QByteArray("-Caf\xc3\xa9-\r\n\xe2\x82\xac 5\r\nraw \xff\xfe byte\r\n \r\n");
}

void TestExport::writesListsByteForByte() {
    QFETCH(QList<QByteArrayList>, lists);
    QFETCH(bool, sorted);
    QFETCH(QByteArray, expected);
    AddLists(FRun->Form, lists);
    if (sorted)
        FRun->Form->Sorted1->Click();
    // Set here and compared after the export, which must not move the current list.
    CurrentList = 0;

    const QString path = FDir->filePath(QStringLiteral("out.txt"));
    FRun->Export(path);
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(FRun->Boxes.size(), 0);
    QCOMPARE(Entries(FDir->path()), QStringList{QStringLiteral("out.txt")});
    QCOMPARE(CurrentList, 0);
    QCOMPARE(FRun->Form->ListView1->Items()->Count(), lists.size());
}

void TestExport::replacesExistingFileWithoutQuestion() {
    const QString path = FDir->filePath(QStringLiteral("out.txt"));
    // Much longer than the 62 bytes of the new text, so a file overwritten without being cut short
    // would show leftover bytes.
    QVERIFY(WriteFile(path, QByteArray(5000, 'o')));
    // With the common umask of 022 a newly made file would get 0644, so 0640 shows that the rights
    // were carried over.
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0640), 0);
    AddLists(FRun->Form, Example);
    FRun->Export(path);
    QCOMPARE(ReadAll(path), ExampleText);
    QCOMPARE(FRun->Boxes.size(), 0);
    QCOMPARE(Entries(FDir->path()), QStringList{QStringLiteral("out.txt")});
    // The replaced file keeps who may read it.
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
}

// ---- The save dialog -------------------------------------------------------

void TestExport::saveDialogSettings() {
    const TSaveDialog *dialog = FRun->Form->SaveDialog1;
    QCOMPARE(dialog->parent(), FRun->Form);
    QCOMPARE(dialog->DefaultExt(), QStringLiteral("txt"));
    QCOMPARE(dialog->FileName(), QStringLiteral("todolist.txt"));
    QCOMPARE(dialog->Filter(), QStringLiteral("Text files (*.txt)|*.TXT"));
    QCOMPARE(dialog->FilterIndex(), 1);
    // The dialog's title before any export; the requests recorded in the next test carry "Export
    // to Text file" instead.
    QCOMPARE(dialog->Title(), QStringLiteral("Save to Text File"));
    QCOMPARE(dialog->InitialDir(), QString());
    QCOMPARE(dialog->Options(), TOpenOptions(ofHideReadOnly) | ofEnableSizing);
    QCOMPARE(FRun->Form->ExporttoaTextFile1->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_F));
}

void TestExport::dialogOffersLastPathAndAppendsExtension() {
    AddLists(FRun->Form, Example);
    FRun->Export(FDir->filePath(QStringLiteral("notes")));
    const QString written = FDir->filePath(QStringLiteral("notes.txt"));
    QCOMPARE(ReadAll(written), ExampleText);
    QCOMPARE(FRun->Form->SaveDialog1->FileName(), written);

    // Cancelled on purpose: this export serves only to record what the dialog offers after a
    // successful one. The full path kept in FileName arrives split into the name "notes.txt" and
    // its folder.
    FRun->Export(std::nullopt);
    QCOMPARE(FRun->Requests.size(), 2);
    QCOMPARE(FRun->Requests[0].Title, QStringLiteral("Export to Text file"));
    QCOMPARE(FRun->Requests[0].FileName, QStringLiteral("todolist.txt"));
    QCOMPARE(FRun->Requests[1].Title, QStringLiteral("Export to Text file"));
    QCOMPARE(FRun->Requests[1].FileName, QStringLiteral("notes.txt"));
    QCOMPARE(QDir(FRun->Requests[1].Directory), QDir(FDir->path()));
}

void TestExport::cancelWritesNothingAndShowsNothing() {
    AddLists(FRun->Form, Example);
    // The offered name has no folder, so a file wrongly written under it would land in the current
    // directory, where Entries looks below.
    QVERIFY(QDir::setCurrent(FDir->path()));
    FRun->Export(std::nullopt);
    FRun->Export(std::nullopt);
    QCOMPARE(FRun->Requests.size(), 2);
    QCOMPARE(FRun->Requests[1].FileName, QStringLiteral("todolist.txt"));
    QCOMPARE(FRun->Form->SaveDialog1->FileName(), QStringLiteral("todolist.txt"));
    QCOMPARE(FRun->Boxes.size(), 0);
    QCOMPARE(Entries(FDir->path()), QStringList{});
    // The process leaves the folder before cleanup removes it.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
}

// ---- Failures --------------------------------------------------------------

// A path that cannot be written: nothing is created, and a folder in the
// file's place stays as it is.
void TestExport::failureKeepsOldFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("name of a folder") << "folder";
}

void TestExport::failureKeepsOldFile() {
    QFETCH(QString, kind);
    QString target = FDir->filePath(QStringLiteral("out.txt"));
    if (kind == QLatin1String("missing"))
        target = FDir->filePath(QStringLiteral("missing/out.txt"));
    else
        QVERIFY(QDir().mkpath(target));
    // Taken after mkpath, so a folder standing in the file's place is part of the listing that
    // must not change.
    const QStringList before = Entries(FDir->path());
    AddLists(FRun->Form, Example);
    FRun->Export(target);

    VerifyOneIoError(FRun->Boxes);
    QCOMPARE(Entries(FDir->path()), before);
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(QFileInfo(target).path()));
    else
        QVERIFY(QFileInfo(target).isDir());
}

// A disk that is full before the export or fills up during it, and one
// mounted read-only: the export fails before anything replaces the old
// file, which keeps its bytes, owner and mode, and no temporary file is
// left. The text either fits in one write or is larger than the free space.
// A small tmpfs needs root to mount (CI runs the tests as root); without
// root the file size limit stands in for a full disk, as writes past it
// fail as they do on one.
void TestExport::fullOrReadOnlyDiskKeepsOldFile_data() {
    QTest::addColumn<QString>("disk");
    QTest::addColumn<bool>("largeText");
    QTest::newRow("tmpfs full before the export") << "full" << false;
    QTest::newRow("tmpfs filling up during it") << "tmpfs" << true;
    QTest::newRow("tmpfs mounted read-only") << "read-only" << false;
    QTest::newRow("file size limit reached before it") << "limit 0" << false;
    QTest::newRow("file size limit reached during it") << "limit 64k" << true;
}

void TestExport::fullOrReadOnlyDiskKeepsOldFile() {
    QFETCH(QString, disk);
    QFETCH(bool, largeText);
    const bool limit = disk.startsWith(QLatin1String("limit"));
    QString dir = FDir->path();
    if (!limit) {
        if (geteuid() != 0)
            QSKIP("Mounting a tmpfs needs root; the file size limit rows stand for a full disk");
        // Mounted below the test's folder, so that the last export of this test can go to FDir
        // itself, on a disk with room.
        dir = FDir->filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(dir));
        const QByteArray where = QFile::encodeName(dir);
        QVERIFY2(mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") == 0, strerror(errno));
        FMounted = dir;
    }
    const QString target = dir + QStringLiteral("/out.txt");
    QVERIFY(WriteFile(target, OldContent));
    QCOMPARE(chmod(QFile::encodeName(target).constData(), 0640), 0);
    // The export runs as root here, so a file it made anew would belong to root and Identity would
    // differ.
    if (geteuid() == 0)
        QCOMPARE(chown(QFile::encodeName(target).constData(), Nobody, Nobody), 0);
    if (disk == QLatin1String("full"))
        QVERIFY(FillDisk(dir) > 0);
    if (disk == QLatin1String("read-only"))
        QVERIFY2(mount(nullptr, QFile::encodeName(dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0,
                 strerror(errno));
    // Both records are taken after the disk was filled or remounted, so they include the filler
    // file and whatever else the setup changed.
    const QByteArray identity = Identity(target);
    const QStringList before = Entries(dir);

    // A list of 40 tasks in one write, or far more text than 64 KiB.
    QByteArrayList tasks{"Groceries"};
    // With its heading and separator this list makes 13 + 351 + 3 = 367 bytes; the large text
    // below has over 524288, eight times the 64 KiB of the disk or the limit.
    for (int i = 1; i <= 40; ++i)
        tasks << "Task " + QByteArray::number(i);
    if (largeText)
        tasks = {"big", QByteArray(256 * 1024, 'x'), QByteArray(256 * 1024, 'y')};
    AddLists(FRun->Form, QList<QByteArrayList>{tasks});
    if (limit) {
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // without root's rights.
        small.rlim_cur = disk == QLatin1String("limit 0") ? 0 : 64 * 1024;
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the export can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        FRun->Export(target);
        // Restored before any check, as the limit holds for the whole process and would also stop
        // the next export and a test log written to a file.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        FRun->Export(target);
    }

    VerifyOneIoError(FRun->Boxes);
    QCOMPARE(ReadAll(target), OldContent);
    QCOMPARE(Identity(target), identity);
    QCOMPARE(Entries(dir), before);
    // A failed export leaves nothing pending: the next one, elsewhere, works.
    FRun->Boxes.clear();
    const QString good = FDir->filePath(QStringLiteral("good.txt"));
    FRun->Export(good);
    QCOMPARE(FRun->Boxes.size(), 0);
    // The window still holds the same lists, so the file starts with "-Groceries-" or "-big-".
    QVERIFY(ReadAll(good).startsWith("-" + tasks.first() + "-\r\n"));
}

// Cases that need a user without root's rights: root may write any file.
// As root they run in a child process as the unprivileged user "nobody".
void TestExport::deniedWriteKeepsOldFile_data() {
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileExists");
    // The folder's rights alone would allow replacing this file by a rename, yet the export has to
    // refuse. In the next row the file itself could be written, but nothing can be created beside
    // it, and that must end in the error as well.
    QTest::newRow("read-only file") << false << true << true;
    QTest::newRow("writable file in a read-only folder") << true << false << true;
    QTest::newRow("new file in a read-only folder") << true << false << false;
}

void TestExport::deniedWriteKeepsOldFile() {
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileExists);
    const bool root = geteuid() == 0;
    if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("Running as root without setpriv: cannot run this case as an unprivileged user");
    const QString dir = FDir->filePath(QStringLiteral("case"));
    const QString target = dir + QStringLiteral("/out.txt");
    QVERIFY(QDir().mkpath(dir));
    if (fileExists) {
        QVERIFY(WriteFile(target, OldContent));
        QCOMPARE(chmod(QFile::encodeName(target).constData(), fileWritable ? 0644 : 0444), 0);
    }
    // Done last: once the folder is read-only, a user without root's rights can no longer create
    // the file in it.
    QCOMPARE(chmod(QFile::encodeName(dir).constData(), folderWritable ? 0755 : 0555), 0);
    const QStringList before = Entries(dir);

    QByteArray shown;
    if (root) {
        // "nobody" owns the file and, where writable, the folder: only the
        // permission bits stand in its way.
        QCOMPARE(chmod(QFile::encodeName(FDir->path()).constData(), 0755), 0);
        if (fileExists)
            QCOMPARE(chown(QFile::encodeName(target).constData(), Nobody, Nobody), 0);
        if (folderWritable)
            QCOMPARE(chown(QFile::encodeName(dir).constData(), Nobody, Nobody), 0);
        QProcess child;
        // Only standard output is captured, since it has to equal the expected line exactly;
        // warnings go through to the test's own error output.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--export-as-child"), target});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        shown = child.readAllStandardOutput();
    } else {
        AddLists(FRun->Form, Example);
        FRun->Export(target);
        // Written in the child's format, so that the comparison below serves both branches.
        for (const TShownBox &box : FRun->Boxes)
            shown += box.Caption.toUtf8() + '|' + box.Text.toUtf8() + '\n';
        VerifyOneIoError(FRun->Boxes);
    }
    QCOMPARE(shown, QByteArray("Error|File I/O error.\n"));
    QCOMPARE(Entries(dir), before);
    if (fileExists)
        QCOMPARE(ReadAll(target), OldContent);
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The child must be caught before Qt Test sees the arguments, as it would reject the unknown
    // option. The QApplication comes first because the child builds a window too.
    if (argc == 3 && qstrcmp(argv[1], "--export-as-child") == 0)
        return ExportAsChild(argv[2]);
    TestExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
