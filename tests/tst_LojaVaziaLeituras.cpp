#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <optional>

// A terminal linked by touch to a store empty on the server sends it its
// profile and its zones and tables, read from a disk that fails one read at a
// time (EIO), as SQLite's own I/O-error tests do. Each run either ends exactly
// as with no fault, or a box names the disk and what could not be read is not
// sent, not even in part.
class TesteLojaVaziaLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void ligacaoALojaVazia();

private:
    std::unique_ptr<InstalacaoTeste> instalacao;
};

namespace {
const QByteArray PING = "/api/sync/ping.php";
const QByteArray PERFIL = "/api/sync/enviar_perfil_loja.php";
const QByteArray ZONAS_MESAS = "/api/sync/zonas_mesas.php";

// An empty store: no documents, no zones, no tables.
void prepararLojaVazia(ServidorCentralTeste &s)
{
    s.responderJson("GET", PING,
                    {{"ok", true}, {"loja", "Café Central"}, {"docs_no_servidor", 0}, {"zonas_no_servidor", 0},
                     {"mesas_no_servidor", 0}});
    s.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
    s.responderJson("GET", "/api/sync/pull.php?loja_id=12", {{"ok", true}});
    s.responderJson("GET", "/api/sync/verificar_numeracao.php", {{"ok", true}});
    s.responderJson("POST", PERFIL, {{"ok", true}, {"aplicado", true}});
    s.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 50}});
}

QString ficheiroLoja(const QString &pasta, const QString &url)
{
    const QByteArray conteudo = QJsonDocument(QJsonObject{{"sync_servidor_url", url},
                                                          {"sync_api_key", "chave-nova-123"},
                                                          {"sync_loja_id", 12},
                                                          {"loja_nome", "Café Central"},
                                                          {"loja_nif", "555"}})
                                    .toJson();
    const QString caminho = pasta + "/loja.json";
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the store file");
    return caminho;
}

// What one link showed and sent: the boxes after the file dialog (the
// server's address, a new port each run, as "<url>"), the profile's bodies and the zones' and tables' bodies the server received.
struct Desfecho {
    QStringList caixas;
    QStringList perfis;
    QStringList zonasMesas;
    QString falhou; // the statement whose read failed

    QByteArray descrito() const
    {
        return (caixas.join(" / ") + " | " + perfis.join(' ') + " | " + zonasMesas.join(' ')).toUtf8();
    }
};

// Links a terminal with two zones, three tables and a profile to an empty
// store, by a tap on the import button; the reads of its folder fail at the
// k-th from the link's first question to the server to its first zone sent
// (or its first box). The reads that window made.
int ligar(int k, Desfecho &d, QString &pasta)
{
    BdTeste bd;
    pasta = bd.pasta();
    bd.db()->configSet("loja_nome_fiscal", "Café Central, Lda.");
    bd.db()->configSet("loja_telefone", "210 000 000");
    bd.exec("DELETE FROM mesas");
    bd.exec("DELETE FROM zonas");
    bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (3, 'Sala', 1, 1), (5, 'Esplanada', 2, 1)");
    bd.exec("INSERT INTO mesas (nome, lugares, zona_id, ordem, multi_conta) VALUES ('S1', 4, 3, 1, 1), "
            "('E1', 6, 5, 1, 0), ('Balcão', 2, NULL, 0, 0)");
    ServidorCentralTeste servidor;
    prepararLojaVazia(servidor);
    WebSyncClient cliente(bd.db());
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    PaginasGestao::abrirConfiguracoes(janela);
    janela.show();

    std::optional<LeiturasEmSequencia> falha;
    int contadas = 0;
    bool armada = false;
    const auto desarmar = [&] {
        if (falha) {
            contadas = falha->contadas();
            d.falhou = falha->instrucao();
        }
        falha.reset();
    };
    QObject::connect(&servidor, &ServidorCentralTeste::pedidoRecebido, &servidor, [&](const PedidoRecebido &p) {
        if (!armada && p.caminho == PING) {
            armada = true;
            // Out of SQLite's cache, as in a store bigger than it.
            bd.exec("PRAGMA shrink_memory");
            falha.emplace(pasta, k);
        } else if (p.caminho == ZONAS_MESAS) {
            desarmar();
        }
    });
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(ficheiroLoja(pasta, servidor.url())));
    guiao.seguinte([&](QDialog &) {
        desarmar();
        return int(QDialog::Accepted);
    });
    auto *importar = PainelTeste::filho<QPushButton>(janela, "btnImportarConfig");
    if (!importar)
        return -1;
    QTest::mouseClick(importar, Qt::LeftButton);
    desarmar();

    const QList<GuiaoDialogos::Registo> registos = guiao.registos();
    for (int i = 1; i < registos.size(); ++i)
        d.caixas << QString(registos.at(i).titulo + ": " + registos.at(i).texto).replace(servidor.url(), "<url>");
    for (const PedidoRecebido &p : servidor.pedidos()) {
        if (p.caminho == PERFIL)
            d.perfis << QString::fromUtf8(p.corpo);
        else if (p.caminho == ZONAS_MESAS)
            d.zonasMesas << QString::fromUtf8(p.corpo);
    }
    return contadas;
}
} // namespace

void TesteLojaVaziaLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteLojaVaziaLeituras::init()
{
    CacheDoTerminal::aplicar();
    instalacao = std::make_unique<InstalacaoTeste>();
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteLojaVaziaLeituras::cleanup()
{
    WebSyncClient::definirFornecedorInterfaces({});
    instalacao.reset();
}

void TesteLojaVaziaLeituras::ligacaoALojaVazia()
{
    Desfecho semFalha;
    QString pasta;
    const int leituras = ligar(0, semFalha, pasta);
    QVERIFY2(leituras > 0, "the link read nothing from the disk, or its button was not found");
    QCOMPARE(semFalha.caixas.size(), 1);
    QCOMPARE(semFalha.perfis.size(), 1);
    QVERIFY(semFalha.perfis.first().contains("Café Central, Lda."));
    QCOMPARE(semFalha.zonasMesas.size(), 5);
    const QString titulo = t("gestao.sync_titulo_msg");
    QStringList falhadas;
    for (int k = 1; k <= leituras; ++k) {
        Desfecho d;
        ligar(k, d, pasta);
        falhadas << d.falhou;
        const QByteArray caso = QByteArray::number(k) + ": " + d.descrito() + "\n  without fault: " + semFalha.descrito();
        const bool perfilInteiro = d.perfis == semFalha.perfis;
        const bool zonasInteiras = d.zonasMesas == semFalha.zonasMesas;
        if (perfilInteiro && zonasInteiras) {
            QVERIFY2(d.caixas == semFalha.caixas, caso.constData());
            continue;
        }
        // Each send whole or not made; the disk named before the link's own answer.
        QVERIFY2(perfilInteiro || d.perfis.isEmpty(), caso.constData());
        QVERIFY2(zonasInteiras || d.zonasMesas.isEmpty(), caso.constData());
        QVERIFY2(d.caixas.size() == 2, caso.constData());
        QVERIFY2(d.caixas.first().startsWith(titulo + ": " + inicioDaFalhaDoDisco(pasta)), caso.constData());
        QVERIFY2(d.caixas.last() == semFalha.caixas.last(), caso.constData());
    }
    // The profile's settings and the zones and tables.
    exigirAlcance(falhadas, {QStringLiteral("FROM config"), QStringLiteral("FROM zonas z ORDER BY"),
                             QStringLiteral("FROM mesas m LEFT JOIN zonas")});
}

QTEST_MAIN(TesteLojaVaziaLeituras)
#include "tst_LojaVaziaLeituras.moc"
