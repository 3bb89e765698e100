#include "AppFiscal.h"
#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CapturaLog.h"
#include "ComandaWidget.h"
#include "CopiasTeste.h"
#include "DiscoAFalhar.h"
#include "FalhaSqlite.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasDoProcesso.h"
#include "LojaDeVendas.h"
#include "MesasWidget.h"
#include "PagamentoWidget.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PassosDoProcesso.h"
#include "RotuloQuebrado.h"
#include "TamanhoEmDisco.h"

#include <QAtomicInt>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTabWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cerrno>
#include <sqlite3.h>

using namespace CopiasTeste;

// What the operator reads when the disk under the store fills up or fails:
// a sentence in the operator's language that names the disk and says what
// to do, with SQLite's words after, at every act that writes and every
// screen whose read the disk refuses; another program is named only for a
// lock. Sizes read as the manager's file manager shows them.
class TesteTextosDoDisco : public TesteComLoja
{
    Q_OBJECT
public:
    // Before the first connection, which the shop's fixture opens.
    TesteTextosDoDisco() { DiscoAFalhar::instalar(); }

private slots:
    void initTestCase_data();
    void init();
    void escritaRecusada_data();
    void escritaRecusada();
    void eliminacaoRecusada_data();
    void eliminacaoRecusada();
    void configuracoesGeraisRecusadas_data();
    void configuracoesGeraisRecusadas();
    void desbloqueioRecusado_data();
    void desbloqueioRecusado();
    void backupNumDiscoAFalhar_data();
    void backupNumDiscoAFalhar();
    void reposicaoNaoCulpaOutroPrograma_data();
    void reposicaoNaoCulpaOutroPrograma();
    void leituraRecusadaNaSala_data();
    void leituraRecusadaNaSala();
    void leituraRecusadaNoPagamento_data();
    void leituraRecusadaNoPagamento();
    void leituraRecusadaNaGestao_data();
    void leituraRecusadaNaGestao();
    void reposicaoComODiarioIlegivel_data();
    void reposicaoComODiarioIlegivel();
    void danoVerdadeiroDitoComoDano_data();
    void danoVerdadeiroDitoComoDano();
    void tamanhoComoOGestorOLe_data();
    void tamanhoComoOGestorOLe();
};

namespace {
// SQLite's own words for each failure.
QString palavras(int codigo)
{
    return codigo == SQLITE_FULL ? QStringLiteral("database or disk is full") : QStringLiteral("disk I/O error");
}

// The operator's sentence for the disk of `pasta`, with `erro` after.
QString textoDoDisco(int codigo, const QString &pasta, const QString &erro)
{
    return t(codigo == SQLITE_FULL ? "erro.disco_cheio" : "erro.disco_falhou", {{"pasta", pasta}, {"erro", erro}});
}

// The rows "ato", "lingua" and "codigo": each act in each language, on a
// full disk and on a failing one.
void linhasPorLinguaECausa(const QStringList &atos = {QString()})
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<int>("codigo");
    for (const QString &ato : atos) {
        for (const char *lingua : {"pt", "en", "nl"}) {
            for (const int codigo : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
                QStringList nome{QString(lingua), codigo == SQLITE_FULL ? "disco cheio" : "disco a falhar"};
                if (!ato.isEmpty())
                    nome.prepend(ato);
                QTest::newRow(qPrintable(nome.join(", "))) << ato << QString(lingua) << codigo;
            }
        }
    }
}

// The shop's language for the operator while this lives; Portuguese again
// after, as every other test expects it.
class NaLingua
{
public:
    NaLingua(BdTeste &bd, const QString &lingua) : m_bd(bd) { I18n::definirIdiomaGlobal(bd.db(), lingua); }
    ~NaLingua() { I18n::definirIdiomaGlobal(m_bd.db(), "pt"); }
    NaLingua(const NaLingua &) = delete;
    NaLingua &operator=(const NaLingua &) = delete;

private:
    BdTeste &m_bd;
};

// The account of table 1 with the shop's order on it.
int contaComPedido(BdTeste &bd)
{
    const int conta = bd.db()->abrirConta(1, LojaDeVendas::OPERADOR, QString());
    return conta > 0 && bd.db()->atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total()) ? conta : -1;
}

QAtomicInt g_leiturasRecusadas;

// Every read of a file in `pasta` whose name ends in `fim` fails with EIO
// while this lives, as a failing card does: "loja.sqlite" for the store,
// "-wal" for its log. The log's index ("-shm"), which SQLite reaches only
// through a mapping, is read. A statement that holds `salvo` reads as from
// a cache that kept its pages, whatever the cache's size.
class LeiturasRecusadas
{
public:
    LeiturasRecusadas(const QString &pasta, const QString &fim, const QString &salvo = QString())
    {
        g_leiturasRecusadas = 0;
        const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
        LeiturasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
            const QString ficheiro = ficheiroDoDescritor(fd);
            if (!ficheiro.startsWith(dentro) || !ficheiro.endsWith(fim))
                return real();
            if (!salvo.isEmpty() && PassosDoProcesso::emCurso().contains(salvo))
                return real();
            g_leiturasRecusadas.fetchAndAddRelaxed(1);
            errno = EIO;
            return ssize_t(-1);
        });
    }
    ~LeiturasRecusadas() { LeiturasDoProcesso::desviar({}); }
    LeiturasRecusadas(const LeiturasRecusadas &) = delete;
    LeiturasRecusadas &operator=(const LeiturasRecusadas &) = delete;

    int recusadas() const { return g_leiturasRecusadas.loadRelaxed(); }
};

void linhasPorLinguaEFicheiro(const QStringList &casos = {QString()})
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("fim");
    for (const QString &caso : casos) {
        for (const char *lingua : {"pt", "en", "nl"}) {
            for (const char *fim : {"loja.sqlite", "-wal"}) {
                QStringList nome{QString(lingua), QString(fim)};
                if (!caso.isEmpty())
                    nome.prepend(caso);
                QTest::newRow(qPrintable(nome.join(", "))) << caso << QString(lingua) << QString(fim);
            }
        }
    }
}

// The shop's catalogue in one family, the order on table 1, where the reads
// to fail find them: rewritten since the store was last whole, they are in
// its log ("-wal"); else moved into the store itself. Then out of SQLite's
// cache, as in a store bigger than it.
int lojaParaLer(BdTeste &bd, const QString &fim)
{
    bd.exec("INSERT INTO familias (nome, cor_hex) VALUES ('Bebidas', '#2980b9')");
    bd.exec("UPDATE artigos SET familia = (SELECT max(id) FROM familias)");
    const int conta = contaComPedido(bd);
    if (fim == "-wal") {
        for (const char *tabela : {"config", "mesas", "caixa_sessao", "series_at"})
            bd.exec(QStringLiteral("UPDATE %1 SET rowid = rowid").arg(tabela));
    } else {
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    bd.exec("PRAGMA shrink_memory");
    return conta;
}

// The tiles of the table map's first tab, the one of every table; -1 when
// the map has no tab.
int mesasNoMapa(MesasWidget &mapa)
{
    auto *abas = mapa.findChild<QTabWidget *>();
    return abas && abas->count() > 0 ? int(abas->widget(0)->findChildren<QPushButton *>().size()) : -1;
}

// What is stored that the screens could change, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return lerEm(caminho, "SELECT (SELECT count(*) FROM docs) || '|' || (SELECT count(*) FROM doc_pagamentos) "
                          "|| '|' || (SELECT group_concat(id || ':' || itens || ':' || total, ';') FROM contas_abertas) "
                          "|| '|' || (SELECT group_concat(chave || '=' || valor, ';') FROM config) "
                          "|| '|' || (SELECT group_concat(id || ':' || familia, ';') FROM artigos)")
        .toString();
}

// The operator's sentence for a read the disk under `pasta` refused, which
// SQLite answers as a malformed file.
QString leituraDoDisco(const QString &pasta)
{
    return t("erro.disco_falhou", {{"pasta", pasta},
                                   {"erro", QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) + ": " + qt_error_string(EIO)}});
}
} // namespace

// Every function runs with SQLite's cache and with one page, where the
// reads inside the writes reach the disk too.
void TesteTextosDoDisco::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteTextosDoDisco::init()
{
    TesteComLoja::init();
    CacheDoTerminal::aplicar();
}

void TesteTextosDoDisco::escritaRecusada_data()
{
    linhasPorLinguaECausa({"venda", "consulta", "conta", "gestao"});
}

// A sale and a provisional bill fail at their commit, saying so with the
// failed commit's own words first; opening an account and a management
// write fail at theirs. A full disk took none of it; once it has room, the
// same terminal sells that account.
void TesteTextosDoDisco::escritaRecusada()
{
    QFETCH(QString, ato);
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    const int conta = contaComPedido(bd);
    QVERIFY(conta > 0);
    UtilizadorGestao operador;
    operador.id = LojaDeVendas::OPERADOR;
    operador.nome = bd.valor("SELECT nome FROM utilizadores WHERE id = ?", {operador.id}).toString() + " novo";
    operador.gestorPos = true;
    const QStringList antes = bd.configuracao();
    const int docs = bd.contar("docs");
    const int consultas = bd.contar("consultas");
    const int contas = bd.contar("contas_abertas");

    QString erro;
    {
        DiscoAFalhar::Falha falha(bd.pasta(), codigo);
        if (ato == "venda") {
            const VendaResult r = bd.db()->registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                                             LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {});
            QVERIFY(!r.ok);
            erro = r.erro;
        } else if (ato == "consulta") {
            const VendaResult r = bd.db()->registarConsulta(LojaDeVendas::pedido(), 1, "Mesa 1", LojaDeVendas::OPERADOR, conta);
            QVERIFY(!r.ok);
            erro = r.erro;
        } else if (ato == "conta") {
            QCOMPARE(bd.db()->abrirConta(2, LojaDeVendas::OPERADOR, QString()), -1);
            erro = bd.db()->ultimoErro();
        } else {
            QVERIFY(!bd.db()->gestaoSalvarUtilizador(operador, erro));
        }
        QVERIFY(falha.recusadas() > 0);
    }
    const QString disco = textoDoDisco(codigo, bd.pasta(), palavras(codigo));
    // With one page a sale's or a consultation's write fails at its own
    // statement, before the commit, and is told with the disk's words alone.
    const bool noCommit = (ato == "venda" || ato == "consulta") && !CacheDoTerminal::umaPagina();
    QCOMPARE(erro, noCommit ? t("erro.gravar_falhou", {{"erro", disco}}) : disco);
    if (codigo == SQLITE_FULL) {
        QCOMPARE(bd.contar("docs"), docs);
        QCOMPARE(bd.contar("consultas"), consultas);
        QCOMPARE(bd.contar("contas_abertas"), contas);
        QCOMPARE(bd.configuracao(), antes);
    }
    const VendaResult feita = bd.db()->registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                                         LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {});
    QVERIFY2(feita.ok, qPrintable(feita.erro));
}

void TesteTextosDoDisco::eliminacaoRecusada_data()
{
    linhasPorLinguaECausa({"artigo", "família", "comentário", "secção", "impressora", "balança"});
}

// A delete of the catalogue or the peripherals the disk refuses says which
// record was not deleted, then names the disk, full or failing; the record
// stays, and once the disk answers the same delete is done.
void TesteTextosDoDisco::eliminacaoRecusada()
{
    QFETCH(QString, ato);
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    struct Registo {
        const char *ato, *tabela, *insercao, *naoEliminado;
        bool (DatabaseManager::*eliminar)(int, QString &);
    };
    const Registo registos[] = {
        {"artigo", "artigos WHERE apagado = 0",
         "INSERT INTO artigos (id, codigo, designacao, preco1, iva, flg_venda) VALUES (900, '900', 'Chá', 1, 23, 1)",
         "gestao.artigo_nao_eliminado", &DatabaseManager::gestaoEliminarArtigo},
        {"família", "familias", "INSERT INTO familias (id, nome) VALUES (900, 'Chás')", "gestao.familia_nao_eliminada",
         &DatabaseManager::gestaoEliminarFamilia},
        {"comentário", "comentarios", "INSERT INTO comentarios (id, descricao) VALUES (900, 'sem gelo')",
         "gestao.comentario_nao_eliminado", &DatabaseManager::gestaoEliminarComentario},
        {"secção", "seccoes", "INSERT INTO seccoes (id, nome, ordem, ativo) VALUES (900, 'Copa', 9, 1)",
         "gestao.seccao_nao_eliminada", &DatabaseManager::gestaoEliminarSeccao},
        {"impressora", "impressoras",
         "INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (900, 'Copa', 'ecra', '', 9, 1)",
         "gestao.impressora_nao_eliminada", &DatabaseManager::gestaoEliminarImpressora},
        {"balança", "balancas",
         "INSERT INTO balancas (id, nome, tipo, destino, protocolo, ordem, ativo) "
         "VALUES (900, 'Talho', 'rede', '', 'generico', 9, 1)",
         "gestao.balanca_nao_eliminada", &DatabaseManager::gestaoEliminarBalanca},
    };
    const Registo *r = nullptr;
    for (const Registo &candidato : registos) {
        if (ato == QString::fromUtf8(candidato.ato))
            r = &candidato;
    }
    QVERIFY(r);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    bd.exec(r->insercao);
    const QString contar = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(r->tabela));
    const int antes = bd.valor(contar).toInt();
    QString erro;
    {
        DiscoAFalhar::Falha falha(bd.pasta(), codigo);
        QVERIFY(!(bd.db()->*r->eliminar)(900, erro));
        QVERIFY(falha.recusadas() > 0);
    }
    QCOMPARE(erro, t(r->naoEliminado, {{"erro", textoDoDisco(codigo, bd.pasta(), palavras(codigo))}}));
    QCOMPARE(bd.valor(contar).toInt(), antes);
    QVERIFY2((bd.db()->*r->eliminar)(900, erro), qPrintable(erro));
    QCOMPARE(bd.valor(contar).toInt(), antes - 1);
}

void TesteTextosDoDisco::configuracoesGeraisRecusadas_data()
{
    // "ato": the language chosen on the form; empty: the one in use.
    linhasPorLinguaECausa();
    QTest::newRow("escolhe en, pt, disco cheio") << "en" << "pt" << int(SQLITE_FULL);
    QTest::newRow("escolhe nl, en, disco a falhar") << "nl" << "en" << int(SQLITE_IOERR_WRITE);
    QTest::newRow("escolhe pt, nl, disco cheio") << "pt" << "nl" << int(SQLITE_FULL);
}

// Settings > General > Save on a disk that refuses every write: the box says
// not everything was saved, names the disk and what to do, with SQLite's
// words after, all in the language the save chose. The language was not
// stored: once the box is read, the stored one is current again, the tabs
// in it. The form and the header show what is stored.
void TesteTextosDoDisco::configuracoesGeraisRecusadas()
{
    QFETCH(QString, ato);
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    const QString nome = bd.db()->configStr("loja_nome");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    auto *campoNome = janela.findChild<QLineEdit *>("loja_nome");
    auto *idioma = janela.findChild<QComboBox *>("comboIdioma");
    auto *guardar = janela.findChild<QPushButton *>("btnGuardarGeral");
    QVERIFY(campoNome && idioma && guardar);
    campoNome->setText(nome + " novo");
    if (!ato.isEmpty())
        idioma->setCurrentIndex(idioma->findData(ato));
    const QStringList antes = bd.configuracao();
    QString linguaDaCaixa;
    QString titulo;
    QString texto;
    guiao.seguinte([&](QDialog &) {
        linguaDaCaixa = I18n::linguaAtual();
        titulo = t("gestao.config_tab_geral");
        texto = t("gestao.config_geral_guardar_erro", {{"erro", textoDoDisco(codigo, bd.pasta(), palavras(codigo))}});
        return int(QDialog::Accepted);
    });
    {
        DiscoAFalhar::Falha falha(bd.pasta(), codigo);
        guardar->click();
        QVERIFY(falha.recusadas() > 0);
    }
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(linguaDaCaixa, ato.isEmpty() ? lingua : ato);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, titulo);
    QCOMPARE(guiao.ultimo().texto, texto);
    QCOMPARE(I18n::linguaAtual(), lingua);
    QCOMPARE(idioma->currentData().toString(), lingua);
    auto *abas = janela.findChild<QTabWidget *>("tabsConfig");
    QVERIFY(abas);
    QCOMPARE(abas->tabText(0), t("gestao.config_tab_geral"));
    if (codigo == SQLITE_FULL)
        QCOMPARE(bd.configuracao(), antes);
    QCOMPARE(campoNome->text(), bd.db()->configStr("loja_nome"));
}

void TesteTextosDoDisco::desbloqueioRecusado_data()
{
    linhasPorLinguaECausa();
}

// Unblocking synchronisation on a disk that refuses the write said which
// setting was not saved and nothing of the disk: it names the disk and what
// to do, with SQLite's words after.
void TesteTextosDoDisco::desbloqueioRecusado()
{
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QVERIFY(bd.db()->configSet("sync_bloqueado", "1"));
    QVERIFY(bd.db()->configSet("sync_bloqueado_motivo", "backup"));
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(bd.valor("SELECT id FROM utilizadores WHERE super_user = 1 ORDER BY id LIMIT 1").toInt());
    GuiaoDialogos guiao;
    guiao.clicar(t("app.sim"));
    {
        DiscoAFalhar::Falha falha(bd.pasta(), codigo);
        janela.desbloquearSincronismoClicado();
        QVERIFY(falha.recusadas() > 0);
    }
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    QCOMPARE(guiao.ultimo().texto,
             t("erro.config_gravar_motivo",
               {{"definicao", t("gestao.sync_desbloqueio")}, {"erro", textoDoDisco(codigo, bd.pasta(), palavras(codigo))}}));
    if (codigo == SQLITE_FULL)
        QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
}

void TesteTextosDoDisco::backupNumDiscoAFalhar_data()
{
    linhasPorLinguaECausa();
}

// A backup whose copy the disk refuses names that disk, the backups
// folder on it, after the copy's own failure.
void TesteTextosDoDisco::backupNumDiscoAFalhar()
{
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    const QString backups = bd.pasta() + "/backups";
    QVERIFY(QDir().mkpath(backups));
    QString caminho, erro;
    {
        DiscoAFalhar::Falha falha(backups, codigo);
        QVERIFY(!bd.db()->fazerBackupManual("fecho", caminho, erro));
        QVERIFY(falha.recusadas() > 0);
    }
    QCOMPARE(erro, t("erro.backup_falha_copia", {{"de", bd.caminho()}, {"para", caminho}}) + ": "
                       + textoDoDisco(codigo, backups, palavras(codigo)));
    QVERIFY(ficheirosComo(backups, "*").isEmpty());
}

void TesteTextosDoDisco::reposicaoNaoCulpaOutroPrograma_data()
{
    linhasPorLinguaECausa();
}

// A restore whose disk fails as the store leaves write-ahead logging is
// refused naming that disk: no other program holds the store, and none is
// named. The store is as it was, and the terminal sells on.
void TesteTextosDoDisco::reposicaoNaoCulpaOutroPrograma()
{
    QFETCH(QString, lingua);
    QFETCH(int, codigo);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QVERIFY(vender(bd, 1)); // pages in the log, for the store to take back as it leaves it
    QString erro;
    {
        DiscoAFalhar::Falha falha(bd.pasta(), codigo);
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
        QVERIFY(falha.recusadas() > 0);
    }
    const QString motivo = t("erro.backup_motivo_sair_do_wal", {{"erro", palavras(codigo)}});
    QCOMPARE(erro, t("erro.backup_base_nao_preparada",
                     {{"caminho", bd.caminho()}, {"causa", textoDoDisco(codigo, bd.pasta(), motivo)}}));
    QVERIFY2(motivoDoUso(erro, bd.caminho()).isEmpty(), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 8);
    QVERIFY(vender(bd, 1));
    QCOMPARE(bd.contar("docs"), 9);
}

void TesteTextosDoDisco::leituraRecusadaNaSala_data()
{
    linhasPorLinguaEFicheiro({"conta", "catalogo"});
}

// A table with a stored account, the reads of its disk refused: the table
// map shows no table and no box, its notice and its log name the disk; a
// touch on the table opens the order, whose one box names the disk, and
// what it could not read (the account, or only the catalogue, whose stored
// lines show) is read again at the next touch once the disk answers.
// Nothing stored changes.
void TesteTextosDoDisco::leituraRecusadaNaSala()
{
    QFETCH(QString, ato);
    QFETCH(QString, lingua);
    QFETCH(QString, fim);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QVERIFY(lojaParaLer(bd, fim) > 0);
    const QString antes = guardado(bd.caminho());
    GuiaoDialogos guiao;
    MesasWidget mapa(bd.db());
    ComandaWidget comanda(bd.db());
    const QString disco = leituraDoDisco(bd.pasta());
    bd.exec("PRAGMA shrink_memory"); // what the map read at its start, too
    {
        CapturaLog log;
        // The catalogue's rows read the account as from a cache that kept
        // it, with one page too: only the catalogue's reads fail.
        LeiturasRecusadas leituras(bd.pasta(), fim,
                                   ato == "catalogo" ? QStringLiteral("FROM contas_abertas WHERE mesa_id = 1 ORDER BY id")
                                                     : QString());
        mapa.atualizar();
        QCOMPARE(mesasNoMapa(mapa), -1);
        auto *avisoDoMapa = mapa.findChild<RotuloQuebrado *>("lblAvisoMesas");
        QVERIFY(avisoDoMapa);
        QCOMPARE(avisoDoMapa->textoInteiro(), t("mesas.erro_leitura", {{"erro", disco}}));
        QVERIFY2(log.contem(disco), qPrintable(log.linhas().join('\n')));
        QCOMPARE(guiao.quantos(), 0);
        comanda.carregarMesa(1, "Mesa 1", LojaDeVendas::OPERADOR, "Rui");
        QVERIFY(leituras.recusadas() > 0);
    }
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(guiao.ultimo().texto, t(ato == "conta" ? "comanda.conta_erro" : "comanda.catalogo_erro", {{"erro", disco}}));
    auto *lista = comanda.findChild<QListWidget *>();
    QVERIFY(lista);
    QCOMPARE(lista->count(), ato == "conta" ? 0 : LojaDeVendas::pedido().size());
    // An account not read says so on the screen too, in the list's place.
    auto *aviso = comanda.findChild<RotuloQuebrado *>("lblAvisoConta");
    QVERIFY(aviso);
    QCOMPARE(aviso->isVisibleTo(&comanda), ato == "conta");
    QCOMPARE(lista->isVisibleTo(&comanda), ato != "conta");
    if (ato == "conta")
        QCOMPARE(aviso->textoInteiro(), guiao.ultimo().texto);
    QVERIFY(comanda.findChildren<QWidget *>("tile").isEmpty());
    auto *lerDeNovo = comanda.findChild<QPushButton *>("btnLerCatalogo");
    QVERIFY(lerDeNovo);
    QCOMPARE(lerDeNovo->text(), t("comanda.catalogo_ler_de_novo"));

    lerDeNovo->click();
    QTRY_VERIFY(!comanda.findChild<QPushButton *>("btnLerCatalogo"));
    QCOMPARE(comanda.findChildren<QWidget *>("tile").size(), 1);
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY(!aviso->isVisibleTo(&comanda));
    QCOMPARE(lista->count(), LojaDeVendas::pedido().size());
    mapa.atualizar();
    QVERIFY(mesasNoMapa(mapa) > 0);
    QCOMPARE(guardado(bd.caminho()), antes);
}

void TesteTextosDoDisco::leituraRecusadaNoPagamento_data()
{
    linhasPorLinguaEFicheiro();
}

// A table paid by card while its disk refuses reads: the box says the sale
// was not recorded, naming the disk. Nothing stored changes.
void TesteTextosDoDisco::leituraRecusadaNoPagamento()
{
    QFETCH(QString, lingua);
    QFETCH(QString, fim);
    BdTeste bd(m_loja.base());
    AppFiscal::init(bd.db());
    const NaLingua naLingua(bd, lingua);
    const int conta = lojaParaLer(bd, fim);
    QVERIFY(conta > 0);
    const QString antes = guardado(bd.caminho());
    GuiaoDialogos guiao;
    PagamentoWidget pagamento(bd.db());
    pagamento.preparar(conta, LojaDeVendas::pedido(), LojaDeVendas::total(), "Mesa 1", "Rui", LojaDeVendas::OPERADOR,
                       {}, 1);
    QWidget *painel = PainelTeste::painel(pagamento);
    QVERIFY(painel);
    auto *cartao = painel->findChild<QPushButton *>("metodo_mb");
    auto *confirmar = painel->findChild<QPushButton *>("btnConfirmar");
    QVERIFY(cartao && confirmar);
    cartao->click();
    guiao.seguinte([](QDialog &d) {
        d.accept();
        return int(QDialog::Accepted);
    });
    {
        LeiturasRecusadas leituras(bd.pasta(), fim);
        confirmar->click();
        QVERIFY(leituras.recusadas() > 0);
    }
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(guiao.ultimo().texto, t("pagamento.erro_gravar_msg", {{"erro", leituraDoDisco(bd.pasta())}}));
    QCOMPARE(guardado(bd.caminho()), antes);
}

void TesteTextosDoDisco::leituraRecusadaNaGestao_data()
{
    linhasPorLinguaEFicheiro();
}

// Settings > General > Save while the disk refuses reads: the box says not
// everything was saved, that what is stored could not be read back, and
// names the disk. Nothing stored changes.
void TesteTextosDoDisco::leituraRecusadaNaGestao()
{
    QFETCH(QString, lingua);
    QFETCH(QString, fim);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QVERIFY(lojaParaLer(bd, fim) > 0);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    auto *campoNome = janela.findChild<QLineEdit *>("loja_nome");
    auto *guardar = janela.findChild<QPushButton *>("btnGuardarGeral");
    QVERIFY(campoNome && guardar);
    campoNome->setText(campoNome->text() + " novo");
    const QString antes = guardado(bd.caminho());
    bd.exec("PRAGMA shrink_memory");
    {
        LeiturasRecusadas leituras(bd.pasta(), fim);
        guardar->click();
        QVERIFY(leituras.recusadas() > 0);
    }
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().texto,
             t("gestao.config_geral_guardar_erro_ilegivel", {{"erro", leituraDoDisco(bd.pasta())}}));
    QCOMPARE(guardado(bd.caminho()), antes);
}

void TesteTextosDoDisco::reposicaoComODiarioIlegivel_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::newRow("pt") << "pt";
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// A restore whose read of the store's log fails names the store's disk with
// the system's words, as a read of the store itself does; SQLite's, which
// call the file malformed, go to the log. The store is as it was.
void TesteTextosDoDisco::reposicaoComODiarioIlegivel()
{
    QFETCH(QString, lingua);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QVERIFY(vender(bd, 1)); // pages in the log, for the store to take back as it leaves it
    QString erro;
    {
        LeiturasRecusadas leituras(bd.pasta(), "-wal");
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
        QVERIFY(leituras.recusadas() > 0);
    }
    const QString motivo = t("erro.backup_motivo_sair_do_wal", {{"erro", qt_error_string(EIO)}});
    QCOMPARE(erro, t("erro.backup_base_nao_preparada",
                     {{"caminho", bd.caminho()}, {"causa", t("erro.disco_falhou", {{"pasta", bd.pasta()}, {"erro", motivo}})}}));
    QCOMPARE(documentosEm(bd.caminho()), 8);
}

void TesteTextosDoDisco::danoVerdadeiroDitoComoDano_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::newRow("pt") << "pt";
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// Real damage, with no error of the system behind it, is the store's and
// not the disk's: the operator's sentence says the store is damaged and
// what to do, with SQLite's words after it, once.
void TesteTextosDoDisco::danoVerdadeiroDitoComoDano()
{
    QFETCH(QString, lingua);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    danificarDocumentos(bd);
    QSqlQuery q(bd.sql());
    bool leu = q.exec("SELECT sum(length(obs)) FROM docs");
    while (leu && q.next()) {
    }
    QVERIFY(q.lastError().isValid());
    QCOMPARE(q.lastError().nativeErrorCode().toInt() & 0xff, int(SQLITE_CORRUPT));
    QCOMPARE(FalhaSqlite::texto(q.lastError()),
             t("erro.base_danificada", {{"pasta", bd.pasta()}, {"erro", q.lastError().databaseText()}}));
}

void TesteTextosDoDisco::tamanhoComoOGestorOLe_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("esperado");
    const QString e = QStringLiteral("\u00a0");
    // 727,77 MiB in binary units.
    QTest::newRow("763 MB, pt") << qint64(763125000) << "pt" << "763,1" + e + "MB";
    QTest::newRow("763 MB, en") << qint64(763125000) << "en" << "763.1" + e + "MB";
    QTest::newRow("763 MB, nl") << qint64(763125000) << "nl" << "763,1" + e + "MB";
    QTest::newRow("a whole number has no decimal") << qint64(4000000000) << "pt" << "4" + e + "GB";
    QTest::newRow("rounded up to the next unit") << qint64(999960000) << "en" << "1" + e + "GB";
    QTest::newRow("a few GB") << qint64(12345678901) << "nl" << "12,3" + e + "GB";
    QTest::newRow("under a MB") << qint64(512500) << "pt" << "512,5" + e + "kB";
    QTest::newRow("nothing free") << qint64(0) << "en" << "0" + e + "kB";
    QTest::newRow("a disk of terabytes") << qint64(2000000000000) << "pt" << "2" + e + "TB";
}

// Decimal units, at most one decimal, in the language's number format.
void TesteTextosDoDisco::tamanhoComoOGestorOLe()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, lingua);
    QFETCH(QString, esperado);
    BdTeste bd(m_loja.base());
    const NaLingua naLingua(bd, lingua);
    QCOMPARE(TamanhoEmDisco::texto(bytes, I18n::localeAtual()), esperado);
}

QTEST_MAIN(TesteTextosDoDisco)
#include "tst_TextosDoDisco.moc"
