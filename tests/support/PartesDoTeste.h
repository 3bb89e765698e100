#pragma once

#include <QMetaObject>
#include <QTest>

// A test program that CTest runs in parts side by side, so that each part
// stays well within its limit on a busy machine (tests/CMakeLists.txt says
// how many). With VELMORANTE_PARTE set to "k/n" the program runs its test
// functions k, k + n, k + 2n... (from 1, in the order its class declares
// them); unset, it runs them all. Every function is in exactly one part.
namespace PartesDoTeste {
// Adds the functions of this part to the command line, before the
// application reads it.
void escolher(const QMetaObject &classe, int &argc, char **&argv);
}

// QTEST_MAIN for a program run in parts.
#define QTEST_MAIN_EM_PARTES(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, PartesDoTeste::escolher(TestObject::staticMetaObject, argc, argv); \
                       QTEST_MAIN_SETUP())
