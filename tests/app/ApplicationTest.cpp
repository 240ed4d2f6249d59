// The application object apart from the window: the title rule, the error box's full stop, and
// Qt's own texts in the desktop's language.

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "Application.h"

using namespace Qt::Literals::StringLiterals;

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxTextEndsInAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << u"Out of memory"_s << u"Out of memory."_s;
        QTest::newRow("digit") << u"Error 7"_s << u"Error 7."_s;
        QTest::newRow("question mark") << u"Why?"_s << u"Why?."_s;
        QTest::newRow("full stop") << u"Done."_s << u"Done."_s;
        QTest::newRow("bracket") << u"(none)"_s << u"(none)"_s;
        QTest::newRow("exclamation") << u"Stop!"_s << u"Stop!"_s;
        QTest::newRow("slash") << u"a/"_s << u"a/."_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void errorBoxTextEndsInAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::WithFullStop(message), shown);
    }

    void titleComesFromTheProgramFileName_data() {
        QTest::addColumn<QString>("programFile");
        QTest::addColumn<QString>("title");
        QTest::newRow("this program") << u"/usr/bin/converter"_s << u"converter"_s;
        QTest::newRow("upper case") << u"C:/TOOLS/TOOL.EXE"_s << u"Tool"_s;
        QTest::newRow("first keeps its case") << u"aBC"_s << u"abc"_s;
        QTest::newRow("cut at the first dot") << u"/opt/My.App.exe"_s << u"My"_s;
        QTest::newRow("dot in the folder") << u"/opt/v1.2/prog"_s << u"prog"_s;
        QTest::newRow("accented") << u"ÉLAN"_s << u"Élan"_s;
    }
    void titleComesFromTheProgramFileName() {
        QFETCH(QString, programFile);
        QFETCH(QString, title);
        QCOMPARE(TApplication::TitleOf(programFile), title);
    }

    // The desktop here speaks Spanish (see main): Qt's "OK" reads "Aceptar", while the program's
    // own texts stay as they are.
    void theErrorBoxsButtonSpeaksTheDesktopsLanguage() {
        QString buttonText, boxText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            boxText = box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) buttonText = ok->text();
            box->done(QMessageBox::Ok);
        });
        qobject_cast<TApplication*>(qApp)->ShowException(std::runtime_error("Disk full"));
        QCOMPARE(buttonText, u"Aceptar"_s);
        QCOMPARE(boxText, u"Disk full."_s);
    }
};

int main(int argc, char* argv[]) {
    // The language the desktop chose, as the program finds it before the application starts.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TApplication application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
