#include "FalhaSqlite.h"

#include "I18n.h"
#include "LigacaoSqlite.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <sqlite3.h>

#include <cerrno>

namespace {
QString g_pastaDaBase;
QString g_ligacaoDaBase; // the name of the store's connection

// What the operator can do something about.
enum class Causa { Outra, Ocupada, DiscoCheio, DiscoFalhou, Danificada };

Causa causaDoCodigo(int codigo)
{
    switch (codigo & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Causa::Ocupada;
    case SQLITE_FULL:
        return Causa::DiscoCheio;
    case SQLITE_IOERR:
        // SQLite reports a failed allocation inside its file layer under
        // the same class: memory, not the disk.
        return codigo == SQLITE_IOERR_NOMEM ? Causa::Outra : Causa::DiscoFalhou;
    default:
        return Causa::Outra;
    }
}

// The operator's sentence for the cause, with SQLite's or the system's
// words after; the disk is named by the folder `pasta` on it.
QString explicar(Causa causa, const QString &pasta, const QString &palavras)
{
    switch (causa) {
    case Causa::Ocupada:
        return t(QStringLiteral("erro.base_ocupada"), {{QStringLiteral("erro"), palavras}});
    case Causa::DiscoCheio:
        return t(QStringLiteral("erro.disco_cheio"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), palavras}});
    case Causa::DiscoFalhou:
        return t(QStringLiteral("erro.disco_falhou"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), palavras}});
    case Causa::Danificada:
        return t(QStringLiteral("erro.base_danificada"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), palavras}});
    case Causa::Outra:
        break;
    }
    return palavras;
}

bool contem(const QString &texto, const char *palavras)
{
    return texto.contains(QLatin1String(palavras));
}

// SQLite's words are its own, in English whatever the system's language;
// the system's are looked up as this process words them.
Causa causaNoTexto(const QString &texto)
{
    if (contem(texto, sqlite3_errstr(SQLITE_BUSY)) || contem(texto, sqlite3_errstr(SQLITE_LOCKED)))
        return Causa::Ocupada;
    if (contem(texto, sqlite3_errstr(SQLITE_FULL)) || texto.contains(qt_error_string(ENOSPC))
        || texto.contains(qt_error_string(EDQUOT)))
        return Causa::DiscoCheio;
    if (contem(texto, sqlite3_errstr(SQLITE_IOERR)) || texto.contains(qt_error_string(EIO)))
        return Causa::DiscoFalhou;
    return Causa::Outra;
}

// The error the system gave the last call on `ficheiro` that failed; 0 when
// none did or the file is not open.
int erroDoFicheiro(sqlite3_file *ficheiro)
{
    int erro = 0;
    if (!ficheiro || !ficheiro->pMethods
        || ficheiro->pMethods->xFileControl(ficheiro, SQLITE_FCNTL_LAST_ERRNO, &erro) != SQLITE_OK)
        return 0;
    return erro;
}

// SQLite answers a read its disk refused as a malformed file: for such an
// answer, the disk's failure with SQLite's words and the system's after.
// With no error of the system behind it, the file itself is damaged (or is
// no database at all any more); anything else as SQLite answered it.
Causa causaNaLigacao(sqlite3 *ligacao, int codigo, QString &palavras)
{
    if (!FalhaSqlite::sinalDeDano(codigo))
        return causaDoCodigo(codigo);
    const int sistema = FalhaSqlite::erroDoSistema(ligacao);
    if (sistema == 0)
        return Causa::Danificada;
    palavras += QStringLiteral(": ") + qt_error_string(sistema);
    return Causa::DiscoFalhou;
}

// The connection of the store definirBase named; null when none is open.
sqlite3 *ligacaoDaBase()
{
    if (g_ligacaoDaBase.isEmpty())
        return nullptr;
    return LigacaoSqlite::de(QSqlDatabase::database(g_ligacaoDaBase, false));
}

// The table a check of one table is named after, "integrity_check(docs)";
// none for a check of the whole file, nor for SQLite's own tables, whose
// names tell a manager nothing.
QString tabelaDaVerificacao(const QString &verificacao)
{
    const qsizetype abre = verificacao.indexOf(QLatin1Char('('));
    if (abre < 0 || !verificacao.endsWith(QLatin1Char(')')))
        return {};
    const QString tabela = verificacao.mid(abre + 1, verificacao.size() - abre - 2);
    return tabela.startsWith(QLatin1String("sqlite_")) ? QString() : tabela;
}
} // namespace

// The driver's error keeps no connection: every statement that reaches a
// screen ran on the store's, which tells a refused read from damage. The
// operator's sentence carries SQLite's words alone: the driver's own
// ("Unable to fetch row") would say the same thing again.
QString FalhaSqlite::texto(const QSqlError &erro)
{
    QString palavras = erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
    const Causa causa = causaNaLigacao(ligacaoDaBase(), erro.nativeErrorCode().toInt(), palavras);
    return causa == Causa::Outra ? erro.text() : explicar(causa, g_pastaDaBase, palavras);
}

QString FalhaSqlite::texto(sqlite3 *ligacao, const QString &texto)
{
    if (!ligacao)
        return texto;
    QString palavras = QString::fromUtf8(sqlite3_errmsg(ligacao));
    const Causa causa = causaNaLigacao(ligacao, sqlite3_extended_errcode(ligacao), palavras);
    if (causa == Causa::Outra)
        return texto;
    const char *ficheiro = sqlite3_db_filename(ligacao, "main");
    const QString pasta = ficheiro && *ficheiro ? QFileInfo(QString::fromUtf8(ficheiro)).absolutePath() : g_pastaDaBase;
    return explicar(causa, pasta, palavras);
}

bool FalhaSqlite::falhaDoDisco(const QString &motivo)
{
    const Causa causa = causaNoTexto(motivo);
    return causa == Causa::DiscoCheio || causa == Causa::DiscoFalhou;
}

QString FalhaSqlite::motivoExplicado(const QString &motivo, const QString &pasta)
{
    const Causa causa = causaNoTexto(motivo);
    return causa == Causa::DiscoCheio || causa == Causa::DiscoFalhou ? explicar(causa, pasta, motivo) : motivo;
}

bool FalhaSqlite::outroPrograma(int codigo)
{
    return causaDoCodigo(codigo) == Causa::Ocupada;
}

QString FalhaSqlite::motivoNoDisco(int codigo, const QString &motivo, const QString &pasta)
{
    Causa causa = (codigo & 0xff) == SQLITE_CORRUPT ? Causa::DiscoFalhou : causaDoCodigo(codigo);
    if (causa == Causa::Outra)
        causa = causaNoTexto(motivo);
    return causa == Causa::DiscoCheio || causa == Causa::DiscoFalhou ? explicar(causa, pasta, motivo) : motivo;
}

// The database file first, then its journal or write-ahead log, which SQLite
// reads through a file of its own.
int FalhaSqlite::erroDoSistema(sqlite3 *ligacao)
{
    if (!ligacao)
        return 0;
    sqlite3_file *ficheiro = nullptr;
    if (sqlite3_file_control(ligacao, "main", SQLITE_FCNTL_FILE_POINTER, &ficheiro) != SQLITE_OK)
        return 0;
    if (const int erro = erroDoFicheiro(ficheiro))
        return erro;
    sqlite3_file *diario = nullptr;
    if (sqlite3_file_control(ligacao, "main", SQLITE_FCNTL_JOURNAL_POINTER, &diario) != SQLITE_OK)
        return 0;
    return erroDoFicheiro(diario);
}

QString FalhaSqlite::palavrasDaFalha(sqlite3 *ligacao, int codigo, const QString &texto)
{
    const int sistema = (codigo & 0xff) == SQLITE_CORRUPT ? erroDoSistema(ligacao) : 0;
    return sistema == 0 ? texto : palavrasDoSistema(ligacao, sistema, texto);
}

QString FalhaSqlite::palavrasDoSistema(sqlite3 *ligacao, int sistema, const QString &texto)
{
    qWarning().noquote() << QStringLiteral("DB: leitura falhada em %1: %2")
                                .arg(QString::fromUtf8(sqlite3_db_filename(ligacao, "main")), texto);
    return qt_error_string(sistema);
}

bool FalhaSqlite::sinalDeDano(int codigo)
{
    return (codigo & 0xff) == SQLITE_CORRUPT || (codigo & 0xff) == SQLITE_NOTADB;
}

QString FalhaSqlite::danoExplicado(const QString &ficheiro, const QString &verificacao, int codigo,
                                   const QStringList &linhas)
{
    for (const QString &resposta : linhas) {
        for (const QStringView linha : QStringView(resposta).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The line that names the database before the problems is none.
            if (linha.startsWith(QLatin1String("*** in database ")))
                continue;
            if (verificacao.isEmpty())
                qWarning().noquote() << QStringLiteral("DB: SQLite não leu %1 como base de dados: %2").arg(ficheiro, linha);
            else
                qWarning().noquote() << QStringLiteral("DB: %1 encontrou dano em %2: %3").arg(verificacao, ficheiro, linha);
        }
    }
    if ((codigo & 0xff) == SQLITE_NOTADB)
        return t(QStringLiteral("erro.backup_motivo_nao_e_base"));
    const QString tabela = tabelaDaVerificacao(verificacao);
    if (tabela.isEmpty())
        return t(QStringLiteral("erro.backup_motivo_danificado"));
    return t(QStringLiteral("erro.backup_motivo_danificado_tabela"), {{QStringLiteral("tabela"), tabela}});
}

void FalhaSqlite::definirBase(const QSqlDatabase &base)
{
    g_pastaDaBase = QFileInfo(base.databaseName()).absolutePath();
    g_ligacaoDaBase = base.connectionName();
}
