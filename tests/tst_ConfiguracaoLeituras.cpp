#include "AppFiscal.h"
#include "Arranque.h"
#include "BdTeste.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "InstalacaoTeste.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PartesDoTeste.h"
#include "PassosFalhados.h"
#include "ReceiptDialog.h"
#include "ServidorCentralTeste.h"
#include "SetupWizardDialog.h"
#include "VendasTeste.h"
#include "WebSyncClient.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QTest>

#include <functional>

// The shop's configuration read from a disk that fails one read at a time,
// as SQLite's own I/O-error tests do: the general settings form opened and
// saved, the start and the first-run wizard's finish each run once per read
// they make, that one failing, either at the file (EIO) or at a statement's
// step (a read SQLite would answer from its cache), with SQLite's default
// cache and with one page. Each run either ends as with no fault, or is
// refused naming the disk with nothing stored changed: never a blank or a
// default written, printed or chosen.
class TesteConfiguracaoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formularioAbertoCadaLeituraDoFicheiro_data();
    void formularioAbertoCadaLeituraDoFicheiro();
    void formularioAbertoCadaPassoDeLeitura_data();
    void formularioAbertoCadaPassoDeLeitura();
    void formularioGuardadoCadaLeituraDoFicheiro_data();
    void formularioGuardadoCadaLeituraDoFicheiro();
    void formularioGuardadoCadaPassoDeLeitura_data();
    void formularioGuardadoCadaPassoDeLeitura();
    void formularioImportadoCadaLeituraDoFicheiro_data();
    void formularioImportadoCadaLeituraDoFicheiro();
    void formularioImportadoCadaPassoDeLeitura_data();
    void formularioImportadoCadaPassoDeLeitura();
    void formularioImportadoCadaPassoComUmaPagina_data();
    void formularioImportadoCadaPassoComUmaPagina();
    void assistenteCadaLeituraFalhada_data();
    void assistenteCadaLeituraFalhada();
    void arranqueCadaLeituraFalhada_data();
    void arranqueCadaLeituraFalhada();
    void arranqueRecusadoSaiComCaixa();

private:
    void varrerFormulario(const QString &ato);
    void varrerImportacao();

    QTemporaryDir m_sementes;
    QString m_loja;     // a Mozambique shop in Dutch, its identity whole, no sales
    QString m_vendas;   // the same, configured, with a sale
    QString m_anterior; // what memory held before: Ireland, English, another name
    QString m_nova;     // a new store, the seeded manager in it
};

namespace {
const char *const CHAVES_LOJA[] = {"loja_nome", "loja_nome_fiscal", "loja_slogan", "loja_nif", "loja_telefone",
                                   "loja_email", "loja_site", "loja_morada", "loja_localidade", "loja_cp",
                                   "loja_pais"};
const QString NOME = QStringLiteral("Café Central");

void lojaMocambicana(BdTeste &bd)
{
    int n = 0;
    for (const char *chave : CHAVES_LOJA)
        bd.db()->configSet(QLatin1String(chave), QStringLiteral("%1 %2").arg(QLatin1String(chave)).arg(++n));
    bd.db()->configSet("loja_nome", NOME);
    bd.db()->configSet("loja_nif", "400123456");
    bd.db()->configSet("idioma", "nl");
    bd.db()->configSet("fiscal_modulo", "MZ");
    bd.db()->configSet("setup_concluido", "1");
}

// A closed copy of the store, for many runs alike without migrating each.
QString semente(BdTeste &bd, const QString &pasta, const QString &nome)
{
    const QString caminho = pasta + QLatin1Char('/') + nome;
    bd.exec(QStringLiteral("VACUUM INTO '%1'").arg(caminho));
    return caminho;
}

// What a run could change, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(chave || '=' || valor, ';') FROM "
                              "(SELECT chave, valor FROM config ORDER BY chave)) || '|' || "
                              "(SELECT group_concat(nome || ':' || ifnull(pin_code, '-') || ':' || ativo || ':' || "
                              "super_user, ';') FROM (SELECT * FROM utilizadores ORDER BY id)) || '|' || "
                              "ifnull((SELECT group_concat(nome, ';') FROM (SELECT nome FROM zonas ORDER BY id)), '') "
                              "|| '|' || (SELECT count(*) FROM mesas)")
        .toString();
}

// The ways a read fails: at the file or at a statement's step, with
// SQLite's default cache or with one page on the terminal's connection.
void modos()
{
    QTest::addColumn<bool>("noFicheiro");
    QTest::addColumn<bool>("umaPagina");
    QTest::newRow("ficheiro") << true << false;
    QTest::newRow("ficheiro, cache de 1 página") << true << true;
    QTest::newRow("passo") << false << false;
    QTest::newRow("passo, cache de 1 página") << false << true;
}

struct Falhas {
    int contadas = 0;
    QString falhada; // the statement whose step failed
};

// `ato` with the `n`-th read failing (none when 0); it is given what counts
// the reads made so far.
using Contagem = std::function<int()>;
Falhas comFalha(BdTeste &bd, bool noFicheiro, bool umaPagina, int n, const std::function<void(const Contagem &)> &ato)
{
    if (umaPagina)
        bd.exec("PRAGMA cache_size = 1");
    Falhas f;
    if (noFicheiro) {
        bd.exec("PRAGMA shrink_memory");
        const LeiturasEmSequencia leituras(bd.pasta(), n);
        ato([&leituras] { return leituras.contadas(); });
        f.contadas = leituras.contadas();
        return f;
    }
    const PassosFalhados passos(n);
    ato([&passos] { return passos.contados(); });
    f.contadas = passos.contados();
    f.falhada = passos.falhada();
    return f;
}

Falhas comFalha(BdTeste &bd, bool noFicheiro, bool umaPagina, int n, const std::function<void()> &ato)
{
    return comFalha(bd, noFicheiro, umaPagina, n, [&ato](const Contagem &) { ato(); });
}

// Memory as another store left it: module, identity and language none of
// the runs' stores hold, nor their defaults.
void memoriaAnterior(const QString &anterior)
{
    BdTeste bd(anterior);
    QVERIFY(AppFiscal::init(bd.db()));
    QVERIFY(I18n::init(bd.db()));
}

// Answers every box: `resposta` where it is a button, else OK.
void responderSempre(GuiaoDialogos &guiao, const QString &resposta)
{
    for (int i = 0; i < 8; ++i)
        guiao.seguinte([resposta](QDialog &d) {
            if (auto *caixa = qobject_cast<QMessageBox *>(&d)) {
                for (QAbstractButton *b : caixa->buttons()) {
                    if (b->text() == resposta) {
                        b->click();
                        return caixa->result();
                    }
                }
            }
            return int(QDialog::Accepted);
        });
}

QStringList textos(const GuiaoDialogos &guiao)
{
    QStringList r;
    for (const GuiaoDialogos::Registo &registo : guiao.registos())
        r << registo.texto;
    return r;
}

// Every box of `caixas` names the disk of `pasta`.
bool nomeiamODisco(const QStringList &caixas, const QString &pasta)
{
    const QString disco = inicioDaFalhaDoDisco(pasta);
    for (const QString &caixa : caixas) {
        if (!caixa.contains(disco))
            return false;
    }
    return true;
}

// The receipt of one sale, as the customer gets it.
QString recibo(BdTeste &bd)
{
    const QList<ItemComanda> itens{VendasTeste::linha("Bica", 2, 0.70, 16.0, 1),
                                   VendasTeste::linha("Tosta mista", 1, 3.50, 16.0, 2)};
    const VendaResult venda =
        VendasTeste::venderComArtigos(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30)), itens, QString());
    return ReceiptDialog(QStringLiteral("Mesa 4"), QStringLiteral("Rui"), itens, venda).gerarHTML();
}

// The general settings form on its page, the terminal as the start left it.
struct Formulario {
    BdTeste bd;
    GuiaoDialogos guiao;
    GestaoWidget janela{bd.db()};
    QSignalSpy nomes{&janela, &GestaoWidget::nomeLojaAtualizado};

    explicit Formulario(const QString &semente) : bd(semente)
    {
        AppFiscal::init(bd.db());
        I18n::init(bd.db());
        janela.resize(1024, 768);
        janela.atualizarPermissoes(PaginasGestao::GERENTE);
    }
    QPushButton *botao(const char *nome) { return janela.findChild<QPushButton *>(QLatin1String(nome)); }
    void abrir() { QTest::mouseClick(botao("btnNavConfiguracoes"), Qt::LeftButton); }
    void guardar() { QTest::mouseClick(botao("btnGuardarGeral"), Qt::LeftButton); }
    // The form's notice that it could not be read; null before the page was built.
    QLabel *aviso() { return janela.findChild<QLabel *>("lblConfigGeralIlegivel"); }
    bool ilegivel() { return !aviso()->isHidden(); }
    QString campo(const char *chave) { return janela.findChild<QLineEdit *>(QLatin1String(chave))->text(); }
};
} // namespace

void TesteConfiguracaoLeituras::initTestCase()
{
    QVERIFY(m_sementes.isValid());
    {
        BdTeste bd;
        lojaMocambicana(bd);
        m_loja = semente(bd, m_sementes.path(), "loja.sqlite");
        DocsTeste::inserirDoc(bd, {});
        m_vendas = semente(bd, m_sementes.path(), "vendas.sqlite");
    }
    {
        BdTeste bd;
        bd.db()->configSet("loja_nome", "Antiga");
        bd.db()->configSet("idioma", "en");
        bd.db()->configSet("fiscal_modulo", "IE");
        m_anterior = semente(bd, m_sementes.path(), "anterior.sqlite");
    }
    BdTeste bd;
    m_nova = semente(bd, m_sementes.path(), "nova.sqlite");
}

void TesteConfiguracaoLeituras::init()
{
    I18n::init(nullptr);
}

void TesteConfiguracaoLeituras::cleanup()
{
    I18n::init(nullptr);
    BdTeste bd;
    AppFiscal::init(bd.db());
}

namespace {
// The faults of one layer, the file's or the steps', with SQLite's default
// cache and with one page, each with the statements a step sweep must have
// failed.
void modosComLidas(bool noFicheiro, const QStringList &lidas)
{
    QTest::addColumn<bool>("noFicheiro");
    QTest::addColumn<bool>("umaPagina");
    QTest::addColumn<QStringList>("lidas");
    QTest::newRow("cache por omissão") << noFicheiro << false << lidas;
    QTest::newRow("cache de 1 página") << noFicheiro << true << lidas;
}

const QStringList LIDAS_AO_ABRIR{"FROM config WHERE chave IN", "FROM docs"};
const QStringList LIDAS_AO_GUARDAR{"FROM config WHERE chave IN", "FROM config WHERE chave="};
} // namespace

// The page's first load.
void TesteConfiguracaoLeituras::formularioAbertoCadaLeituraDoFicheiro_data()
{
    modosComLidas(true, LIDAS_AO_ABRIR);
}

void TesteConfiguracaoLeituras::formularioAbertoCadaLeituraDoFicheiro()
{
    varrerFormulario(QStringLiteral("abrir"));
}

void TesteConfiguracaoLeituras::formularioAbertoCadaPassoDeLeitura_data()
{
    modosComLidas(false, LIDAS_AO_ABRIR);
}

void TesteConfiguracaoLeituras::formularioAbertoCadaPassoDeLeitura()
{
    varrerFormulario(QStringLiteral("abrir"));
}

// Save, nothing changed: the module's check, the writes, and the reload of
// memory, header and form after them.
void TesteConfiguracaoLeituras::formularioGuardadoCadaLeituraDoFicheiro_data()
{
    modosComLidas(true, LIDAS_AO_GUARDAR);
}

void TesteConfiguracaoLeituras::formularioGuardadoCadaLeituraDoFicheiro()
{
    varrerFormulario(QStringLiteral("guardar"));
}

void TesteConfiguracaoLeituras::formularioGuardadoCadaPassoDeLeitura_data()
{
    modosComLidas(false, LIDAS_AO_GUARDAR);
}

void TesteConfiguracaoLeituras::formularioGuardadoCadaPassoDeLeitura()
{
    varrerFormulario(QStringLiteral("guardar"));
}

// SQLite's default cache answers the import's reads of the settings: file
// faults reach them only with one page.
void TesteConfiguracaoLeituras::formularioImportadoCadaLeituraDoFicheiro_data()
{
    QTest::addColumn<bool>("noFicheiro");
    QTest::addColumn<bool>("umaPagina");
    QTest::newRow("cache de 1 página") << true << true;
}

void TesteConfiguracaoLeituras::formularioImportadoCadaLeituraDoFicheiro()
{
    varrerImportacao();
}

void TesteConfiguracaoLeituras::formularioImportadoCadaPassoDeLeitura_data()
{
    QTest::addColumn<bool>("noFicheiro");
    QTest::addColumn<bool>("umaPagina");
    QTest::newRow("cache por omissão") << false << false;
}

void TesteConfiguracaoLeituras::formularioImportadoCadaPassoDeLeitura()
{
    varrerImportacao();
}

// A function of its own, so that CTest runs it beside the others.
void TesteConfiguracaoLeituras::formularioImportadoCadaPassoComUmaPagina_data()
{
    QTest::addColumn<bool>("noFicheiro");
    QTest::addColumn<bool>("umaPagina");
    QTest::newRow("cache de 1 página") << false << true;
}

void TesteConfiguracaoLeituras::formularioImportadoCadaPassoComUmaPagina()
{
    varrerImportacao();
}

// The store's configuration imported again from its file, each read
// failing in turn: whatever the import then did, memory, the header and the
// form only ever take what a read of the store gave, and once the disk is
// back an unchanged save leaves the store as the import left it.
void TesteConfiguracaoLeituras::varrerImportacao()
{
    QFETCH(bool, noFicheiro);
    QFETCH(bool, umaPagina);
    const InstalacaoTeste instalacao;
    // No server answers: the synchronisation run after the import ends at
    // once, refused, and the sweep's runs stay short.
    const QString servidor = QStringLiteral("http://127.0.0.1:9");
    QTemporaryDir ficheiros;
    const QString ficheiro = ficheiros.filePath("loja.json");
    {
        QFile f(ficheiro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"sync_servidor_url", servidor}, {"sync_api_key", "chave"},
                                          {"sync_loja_id", 12}, {"loja_nome", "Café Novo"},
                                          {"fiscal_modulo", "NL"}, {"loja_nif", "400999999"}})
                    .toJson());
    }
    QString ligada;
    {
        BdTeste bd(m_vendas);
        bd.db()->configSet("sync_servidor_url", servidor);
        bd.db()->configSet("sync_api_key", "chave");
        bd.db()->configSet("sync_loja_id", "12");
        bd.db()->configSet("sync_historico_verificado", "1");
        ligada = semente(bd, ficheiros.path(), "ligada.sqlite");
    }
    int recusados = 0;
    int ultima = 0; // the last read the sweep fails
    int n = 0;
    for (;; ++n) {
        Formulario m(ligada);
        WebSyncClient cliente(m.bd.db());
        m.janela.setSyncClient(&cliente);
        m.abrir();
        QVERIFY(!m.ilegivel());
        m.guiao.limpar();
        m.nomes.clear();
        // The reads up to the import's own box: its writes and the reloads
        // after them. The synchronisation run that follows has sweeps of its own.
        int lidasAteAoFim = -1;
        const QString importada = t("gestao.sync_importar_ok").section(QStringLiteral(":loja"), 0, 0);
        const Falhas f = comFalha(m.bd, noFicheiro, umaPagina, n, [&](const Contagem &contadas) {
            m.guiao.seguinte(GuiaoDialogos::escolherFicheiro(ficheiro));
            for (int i = 0; i < 8; ++i)
                m.guiao.seguinte([&](QDialog &d) {
                    if (lidasAteAoFim < 0 && GuiaoDialogos::textoMostrado(d).startsWith(importada))
                        lidasAteAoFim = contadas();
                    // Questions (a history to restore) are answered No.
                    if (auto *caixa = qobject_cast<QMessageBox *>(&d)) {
                        for (QAbstractButton *b : caixa->buttons()) {
                            if (b->text() == t("app.nao")) {
                                b->click();
                                return caixa->result();
                            }
                        }
                    }
                    return int(QDialog::Accepted);
                });
            QTest::mouseClick(m.botao("btnImportarConfig"), Qt::LeftButton);
        });
        if (n == 0) {
            QVERIFY(lidasAteAoFim > 0);
            ultima = lidasAteAoFim;
        }
        if (f.contadas < n || n > ultima)
            break;
        const QString depois = guardado(m.bd.caminho());
        const QString nomeGuardado =
            CopiasTeste::lerEm(m.bd.caminho(), "SELECT valor FROM config WHERE chave = 'loja_nome'").toString();
        if (n == 0)
            QCOMPARE(nomeGuardado, QStringLiteral("Café Novo"));
        // Memory and the header hold what a read gave: the name before the
        // import or the one it stored, and the module the sales froze.
        QVERIFY2(AppFiscal::loja("nome") == NOME || AppFiscal::loja("nome") == nomeGuardado,
                 qPrintable(AppFiscal::loja("nome")));
        QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
        for (const QList<QVariant> &sinal : std::as_const(m.nomes))
            QCOMPARE(sinal.at(0).toString(), nomeGuardado);
        if (m.ilegivel()) {
            ++recusados;
            QVERIFY(m.aviso()->text().contains(inicioDaFalhaDoDisco(m.bd.pasta())));
            QCOMPARE(m.campo("loja_nome"), QString());
            QTest::mouseClick(m.botao("btnLerConfigGeral"), Qt::LeftButton);
            QVERIFY(!m.ilegivel());
        }
        QCOMPARE(m.campo("loja_nome"), nomeGuardado);
        QCOMPARE(AppFiscal::loja("nome"), nomeGuardado);
        m.guiao.limpar();
        responderSempre(m.guiao, t("app.sim"));
        m.guardar();
        QCOMPARE(m.guiao.ultimo().texto, t("gestao.config_geral_guardar_ok"));
        QCOMPARE(guardado(m.bd.caminho()), depois);
        QVERIFY2(n < 600, "the import never stops reading");
    }
    // The sweep reached the form's reload after the import.
    QVERIFY2(recusados > 0, qPrintable(QString::number(n)));
}

// Each run: the act with one read failing, then the disk back and an
// unchanged save, any module question answered No, and again Yes; then a
// sale. The store never changes, memory and the header never hold a blank
// or a default, and the receipt is the one made with no fault.
void TesteConfiguracaoLeituras::varrerFormulario(const QString &ato)
{
    QFETCH(bool, noFicheiro);
    QFETCH(bool, umaPagina);
    QFETCH(QStringList, lidas);
    QStringList caixasSemFalha;
    QString reciboSemFalha;
    int recusados = 0;
    int ilegiveis = 0; // runs that left the form unread
    QStringList falhadas;
    int n = 0;
    for (;; ++n) {
        Formulario m(m_loja);
        const QString antes = guardado(m.bd.caminho());
        const QString disco = inicioDaFalhaDoDisco(m.bd.pasta());
        if (ato == "guardar") {
            m.abrir();
            QVERIFY(!m.ilegivel());
            m.guiao.limpar();
            m.nomes.clear();
        }
        const Falhas f = comFalha(m.bd, noFicheiro, umaPagina, n, [&] {
            if (ato == "abrir")
                m.abrir();
            else
                m.guardar();
        });
        if (f.contadas < n)
            break;
        // The page reads the general settings first, the other tabs after
        // them (each with sweeps of its own): once a run fails a read past
        // the form's, the rest would too.
        if (ato == "abrir" && ilegiveis > 0 && m.aviso() && !m.ilegivel())
            break;
        ilegiveis += m.aviso() && m.ilegivel() ? 1 : 0;
        falhadas << f.falhada;
        const QStringList caixas = textos(m.guiao);
        if (n == 0)
            caixasSemFalha = caixas;
        if (!m.aviso() || m.ilegivel() || caixas != caixasSemFalha) {
            ++recusados;
            QVERIFY2(nomeiamODisco(caixas, m.bd.pasta()), qPrintable(caixas.join('\n')));
        }
        if (!m.aviso()) {
            // The rights could not be read: the page was never shown.
            QVERIFY(!caixas.isEmpty());
            m.abrir();
            QVERIFY(m.aviso());
        } else if (m.ilegivel()) {
            QVERIFY(m.janela.findChild<QLabel *>("lblConfigGeralIlegivel")->text().contains(disco));
            QCOMPARE(m.campo("loja_nome"), QString());
        } else {
            QCOMPARE(m.campo("loja_nome"), NOME);
            QCOMPARE(m.campo("loja_nif"), QStringLiteral("400123456"));
        }
        // Memory and the header only ever take what a read gave.
        QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
        QCOMPARE(AppFiscal::loja("nome"), NOME);
        for (const QList<QVariant> &sinal : std::as_const(m.nomes))
            QCOMPARE(sinal.at(0).toString(), NOME);
        QCOMPARE(guardado(m.bd.caminho()), antes);

        // The disk back: a form that could not be read refuses its save,
        // is read again, and then saves what the store holds.
        const QString pergunta = t("gestao.config_geral_fiscal_confirmar").section(QStringLiteral(":de"), 0, 0);
        for (const char *resposta : {"app.nao", "app.sim"}) {
            m.guiao.limpar();
            responderSempre(m.guiao, t(QLatin1String(resposta)));
            const bool ilegivel = m.ilegivel();
            m.guardar();
            if (ilegivel) {
                QVERIFY2(nomeiamODisco(textos(m.guiao), m.bd.pasta()), qPrintable(textos(m.guiao).join('\n')));
                QCOMPARE(guardado(m.bd.caminho()), antes);
                QTest::mouseClick(m.botao("btnLerConfigGeral"), Qt::LeftButton);
                QVERIFY(!m.ilegivel());
                m.guardar();
            }
            QVERIFY2(!textos(m.guiao).join('\n').contains(pergunta), qPrintable(textos(m.guiao).join('\n')));
            QCOMPARE(m.guiao.ultimo().texto, t("gestao.config_geral_guardar_ok"));
            QCOMPARE(guardado(m.bd.caminho()), antes);
        }
        QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
        QCOMPARE(AppFiscal::loja("nome"), NOME);
        const QString html = recibo(m.bd);
        if (n == 0)
            reciboSemFalha = html;
        QCOMPARE(html, reciboSemFalha);
        QVERIFY2(n < 400, "the act never stops reading");
    }
    // The sweep reached the reads it exists for.
    QVERIFY2(recusados > 0 && ilegiveis > 0, qPrintable(QString::number(n)));
    QVERIFY(reciboSemFalha.contains(NOME) && reciboSemFalha.contains("400123456"));
    for (const QString &lida : std::as_const(lidas)) {
        if (!noFicheiro)
            QVERIFY2(std::any_of(falhadas.cbegin(), falhadas.cend(), [&](const QString &s) { return s.contains(lida); }),
                     qPrintable(lida + " not reached"));
    }
}

void TesteConfiguracaoLeituras::arranqueCadaLeituraFalhada_data()
{
    modos();
}

// A configured store with sales: each run either starts as with no fault,
// or is refused naming the disk. Never the wizard, never a default module,
// language or a blank identity in memory.
void TesteConfiguracaoLeituras::arranqueCadaLeituraFalhada()
{
    QFETCH(bool, noFicheiro);
    QFETCH(bool, umaPagina);
    int recusados = 0;
    QStringList falhadas;
    int n = 1;
    for (;; ++n) {
        memoriaAnterior(m_anterior);
        BdTeste bd(m_vendas);
        const QString antes = guardado(bd.caminho());
        GuiaoDialogos guiao;
        bool lida = false;
        QString erro;
        const Falhas f = comFalha(bd, noFicheiro, umaPagina, n,
                                  [&] { lida = Arranque::lerConfiguracaoInicial(bd.db(), erro); });
        if (f.contadas < n)
            break;
        falhadas << f.falhada;
        QVERIFY2(guiao.quantos() == 0, qPrintable(GuiaoDialogos::descrever(guiao.registos())));
        if (lida) {
            QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
            QCOMPARE(AppFiscal::moeda(), QStringLiteral("MT "));
            QCOMPARE(AppFiscal::loja("nome"), NOME);
            QCOMPARE(AppFiscal::loja("nif"), QStringLiteral("400123456"));
            QCOMPARE(I18n::linguaAtual(), QStringLiteral("nl"));
        } else {
            ++recusados;
            QVERIFY2(erro.startsWith(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(erro));
            // What memory holds came from a read that succeeded: this store's or the one before.
            QVERIFY2((AppFiscal::modulo() == "MZ" && AppFiscal::loja("nome") == NOME)
                         || (AppFiscal::modulo() == "IE" && AppFiscal::loja("nome") == "Antiga"),
                     qPrintable(AppFiscal::modulo() + " " + AppFiscal::loja("nome")));
            QVERIFY2(I18n::linguaAtual() == "nl" || I18n::linguaAtual() == "en", qPrintable(I18n::linguaAtual()));
        }
        QCOMPARE(guardado(bd.caminho()), antes);
        QVERIFY2(n < 200, "the start never stops reading");
    }
    // The sweep reached the reads it exists for.
    QVERIFY2(recusados > 0, qPrintable(QString::number(n)));
    if (!noFicheiro) {
        for (const QString &lida :
             {QStringLiteral("FROM config WHERE chave IN"), QStringLiteral("FROM config WHERE chave=")}) {
            QVERIFY2(std::any_of(falhadas.cbegin(), falhadas.cend(), [&](const QString &s) { return s.contains(lida); }),
                     qPrintable(lida + " not reached"));
        }
    }
}

// The start that cannot read its configuration says so and ends: a box
// naming the disk, exit 1, no window.
void TesteConfiguracaoLeituras::arranqueRecusadoSaiComCaixa()
{
    QTemporaryDir pasta;
    QVERIFY(QFile::copy(m_vendas, pasta.filePath("loja.sqlite")));
    auto *db = new DatabaseManager;
    QVERIFY(db->conectarSqlite(pasta.filePath("loja.sqlite")));
    GuiaoDialogos guiao;
    int codigo = 0;
    {
        const PassosFalhados falha(1);
        codigo = Arranque::executar(*qApp, db);
    }
    QCOMPARE(codigo, 1);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QVERIFY2(guiao.ultimo().texto.contains(inicioDaFalhaDoDisco(pasta.path())), qPrintable(guiao.ultimo().texto));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TesteConfiguracaoLeituras::assistenteCadaLeituraFalhada_data()
{
    modos();
}

// A new store's wizard, filled by taps and finished with each read failing
// in turn: either the same store as with no fault, or refused on its own
// page naming the disk with nothing stored. Never the seeded manager, whose
// PIN is the build's default, left active beside the new administrator.
void TesteConfiguracaoLeituras::assistenteCadaLeituraFalhada()
{
    QFETCH(bool, noFicheiro);
    QFETCH(bool, umaPagina);
    const QString pin = QStringLiteral("9876");
    QVERIFY(pin != QLatin1String(VELMORANTE_PIN_GERENTE));
    QString semFalha;
    int recusados = 0;
    QStringList falhadas;
    int n = 0;
    for (;; ++n) {
        BdTeste bd(m_nova);
        const QString antes = guardado(bd.caminho());
        SetupWizardDialog d(bd.db());
        const auto tocar = [&d](const QString &texto) {
            for (QPushButton *b : d.findChildren<QPushButton *>()) {
                if (b->text() == texto) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
            }
            return false;
        };
        auto *seguinte = d.findChild<QPushButton *>("btnConcluir");
        auto *passos = d.findChild<QStackedWidget *>();
        QVERIFY(seguinte && passos);
        QVERIFY(tocar(QStringLiteral("Português")));
        QVERIFY(tocar(QStringLiteral("🇲🇿 Moçambique / Mozambique")));
        QTest::mouseClick(seguinte, Qt::LeftButton);
        const QList<QLineEdit *> campos = passos->widget(1)->findChildren<QLineEdit *>();
        QCOMPARE(campos.size(), 3);
        campos.at(0)->setText(QStringLiteral("Ana"));
        campos.at(1)->setText(pin);
        campos.at(2)->setText(pin);
        QTest::mouseClick(seguinte, Qt::LeftButton);
        QCOMPARE(passos->currentIndex(), 2);

        const Falhas f = comFalha(bd, noFicheiro, umaPagina, n, [&] { QTest::mouseClick(seguinte, Qt::LeftButton); });
        if (f.contadas < n)
            break;
        falhadas << f.falhada;
        const QString depois = guardado(bd.caminho());
        if (d.result() == QDialog::Accepted) {
            if (n == 0)
                semFalha = depois;
            QCOMPARE(depois, semFalha);
        } else {
            ++recusados;
            auto *erro = d.findChild<QLabel *>("lblErro");
            QVERIFY(erro && !erro->isHidden());
            QVERIFY2(erro->text().contains(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(erro->text()));
            QCOMPARE(depois, antes);
        }
        QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE ativo = 1 AND super_user = 1 AND pin_code = ?",
                          {QStringLiteral(VELMORANTE_PIN_GERENTE)})
                         .toInt()
                     + bd.valor("SELECT count(*) FROM utilizadores WHERE nome = 'Ana'").toInt(),
                 1);
        QVERIFY2(n < 400, "the finish never stops reading");
    }
    QVERIFY2(semFalha.contains("Ana:" + pin + ":1:1") && semFalha.contains("fiscal_modulo=MZ")
                 && semFalha.contains("setup_concluido=1"),
             qPrintable(semFalha));
    // The sweep reached the reads it exists for.
    QVERIFY2(recusados > 0, qPrintable(QString::number(n)));
    if (!noFicheiro) {
        for (const QString &lida : {QStringLiteral("FROM utilizadores"), QStringLiteral("FROM docs")})
            QVERIFY2(std::any_of(falhadas.cbegin(), falhadas.cend(), [&](const QString &s) { return s.contains(lida); }),
                     qPrintable(lida + " not reached"));
    }
}

QTEST_MAIN_EM_PARTES(TesteConfiguracaoLeituras)
#include "tst_ConfiguracaoLeituras.moc"
