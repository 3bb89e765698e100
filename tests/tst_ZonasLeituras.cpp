#include "BdTeste.h"
#include "CopiasTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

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
    void init();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void caixaDoDiscoNoEcra_data();
    void caixaDoDiscoNoEcra();
};

namespace {
const QByteArray ZONAS_MESAS = "/api/sync/zonas_mesas.php";
const QByteArray PULL = "/api/sync/pull.php?loja_id=3";

// Zones Sala and Bar, the highest order 4; tables up to order 7.
void loja(BdTeste &bd)
{
    for (const char *tabela : {"contas_abertas", "mesas", "zonas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (1, 'Sala', 1, 1), (2, 'Bar', 4, 1)");
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem, ativo, multi_conta) VALUES "
            "(1, 'Sala 1', 4, 1, 1, 1, 0), (2, 'Sala 2', 2, 1, 2, 1, 1), (3, 'Sala 3', 6, 1, 7, 0, 0), "
            "(9, 'Balcão', 1, NULL, 5, 1, 0)");
}

// What an act could change in the store, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(id || ':' || nome || ':' || ordem || ':' || ativo, ';') "
                              "FROM zonas) || '|' || (SELECT group_concat(id || ':' || nome || ':' || "
                              "ifnull(zona_id, '-') || ':' || ordem, ';') FROM mesas)")
        .toString();
}

struct Montagem {
    BdTeste bd;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};
    GestaoWidget janela{bd.db()};
    GuiaoDialogos guiao;

    Montagem()
    {
        loja(bd);
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 40}});
        // The pull brings nothing new: what a tap stores is the same in every run.
        servidor.responderJson("GET", PULL, {{"ok", true}});
        janela.setSyncClient(&cliente);
        janela.resize(1024, 768);
        janela.show();
        PaginasGestao::abrirConfiguracoes(janela);
        janela.atualizarTudo();
        guiao.limpar();
    }

    QWidget *pagina(const QString &nome) { return janela.findChild<QWidget *>(nome); }

    // Taps the row named `nome` of the page's list.
    void tocarLinha(const QString &nomePagina, const QString &nome)
    {
        auto *tabela = pagina(nomePagina)->findChild<QTableWidget *>();
        QVERIFY(tabela);
        int linha = -1;
        for (int r = 0; r < tabela->rowCount(); ++r) {
            if (tabela->item(r, 0)->text() == nome)
                linha = r;
        }
        QVERIFY2(linha >= 0, qPrintable(nome));
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {},
                          tabela->visualRect(tabela->model()->index(linha, 0)).center());
        QCOMPARE(tabela->currentRow(), linha);
    }
    void tocarBotao(const QString &nomePagina, const QString &nome)
    {
        auto *botao = pagina(nomePagina)->findChild<QPushButton *>(nome);
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
    }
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
            if (!campo)
                return int(QDialog::Rejected);
            campo->setCurrentText(zona);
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

void TesteZonasLeituras::init()
{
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

    QTest::newRow("nova zona") << "paginaZonas" << "" << "Terraço" << "" << "zona";
    QTest::newRow("editar zona") << "paginaZonas" << "Bar" << "Bar Novo" << "" << "zona";
    QTest::newRow("nova mesa") << "paginaMesas" << "" << "" << "Bar" << "mesa";
    QTest::newRow("editar mesa") << "paginaMesas" << "Sala 2" << "" << "Bar" << "mesa";
}

void TesteZonasLeituras::cadaLeituraFalhada()
{
    QFETCH(QString, pagina);
    QFETCH(QString, linha);
    QFETCH(QString, nome);
    QFETCH(QString, zona);
    QFETCH(QString, registo);
    const QString recusada = "gestao." + registo + "_nao_guardada";
    const QString semCatalogo = "gestao." + registo + "_guardada_sem_catalogo";
    Desfecho semFalha;
    int leituras = 0;
    for (int k = 0; k == 0 || k <= leituras; ++k) {
        Montagem m;
        PaginasGestao::mostrarAba(m.pagina(pagina));
        if (!linha.isEmpty())
            m.tocarLinha(pagina, linha);
        const QString antes = guardado(m.bd.caminho());
        // Out of SQLite's cache, as in a store bigger than it.
        m.bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        m.bd.exec("PRAGMA shrink_memory");
        m.guiao.seguinte(formulario(nome, zona));
        {
            LeiturasEmSequencia falha(m.bd.pasta(), k);
            m.tocarBotao(pagina, linha.isEmpty() ? QStringLiteral("btnNovo") : QStringLiteral("btnEditar"));
            if (k == 0)
                leituras = falha.contadas();
        }
        Desfecho d{recebidos(m.servidor), caixas(m.guiao), guardado(m.bd.caminho())};
        if (k == 0) {
            QVERIFY(leituras > 0);
            const QByteArray descrito = d.descrito();
            QVERIFY2(d.pedidos.size() == 2 && d.pedidos.first().startsWith("POST " + ZONAS_MESAS), descrito.constData());
            QVERIFY2(d.caixas.isEmpty(), descrito.constData());
            semFalha = d;
            continue;
        }
        const QByteArray caso = QByteArray::number(k) + ": " + d.descrito() + "\n  without fault: " + semFalha.descrito();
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
        m.tocarBotao("paginaZonas", "btnNovo");
    }
    m.janela.setParent(nullptr); // the window belongs to the fixture
    QVERIFY(capturada);
    QVERIFY(nomeiaODisco(caixas(m.guiao), "gestao.zona_nao_guardada", m.bd.pasta()));
}

QTEST_MAIN(TesteZonasLeituras)
#include "tst_ZonasLeituras.moc"
