#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// The step by which a restore puts the checked copy of a backup into the
// store (CopiaBaseDados::substituirConteudo). One seam, so a test can watch
// it, act at its instants and make it fail.
class SubstituicaoConteudo
{
public:
    virtual ~SubstituicaoConteudo() = default;

    // The content of the database open on `para` replaced by that of the
    // database file `de`, in one transaction of `para` committed only once
    // `confirmar` answers true.
    virtual bool substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro);

    // The one in use: the real one unless a test put another in its place.
    static SubstituicaoConteudo &atual();
    // nullptr puts the real one back. Not to be changed while a restore runs.
    static void usar(SubstituicaoConteudo *outra);
};
