#include "FalhaSqlite.h"

#include "I18n.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <sqlite3.h>

#include <cerrno>

namespace {
QString g_pastaDaBase;

// What the operator can do something about.
enum class Causa { Outra, Ocupada, DiscoCheio, DiscoFalhou };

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

QString FalhaSqlite::texto(const QSqlError &erro)
{
    const Causa causa = causaDoCodigo(erro.nativeErrorCode().toInt());
    if (causa == Causa::Outra)
        return erro.text();
    return explicar(causa, g_pastaDaBase, erro.databaseText().isEmpty() ? erro.text() : erro.databaseText());
}

QString FalhaSqlite::texto(sqlite3 *ligacao, const QString &texto)
{
    const Causa causa = ligacao ? causaDoCodigo(sqlite3_extended_errcode(ligacao)) : Causa::Outra;
    if (causa == Causa::Outra)
        return texto;
    const char *ficheiro = sqlite3_db_filename(ligacao, "main");
    const QString pasta = ficheiro && *ficheiro ? QFileInfo(QString::fromUtf8(ficheiro)).absolutePath() : g_pastaDaBase;
    return explicar(causa, pasta, QString::fromUtf8(sqlite3_errmsg(ligacao)));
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

int FalhaSqlite::erroDoSistema(sqlite3 *ligacao)
{
    int erro = 0;
    return ligacao && sqlite3_file_control(ligacao, "main", SQLITE_FCNTL_LAST_ERRNO, &erro) == SQLITE_OK ? erro : 0;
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

void FalhaSqlite::definirBase(const QString &caminho)
{
    g_pastaDaBase = QFileInfo(caminho).absolutePath();
}
