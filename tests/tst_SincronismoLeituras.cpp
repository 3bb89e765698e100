#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "PassosFalhados.h"
#include "PastaImagens.h"
#include "PastaTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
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
    void initTestCase();
    void init();
    void cleanup();
    void execucaoComNumeracao_data();
    void execucaoComNumeracao();
    void terminalBloqueado_data();
    void terminalBloqueado();
    void configuracaoRecebida_data();
    void configuracaoRecebida();
    void imagensLocaisPorEnviar_data();
    void imagensLocaisPorEnviar();
    void descarregarImagens();
    void primeiraLigacaoEnviaZonasEMesas();
    void manterDadosNaLojaNova_data();
    void manterDadosNaLojaNova();
    void paginaDoBloqueio_data();
    void paginaDoBloqueio();
    void ligacaoLidaDaLoja();
};

void TesteSincronismoLeituras::initTestCase()
{
    PastaTeste::dadosProprios();
}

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

// A refused run names the disk first; a block of the push that was not
// recorded says so before it.
bool recusaNomeiaODisco(const QString &texto, const QString &pasta)
{
    const QString bloqueio = t(QStringLiteral("gestao.sync_bloqueio_nao_gravado"), {{QStringLiteral("erro"), QString()}});
    return texto.startsWith(inicioDaFalhaDoDisco(pasta)) || texto.startsWith(bloqueio + inicioDaFalhaDoDisco(pasta));
}

QStringList recebidos(const ServidorCentralTeste &servidor)
{
    QStringList r;
    for (const PedidoRecebido &p : servidor.pedidos()) {
        // A form's boundary changes from run to run: its parts are what was sent.
        QByteArray corpo = p.corpo;
        if (const QList<ParteFormulario> partes = p.partes(); !partes.isEmpty()) {
            corpo.clear();
            for (const ParteFormulario &parte : partes)
                corpo += parte.disposicao + ' ' + QByteArray::number(parte.corpo.size()) + " bytes;";
        }
        r << QString::fromUtf8(p.metodo + ' ' + p.caminho + ' ' + corpo);
    }
    return r;
}

// Everything a run could change in the store.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT coalesce((SELECT group_concat(chave || '=' || valor, ';') FROM "
                              "(SELECT chave, valor FROM config WHERE chave LIKE 'sync%' ORDER BY chave)), '') || '|' || "
                              "coalesce((SELECT group_concat(nome || ':' || sync_pendente || ':' || coalesce(img, ''), ';') FROM familias), '') || '|' || "
                              "coalesce((SELECT group_concat(designacao || ':' || sync_pendente || ':' || coalesce(img, ''), ';') "
                              "FROM artigos), '') || '|' || "
                              "coalesce((SELECT group_concat(chave || '=' || valor, ';') FROM (SELECT chave, valor FROM config "
                              "WHERE chave IN ('fiscal_modulo', 'loja_slogan') ORDER BY chave)), '') || '|' || "
                              "(SELECT count(*) FROM zonas) || '|' || (SELECT count(*) FROM mesas)")
        .toString();
}

// Runs `ato` on a fresh store and server once with no fault, counting its
// reads, then once per read with that one failing; checks each run as above,
// and that the sweep failed a read in each statement of `alcance`.
// `preparar` fills the store and scripts the server; `ato` gives the answer
// and its text. With `passos`, the sweep fails each read statement's step
// in turn instead of the file's reads: a read SQLite answers from its cache,
// or one whose failure leaves the transaction open. A request in
// `reenviados` may have gone before a refusal: nothing stored it as sent, so
// the next run sends it again. The statements the sweep failed a read in go
// to `falhadas`. A refusal may also leave the store as `feitoAntes`: what a
// step that stands on its own left before it.
void cadaLeitura(const std::function<void(BdTeste &, ServidorCentralTeste &)> &preparar,
                 const std::function<bool(WebSyncClient &, QString &)> &ato, const QStringList &alcance,
                 bool passos = false, const QStringList &reenviados = {}, QStringList *falhadas = nullptr,
                 const QString &feitoAntes = {})
{
    Desfecho semFalha;
    VarrimentoDeLeituras varrimento;
    QStringList passosFalhados;
    int passosContados = 0;
    for (int k = 0; passos ? k == 0 || k <= passosContados : varrimento.proxima(); ++k) {
        QDir(pastaImagens()).removeRecursively();
        BdTeste bd;
        ServidorCentralTeste servidor;
        WebSyncClient cliente(bd.db());
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        preparar(bd, servidor);
        const QString antes = guardado(bd.caminho());
        Desfecho d;
        if (passos) {
            bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            bd.exec("PRAGMA shrink_memory");
            PassosFalhados falha(k);
            d.ok = ato(cliente, d.texto);
            if (k == 0)
                passosContados = falha.contados();
            else if (!passosFalhados.contains(falha.falhada()))
                passosFalhados << falha.falhada();
        } else {
            varrimento.falhando(bd, [&] { d.ok = ato(cliente, d.texto); });
        }
        d.pedidos = recebidos(servidor);
        d.guardado = guardado(bd.caminho());
        if (k == 0) {
            QVERIFY((passos ? passosContados : varrimento.leituras()) > 0);
            semFalha = d;
            continue;
        }
        const QByteArray caso = QByteArray::number(k) + ": " + d.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        if (d == semFalha)
            continue;
        // Failed in its last step, applying what it received: every request
        // and everything stored as with no fault (the pull brings nothing), the
        // disk named.
        if (d.pedidos == semFalha.pedidos && d.guardado == semFalha.guardado) {
            QVERIFY2(!d.ok && recusaNomeiaODisco(d.texto, bd.pasta()), caso.constData());
            continue;
        }
        // Refused: the disk named, nothing stored changed, and of what the
        // run with no fault sent, only the questions it asked first and what
        // goes again.
        QVERIFY2(!d.ok, caso.constData());
        QVERIFY2(recusaNomeiaODisco(d.texto, bd.pasta()), caso.constData());
        QVERIFY2(d.guardado == antes || (!feitoAntes.isEmpty() && d.guardado == feitoAntes), caso.constData());
        for (const QString &pedido : std::as_const(d.pedidos)) {
            const bool reenviado = std::any_of(reenviados.begin(), reenviados.end(),
                                               [&](const QString &r) { return pedido.startsWith(r); });
            QVERIFY2(pedido.startsWith(QLatin1String("GET ")) || reenviado, caso.constData());
        }
    }
    const QStringList alcancadas = passos ? passosFalhados : varrimento.falhadas();
    exigirAlcance(alcancadas, alcance);
    if (falhadas)
        *falhadas = alcancadas;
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
    QTest::addColumn<bool>("passos"); // each read statement's step fails, not the file's reads

    for (const bool passos : {false, true}) {
        const char *modo = passos ? "cada passo de leitura" : "leituras do disco";
        QTest::addRow("servidor à frente, documentos por enviar: bloqueia; %s", modo) << 45 << true << passos;
        QTest::addRow("servidor à frente, nada por enviar: envia; %s", modo) << 45 << false << passos;
        QTest::addRow("servidor atrás, documentos por enviar: envia; %s", modo) << 12 << true << passos;
    }
}

// The block and its reason stand together: the operator hears "blocked"
// only from a store that holds both. A push the server took and the store
// could not record is refused naming the disk, and goes again next run.
// Every sweep fails a read of the push's cursors.
void TesteSincronismoLeituras::execucaoComNumeracao()
{
    QFETCH(int, numeroNoServidor);
    QFETCH(bool, documentosPorEnviar);
    QFETCH(bool, passos);
    QStringList falhadas;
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
        {QStringLiteral("SELECT chave, valor FROM config WHERE chave IN")}, passos,
        {QStringLiteral("POST /api/sync/push.php ")}, &falhadas);
    if (QTest::currentTestFailed() || (!passos && !CacheDoTerminal::umaPagina()))
        return;
    // With one page in the cache the sweep reaches the reads inside the
    // writes it exists for: the block's, or the record of what was sent;
    // failing the steps, the count of what waits and the rows sent read again.
    const bool bloqueia = numeroNoServidor > 41 && documentosPorEnviar;
    const QRegularExpression alvo(passos ? (bloqueia ? QStringLiteral("COUNT.*FROM docs") : QStringLiteral("FROM familias WHERE id"))
                                         : (bloqueia ? QStringLiteral("INSERT INTO config .*'sync_bloqueado'")
                                                     : QStringLiteral("UPDATE familias SET sync_pendente = 0")));
    QVERIFY2(!falhadas.filter(alvo).isEmpty(), qPrintable(falhadas.join(QLatin1Char('\n'))));
}

// The file's reads, and each read statement's step.
void TesteSincronismoLeituras::terminalBloqueado_data()
{
    QTest::addColumn<bool>("passos");
    QTest::newRow("leituras do disco") << false;
    QTest::newRow("cada passo de leitura") << true;
}

// A terminal blocked by a numbering conflict receives the catalogue and
// sends nothing; its answer names the conflict. A reason that could not be
// read is told as the disk's failure, never as a restore's block.
void TesteSincronismoLeituras::terminalBloqueado()
{
    QFETCH(bool, passos);
    QStringList falhadas;
    cadaLeitura(
        [](BdTeste &bd, ServidorCentralTeste &servidor) {
            bd.db()->configSet("sync_bloqueado", "1");
            bd.db()->configSet("sync_bloqueado_motivo", "numeracao");
            bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
            servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}});
            servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}});
        },
        [](WebSyncClient &cliente, QString &texto) { return cliente.sincronizarAgora(texto); }, {QString()}, passos,
        {}, &falhadas);
    // With one page in the cache the sweep reaches the reason's own read.
    if (!QTest::currentTestFailed() && !passos && CacheDoTerminal::umaPagina())
        QVERIFY2(!falhadas.filter(QStringLiteral("'sync_bloqueado_motivo'")).isEmpty(),
                 qPrintable(falhadas.join(QLatin1Char('\n'))));
}

void TesteSincronismoLeituras::configuracaoRecebida_data()
{
    terminalBloqueado_data();
}

// The pull brings the store's fiscal module and slogan to a terminal with no
// sale: a count of sales that could not be read never freezes the module
// while the rest is stored and the run told as done. A read the disk refused
// inside the pull's transaction stops the whole transaction; a read statement
// that fails at its step, as one answered from the cache would, does not.
void TesteSincronismoLeituras::configuracaoRecebida()
{
    QFETCH(bool, passos);
    cadaLeitura(
        [](BdTeste &bd, ServidorCentralTeste &servidor) {
            bd.db()->configSet("fiscal_modulo", "PT");
            bd.db()->configSet("loja_slogan", "Antigo");
            const QJsonArray config{QJsonObject{{"chave", "fiscal_modulo"}, {"valor", "NL"}},
                                    QJsonObject{{"chave", "loja_slogan"}, {"valor", "Novo"}}};
            servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}, {"config", config}});
        },
        [](WebSyncClient &cliente, QString &texto) { return cliente.receberCatalogo(texto); },
        {QStringLiteral("FROM docs")}, passos);
}

void TesteSincronismoLeituras::imagensLocaisPorEnviar_data()
{
    terminalBloqueado_data();
}

// An item's and a family's images wait in the folder under local names: the
// run uploads both and records the server's names. Rows that could not be
// read are never "no image waiting" with the run told as done.
void TesteSincronismoLeituras::imagensLocaisPorEnviar()
{
    QFETCH(bool, passos);
    const QString doArtigo = QStringLiteral("local_0123456789abcdef0123456789abcdef.png");
    const QString daFamilia = QStringLiteral("local_fedcba9876543210fedcba9876543210.png");
    const auto preparar = [&](BdTeste &bd, ServidorCentralTeste &servidor) {
            QDir().mkpath(pastaImagens());
            for (const auto &[nome, cor] : {std::pair{doArtigo, Qt::red}, std::pair{daFamilia, Qt::blue}}) {
                QFile f(pastaImagens() + QLatin1Char('/') + nome);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pngDeTeste(cor)) > 0);
            }
            bd.exec("INSERT INTO artigos (designacao, img, sync_pendente) VALUES ('Café', ?, 0)", {doArtigo});
            bd.exec("INSERT INTO familias (nome, uid, img, sync_pendente) VALUES ('Bebidas', 'f1', ?, 0)", {daFamilia});
            servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}});
            servidor.responderJson("GET", "/api/sync/verificar_numeracao.php", {{"ok", true}});
            servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", true}, {"ficheiro", "srv_1.png"}});
            servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", true}, {"ficheiro", "srv_2.png"}});
            servidor.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
            servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}});
    };
    // The uploads recorded stand on their own: the rows then name the
    // server's images and wait to be sent.
    QString imagensRegistadas;
    {
        QDir(pastaImagens()).removeRecursively();
        BdTeste bd;
        ServidorCentralTeste servidor;
        WebSyncClient cliente(bd.db());
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        preparar(bd, servidor);
        QString erro;
        QVERIFY2(cliente.enviarImagensLocaisPendentes(erro) && erro.isEmpty(), qPrintable(erro));
        imagensRegistadas = guardado(bd.caminho());
        QVERIFY(imagensRegistadas.contains(QLatin1String("Bebidas:1:srv_2.png")));
    }
    // The sweep reaches both lists of waiting images, and with one page in
    // the cache the reads inside the writes that record the server's names.
    const QStringList alcance =
        passos ? QStringList{QStringLiteral("FROM artigos WHERE img LIKE 'local"),
                             QStringLiteral("FROM familias WHERE img LIKE 'local")}
        : CacheDoTerminal::umaPagina() ? QStringList{QStringLiteral("UPDATE artigos SET img"),
                                                     QStringLiteral("UPDATE familias SET img")}
                                       : QStringList{QString()};
    cadaLeitura(
        preparar,
        [](WebSyncClient &cliente, QString &texto) {
            QObject::connect(&cliente, &WebSyncClient::sincronizacaoConcluida, &cliente,
                             [&texto](bool, const QString &mensagem) { texto = mensagem; });
            QString erro;
            return cliente.sincronizarAgora(erro);
        },
        alcance, passos,
        {QStringLiteral("POST /api/sync/upload_imagem.php "), QStringLiteral("POST /api/sync/push.php ")}, nullptr,
        imagensRegistadas);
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

void TesteSincronismoLeituras::paginaDoBloqueio_data()
{
    QTest::addColumn<QString>("motivo"); // empty: not blocked

    QTest::newRow("bloqueado por numeração") << "numeracao";
    QTest::newRow("bloqueado após reposição") << "backup";
    QTest::newRow("não bloqueado") << "";
}

// The sync page opened by a super user, each read statement's step failing
// in turn: a block that could not be read never hides the Unblock button nor
// offers "Sync now" as on an unblocked store. A page that differs from the
// one with no fault names the disk.
void TesteSincronismoLeituras::paginaDoBloqueio()
{
    using PainelTeste::filho;
    QFETCH(QString, motivo);
    const bool bloqueado = !motivo.isEmpty();
    QString semFalha;
    QStringList falhadas;
    int passos = 0;
    for (int k = 0; k == 0 || k <= passos; ++k) {
        BdTeste bd;
        if (bloqueado) {
            bd.db()->configSet("sync_bloqueado", "1");
            bd.db()->configSet("sync_bloqueado_motivo", motivo);
        }
        WebSyncClient cliente(bd.db());
        cliente.configurar(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("k"), 3);
        GestaoWidget janela(bd.db());
        janela.setSyncClient(&cliente);
        janela.atualizarPermissoes(PaginasGestao::GERENTE);
        GuiaoDialogos guiao;
        {
            PassosFalhados falha(k);
            PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
            if (k == 0)
                passos = falha.contados();
            else
                falhadas << falha.falhada();
        }
        auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
        auto *agora = filho<QPushButton>(janela, "btnSyncAgora");
        auto *aviso = filho<QLabel>(janela, "lblSyncBloqueado");
        QVERIFY(desbloquear && agora && aviso);
        const QString pagina = QStringLiteral("desbloquear %1/%2, agora %3, estado «%4», aviso «%5»")
                                   .arg(!desbloquear->isHidden())
                                   .arg(desbloquear->isEnabled())
                                   .arg(agora->isEnabled())
                                   .arg(PainelTeste::textoDe(janela, "lblSyncEstado"),
                                        aviso->isHidden() ? QString() : aviso->text());
        const QString caixas = GuiaoDialogos::descrever(guiao.registos());
        const QByteArray caso = (QString::number(k) + ": " + pagina + "\n" + caixas + "\n  without fault: " + semFalha).toUtf8();
        if (k == 0) {
            QVERIFY(passos > 0);
            QCOMPARE(guiao.quantos(), 0);
            QVERIFY2(!desbloquear->isHidden() == bloqueado && desbloquear->isEnabled() == bloqueado
                         && agora->isEnabled() == !bloqueado,
                     caso.constData());
            semFalha = pagina;
            continue;
        }
        if (bloqueado) {
            QVERIFY2(!desbloquear->isHidden() && desbloquear->isEnabled(), caso.constData());
            QVERIFY2(!agora->isEnabled(), caso.constData());
        }
        if (pagina == semFalha)
            continue;
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        const bool naPagina = !aviso->isHidden() && PainelTeste::textoDe(janela, "lblSyncBloqueado").startsWith(disco);
        const bool numaCaixa = std::any_of(guiao.registos().cbegin(), guiao.registos().cend(),
                                           [&](const GuiaoDialogos::Registo &r) { return r.texto.startsWith(disco); });
        QVERIFY2(naPagina || numaCaixa, caso.constData());
    }
    // The sweep reached the block's reads, and its reason's on a blocked store.
    QVERIFY2(!falhadas.filter(QStringLiteral("'sync_bloqueado'")).isEmpty(), qPrintable(falhadas.join('\n')));
    if (bloqueado)
        QVERIFY2(!falhadas.filter(QStringLiteral("'sync_bloqueado_motivo'")).isEmpty(), qPrintable(falhadas.join('\n')));
}

// The client linked to store 3 reads the link the store holds (store 5 on
// another server), each read statement's step failing in turn: a link that
// could not be read leaves the client on store 3, never store 0 or unlinked,
// and says the disk.
void TesteSincronismoLeituras::ligacaoLidaDaLoja()
{
    int passos = 0;
    QStringList falhadas;
    for (int k = 0; k == 0 || k <= passos; ++k) {
        BdTeste bd;
        ServidorCentralTeste antigo;
        ServidorCentralTeste novo;
        bd.db()->configSet("sync_servidor_url", novo.url());
        bd.db()->configSet("sync_api_key", "k5");
        bd.db()->configSet("sync_loja_id", "5");
        WebSyncClient cliente(bd.db());
        cliente.configurar(antigo.url(), QStringLiteral("k3"), 3);
        QString erro;
        bool lida = false;
        {
            PassosFalhados falha(k);
            lida = cliente.carregarConfigDaBd(erro);
            if (k == 0)
                passos = falha.contados();
            else
                falhadas << falha.falhada();
        }
        QString ignorado;
        cliente.receberCatalogo(ignorado);
        const QStringList pedidos = antigo.rotasPedidas() + novo.rotasPedidas();
        const QByteArray caso = QByteArray::number(k) + ": " + QByteArray::number(lida) + ' ' + erro.toUtf8() + " | "
                                + pedidos.join(QLatin1Char(' ')).toUtf8();
        QVERIFY2(k > 0 || (lida && passos > 0), caso.constData());
        if (lida) {
            QVERIFY2(novo.rotasPedidas() == QStringList{"GET /api/sync/pull.php?loja_id=5"}, caso.constData());
            QVERIFY2(antigo.rotasPedidas().isEmpty(), caso.constData());
        } else {
            QVERIFY2(erro.startsWith(inicioDaFalhaDoDisco(bd.pasta())), caso.constData());
            QVERIFY2(antigo.rotasPedidas() == QStringList{"GET /api/sync/pull.php?loja_id=3"}, caso.constData());
            QVERIFY2(novo.rotasPedidas().isEmpty(), caso.constData());
        }
    }
    // The sweep reached each of the link's three reads.
    for (const char *chave : {"'sync_servidor_url'", "'sync_api_key'", "'sync_loja_id'"})
        QVERIFY2(!falhadas.filter(QLatin1String(chave)).isEmpty(), qPrintable(falhadas.join('\n')));
}

QTEST_MAIN_EM_PARTES(TesteSincronismoLeituras)
#include "tst_SincronismoLeituras.moc"
