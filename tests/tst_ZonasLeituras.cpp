#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"
#include "ZonasTeste.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// The zones and tables pages read from a disk that fails one read at a time
// (EIO), as SQLite's own I/O-error tests do: a new zone or table and the
// edit of one are tapped once per read they make, that one failing. Each
// tap either ends exactly as with no fault (the same change sent to the
// server, the same boxes, the same store), or is refused with a box that
// says the record was not saved and names the disk, nothing sent and
// nothing stored changed.
class TesteZonasLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void caixaDoDiscoNoEcra_data();
    void caixaDoDiscoNoEcra();
};

namespace {
const QByteArray ZONAS_MESAS = ZonasTeste::ZONAS_MESAS;

// What an act could change in the store, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(id || ':' || nome || ':' || ordem || ':' || ativo, ';') "
                              "FROM zonas) || '|' || (SELECT group_concat(id || ':' || nome || ':' || "
                              "ifnull(zona_id, '-') || ':' || ordem, ';') FROM mesas)")
        .toString();
}

// The store of a row's sweep: for the tables' form, zones on pages of their
// own after Bar, so that the form reads its zone list past the page the list
// of tables read.
QString sementeDe(const QString &pagina)
{
    if (pagina != QLatin1String("paginaMesas"))
        return ZonasTeste::semente();
    return BdTeste::semente(QStringLiteral("zonasEmPaginas"), [](BdTeste &bd) {
        ZonasTeste::loja(bd);
        bd.exec("INSERT INTO zonas (nome, ordem, ativo) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                "WHERE i < 40) SELECT 'Zona ' || i || ' ' || hex(zeroblob(100)), 10 + i, 1 FROM n");
    });
}

// One window for a whole sweep, as a terminal's serves act after act: each
// run puts a fresh copy of the store under it.
struct Montagem : ZonasTeste {
    explicit Montagem(const QString &semente = ZonasTeste::semente())
        : ZonasTeste(true, semente)
        , m_semente(semente)
    {
        servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 40}});
        // The pull brings nothing new: what a tap stores is the same in every run.
        servidor.responderJson("GET", ZonasTeste::PULL, {{"ok", true}});
        janela.resize(1024, 768);
        janela.show();
    }

    void deNovo()
    {
        QVERIFY(bd.reporDe(m_semente));
        servidor.limparPedidos();
        janela.atualizarTudo();
        guiao.limpar();
    }

private:
    QString m_semente;
};

// The form as the manager fills it: the name, when given, and for a table
// its zone.
GuiaoDialogos::Acao formulario(const QString &nome, const QString &zona)
{
    return [nome, zona](QDialog &d) {
        if (!nome.isEmpty()) {
            auto *campo = d.findChild<QLineEdit *>("campoNome");
            if (!campo)
                return int(QDialog::Rejected);
            campo->setText(nome);
        }
        if (!zona.isEmpty()) {
            auto *campo = d.findChild<QComboBox *>("campoZona");
            if (!campo || campo->findText(zona) < 0)
                return int(QDialog::Rejected);
            campo->setCurrentIndex(campo->findText(zona));
        }
        return int(QDialog::Accepted);
    };
}

// What one tap left.
struct Desfecho {
    QStringList pedidos;
    QStringList caixas;
    QString guardado;

    bool operator==(const Desfecho &o) const
    {
        return pedidos == o.pedidos && caixas == o.caixas && guardado == o.guardado;
    }
    QByteArray descrito() const
    {
        return (pedidos.join(QLatin1Char(' ')) + QStringLiteral(" | ") + caixas.join(QLatin1Char(';'))
                + QStringLiteral(" | ") + guardado)
            .toUtf8();
    }
};

QStringList recebidos(const ServidorCentralTeste &servidor)
{
    QStringList r;
    for (const PedidoRecebido &p : servidor.pedidos())
        r << QString::fromUtf8(p.metodo + ' ' + p.caminho + ' ' + p.corpo);
    return r;
}

QStringList caixas(const GuiaoDialogos &guiao)
{
    QStringList r;
    for (const GuiaoDialogos::Registo &registo : guiao.registos()) {
        if (!registo.texto.isEmpty()) // a message box, not the form
            r << registo.titulo + QStringLiteral(": ") + registo.texto;
    }
    return r;
}

// Every box leads with what became of the change (the key `desfecho`), then
// names the disk.
bool nomeiaODisco(const QStringList &caixas, const QString &desfecho, const QString &pasta)
{
    const QString inicio = t(desfecho, {{"erro", "\x01"}}).section('\x01', 0, 0) + inicioDaFalhaDoDisco(pasta);
    for (const QString &caixa : caixas) {
        if (!caixa.section(QStringLiteral(": "), 1).startsWith(inicio))
            return false;
    }
    return !caixas.isEmpty();
}
} // namespace

void TesteZonasLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteZonasLeituras::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteZonasLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("linha"); // empty: the page's "new" button
    QTest::addColumn<QString>("nome");  // typed in the form
    QTest::addColumn<QString>("zona");  // chosen in the table's form
    QTest::addColumn<QString>("registo"); // "zona" or "mesa": what its boxes name
    QTest::addColumn<QString>("alcance"); // the statements whose reads the sweep must fail, split by "|"

    // The zones' list and the store's details, read again after the pull.
    const QString zonas = "FROM zonas z ORDER BY z.ordem|SELECT chave, valor FROM config WHERE chave IN ('fiscal_modulo'";
    QTest::newRow("nova zona") << "paginaZonas" << "" << "Terraço" << "" << "zona" << zonas;
    QTest::newRow("editar zona") << "paginaZonas" << "Bar" << "Bar Novo" << "" << "zona" << zonas;
    // The tables' list, the form's zone list and the store's details.
    const QString mesas = "FROM mesas m LEFT JOIN zonas|FROM zonas z ORDER BY z.ordem"
                          "|SELECT chave, valor FROM config WHERE chave IN ('fiscal_modulo'";
    QTest::newRow("nova mesa") << "paginaMesas" << "" << "" << "Bar" << "mesa" << mesas;
    QTest::newRow("editar mesa") << "paginaMesas" << "Sala 2" << "" << "Bar" << "mesa" << mesas;
}

void TesteZonasLeituras::cadaLeituraFalhada()
{
    QFETCH(QString, pagina);
    QFETCH(QString, linha);
    QFETCH(QString, nome);
    QFETCH(QString, zona);
    QFETCH(QString, registo);
    QFETCH(QString, alcance);
    const QString recusada = "gestao." + registo + "_nao_guardada";
    const QString semCatalogo = "gestao." + registo + "_guardada_sem_catalogo";
    Desfecho semFalha;
    VarrimentoDeLeituras varrimento;
    Montagem m(sementeDe(pagina));
    while (varrimento.proxima()) {
        m.deNovo();
        QVERIFY(!QTest::currentTestFailed());
        PaginasGestao::mostrarAba(m.pagina(pagina));
        if (!linha.isEmpty())
            PaginasGestao::tocarLinha(m.pagina(pagina), linha);
        const QString antes = guardado(m.bd.caminho());
        m.guiao.seguinte(formulario(nome, zona));
        varrimento.falhando(m.bd, [&] {
            PaginasGestao::tocarBotao(m.pagina(pagina), linha.isEmpty() ? QStringLiteral("btnNovo")
                                                                        : QStringLiteral("btnEditar"));
        });
        QVERIFY(!QTest::currentTestFailed());
        Desfecho d{recebidos(m.servidor), caixas(m.guiao), guardado(m.bd.caminho())};
        if (varrimento.semFalha()) {
            QVERIFY(varrimento.leituras() > 0);
            const QByteArray descrito = d.descrito();
            QVERIFY2(d.pedidos.size() == 2 && d.pedidos.first().startsWith("POST " + ZONAS_MESAS), descrito.constData());
            QVERIFY2(d.caixas.isEmpty(), descrito.constData());
            semFalha = d;
            continue;
        }
        const QByteArray caso = QByteArray::number(varrimento.falharNo()) + ": " + d.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        if (d == semFalha)
            continue;
        // The change went to the server as with no fault and the pull that
        // follows failed: the same requests, the same store, the disk named.
        if (d.pedidos == semFalha.pedidos) {
            QVERIFY2(d.guardado == semFalha.guardado && nomeiaODisco(d.caixas, semCatalogo, m.bd.pasta()),
                     caso.constData());
            continue;
        }
        QVERIFY2(d.pedidos.isEmpty(), caso.constData());
        QVERIFY2(d.guardado == antes, caso.constData());
        QVERIFY2(nomeiaODisco(d.caixas, recusada, m.bd.pasta()), caso.constData());
    }
    exigirAlcance(varrimento.falhadas(), alcance.split(QLatin1Char('|')));
}

void TesteZonasLeituras::caixaDoDiscoNoEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");

    QTest::newRow("1024x768 en") << QSize(1024, 768) << "en";
    QTest::newRow("1024x768 nl") << QSize(1024, 768) << "nl";
}

// The box of a new zone whose list failed, on a store in a folder with a
// long path, as a shop sees it.
void TesteZonasLeituras::caixaDoDiscoNoEcra()
{
    INICIAR_CAPTURA();
    const QString nome = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(
        QStringLiteral("dados-da-loja-velmorante-restaurante-esplanada-do-rio-terminal-da-sala-principal-posto-1"));
    Montagem m;
    QCoreApplication::setApplicationName(nome);
    I18n::definirIdiomaGlobal(m.bd.db(), lingua);
    m.janela.retraduzir();
    // Under the main window's style sheet, as the program shows it.
    QWidget moldura;
    m.janela.setParent(&moldura);
    PaginasGestao::mostrarNoEcra(moldura, m.janela, tamanho);
    PaginasGestao::mostrarAba(m.pagina("paginaZonas"));
    m.bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    m.bd.exec("PRAGMA shrink_memory");
    bool capturada = false;
    m.guiao.seguinte([&](QDialog &d) {
        PainelTeste::capturar(d, QStringLiteral("zonas_disco_%1").arg(PainelTeste::sufixoDeCaptura(tamanho, lingua)));
        capturada = true;
        return int(QDialog::Accepted);
    });
    {
        LeiturasEmSequencia falha(m.bd.pasta(), 1, true);
        PaginasGestao::tocarBotao(m.pagina("paginaZonas"), "btnNovo");
    }
    m.janela.setParent(nullptr); // the window belongs to the fixture
    QVERIFY(capturada);
    QVERIFY(nomeiaODisco(caixas(m.guiao), "gestao.zona_nao_guardada", m.bd.pasta()));
}

QTEST_MAIN(TesteZonasLeituras)
#include "tst_ZonasLeituras.moc"
