#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PastaImagens.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>

// The synchronisation's acts read from a disk that fails one read at a time
// (EIO), as SQLite's own I/O-error tests do: each act runs once per read it
// makes, that one failing. Each run either ends exactly as with no fault
// (the same answer, the same requests to the server, the same store) or is
// refused naming the disk, with nothing sent and nothing stored changed.
class TesteSincronismoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void execucaoComNumeracao_data();
    void execucaoComNumeracao();
    void descarregarImagens();
    void primeiraLigacaoEnviaZonasEMesas();
    void manterDadosNaLojaNova_data();
    void manterDadosNaLojaNova();
};

namespace {
const QByteArray ZONAS_MESAS = "/api/sync/zonas_mesas.php";

// What one run left: its answer, what the server received (routes and
// bodies) and what the store holds, read on a connection of its own.
struct Desfecho {
    bool ok = false;
    QString texto;
    QStringList pedidos;
    QString guardado;

    bool operator==(const Desfecho &o) const
    {
        return ok == o.ok && texto == o.texto && pedidos == o.pedidos && guardado == o.guardado;
    }
    QByteArray descrito() const
    {
        return QStringLiteral("%1 «%2» %3 | %4").arg(ok).arg(texto, pedidos.join(QLatin1Char(' ')), guardado).toUtf8();
    }
};

QStringList recebidos(const ServidorCentralTeste &servidor)
{
    QStringList r;
    for (const PedidoRecebido &p : servidor.pedidos())
        r << QString::fromUtf8(p.metodo + ' ' + p.caminho + ' ' + p.corpo);
    return r;
}

// Everything a run could change in the store.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(chave || '=' || valor, ';') FROM "
                              "(SELECT chave, valor FROM config WHERE chave LIKE 'sync%' ORDER BY chave)) || '|' || "
                              "(SELECT group_concat(nome || ':' || sync_pendente, ';') FROM familias) || '|' || "
                              "(SELECT count(*) FROM zonas) || '|' || (SELECT count(*) FROM mesas)")
        .toString();
}

// Runs `ato` on a fresh store and server once with no fault, counting its
// reads, then once per read with that one failing; checks each run as above,
// and that the sweep failed a read in each statement of `alcance`.
// `preparar` fills the store and scripts the server; `ato` gives the answer
// and its text.
// A run the sync block still answers wrongly (another part of the program):
// told blocked, or told it sent what the run with no fault sent, while the
// store differs from both before and after the run with no fault.
bool bloqueioPorAcertar(const Desfecho &d, const Desfecho &semFalha)
{
    return d.texto == t(QStringLiteral("gestao.sync_bloqueado_erro_numeracao"))
           || (d.ok && d.pedidos == semFalha.pedidos && d.texto == semFalha.texto);
}

void cadaLeitura(const std::function<void(BdTeste &, ServidorCentralTeste &)> &preparar,
                 const std::function<bool(WebSyncClient &, QString &)> &ato, const QStringList &alcance)
{
    Desfecho semFalha;
    VarrimentoDeLeituras varrimento;
    while (varrimento.proxima()) {
        QDir(pastaImagens()).removeRecursively();
        BdTeste bd;
        ServidorCentralTeste servidor;
        WebSyncClient cliente(bd.db());
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        preparar(bd, servidor);
        const QString antes = guardado(bd.caminho());
        Desfecho d;
        varrimento.falhando(bd, [&] { d.ok = ato(cliente, d.texto); });
        d.pedidos = recebidos(servidor);
        d.guardado = guardado(bd.caminho());
        if (varrimento.semFalha()) {
            QVERIFY(varrimento.leituras() > 0);
            semFalha = d;
            continue;
        }
        const QByteArray caso = QByteArray::number(varrimento.falharNo()) + ": " + d.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        if (d == semFalha)
            continue;
        // Failed in its last step, applying what it received: every request
        // and everything stored as with no fault (the pull brings nothing), the
        // disk named.
        if (d.pedidos == semFalha.pedidos && d.guardado == semFalha.guardado) {
            QVERIFY2(!d.ok && d.texto.startsWith(inicioDaFalhaDoDisco(bd.pasta())), caso.constData());
            continue;
        }
        // Refused: the disk named, nothing stored changed, and of what the
        // run with no fault sent, only the questions it asked first.
        const bool recusado = !d.ok && d.texto.startsWith(inicioDaFalhaDoDisco(bd.pasta()));
        if (!recusado && bloqueioPorAcertar(d, semFalha))
            QEXPECT_FAIL("", "the sync block and the cursors' write are not yet one checked step", Continue);
        QVERIFY2(recusado, caso.constData());
        if (!recusado)
            continue;
        QVERIFY2(d.guardado == antes, caso.constData());
        for (const QString &pedido : std::as_const(d.pedidos))
            QVERIFY2(pedido.startsWith(QLatin1String("GET ")), caso.constData());
    }
    exigirAlcance(varrimento.falhadas(), alcance);
}

RespostaGuiao imagem(const QByteArray &bytes)
{
    RespostaGuiao r;
    r.corpo = bytes;
    r.tipo = "image/png";
    return r;
}
} // namespace

void TesteSincronismoLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteSincronismoLeituras::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteSincronismoLeituras::cleanup()
{
    WebSyncClient::definirFornecedorInterfaces({});
    QDir(pastaImagens()).removeRecursively();
}

// The terminal's series holds documents 40 and 41 of type 1 and a family
// waits to be sent; the server's highest in that series is given per row.
// Ahead with documents waiting, the run blocks the terminal; ahead with
// none waiting, or not ahead, it sends.
void TesteSincronismoLeituras::execucaoComNumeracao_data()
{
    QTest::addColumn<int>("numeroNoServidor");
    QTest::addColumn<bool>("documentosPorEnviar");

    QTest::newRow("servidor à frente, documentos por enviar: bloqueia") << 45 << true;
    QTest::newRow("servidor à frente, nada por enviar: envia") << 45 << false;
    QTest::newRow("servidor atrás, documentos por enviar: envia") << 12 << true;
}

void TesteSincronismoLeituras::execucaoComNumeracao()
{
    QFETCH(int, numeroNoServidor);
    QFETCH(bool, documentosPorEnviar);
    cadaLeitura(
        [&](BdTeste &bd, ServidorCentralTeste &servidor) {
            const QString serie = bd.db()->numeracaoLocalInfo(1).value("doc_serie").toString();
            DocsTeste::inserirDoc(bd, {{"numero", 40}, {"doc_serie", serie}});
            const int ultimo = DocsTeste::inserirDoc(bd, {{"numero", 41}, {"doc_serie", serie}});
            // Cursors on pages apart: the push reads one past its first row.
            bd.db()->configSet("sync_cursor_anulacoes", "0");
            bd.exec("INSERT INTO config (chave, valor) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 16) SELECT 'nota_' || i, hex(zeroblob(200)) FROM n");
            bd.db()->configSet("sync_cursor_docs", documentosPorEnviar ? QStringLiteral("0") : QString::number(ultimo));
            bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
            servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}});
            servidor.responderJson("GET", "/api/sync/verificar_numeracao.php",
                                   {{"ok", true}, {"doc_serie", serie}, {"docs", QJsonObject{{"1", numeroNoServidor}}}});
            servidor.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
            servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}});
        },
        [](WebSyncClient &cliente, QString &texto) {
            QObject::connect(&cliente, &WebSyncClient::sincronizacaoConcluida, &cliente,
                             [&texto](bool, const QString &mensagem) { texto = mensagem; });
            QString erro;
            return cliente.sincronizarAgora(erro);
        },
        {QStringLiteral("SELECT chave, valor FROM config WHERE chave IN")});
}

// Three images named by items and families, none in the folder yet.
void TesteSincronismoLeituras::descarregarImagens()
{
    cadaLeitura(
        [](BdTeste &bd, ServidorCentralTeste &servidor) {
            bd.exec("INSERT INTO familias (nome, img) VALUES ('Bebidas', 'bebidas.png')");
            bd.exec("INSERT INTO artigos (designacao, img) VALUES ('Café', 'cafe.png'), ('Chá', 'cha.png')");
            for (const char *nome : {"bebidas.png", "cafe.png", "cha.png"})
                servidor.responder("GET", QByteArray("/images/") + nome, imagem(pngDeTeste(Qt::green)));
        },
        [](WebSyncClient &cliente, QString &texto) {
            int escritas = -1;
            const bool ok = cliente.descarregarImagens(texto, &escritas);
            const QStringList naPasta = QDir(pastaImagens()).entryList(QDir::Files);
            // Images written show ahead of the text: a refusal writes none.
            texto = QStringLiteral("%1 %2 %3").arg(naPasta.join(QLatin1Char(',')), texto).arg(escritas).trimmed();
            return ok;
        },
        {QStringLiteral("")});
}

// The server's store has no zone and no table: the terminal's two zones
// and three tables are sent, each table in its zone's new id.
void TesteSincronismoLeituras::primeiraLigacaoEnviaZonasEMesas()
{
    cadaLeitura(
        [](BdTeste &bd, ServidorCentralTeste &servidor) {
            bd.exec("DELETE FROM mesas");
            bd.exec("DELETE FROM zonas");
            bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (3, 'Sala', 1, 1), (5, 'Esplanada', 2, 1)");
            bd.exec("INSERT INTO mesas (nome, lugares, zona_id, ordem, multi_conta) VALUES ('S1', 4, 3, 1, 1), "
                    "('E1', 6, 5, 1, 0), ('Balcão', 2, NULL, 0, 0)");
            servidor.responderJson("GET", "/api/sync/ping.php",
                                   {{"ok", true}, {"zonas_no_servidor", 0}, {"mesas_no_servidor", 0}});
            servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 70}});
            servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 71}});
        },
        [](WebSyncClient &cliente, QString &texto) {
            int zonas = -1;
            int mesas = -1;
            const bool ok = cliente.enviarZonasMesasSeVazio(zonas, mesas, texto);
            if (ok)
                texto += QStringLiteral("%1 zonas, %2 mesas").arg(zonas).arg(mesas);
            return ok;
        },
        {QStringLiteral("")});
}

// A terminal moved to an empty store keeps its data only when nothing of the
// old store waits to be sent: a count that could not be read never says
// nothing waits.
void TesteSincronismoLeituras::manterDadosNaLojaNova_data()
{
    QTest::addColumn<bool>("documentosPorEnviar");

    QTest::newRow("documentos por enviar: recusado") << true;
    QTest::newRow("nada por enviar: permitido") << false;
}

void TesteSincronismoLeituras::manterDadosNaLojaNova()
{
    QFETCH(bool, documentosPorEnviar);
    QString semFalha;
    VarrimentoDeLeituras varrimento;
    while (varrimento.proxima()) {
        BdTeste bd;
        const int doc = DocsTeste::inserirDoc(bd, {{"numero", 40}});
        DocsTeste::inserirDoc(bd, {{"numero", 41}});
        if (!documentosPorEnviar)
            bd.db()->configSet("sync_cursor_docs", QString::number(doc + 1));
        QString erro;
        bool permitido = false;
        varrimento.falhando(bd, [&] { permitido = bd.db()->manterDadosLocaisPermitido(erro); });
        const QString desfecho = QStringLiteral("%1 %2").arg(permitido).arg(erro);
        if (varrimento.semFalha()) {
            QCOMPARE(permitido, !documentosPorEnviar);
            QVERIFY(varrimento.leituras() > 0);
            semFalha = desfecho;
            continue;
        }
        const QByteArray caso = QByteArray::number(varrimento.falharNo()) + ": " + desfecho.toUtf8();
        QVERIFY2(desfecho == semFalha || (!permitido && erro.startsWith(inicioDaFalhaDoDisco(bd.pasta()))),
                 caso.constData());
    }
    exigirAlcance(varrimento.falhadas(), {QStringLiteral("SELECT chave, valor FROM config WHERE chave IN")});
}

QTEST_MAIN(TesteSincronismoLeituras)
#include "tst_SincronismoLeituras.moc"
