// The entry of a window test: the program's own application object, so that errors escaping an
// event handler are reported as in the program.

#ifndef CONVERTER_TESTS_TESTMAIN_H
#define CONVERTER_TESTS_TESTMAIN_H

#include <QTest>

#include "Application.h"

#define CONVERTER_TEST_MAIN(TestClass)          \
    int main(int argc, char* argv[]) {          \
        TApplication application(argc, argv);   \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }

#endif  // CONVERTER_TESTS_TESTMAIN_H
