#pragma once

// A sweep of reads runs twice: with SQLite's own page cache on the
// terminal's connection, and with a cache of one page. SQLite answers many
// reads from its cache, those inside an INSERT, UPDATE or PRAGMA among them;
// with one page, what a statement read or wrote is gone before the next, so
// each of those reads reaches the disk, where a sweep can fail it.
namespace CacheDoTerminal {
// In a test class's initTestCase_data(): every test function runs once per
// cache.
void casos();
// In the class's init(): the stores the function connects (BdTeste) give
// their terminal's connection the cache of the run.
void aplicar();
// Whether this run has the cache of one page: a sweep reaches more reads
// with it, those inside writes among them.
bool umaPagina();
}
