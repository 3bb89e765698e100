#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "ContagemTabelas.h"
#include "Dialogos.h"
#include "DocsTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LigacaoTeste.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "LeiturasEmSequencia.h"
#include "PassosFalhados.h"
#include "PastaTeste.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTest>

namespace {
// ---- What a fresh connection reads of the store ----

// Every row of `tabela`, in id order, one "column=value" list a row.
QStringList linhas(const QSqlDatabase &db, const QString &tabela)
{
    QStringList r;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(tabela)))
        return {QStringLiteral("unreadable: ") + q.lastError().text()};
    while (q.next()) {
        QStringList colunas;
        for (int i = 0; i < q.record().count(); ++i)
            colunas << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
        r << colunas.join(QLatin1Char(','));
    }
    return r;
}

// The row count of every table, and every row of the configuration (the
// cursors among it) and of `tabelas`, read on a connection of its own.
QString guardado(const QString &caminho, const QStringList &tabelas)
{
    const QString nome = QStringLiteral("guardado");
    QString r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        if (!db.open())
            return QStringLiteral("not opened: ") + db.lastError().text();
        const QMap<QString, int> contagens = contarTodasAsTabelas(db);
        for (auto it = contagens.cbegin(); it != contagens.cend(); ++it)
            r += it.key() + QLatin1Char('=') + QString::number(it.value()) + QLatin1Char(' ');
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT chave, valor FROM config ORDER BY chave"));
        while (q.next())
            r += QLatin1Char('\n') + q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        for (const QString &tabela : tabelas)
            r += QLatin1Char('\n') + tabela + QStringLiteral(": ") + linhas(db, tabela).join(QStringLiteral(" | "));
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

// ---- The history a central server sends ----

QJsonObject docEnviado(int id, const QString &uid, int numero)
{
    const QJsonObject linha{{"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"linha_f", 1}, {"codigo", "CAF"},
                            {"designacao", "Café"}, {"unidade", "un"}, {"quantidade", 1}, {"com_iva", 1},
                            {"preco_unit", 0.8}, {"iva", 23}, {"valor", 0.8}, {"opr", 1}};
    return {{"id", id}, {"uid", uid}, {"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"emitido", true},
            {"d_doc", "2026-03-30"}, {"h_doc", "12:00:00"}, {"num_cf", 0}, {"tot_liquido", 0.65},
            {"tot_iva", 0.15}, {"tot_valor", 0.8}, {"doc_serie", "260101A"}, {"doc_type", "FS"},
            {"anulado", false}, {"n_reimp", 0}, {"linhas", QJsonArray{linha}}};
}

QJsonObject consultaEnviada(const QString &uid, int numero)
{
    const QJsonObject linha{{"linha_f", 1}, {"codigo", "CAF"}, {"designacao", "Café"}, {"unidade", "un"},
                            {"quantidade", 1}, {"preco_unit", 0.8}, {"iva", 23}, {"valor", 0.8}};
    return {{"uid", uid}, {"tipo_doc", 10}, {"doc_type", "CM"}, {"doc_serie", "A"}, {"numero", numero},
            {"posto", 1}, {"anulado", 0}, {"consolidada", 0}, {"linhas", QJsonArray{linha}}};
}

QJsonObject sessaoEnviada(const QString &uid, int idTerminal)
{
    return {{"uid", uid}, {"sessao_local_id", idTerminal}, {"posto", 1}, {"estado", "fechada"},
            {"data_abertura", "2026-03-30 08:00:00"}, {"saldo_inicial", 50}};
}

QJsonObject movimentoEnviado(const QString &uid, int sessao)
{
    return {{"uid", uid}, {"sessao_id", sessao}, {"lid", 1}, {"posto", 1}, {"d", "2026-03-30"},
            {"tipo", "sangria"}, {"valor", -10}};
}

const QStringList TABELAS_DO_HISTORICO{"docs", "doc_linhas", "consultas", "consulta_linhas", "caixa_sessao", "caixa"};
const QStringList TABELAS_DO_CATALOGO{"familias", "seccoes"};

// A store whose history reached the server: a document, a bill, a closed
// cash session and a movement, each under the uid the server knows it by;
// every cursor past its rows, the documents' well above (the server has
// taken rows since removed here), so a cursor that fell would send again.
void guardarHistorico(BdTeste &bd)
{
    const int doc = DocsTeste::inserirDoc(bd, {{"numero", 1}, {"uid", "d-guardado"}});
    DocsTeste::inserirLinha(bd, doc, 1, "CAF", "Café", 1, 0.8);
    bd.exec("INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, uid) VALUES (10, 'CM', 'A', 1, 'c-guardada')");
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'fechada', 's-guardada')");
    bd.exec("INSERT INTO caixa (lid, d, sessao_id, valor, uid) VALUES (1, '2026-03-30', 1, 5, 'm-guardado')");
    bd.db()->configSet("sync_cursor_docs", "100");
    bd.db()->configSet("sync_cursor_consultas", "1");
    bd.db()->configSet("sync_cursor_caixasessao", "1");
    bd.db()->configSet("sync_cursor_caixa", "1");
}

// A catalogue with a family sent before, a family changed here and waiting
// for its push, and a section changed here under the id the server gives
// another one.
void guardarCatalogo(BdTeste &bd)
{
    bd.exec("DELETE FROM familias");
    bd.exec("DELETE FROM seccoes");
    bd.exec("INSERT INTO familias (id, nome, uid, sync_pendente) VALUES (1, 'Cafés', 'f1', 0), (2, 'Local', 'f2', 1)");
    bd.exec("INSERT INTO seccoes (id, nome, uid, sync_pendente) VALUES (7, 'Cozinha', 's7', 1)");
}

// The store built once by `montar`, copied for every run.
QString semear(const QString &pasta, const std::function<void(BdTeste &)> &montar)
{
    BdTeste bd;
    montar(bd);
    bd.db()->desligar();
    const QString semente = QDir(pasta).filePath(QStringLiteral("semente.sqlite"));
    QFile::remove(semente);
    return QFile::copy(bd.caminho(), semente) ? semente : QString();
}

// What one run of an act left, with the failing read `falharNo` (none when 0).
struct Corrida {
    bool ok = false;
    QString erro;
    QString antes;
    QString depois;
    QString falhada;
    int contados = 0;
    QString disco;
};

using Ato = std::function<bool(BdTeste &, LigacaoTeste &, QString &)>;

// The store but for the cursors: a restore whose cursor could not be raised
// after its commit stands, and its rows go to the server again, which knows
// them by uid.
QString semCursores(QString guardado)
{
    guardado.remove(QRegularExpression(QStringLiteral("config=\\d+ ")));
    guardado.remove(QRegularExpression(QStringLiteral("\\nsync_cursor_\\w+=\\d*")));
    return guardado;
}

// Where a run's read fails: at a read statement's step, whatever SQLite
// holds in its cache; or on the file, any read SQLite makes of the store,
// those inside writes among them.
enum class Falha { NoPasso, NoFicheiro };

Corrida correr(const QString &semente, const QStringList &tabelas, const Ato &ato, Falha onde, int falharNo,
               QString *depoisDeVoltar = nullptr)
{
    Corrida c;
    BdTeste bd(semente);
    LigacaoTeste ligacao(bd.db());
    c.disco = inicioDaFalhaDoDisco(bd.pasta());
    c.antes = guardado(bd.caminho(), tabelas);
    if (onde == Falha::NoPasso) {
        PassosFalhados falha(falharNo);
        c.ok = ato(bd, ligacao, c.erro);
        c.contados = falha.contados();
        c.falhada = falha.falhada();
    } else {
        bd.exec("PRAGMA shrink_memory"); // every page the act needs is read from the disk
        LeiturasEmSequencia falha(bd.pasta(), falharNo);
        c.ok = ato(bd, ligacao, c.erro);
        c.contados = falha.contadas();
        c.falhada = falha.instrucao();
    }
    c.depois = guardado(bd.caminho(), tabelas);
    if (depoisDeVoltar) {
        QString erro;
        *depoisDeVoltar = ato(bd, ligacao, erro) ? guardado(bd.caminho(), tabelas) : QStringLiteral("refused: ") + erro;
    }
    return c;
}

// The act run once per read it makes, that one failing: each run ends as the
// run with no fault does, or is refused naming the disk with nothing stored
// changed, and the same act then works once the disk answers.
void cadaLeituraFalhada(const QString &semente, const QStringList &tabelas, const Ato &ato, Falha modo,
                        const QStringList &alcance)
{
    const Corrida certa = correr(semente, tabelas, ato, modo, 0);
    QVERIFY2(certa.ok, qPrintable(certa.erro));
    QVERIFY(certa.depois != certa.antes);
    QVERIFY(certa.contados > 0);
    QStringList falhadas;
    for (int k = 1; k <= certa.contados; ++k) {
        QString depoisDeVoltar;
        const Corrida c = correr(semente, tabelas, ato, modo, k, &depoisDeVoltar);
        const QByteArray onde = QStringLiteral("read %1 of %2 (%3): %4\n%5")
                                    .arg(k).arg(certa.contados).arg(c.falhada, c.ok ? "done" : c.erro, c.depois)
                                    .toUtf8();
        QVERIFY2(modo == Falha::NoFicheiro || !c.falhada.isEmpty(), onde.constData());
        falhadas << c.falhada;
        if (c.ok) {
            QVERIFY2(c.depois == certa.depois
                         || (c.falhada.startsWith(QLatin1String("INSERT INTO config"))
                             && semCursores(c.depois) == semCursores(certa.depois)),
                     onde.constData());
            continue;
        }
        QVERIFY2(c.erro.startsWith(c.disco), onde.constData());
        QVERIFY2(c.depois == c.antes, onde.constData());
        QVERIFY2(depoisDeVoltar == certa.depois, qPrintable(QString::fromUtf8(onde) + "\nthen: " + depoisDeVoltar));
    }
    exigirAlcance(falhadas, alcance);
}

// Both sweeps: at the steps once (SQLite's cache makes no difference to
// them), on the file with each cache.
void cadaLeituraFalhada(const QString &semente, const QStringList &tabelas, const Ato &ato, const QStringList &alcance)
{
    if (!CacheDoTerminal::umaPagina())
        cadaLeituraFalhada(semente, tabelas, ato, Falha::NoPasso, alcance);
    if (!QTest::currentTestFailed())
        cadaLeituraFalhada(semente, tabelas, ato, Falha::NoFicheiro, alcance);
}
} // namespace

class TesteHistoricoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { CacheDoTerminal::casos(); }
    void init()
    {
        CacheDoTerminal::aplicar();
        I18n::init(nullptr);
    }
    void restauroComCadaLeituraFalhada_data();
    void restauroComCadaLeituraFalhada();
    void pullComCadaLeituraFalhada();
    void caixaDoRestauroRecusado_data() { PainelTeste::casosDeCaptura(); }
    void caixaDoRestauroRecusado();

private:
    QTemporaryDir m_pasta;
};

// Each kind of row the server sends back, the one already held here and a
// new one, restored over the store; and the whole history in place of it.
void TesteHistoricoLeituras::restauroComCadaLeituraFalhada_data()
{
    QTest::addColumn<bool>("substituir");
    QTest::addColumn<QJsonObject>("historico");
    QTest::addColumn<QString>("alcance"); // the statements whose reads the sweep must fail, split by "|"
    const QJsonArray docs{docEnviado(10, "d-guardado", 1), docEnviado(11, "d-novo", 2)};
    const QJsonArray consultas{consultaEnviada("c-guardada", 1), consultaEnviada("c-nova", 2)};
    const QJsonArray sessoes{sessaoEnviada("s-guardada", 1), sessaoEnviada("s-nova", 2)};
    const QJsonArray movimentos{movimentoEnviado("m-guardado", 1), movimentoEnviado("m-novo", 2)};
    // The cursors, and the rows held here looked up by uid; replacing the
    // store, the shop's identity kept first.
    const QString restauro = "SELECT valor FROM config WHERE chave = |WHERE uid = ";
    QTest::newRow("documentos") << false << QJsonObject{{"ok", true}, {"docs", docs}} << restauro;
    QTest::newRow("consultas") << false << QJsonObject{{"ok", true}, {"consultas", consultas}} << restauro;
    QTest::newRow("sessões de caixa") << false << QJsonObject{{"ok", true}, {"caixa_sessoes", sessoes}} << restauro;
    QTest::newRow("movimentos de caixa") << false << QJsonObject{{"ok", true}, {"caixa_movimentos", movimentos}}
                                         << restauro;
    QTest::newRow("a loja substituída pelo histórico")
        << true
        << QJsonObject{{"ok", true}, {"docs", docs}, {"consultas", consultas}, {"caixa_sessoes", sessoes},
                       {"caixa_movimentos", movimentos}}
        << "FROM config WHERE chave LIKE 'loja_%'";
}

// A row held here that could not be looked up is never restored twice, and a
// cursor that could not be read never falls nor refuses for a false reason;
// one whose table's highest id could not be read is never left behind.
void TesteHistoricoLeituras::restauroComCadaLeituraFalhada()
{
    QFETCH(bool, substituir);
    QFETCH(QJsonObject, historico);
    QFETCH(QString, alcance);
    const QString semente = semear(m_pasta.path(), guardarHistorico);
    QVERIFY(!semente.isEmpty());
    cadaLeituraFalhada(semente, TABELAS_DO_HISTORICO, [&](BdTeste &bd, LigacaoTeste &ligacao, QString &erro) {
        ligacao.servidor.responderJson("GET", "/api/sync/restaurar.php?loja_id=3", historico);
        if (!substituir)
            return ligacao.cliente.restaurarHistorico(erro);
        QJsonObject resposta;
        return ligacao.cliente.obterHistorico(resposta, erro) && bd.db()->substituirPorHistorico(resposta, erro);
    }, alcance.split(QLatin1Char('|')));
}

// A pulled row never lands on a local row waiting for its own push because
// that row could not be read: found by its uid or by its id.
void TesteHistoricoLeituras::pullComCadaLeituraFalhada()
{
    const QString semente = semear(m_pasta.path(), guardarCatalogo);
    QVERIFY(!semente.isEmpty());
    const QJsonObject catalogo{
        {"ok", true},
        {"familias", QJsonArray{QJsonObject{{"id", 40}, {"uid", "f2"}, {"nome", "Servidor"}, {"ativo", 1}},
                                QJsonObject{{"id", 1}, {"uid", "f1"}, {"nome", "Cafés novos"}, {"ativo", 1}}}},
        {"seccoes", QJsonArray{QJsonObject{{"id", 7}, {"uid", "s-outra"}, {"nome", "Bar"}, {"ordem", 0},
                                           {"ativo", 1}}}}};
    cadaLeituraFalhada(semente, TABELAS_DO_CATALOGO, [&](BdTeste &, LigacaoTeste &ligacao, QString &erro) {
        RespostaGuiao resposta;
        resposta.corpo = QJsonDocument(catalogo).toJson(QJsonDocument::Compact);
        ligacao.servidor.substituir("GET", "/api/sync/pull.php?loja_id=3", resposta);
        return ligacao.cliente.receberCatalogo(erro);
    }, {QStringLiteral("FROM familias WHERE uid = "), QStringLiteral("FROM seccoes WHERE uid = ")});
}

// The box the management window shows for a restore the disk refused, over
// the main window, with a data folder of a long path: the path and the
// advice read whole.
void TesteHistoricoLeituras::caixaDoRestauroRecusado()
{
    INICIAR_CAPTURA();
    QTemporaryDir base(PastaTeste::modelo());
    const QString pasta = base.filePath(
        "Dados do terminal da Esplanada do Rio - caixa principal/cópias e dados de trabalho diários da loja do "
        "centro histórico/velmorante");
    QVERIFY(QDir().mkpath(pasta));
    DatabaseManager db;
    QVERIFY2(db.conectarSqlite(pasta + "/loja.sqlite"), qPrintable(db.ultimoErro()));
    JanelaDeCaptura captura(&db, tamanho, lingua);
    QVERIFY(captura.mostrada());
    LigacaoTeste ligacao(&db);
    ligacao.servidor.responderJson("GET", "/api/sync/restaurar.php?loja_id=3",
                                   QJsonObject{{"ok", true}, {"docs", QJsonArray{docEnviado(10, "d-novo", 1)}}});
    QString erro;
    {
        PassosFalhados falha(1);
        QVERIFY(!ligacao.cliente.restaurarHistorico(erro));
    }
    QVERIFY2(erro.startsWith(inicioDaFalhaDoDisco(pasta)), qPrintable(erro));
    QString mostrado;
    GuiaoDialogos guiao;
    guiao.seguinte([&](QDialog &caixa) {
        PainelTeste::capturar(caixa, "restauro_recusado_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));
        mostrado = GuiaoDialogos::textoMostrado(caixa);
        return int(QDialog::Accepted);
    });
    Dialogos::avisar(&captura.janela(), t("gestao.sync_titulo_msg"), t("gestao.sync_restaurar_erro", {{"erro", erro}}));
    QCOMPARE(guiao.quantos(), 1);
    // Laid out as markup, its paragraph break reads as a blank.
    QCOMPARE(mostrado.simplified(), t("gestao.sync_restaurar_erro", {{"erro", erro}}).simplified());
}

QTEST_MAIN(TesteHistoricoLeituras)
#include "tst_HistoricoLeituras.moc"
