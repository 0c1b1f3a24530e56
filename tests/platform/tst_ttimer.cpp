/*
 * Checks that an exception thrown in a timer or idle handler ends up as one message box and leaves
 * the event loop running. A hook set for the whole run records each box as caption, bar and text
 * in a list the rows share. A second test deletes an idle handler's context before the loop runs
 * and expects the handler to stay silent.
 */
#include "Dialogs.h"
#include "Exception.h"
#include "TApplication.h"
#include "TTimer.h"

#include <QApplication>
#include <QTest>

#include <vector>

// Timer and idle events reach the program through the one dispatch point:
// an error raised there gets the error box, and the program goes on.
class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void errorsGetTheErrorBox_data();
    void errorsGetTheErrorBox();
    void idleHandlerOfAGoneContextDoesNotRun();

private:
    TApplication *FApp = nullptr;
    std::vector<QString> FShown;
};

void TestTimer::initTestCase() {
    FApp = new TApplication;
    FApp->SetTitle(QStringLiteral("Plenwick (Version 1.3)"));
    SetMessageBoxHook([this](const TMessageBoxRequest &request) {
        FShown.push_back(request.Caption + QLatin1Char('|') + request.Text);
        // Answering with the default button lets the test go on without a user.
        return request.DefaultButton;
    });
}

void TestTimer::cleanupTestCase() {
    // The hook captures this object, so it must not outlive it.
    SetMessageBoxHook({});
    delete FApp;
}

void TestTimer::errorsGetTheErrorBox_data() {
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("ownError");
    QTest::newRow("timer, program's error") << false << true;
    QTest::newRow("timer, standard error") << false << false;
    QTest::newRow("idle, program's error") << true << true;
    QTest::newRow("idle, standard error") << true << false;
}

void TestTimer::errorsGetTheErrorBox() {
    QFETCH(bool, idle);
    QFETCH(bool, ownError);
    // Boxes from the previous row would otherwise fail the exact comparison below.
    FShown.clear();
    int runs = 0;
    const auto fail = [&] {
        ++runs;
        if (ownError)
            throw Exception(QStringLiteral("Broken"));
        throw std::runtime_error("Broken");
    };
    QObject context;
    TTimer timer(&context);
    if (idle) {
        RunWhenIdle(&context, fail);
    } else {
        timer.SetInterval(1);
        timer.SetOneShot(true);
        timer.OnTimer = [&](TObject *Sender) {
            // On a mismatch this returns from the lambda only; fail() is then skipped, runs stays
            // 0 and the wait below fails too.
            QCOMPARE(Sender, &timer);
            fail();
        };
        timer.Start();
    }
    // Had the error reached Qt's event loop, the process would have ended.
    QTRY_COMPARE(runs, 1);
    QCOMPARE(FShown, std::vector<QString>{QStringLiteral("Plenwick (Version 1.3)|Broken.")});
    // The loop goes on: the next event is handled as usual.
    bool later = false;
    RunWhenIdle(&context, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(runs, 1);
}

void TestTimer::idleHandlerOfAGoneContextDoesNotRun() {
    bool ran = false;
    auto *context = new QObject;
    RunWhenIdle(context, [&] { ran = true; });
    delete context;
    bool after = false;
    QObject other;
    // Requested after the first, so its run serves as the sign that the first handler's turn has
    // passed.
    RunWhenIdle(&other, [&] { after = true; });
    QTRY_VERIFY(after);
    QVERIFY(!ran);
}

QTEST_MAIN(TestTimer)
#include "tst_ttimer.moc"
