#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

class BdTeste;
class OperacoesFicheiroRegistadas;

// What the tests of backups and restores share: the instant they run at,
// files read and damaged by hand, and another program on the store.
namespace CopiasTeste {
inline const QDateTime INSTANTE(QDate(2026, 3, 31), QTime(23, 59, 58));
inline const QString CARIMBO = QStringLiteral("20260331_235958");

// Rows enough that a change to all of them cannot stay in a small cache.
inline const QString SQL_LASTRO =
    QStringLiteral("CREATE TABLE lastro (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO lastro SELECT randomblob(4000) FROM n");

// The rows the other program wrote, each a family named "outro N".
inline const char *const FAMILIAS_DO_OUTRO = "SELECT count(*) FROM familias WHERE nome LIKE 'outro %'";

// A connection of the test's own on another file; fails the test on an SQL error.
void executarEm(const QString &caminho, const QStringList &instrucoes);

// The first value `sql` reads from another file; an invalid one when it
// cannot. Read-only unless asked: SQLite leaves the CHECK constraints of a
// read-only file unread.
QVariant lerEm(const QString &caminho, const QString &sql, bool soLeitura = true);

// SQLite's whole-file check, CHECK constraints included: "ok", what it found
// first, or a text saying it could not run.
QString verificacaoInteira(const QString &caminho);

bool soDoDono(const QString &caminho);

QStringList ficheirosComo(const QString &pasta, const QString &filtro);

// Every file of a folder, hidden ones included.
QStringList todosOsFicheiros(const QString &pasta);

// Many documents, then one of their pages overwritten: the store still opens
// (its configuration is sound) but SQLite can no longer read it whole.
void danificarDocumentos(BdTeste &bd);

// Pages enough for a copy to take several steps.
void lastrar(BdTeste &bd);

QByteArray lerBytes(const QString &caminho, qint64 posicao, qint64 n);

// Damage of one kind in a finished copy, before its check reads it.
void danificarCopia(const QString &copia, const QString &dano);

// Where the text of `chave` in the current language, each of its fields
// standing for any text, matches `texto` whole.
bool textoDe(const QString &chave, const QString &texto);

enum Operacao { Manual, Automatica, Reposicao };

// Runs one of the three copies; a restore restores `backup`.
bool copiar(BdTeste &bd, int operacao, const QString &backup, QString &caminho, QString &erro);

// File steps that fail, as "tipo:padrão após passo|…".
void falharNosPassos(OperacoesFicheiroRegistadas &operacoes, const QString &falha);

// `n` sales through the sale path, each with the next number.
bool vender(BdTeste &bd, int n);

// A shop of 7 sales whose manual backup holds the first 2, closed, for many
// tests to copy: its store and its backup are built once. With `lastroMb`,
// both hold that many megabytes more.
class LojaComBackup
{
public:
    bool preparar(int lastroMb = 0);
    QString base() const { return m_pasta.filePath("loja.sqlite"); }
    // The backup of the first 2 sales, never written by a restore.
    QString backup() const { return m_pasta.filePath("fecho.sqlite"); }

private:
    QTemporaryDir m_pasta;
};

// The fixture of the restore tests: that shop built once, a minute before
// the instant every test then runs at.
class TesteComLoja : public QObject
{
    Q_OBJECT
protected slots:
    // A test that adds to them calls them from its own.
    void initTestCase();
    void init();
    void cleanup();

protected:
    LojaComBackup m_loja;
};

// The reason inside a refusal as in use: empty when it is another refusal.
QString motivoDoUso(const QString &erro, const QString &caminho);

// Whether the process or thread `id` sleeps now, as SQLite's wait for a
// lock does between its tries.
bool aDormir(qint64 id);

// Another program that opens the database file `caminho` as a shop's would:
// SQLite's own shell or Python's sqlite3 module, waiting up to 5 s for a
// lock another holds (`espera`, Python's own default) or not at all. It runs
// `instrucoes` (one statement after each ";") and gives up at its first
// error, as SQLite's "database is locked" when it does not wait; else it
// stays open with whatever it holds until it is let go. A row it commits it
// reports by a "gravada:<name>" line. Built when it has run all it could:
// every statement, or up to a lock it waits on, or up to its error.
class OutroPrograma
{
public:
    enum Tipo { Shell, Python };

    OutroPrograma(const QString &caminho, const QString &instrucoes, Tipo tipo = Shell, bool espera = false);
    ~OutroPrograma() { largar(); }
    OutroPrograma(const OutroPrograma &) = delete;
    OutroPrograma &operator=(const OutroPrograma &) = delete;

    // It ran every statement.
    bool pronto() const { return m_saida.contains("pronto\n"); }
    bool aCorrer() const { return m_processo.state() == QProcess::Running; }
    // It still waits on a lock: it neither ran every statement nor gave up.
    bool aEsperar();
    qint64 pid() const { return m_processo.processId(); }
    // What SQLite told it when it gave up.
    QString erro() const { return m_erro; }
    // The names of the rows it reported committed.
    QStringList gravadas() const;
    // Ends, its transaction undone, and lets the file go. One that still
    // waits on a lock a second after it was let go is killed, with nothing
    // more reported: a lock free by then would have let it in.
    void largar();

private:
    void ler();
    bool assentou();

    QProcess m_processo;
    QByteArray m_saida;
    QString m_erro;
};

// The file this process has open on the descriptor `fd`.
QString ficheiroDoDescritor(int fd);

// The documents of another store file: -1 when it cannot be read whole.
int documentosEm(const QString &caminho);

// What a restore or a backup left beside the store but a kept copy: a
// journal, a copy under its temporary name.
QStringList restosAoLado(const QString &pasta);

// How a restore that met a failing disk answered.
enum Resposta { RespostaFeita, RespostaFalhada, RespostaIncerta };

// What a restore of the shop's backup answered (`ok`, `texto`) against what
// the store then holds: done, the backup's 2 sales, blocked, and the
// replaced store's 7 kept whole beside it; failed, its own 7 and no kept
// copy; uncertain, either, the 7 kept whole beside it, and the terminal
// starts again before it sells. Then, the disk working again, the store is
// whole with nothing left beside it, and the terminal sells on in
// write-ahead logging, numbering after what it holds, also once started
// again. Fails the test, saying `onde`; else counts the answer in `respostas`.
void conferirResposta(BdTeste &bd, bool ok, const QString &texto, const QByteArray &onde, int (&respostas)[3]);

// The terminal connected again while another program reads the store in
// its rollback journal, which keeps the terminal there once it lets go.
bool religarForaDoWal(BdTeste &bd);
}
