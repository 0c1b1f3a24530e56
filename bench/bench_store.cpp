// In-process benchmarks of the main window on Qt's offscreen platform: the
// store's load and saves at scale, the export, the commands on large lists,
// and the memory a loaded store takes. Prints tab-separated rows:
//   figure  median  unit  floor  floor-median  ratio  target
//
//   bench_store gen FILE LISTS TASKS SORTED [FIRST_TASKS]   writes a store
//   bench_store store RUNS STORE...                           load and saves
//   bench_store export RUNS STORE                             the export
//   bench_store commands RUNS STORE_100K STORE_10K STORE_1M   the commands
//   bench_store longtext RUNS                                 a 10 MB task shown
//   bench_store memory STORE                                  RSS once loaded

#include "Dialogs.h"
#include "TApplication.h"
#include "TSaveDialog.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

// ---- Generated stores ------------------------------------------------------

// A text of 1 to maxLength characters: words of ASCII letters with the odd quote
// or backslash, and in one text of eight some characters outside ASCII.
QByteArray Text(std::mt19937 &rng, int maxLength) {
    static const char *const extra[] = {"é", "ß", "ø", "日本", "Ω", "🙂", "ç", "ё"};
    const int length = std::uniform_int_distribution<int>(1, maxLength)(rng);
    const bool wide = rng() % 8 == 0;
    QByteArray text;
    for (int n = 0; n < length; ++n) {
        const unsigned r = rng() % 64;
        if (wide && r < 4) {
            text += extra[rng() % 8];
        } else if (r < 10) {
            text += ' ';
        } else if (r == 10) {
            text += rng() % 2 ? '"' : '\\';
        } else {
            text += static_cast<char>((r % 2 ? 'a' : 'A') + rng() % 26);
        }
    }
    return text;
}

void Quoted(QByteArray &out, const QByteArray &text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

QByteArray Dword(int value) {
    return "dword:" + QByteArray::number(value, 16).rightJustified(8, '0');
}

// Writes a store as the program keeps it: a header key, then one key per
// list with its name, its number of tasks and one value per task.
int Generate(const QString &path, int lists, int tasks, bool sorted, int firstTasks) {
    std::mt19937 rng(20240601u + lists + tasks);
    QByteArray out = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n";
    out += "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n";
    const std::pair<const char *, int> header[] = {
        {"No Lists", lists}, {"Left", 583}, {"Top", 114},        {"Width", 203},
        {"Height", 412},     {"sortlist1", sorted}, {"stayontop", 1}};
    for (const auto &[name, value] : header)
        out += '"' + QByteArray(name) + "\"=" + Dword(value) + '\n';
    out += '\n';
    qint64 textBytes = 0;
    for (int i = 0; i < lists; ++i) {
        out += "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\" + QByteArray::number(i) + "]\n";
        const QByteArray name = Text(rng, 40);
        out += "\"Name\"=";
        Quoted(out, name);
        const int count = i == 0 && firstTasks >= 0 ? firstTasks : tasks;
        out += "\n\"Tasks\"=" + Dword(count) + '\n';
        textBytes += name.size();
        for (int j = 0; j < count; ++j) {
            const QByteArray text = Text(rng, 300);
            textBytes += text.size();
            out += '"' + QByteArray::number(j) + "\"=";
            Quoted(out, text);
            out += '\n';
        }
        out += '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return 1;
    std::printf("%s: %d lists, %lld bytes of text, %lld bytes of file\n", qPrintable(path), lists,
                static_cast<long long>(textBytes), static_cast<long long>(out.size()));
    return 0;
}

// ---- Timing ----------------------------------------------------------------

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void Row(const QString &figure, double value, const QString &floorName = {},
         double floorValue = 0, const QString &target = {}) {
    const QString ratio =
        floorName.isEmpty() ? QStringLiteral("-") : QString::number(value / floorValue, 'f', 2);
    std::printf("%s\t%.2f\tms\t%s\t%s\t%s\t%s\n", qPrintable(figure), value,
                floorName.isEmpty() ? "-" : qPrintable(floorName),
                floorName.isEmpty() ? "-" : qPrintable(QString::number(floorValue, 'f', 2)),
                qPrintable(ratio), target.isEmpty() ? "-" : qPrintable(target));
    std::fflush(stdout);
}

// Runs setup and then timed, runs + 1 times, and returns the median of the
// timed parts after the first (the warm-up).
double Measure(int runs, const std::function<void()> &setup, const std::function<double()> &timed) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        if (setup)
            setup();
        const double t = timed();
        if (i > 0)
            times.push_back(t);
    }
    return Median(times);
}

double Spawn(const QString &program, const QStringList &args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    process.start(program, args);
    process.waitForFinished(-1);
    return Ms(t);
}

// ---- The main window -------------------------------------------------------

QString StorePath() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("plenwick/HKEY_LOCAL_MACHINE.reg");
}

void PutStore(const QString &store) {
    QDir().mkpath(QFileInfo(StorePath()).absolutePath());
    QFile::remove(StorePath());
    if (!store.isEmpty())
        QFile::copy(store, StorePath());
}

// A main window shown and not yet activated: the store is still unread.
struct Window {
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Tovandleabout> about;

    Window() {
        CurrentList = 0;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        about = std::make_unique<Tovandleabout>();
        ovandleabout = about.get();
        // The store is read when the benchmark says so, not at the activation.
        form->OnActivate = [](TObject *) {};
        form->Show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was never exposed");
    }
    ~Window() {
        // Nothing is saved while the window goes.
        form->OnClose = {};
        form.reset();
        about.reset();
        Form1 = nullptr;
        ovandleabout = nullptr;
    }
    // Activation until the first list's tasks are shown.
    double Load() {
        QElapsedTimer t;
        t.start();
        form->FormActivate(form.get());
        form->ListView1->viewport()->repaint();
        form->listview2->viewport()->repaint();
        return Ms(t);
    }
    // The background save's timer, whose timeout the save follows.
    QTimer *SaveTimer() const { return form->findChild<TTimer *>()->findChild<QTimer *>(); }
};

ino_t Inode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QLineEdit *Editor() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }

// Accepts the open in-place editor with Enter; returns once it is closed.
void Accept() {
    QPointer<QLineEdit> editor(Editor());
    if (!editor)
        qFatal("no editor is open");
    QTest::keyClick(editor.data(), Qt::Key_Return);
    while (editor && editor->isVisible())
        QCoreApplication::processEvents();
}

int Store(int runs, const QStringList &stores) {
    for (const QString &store : stores) {
        const QString name = QFileInfo(store).completeBaseName();
        const QString copy = QFileInfo(StorePath()).absolutePath() + "/floor-copy.reg";
        double load = 0, close = 0, background = 0, backgroundGui = 0;
        {
            std::vector<double> l, c, b, g;
            for (int i = 0; i <= runs; ++i) {
                PutStore(store);
                Window w;
                const double tl = w.Load();
                // What the window does once the lists are shown, before the
                // user could close it.
                Settle();
                TCloseAction action = caHide;
                QElapsedTimer t;
                t.start();
                w.form->FormClose(w.form.get(), action);
                const double tc = Ms(t);
                // The background save, as its timer runs it after a change
                // (the window moved by a pixel; with nothing new to write it
                // writes nothing): the time the GUI thread is held, and the
                // time until the file is replaced. A replaced file is a new
                // file (a new inode).
                w.form->SetLeft(w.form->Left() + 1);
                const ino_t before = Inode(StorePath());
                t.restart();
                QMetaObject::invokeMethod(w.SaveTimer(), "timeout", Qt::DirectConnection);
                const double tg = Ms(t);
                // Polled with sleeps, leaving the cores to the saver.
                while (Inode(StorePath()) == before) {
                    if (t.elapsed() > 60000)
                        qFatal("the background save wrote nothing");
                    QThread::msleep(1);
                }
                const double tb = Ms(t);
                if (i > 0) {
                    l.push_back(tl);
                    c.push_back(tc);
                    b.push_back(tb);
                    g.push_back(tg);
                }
            }
            load = Median(l);
            close = Median(c);
            background = Median(b);
            backgroundGui = Median(g);
        }
        const double cat = Measure(runs, {}, [&] { return Spawn("cat", {store}); });
        const double cp = Measure(runs, [&] { QFile::remove(copy); },
                                  [&] { return Spawn("sh", {"-c", "cp \"$0\" \"$1\" && sync \"$1\"", store, copy}); });
        QFile::remove(copy);
        Row(name + ": load", load, "cat", cat, "< 1000 ms, < 5x");
        Row(name + ": save at close", close, "cp+sync", cp, "< 1000 ms, < 5x");
        Row(name + ": background save, until written", background, "cp+sync", cp, "< 1000 ms, < 5x");
        Row(name + ": background save, GUI thread held", backgroundGui, "cp+sync", cp, "< 16 ms");
    }
    return 0;
}

int Export(int runs, const QString &store) {
    const QString out = QFileInfo(StorePath()).absolutePath() + "/export.txt";
    const QString floorOut = QFileInfo(StorePath()).absolutePath() + "/floor.txt";
    SetSaveDialogHook([&](const TSaveDialogRequest &) { return std::optional<QString>(out); });
    PutStore(store);
    Window w;
    w.Load();
    const double exportMs = Measure(runs, [&] { QFile::remove(out); }, [&] {
        QElapsedTimer t;
        t.start();
        w.form->ExporttoaTextFile1Click(w.form.get());
        return Ms(t);
    });
    QFile file(out);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // The same bytes, written the same way (a whole file replaced) at once.
    const double floorMs = Measure(runs, [&] { QFile::remove(floorOut); }, [&] {
        QElapsedTimer t;
        t.start();
        QSaveFile f(floorOut);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.commit();
        return Ms(t);
    });
    QFile::remove(out);
    QFile::remove(floorOut);
    Row(QFileInfo(store).completeBaseName() + ": export (" +
            QString::number(bytes.size() / 1e6, 'f', 0) + " MB)",
        exportMs, "write", floorMs, "< 3x");
    SetSaveDialogHook({});
    return 0;
}

void Click(TListView *view, int row) {
    view->scrollTo(view->Items()->index(row));
    const QRect r = view->visualRect(view->Items()->index(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

int Commands(int runs, const QString &store100k, const QString &store10k,
             const QString &store1m) {
    const QString target = QStringLiteral("< 16 ms");
    {
        PutStore(store100k);
        Window w;
        w.Load();
        Settle(); // clicks come after the window has shown its lists
        TForm1 *f = w.form.get();
        const auto timedClick = [&](int row) {
            QElapsedTimer t;
            t.start();
            Click(f->ListView1, row);
            f->listview2->viewport()->repaint();
            return Ms(t);
        };
        const double click = Measure(runs, [&] { Click(f->ListView1, 1); },
                                     [&] { return timedClick(0); });
        Row("click on a list of 100,000 tasks", click, {}, 0, target);
        // Leaving that list lets go of its rows.
        const double away = Measure(runs, [&] { Click(f->ListView1, 0); },
                                    [&] { return timedClick(1); });
        Row("click away from that list", away, {}, 0, target);

        std::vector<double> open, accept;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(f, Qt::Key_T, Qt::ControlModifier);
            Settle();
            f->listview2->viewport()->repaint();
            const double to = Ms(t);
            if (!Editor())
                qFatal("Add New Task opened no editor");
            Editor()->setText(QStringLiteral("a new task %1").arg(i));
            t.restart();
            Accept();
            f->listview2->viewport()->repaint();
            const double ta = Ms(t);
            if (i > 0) {
                open.push_back(to);
                accept.push_back(ta);
            }
        }
        Row("Add New Task in that list", Median(open), {}, 0, target);
        Row("accepting the new task", Median(accept), {}, 0, target);

        const double remove = Measure(runs, [&] {
            f->listview2->setFocus();
            f->listview2->selectRow(50000);
        }, [&] {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(f, Qt::Key_E, Qt::ControlModifier);
            f->listview2->viewport()->repaint();
            return Ms(t);
        });
        Row("deleting a task there", remove, {}, 0, target);
    }
    {
        // Sorted on: every rename moves the row to its place among the others.
        PutStore(store10k);
        Window w;
        w.Load();
        TForm1 *f = w.form.get();
        if (!f->Sorted1->Checked())
            f->Sorted1Click(f);
        std::mt19937 rng(7);
        const double rename = Measure(runs, [&] {
            TListItem *item = f->ListView1->Items()->Item(static_cast<int>(rng() % 10000));
            item->EditCaption();
            Editor()->setText(QStringLiteral("%1 renamed").arg(rng() % 100000));
        }, [&] {
            QElapsedTimer t;
            t.start();
            Accept();
            f->ListView1->viewport()->repaint();
            return Ms(t);
        });
        Row("renaming a list, sorted, among 10,000", rename, {}, 0, target);
    }
    {
        std::unique_ptr<Window> w;
        const double sortOn = Measure(runs, [&] {
            w.reset();
            PutStore(store10k);
            w = std::make_unique<Window>();
            w->Load();
            Settle(); // a click comes after the window has shown its lists
            if (w->form->Sorted1->Checked())
                qFatal("the 10,000-list store must be unsorted");
        }, [&] {
            QElapsedTimer t;
            t.start();
            w->form->Sorted1->Click();
            w->form->ListView1->viewport()->repaint();
            return Ms(t);
        });
        w.reset();
        Row("switching Sorted on with 10,000 lists", sortOn, {}, 0, target);
    }
    {
        PutStore(store1m);
        Window w;
        w.Load();
        const double onTop = Measure(runs, {}, [&] {
            QElapsedTimer t;
            t.start();
            w.form->StayOnTop1->Click();
            Settle();
            return Ms(t);
        });
        Row("Stay On Top with one million tasks", onTop, {}, 0, target);
    }
    return 0;
}

// A task of 10 MB on screen: the panes draw only its start, so a repaint
// and a new task beside it take no longer than elsewhere.
int LongText(int runs) {
    const QString target = QStringLiteral("< 16 ms");
    PutStore({});
    Window w;
    w.Load();
    TForm1 *f = w.form.get();
    QTest::keyClick(f, Qt::Key_L, Qt::ControlModifier);
    Editor()->setText(QStringLiteral("Long"));
    Accept();
    QTest::keyClick(f, Qt::Key_T, Qt::ControlModifier);
    Editor()->setText(QString(10 << 20, QLatin1Char('x')));
    Accept();
    Settle();
    const double paint = Measure(runs, {}, [&] {
        QElapsedTimer t;
        t.start();
        f->listview2->viewport()->repaint();
        return Ms(t);
    });
    Row("repainting the task pane showing a 10 MB task", paint, {}, 0, target);
    int added = 0;
    const double add = Measure(runs, {}, [&] {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(f, Qt::Key_T, Qt::ControlModifier);
        Settle();
        Editor()->setText(QStringLiteral("a new task %1").arg(++added));
        Accept();
        f->listview2->viewport()->repaint();
        return Ms(t);
    });
    Row("adding a task beside a 10 MB task", add, {}, 0, target);
    return 0;
}

qint64 StatusKb(const char *field) {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The resident memory once the store is loaded and shown, and the bytes of
// text that its names and tasks hold.
int Memory(const QString &store) {
    PutStore(store);
    Window w;
    w.Load();
    Settle();
    qint64 text = 0;
    const TListItems *rows = w.form->ListView1->Items();
    for (int i = 0; i < rows->Count(); ++i) {
        text += rows->Item(i)->Caption().size();
        for (const AnsiString &task : rows->Item(i)->SubItems().List())
            text += task.size();
    }
    std::printf("rss_kb=%lld hwm_kb=%lld text_bytes=%lld\n", StatusKb("VmRSS:"),
                StatusKb("VmHWM:"), static_cast<long long>(text));
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.value(0) == "gen" && args.size() >= 5)
        return Generate(args[1], args[2].toInt(), args[3].toInt(), args[4].toInt() != 0,
                        args.size() > 5 ? args[5].toInt() : -1);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication qtApp(argc, argv);
    TApplication app;
    Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    // A message box here means a failure: say so and stop.
    SetMessageBoxHook([](const TMessageBoxRequest &request) -> QMessageBox::StandardButton {
        qFatal("message box: %s", qPrintable(request.Text));
    });

    const QString mode = args.value(0);
    const int runs = args.value(1).toInt();
    if (mode == "store")
        return Store(runs, args.mid(2));
    if (mode == "export")
        return Export(runs, args.value(2));
    if (mode == "commands")
        return Commands(runs, args.value(2), args.value(3), args.value(4));
    if (mode == "longtext")
        return LongText(runs);
    if (mode == "memory")
        return Memory(args.value(1));
    std::fprintf(stderr, "usage: see the comment at the top of bench/bench_store.cpp\n");
    return 2;
}
