/*
 * Runs each test function under two page cache sizes. casos adds the data rows, aplicar passes the
 * current row's size to BdTeste before any store connects, and umaPagina tells which row is
 * running.
 */
#include "CacheDoTerminal.h"

#include "BdTeste.h"

#include <QTest>

void CacheDoTerminal::casos()
{
    QTest::addColumn<int>("paginasEmCache");
    QTest::newRow("SQLite's cache") << 0;
    QTest::newRow("a cache of one page") << 1;
}

void CacheDoTerminal::aplicar()
{
    QFETCH_GLOBAL(int, paginasEmCache);
    BdTeste::paginasEmCache(paginasEmCache);
}

bool CacheDoTerminal::umaPagina()
{
    QFETCH_GLOBAL(int, paginasEmCache);
    return paginasEmCache == 1;
}
