#pragma once

#include <QString>

// Through support/PassosDoProcesso, which takes every step SQLite makes in
// this process, Qt's driver's included (both in the test program). While a
// PassosFalhados lives, the steps of the statements that read (SELECT, WITH)
// are counted, and the chosen one fails before it reads anything, as SQLite
// answers a read its disk refused (SQLITE_IOERR_READ, "disk I/O error"): the
// connection then tells that failure through its error code and words. A
// read SQLite answers from its page cache reaches no file, so a fault on the
// file cannot fail it; this fails it all the same, as a page that left the
// cache would.
class PassosFalhados
{
public:
    // Fails the `falharNo`-th step of a read (none when 0).
    explicit PassosFalhados(int falharNo);
    ~PassosFalhados();
    PassosFalhados(const PassosFalhados &) = delete;
    PassosFalhados &operator=(const PassosFalhados &) = delete;

    // The steps of reads counted so far.
    int contados() const;
    // The statement whose step failed, its values bound in; empty while none did.
    QString falhada() const;
};
