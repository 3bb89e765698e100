#include "CodigosQueColidem.h"

#include "CodigosColidentes.h"
#include "DatabaseManager.h"
#include "Medicao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const int CODIGOS = 5000;
// The table keeps at most half of its slots taken: 5,000 codes in 16,384.
const int BITS_DA_TABELA = 14;
const double ALVO_RACIO = 1.5;
// The program's connection has one name, so one store is open at a time: the
// two take turns of this many calls.
const int CHAMADAS_POR_VEZ = 5;

[[noreturn]] void falhar(const QString &motivo)
{
    falharParte("codes that collide", motivo);
}

// The first codes whose hashes share their low bits with the first code's
// under a seed other than this process's: a set made elsewhere, for a hash
// that was fixed or under the seed of another run, as whoever puts codes in
// the catalogue finds it.
QStringList queColidem()
{
    return CodigosColidentes::comBitsBaixosIguais(CODIGOS, BITS_DA_TABELA,
                                                   QRandomGenerator::global()->generate64() | 1);
}

void executar(QSqlQuery &q, const QString &sql, const QVariantList &valores = {})
{
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        falhar(sql + QStringLiteral(": ") + q.lastError().text());
}

// A copy of `caminho`, beside it, whose lines of documents from `de` on carry
// `codigos`, each line the code of its id's rest by their number.
QString copiaComCodigos(const QString &caminho, const QString &nome, const QStringList &codigos, const QString &de)
{
    const QString copia = QFileInfo(caminho).dir().filePath(nome);
    if (!QFile::copy(caminho, copia))
        falhar(QStringLiteral("cannot copy the history to ") + copia);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(copia);
        if (!db.open())
            falhar(db.lastError().text());
        QSqlQuery q(db);
        executar(q, QStringLiteral("BEGIN"));
        executar(q, QStringLiteral("CREATE TEMP TABLE codigos (k INTEGER PRIMARY KEY, codigo TEXT NOT NULL)"));
        for (int k = 0; k < codigos.size(); ++k)
            executar(q, QStringLiteral("INSERT INTO codigos (k, codigo) VALUES (?, ?)"), {k, codigos.at(k)});
        executar(q, QStringLiteral("UPDATE doc_linhas SET codigo = (SELECT codigo FROM codigos WHERE k = doc_linhas.id % ?)"
                                   " WHERE doc_id IN (SELECT id FROM docs WHERE d_doc >= ?)"),
                 {int(codigos.size()), de});
        executar(q, QStringLiteral("COMMIT"));
    }
    QSqlDatabase::removeDatabase(nome);
    return copia;
}

// `vezes` timed calls of the report on `copia`, after one that warms the file
// and the statements up and shows that every code is a group of its own.
void cronometrarEm(const QString &copia, Medicao &medicao, int vezes, const QString &de, const QString &ate)
{
    DatabaseManager db;
    if (!db.conectarSqlite(copia))
        falhar(db.ultimoErro());
    if (db.relatorioVendas(de, ate).vendasArtigos.size() != CODIGOS)
        falhar(QStringLiteral("the report does not list the %1 codes").arg(CODIGOS));
    for (int v = 0; v < vezes; ++v)
        medicao.cronometrar([&] { db.relatorioVendas(de, ate); });
}

void apagar(const QString &copia)
{
    for (const char *sufixo : {"", "-wal", "-shm"})
        QFile::remove(copia + QLatin1String(sufixo));
}
} // namespace

QStringList CodigosQueColidem::medir(const QString &caminho, const QDate &hoje, int vezes)
{
    const QString de = hoje.addDays(-364).toString(Qt::ISODate);
    const QString ate = hoje.toString(Qt::ISODate);
    const QStringList copias{copiaComCodigos(caminho, QStringLiteral("codigos-ordinarios.sqlite"),
                                             CodigosColidentes::ordinarios(CODIGOS), de),
                             copiaComCodigos(caminho, QStringLiteral("codigos-que-colidem.sqlite"), queColidem(), de)};
    Medicao comOrdinarios(QStringLiteral("relatorioVendas(): 365 days, %1 ordinary codes").arg(CODIGOS));
    Medicao comColisoes(QStringLiteral("relatorioVendas(): 365 days, %1 codes sharing %2 low hash bits")
                            .arg(CODIGOS)
                            .arg(BITS_DA_TABELA));
    // In turns, so that a change of the machine's load falls on both.
    for (int feitas = 0; feitas < vezes; feitas += CHAMADAS_POR_VEZ) {
        const int chamadas = qMin(CHAMADAS_POR_VEZ, vezes - feitas);
        cronometrarEm(copias.at(0), comOrdinarios, chamadas, de, ate);
        cronometrarEm(copias.at(1), comColisoes, chamadas, de, ate);
    }
    for (const QString &copia : copias)
        apagar(copia);
    return {comOrdinarios.linha(), comColisoes.linha(),
            linhaRacio(QStringLiteral("ratio shared low hash bits/ordinary codes"),
                       comColisoes.mediana() / comOrdinarios.mediana(), ALVO_RACIO)};
}
