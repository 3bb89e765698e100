#pragma once

#include "FilasPiso.h"

#include <QSqlDatabase>
#include <QString>
#include <array>

struct sqlite3;
struct sqlite3_stmt;

// The true floor of a sale: the rows of FilasPiso on SQLite's C API, over the
// program's own connection (so the same pragmas and durability), every
// statement prepared once for the life of the object and only bound and
// stepped for each sale.
class PisoCApi
{
public:
    explicit PisoCApi(const QSqlDatabase &db);
    ~PisoCApi();
    PisoCApi(const PisoCApi &) = delete;
    PisoCApi &operator=(const PisoCApi &) = delete;

    bool valido() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }

    bool escrever(const FilasPiso::Venda &venda, QString &erro);

private:
    enum Controlo { Begin, Commit, Rollback, CONTROLOS };

    bool correr(sqlite3_stmt *instrucao, const QVariantList &valores, QString &erro);
    sqlite3_stmt *preparar(const QString &sql);

    sqlite3 *m_ligacao = nullptr;
    std::array<sqlite3_stmt *, FilasPiso::INSTRUCOES> m_instrucoes{};
    std::array<sqlite3_stmt *, CONTROLOS> m_controlo{};
    QString m_erro;
};
