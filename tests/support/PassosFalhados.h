#pragma once

#include <QString>

#include <functional>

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

// Through the same steps, while a CommitQueFalha lives, the first step of a
// statement whose text begins with `inicio` ("COMMIT", or an act's own write
// outside a transaction, which commits as it steps) runs between `antes` and
// `depois`, each when given. A step that succeeded then answers
// SQLITE_IOERR_FSYNC in its place, as SQLite answers a commit whose pages
// reached the file but whose last flush the disk refused: what it wrote
// stands, and the connection tells the failure through its error code and
// words. A step that failed (a disk `antes` made fail) answers its own
// failure.
class CommitQueFalha
{
public:
    explicit CommitQueFalha(const QString &inicio, std::function<void()> antes = {}, std::function<void()> depois = {});
    ~CommitQueFalha();
    CommitQueFalha(const CommitQueFalha &) = delete;
    CommitQueFalha &operator=(const CommitQueFalha &) = delete;

    // The statement whose step it took, its values bound in; empty while none.
    QString tomada() const;
};
