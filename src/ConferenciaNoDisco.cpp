#include "ConferenciaNoDisco.h"

#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "LigacaoSqlite.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace {
enum class Resultado {
    Gravado,     // the act's rows stand: it went through
    NaoGravado,  // they do not: nothing of it was stored
    Desconhecido // the store could not be read: nobody knows
};

// The failure of the look itself as the operator reads it: the disk of the
// store named, whatever SQLite called it.
QString falhaDaLeitura(const QSqlDatabase &ligacao, const QSqlError &e, const QString &pasta)
{
    const QString palavras = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (ligacao.isOpen() && LigacaoSqlite::de(ligacao))
        return FalhaSqlite::texto(LigacaoSqlite::de(ligacao), palavras);
    return FalhaSqlite::motivoNoDisco(e.nativeErrorCode().toInt(), palavras, pasta);
}

Resultado ler(QSqlDatabase &ligacao, const QString &sql, const QVariantList &valores, const QString &pasta,
              QString &erro)
{
    if (!ligacao.open()) {
        erro = falhaDaLeitura(ligacao, ligacao.lastError(), pasta);
        return Resultado::Desconhecido;
    }
    QSqlQuery q(ligacao);
    bool lido = q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    lido = lido && q.exec() && q.next();
    if (!lido) {
        erro = falhaDaLeitura(ligacao, q.lastError(), pasta);
        return Resultado::Desconhecido;
    }
    return q.value(0).toBool() ? Resultado::Gravado : Resultado::NaoGravado;
}

// `sql` on a new connection to the database of `db`, only to read; the
// look's own failure in `erro`, the disk named.
Resultado conferir(const QSqlDatabase &db, const QString &sql, const QVariantList &valores, QString &erro)
{
    const QString nome = QStringLiteral("conferencia_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString pasta = QFileInfo(db.databaseName()).absolutePath();
    Resultado r = Resultado::Desconhecido;
    {
        QSqlDatabase ligacao = QSqlDatabase::cloneDatabase(db, nome);
        // Only to read: a store that is not there is not made anew.
        if (db_ehSqlite(db))
            ligacao.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        r = ler(ligacao, sql, valores, pasta, erro);
        ligacao.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}
} // namespace

bool ConferenciaNoDisco::podeTerFicado(int codigo)
{
    return (codigo & 0xff) == SQLITE_IOERR && codigo != SQLITE_IOERR_READ && codigo != SQLITE_IOERR_SHORT_READ
           && codigo != SQLITE_IOERR_NOMEM;
}

bool ConferenciaNoDisco::gravadoApesarDaFalha(const QSqlDatabase &db, const QString &sql, const QVariantList &valores,
                                              const QString &falha, bool *incerto)
{
    QString erro;
    const Resultado r = conferir(db, sql, valores, erro);
    if (incerto)
        *incerto = r == Resultado::Desconhecido;
    switch (r) {
    case Resultado::Gravado:
        qWarning().noquote() << QStringLiteral("DB: a gravação falhou mas ficou guardada: %1").arg(falha);
        return true;
    case Resultado::NaoGravado:
        qWarning().noquote() << QStringLiteral("DB: a gravação falhou e não ficou guardada: %1").arg(falha);
        break;
    case Resultado::Desconhecido:
        qWarning().noquote() << QStringLiteral("DB: a gravação falhou (%1) e não se leu se ficou guardada: %2")
                                    .arg(falha, erro);
        break;
    }
    return false;
}
