#pragma once

#include "Dialogs.h"
#include "Exception.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ovandle.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh main window for each test, shown and active, with message boxes
// answered and recorded instead of shown.
class FormFixture {
public:
    // dataHome: the folder that holds the store; a fresh one when empty.
    explicit FormFixture(const QString &dataHome = {}) {
        qputenv("XDG_DATA_HOME", (dataHome.isEmpty() ? ownData.path() : dataHome).toUtf8());
        if (!Application) {
            static TApplication app;
            Application->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
        }
        SetMessageBoxHook([this](const TMessageBoxRequest &request) {
            messages.push_back(request);
            return request.DefaultButton;
        });
        CurrentList = 0;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        about = std::make_unique<Tovandleabout>();
        ovandleabout = about.get();
        form->OnActivate = [this](TObject *Sender) {
            ++activations;
            form->FormActivate(Sender);
        };
        form->Show();
        active = QTest::qWaitForWindowActive(form.get());
    }
    ~FormFixture() {
        SetMessageBoxHook({});
        form.reset();
        about.reset();
        Form1 = nullptr;
        ovandleabout = nullptr;
    }

    QAction *action(const char *name) const {
        return form->findChild<QAction *>(QLatin1String(name));
    }
    void ctrl(Qt::Key key) { QTest::keyClick(form.get(), key, Qt::ControlModifier); }
    // The open in-place editor, or nullptr.
    static QLineEdit *editor() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }
    // Types text into the open editor and ends the edit with a key.
    static bool type(const QString &text, Qt::Key end = Qt::Key_Return) {
        QLineEdit *e = editor();
        if (!e)
            return false;
        e->selectAll();
        // Qt Test types ASCII only; other text is put in as an input method would.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
        if (ascii)
            QTest::keyClicks(e, text);
        else
            e->setText(text);
        QPointer<QLineEdit> open(e);
        QTest::keyClick(e, end);
        // The view ends the edit from its event loop.
        return QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); });
    }
    void addList(const QString &name) {
        ctrl(Qt::Key_L);
        QVERIFY(type(name));
    }
    void addTask(const QString &text) {
        ctrl(Qt::Key_T);
        QVERIFY(type(text));
    }
    void clickRow(TListView *view, int row) {
        const QModelIndex index = view->Items()->index(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    static QStringList captions(TListView *view) {
        QStringList result;
        for (int i = 0; i < view->Items()->Count(); ++i)
            result << ToDisplay(view->Items()->Item(i)->Caption());
        return result;
    }
    QStringList lists() const { return captions(form->ListView1); }
    QStringList shownTasks() const { return captions(form->listview2); }
    QStringList storedTasks(int list) const {
        QStringList result;
        for (const AnsiString &t : form->ListView1->Items()->Item(list)->SubItems().List())
            result << ToDisplay(t);
        return result;
    }
    // Every list with its tasks, e.g. "A: a1, a2 | B: b1 | C:".
    QString model() const {
        QStringList result;
        for (int i = 0; i < form->ListView1->Items()->Count(); ++i) {
            const QStringList tasks = storedTasks(i);
            result << lists()[i] + QLatin1Char(':') +
                          (tasks.isEmpty() ? QString() : QLatin1Char(' ') + tasks.join(QLatin1String(", ")));
        }
        return result.join(QLatin1String(" | "));
    }

    QTemporaryDir ownData;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Tovandleabout> about;
    std::vector<TMessageBoxRequest> messages;
    int activations = 0;
    bool active = false;
};
