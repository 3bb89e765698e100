/*
 * Fakes disk failures of SQLite steps through PassosDoProcesso's detour: PassosFalhados fails the
 * chosen read step with SQLITE_IOERR_READ, and CommitQueFalha lets a matching statement run and
 * then answers SQLITE_IOERR_FSYNC. Both use the globals below under one mutex, and each
 * constructor resets them and installs its own detour in place of any other. SQLite's error code
 * and message functions are also replaced here, and report the faked failure for the connection in
 * g_falhouEm until that connection steps again.
 */
#include "PassosFalhados.h"

#include "PassosDoProcesso.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {
std::mutex g_trinco;
bool g_ativo = false;
// Read steps seen since the constructor, compared with g_falharNo to pick the one that fails.
int g_contados = 0;
int g_falharNo = 0;
std::string g_falhada;
// The connection whose latest step failed here, until its next real one:
// its error code and words are those of that failure, `g_codigo`.
sqlite3 *g_falhouEm = nullptr;
int g_codigo = SQLITE_IOERR_READ;

template<typename Funcao>
Funcao real(const char *nome)
{
    return reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, nome));
}

bool comeca(const char *sql, const char *palavra)
{
    const size_t n = std::strlen(palavra);
    // Matches a whole keyword, in any case: "select *" matches SELECT and "SELECTED" does not,
    // since the next character must not be a letter or digit.
    return strncasecmp(sql, palavra, n) == 0 && !std::isalnum(static_cast<unsigned char>(sql[n]));
}

bool leitura(sqlite3_stmt *instrucao)
{
    const char *sql = sqlite3_sql(instrucao);
    if (!sql)
        return false;
    // Leading whitespace is skipped; text starting with a comment is not taken as a read.
    while (std::isspace(static_cast<unsigned char>(*sql)))
        ++sql;
    return comeca(sql, "SELECT") || comeca(sql, "WITH");
}

bool falhouEm(sqlite3 *ligacao)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    return ligacao && ligacao == g_falhouEm;
}
} // namespace

PassosFalhados::PassosFalhados(int falharNo)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_ativo = true;
    g_contados = 0;
    g_falharNo = falharNo;
    g_falhada.clear();
    g_falhouEm = nullptr;
    g_codigo = SQLITE_IOERR_READ;
    PassosDoProcesso::desviar([](sqlite3_stmt *instrucao, const std::function<int()> &real) {
        sqlite3 *ligacao = sqlite3_db_handle(instrucao);
        {
            std::lock_guard<std::mutex> trinco(g_trinco);
            // With falharNo 0 the pre-incremented count never equals it, so nothing fails; with 3
            // the third read step fails without reaching SQLite.
            if (g_ativo && leitura(instrucao) && ++g_contados == g_falharNo) {
                char *sql = sqlite3_expanded_sql(instrucao);
                g_falhada = sql ? sql : sqlite3_sql(instrucao);
                sqlite3_free(sql);
                g_falhouEm = ligacao;
                return SQLITE_IOERR_READ;
            }
            // Any later step of the failed connection clears the fake, so error queries see its
            // real state again.
            if (ligacao == g_falhouEm)
                g_falhouEm = nullptr;
        }
        return real();
    });
}

PassosFalhados::~PassosFalhados()
{
    PassosDoProcesso::desviar({});
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_ativo = false;
    g_falhouEm = nullptr;
}

int PassosFalhados::contados() const
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    return g_contados;
}

QString PassosFalhados::falhada() const
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    return QString::fromStdString(g_falhada);
}

CommitQueFalha::CommitQueFalha(const QString &inicio, std::function<void()> antes, std::function<void()> depois)
{
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        g_falhada.clear();
        g_falhouEm = nullptr;
        // g_falhada stays empty until a statement is taken, and its being filled is what limits
        // the taking to the first matching step.
        g_codigo = SQLITE_IOERR_FSYNC;
    }
    const std::string comeco = inicio.toStdString();
    PassosDoProcesso::desviar([comeco, antes, depois](sqlite3_stmt *instrucao, const std::function<int()> &real) {
        sqlite3 *ligacao = sqlite3_db_handle(instrucao);
        const char *sql = sqlite3_sql(instrucao);
        {
            std::lock_guard<std::mutex> trinco(g_trinco);
            if (ligacao == g_falhouEm)
                g_falhouEm = nullptr;
            // The prefix is compared case-sensitively on the prepared text, with no blanks
            // skipped.
            if (!g_falhada.empty() || !sql || std::strncmp(sql, comeco.c_str(), comeco.size()) != 0)
                return real();
            char *comValores = sqlite3_expanded_sql(instrucao);
            g_falhada = comValores ? comValores : sql;
            sqlite3_free(comValores);
        }
        if (antes)
            antes();
        const int rc = real();
        if (depois)
            depois();
        // A real failure passes through unchanged, and the connection's own error stands.
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return rc;
        std::lock_guard<std::mutex> trinco(g_trinco);
        g_falhouEm = ligacao;
        return SQLITE_IOERR_FSYNC;
    });
}

CommitQueFalha::~CommitQueFalha()
{
    PassosDoProcesso::desviar({});
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_falhouEm = nullptr;
}

QString CommitQueFalha::tomada() const
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    return QString::fromStdString(g_falhada);
}

extern "C" int sqlite3_errcode(sqlite3 *ligacao)
{
    static const auto codigo = real<int (*)(sqlite3 *)>("sqlite3_errcode");
    // The primary code is the low byte of the extended one, so both faked codes report
    // SQLITE_IOERR.
    return falhouEm(ligacao) ? (g_codigo & 0xff) : codigo(ligacao);
}

extern "C" int sqlite3_extended_errcode(sqlite3 *ligacao)
{
    static const auto codigo = real<int (*)(sqlite3 *)>("sqlite3_extended_errcode");
    return falhouEm(ligacao) ? g_codigo : codigo(ligacao);
}

extern "C" const char *sqlite3_errmsg(sqlite3 *ligacao)
{
    static const auto palavras = real<const char *(*)(sqlite3 *)>("sqlite3_errmsg");
    // The message is SQLite's own text for the faked code.
    return falhouEm(ligacao) ? sqlite3_errstr(g_codigo) : palavras(ligacao);
}

// SQLite's words for every failure of the disk's are the same
// ("disk I/O error"), whatever the call that failed.
extern "C" const void *sqlite3_errmsg16(sqlite3 *ligacao)
{
    static const auto palavras = real<const void *(*)(sqlite3 *)>("sqlite3_errmsg16");
    // Built once, widening each byte to a UTF-16 unit.
    static const std::u16string falha = [] {
        const std::string texto = sqlite3_errstr(SQLITE_IOERR);
        return std::u16string(texto.begin(), texto.end());
    }();
    return falhouEm(ligacao) ? falha.c_str() : palavras(ligacao);
}
