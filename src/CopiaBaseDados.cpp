#include "CopiaBaseDados.h"

#include "DatabaseManager.h"
#include "OperacoesFicheiro.h"
#include "VfsCopia.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <thread>

namespace {
// Pages per step of the copy: small enough for the progress bar and a
// cancel to answer at once, large enough to cost nothing.
const int PAGINAS_POR_PASSO = 1024;
// Instructions between two looks at a cancel while the copy is checked.
const int INSTRUCOES_POR_OLHAR = 100000;

// One connection of SQLite's own, closed however the scope ends.
class Ligacao
{
public:
    Ligacao(const QString &caminho, int modo, const char *vfs = nullptr)
    {
        if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, modo, vfs) != SQLITE_OK)
            m_erro = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("sem memória");
        else
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Ligacao() { sqlite3_close_v2(m_db); }
    Ligacao(const Ligacao &) = delete;
    Ligacao &operator=(const Ligacao &) = delete;

    bool aberta() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QString m_erro;
};

QString erroDe(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool correr(sqlite3 *db, const char *sql, QString &erro)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    erro = erroDe(db);
    return false;
}

void removerComCompanheiros(const QString &caminho)
{
    for (const char *sufixo : {"", "-journal", "-wal", "-shm"})
        QFile::remove(caminho + QLatin1String(sufixo));
}
} // namespace

const QString CopiaBaseDados::SUFIXO_PARCIAL = QStringLiteral(".parcial");

CopiaBaseDados::CopiaBaseDados(const QString &origem, const QString &destino, Verificacao verificacao)
    : m_origem(origem), m_destino(destino), m_parcial(destino + SUFIXO_PARCIAL), m_verificacao(verificacao)
{
}

CopiaBaseDados::Resultado CopiaBaseDados::executar()
{
    m_motivo.clear();
    if (QFileInfo::exists(m_destino))
        return m_resultado = Resultado::DestinoExiste;
    // A file of this name can only be what a killed copy left.
    removerComCompanheiros(m_parcial);
    Resultado r = criarParcial();
    if (r == Resultado::Concluida) {
        Ligacao fonte(m_origem, SQLITE_OPEN_READONLY, VfsCopia::nome());
        Ligacao copia(m_parcial, SQLITE_OPEN_READWRITE, VfsCopia::nome());
        r = !fonte.aberta() ? falhar(fonte.erro())
            : !copia.aberta() ? falhar(copia.erro())
                              : copiar(fonte.db(), copia.db());
    }
    if (r == Resultado::Concluida)
        r = verificarEGuardar();
    if (r == Resultado::Concluida && cancelada())
        r = Resultado::Cancelada;
    QString erro;
    if (r == Resultado::Concluida && !OperacoesFicheiro::renomearDuravel(m_parcial, m_destino, false, erro)) {
        // Renamed, but its folder could not be flushed: a copy a power cut
        // may undo is not reported, nor left, as made.
        if (!QFileInfo::exists(m_parcial))
            QFile::remove(m_destino);
        r = falhar(erro);
    }
    if (r != Resultado::Concluida)
        removerComCompanheiros(m_parcial);
    return m_resultado = r;
}

CopiaBaseDados::Resultado CopiaBaseDados::criarParcial()
{
    QFile alvo(m_parcial);
    if (!alvo.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return falhar(alvo.errorString());
    alvo.close();
    restringirPermissoes(m_parcial); // owner only before it holds a byte
    return Resultado::Concluida;
}

// The check, and the last step, on a connection of their own: the one that
// wrote the copy would read it back half as fast. On a large store the flush
// is long: it runs while the check reads the copy, before the last look at a
// cancel, and the rename's own flush then finds little left to write.
CopiaBaseDados::Resultado CopiaBaseDados::verificarEGuardar()
{
    QString erroFluxo;
    bool fluxoFeito = true;
    std::thread fluxo([&] { fluxoFeito = OperacoesFicheiro::atuais().sincronizarFicheiro(m_parcial, erroFluxo); });
    Resultado r = Resultado::Concluida;
    {
        Ligacao copia(m_parcial, SQLITE_OPEN_READWRITE);
        r = copia.aberta() ? verificar(copia.db()) : falhar(copia.erro());
        QString motivo;
        if (r == Resultado::Concluida && m_acabamento && !m_acabamento(copia.db(), motivo))
            r = falhar(motivo);
    }
    fluxo.join();
    if (r == Resultado::Concluida && !fluxoFeito)
        r = falhar(erroFluxo);
    return r;
}

// One read transaction held from the first page to the last: the copy is the
// snapshot it saw, and writers elsewhere neither restart it nor show in it.
CopiaBaseDados::Resultado CopiaBaseDados::copiar(sqlite3 *fonte, sqlite3 *copia)
{
    QString erro;
    if (!correr(fonte, "BEGIN; SELECT count(*) FROM sqlite_master;", erro)
        || !correr(copia, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", erro))
        return falhar(erro);
    // Under that transaction the pages read from the file cannot change.
    VfsCopia::lerAdiantado(fonte);
    sqlite3_backup *passo = sqlite3_backup_init(copia, "main", fonte, "main");
    if (!passo)
        return falhar(erroDe(copia));
    int rc = SQLITE_OK;
    while (!cancelada()) {
        rc = sqlite3_backup_step(passo, PAGINAS_POR_PASSO);
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        const int total = sqlite3_backup_pagecount(passo);
        avisar(Fase::Copiar, total > 0 ? int(qint64(total - sqlite3_backup_remaining(passo)) * 100 / total) : 100);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_OK)
            sqlite3_sleep(10);
    }
    const int fim = sqlite3_backup_finish(passo);
    if (rc != SQLITE_DONE)
        return cancelada() ? Resultado::Cancelada : falhar(QString::fromUtf8(sqlite3_errstr(rc)));
    if (fim != SQLITE_OK)
        return falhar(erroDe(copia));
    // The pages carry the store's write-ahead-log mode: the copy is a plain
    // file, with nothing beside it.
    if (!correr(copia, "PRAGMA journal_mode = DELETE;", erro))
        return falhar(erro);
    const int escrita = VfsCopia::descarregar(copia);
    if (escrita != SQLITE_OK)
        return falhar(QString::fromUtf8(sqlite3_errstr(escrita)));
    return Resultado::Concluida;
}

CopiaBaseDados::Resultado CopiaBaseDados::verificar(sqlite3 *copia)
{
    avisar(Fase::Verificar, 100);
    // Our own backup is checked for damage, not for values the writers would
    // refuse: those were checked as each row was written, and evaluating them
    // again on every row would double the check.
    if (m_verificacao == Verificacao::Rapida)
        sqlite3_exec(copia, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(
        copia, INSTRUCOES_POR_OLHAR,
        [](void *eu) { return static_cast<CopiaBaseDados *>(eu)->cancelada() ? 1 : 0; }, this);
    const char *sql = m_verificacao == Verificacao::Completa ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    sqlite3_stmt *q = nullptr;
    Resultado r = Resultado::Concluida;
    if (sqlite3_prepare_v2(copia, sql, -1, &q, nullptr) != SQLITE_OK) {
        r = falhar(erroDe(copia));
    } else {
        const int rc = sqlite3_step(q);
        const QString primeira = rc == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)))
            : QString();
        if (rc == SQLITE_INTERRUPT || cancelada())
            r = Resultado::Cancelada;
        else if (rc != SQLITE_ROW)
            r = falhar(erroDe(copia));
        else if (primeira != QLatin1String("ok") || sqlite3_step(q) != SQLITE_DONE)
            r = falhar(QString::fromLatin1(sql).section(QLatin1Char(' '), 1) + QStringLiteral(": ") + primeira,
                       Resultado::Danificada);
    }
    sqlite3_finalize(q);
    sqlite3_progress_handler(copia, 0, nullptr, nullptr);
    return r;
}

CopiaBaseDados::Resultado CopiaBaseDados::falhar(const QString &motivo, Resultado resultado)
{
    m_motivo = motivo;
    return resultado;
}

void CopiaBaseDados::avisar(Fase fase, int porCento) const
{
    if (m_progresso)
        m_progresso(fase, porCento);
}
