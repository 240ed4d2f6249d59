// The built program, started as a user starts it and closed from outside.

#include <QProcess>
#include <QTest>

#include "TestMain.h"
#include "XServer.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsWithStatusZero() {
        QProcess program;
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        server.Close(*window);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void aFailureWhileBuildingTheWindowIsReportedWithStatusOne() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(FAILING_TEXT_AREA));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto box = server.WaitForWindow("Application Error", 10s);
        QVERIFY2(box, "no \"Application Error\" box appeared");
        QVERIFY(!server.WaitForWindow("Converter", 0ms));
        server.Close(*box);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("Cannot create the text area"));
    }
};

CONVERTER_TEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
