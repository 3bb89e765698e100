#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "DispositivosFalsos.h"
#include "EnumeradorDispositivos.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

// The sections, printers and scales pages read from a disk that fails one
// read at a time (EIO), as SQLite's own I/O-error tests do: a new record and
// the edit of one are tapped once per read they make, that one failing. Each
// tap either ends exactly as with no fault (the same dialogs, the same rows
// stored), or is refused with one box naming the disk and nothing stored
// changed: never a record saved with order 1 or without its printer, never
// an edit that silently does nothing. Once the disk answers, the same tap
// ends as with no fault.
class TestePerifericosLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void botaoDaLinhaComODiscoEmFalha_data();
    void botaoDaLinhaComODiscoEmFalha();
};

namespace {
const int FORNO = 40;

// Printers Bar (order 2), Cozinha (order 5), many with long names, so that
// the printers take several pages, and Forno, last; the section Grelha
// prints on Forno, Bar on Bar, the highest section order 4; one scale, order
// 3. A section's list reads only its printers' pages: the printer choice
// reads the others.
void loja(BdTeste &bd)
{
    for (const char *tabela : {"seccoes", "impressoras", "balancas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo, por_defeito) VALUES "
            "(1, 'Bar', 'fisica', '', 2, 1, 0), (2, 'Cozinha', 'fisica', '', 5, 1, 1)");
    for (int i = 3; i < FORNO; ++i)
        bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (?, ?, 'ecra', '', 7, 1)",
                {i, QStringLiteral("Impressora %1 ").arg(i) + QStringLiteral("da sala do fundo ").repeated(12)});
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (?, 'Forno', 'fisica', '', 9, 1)",
            {FORNO});
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ordem, ativo) VALUES "
            "(1, 'Grelha', ?, 1, 1), (2, 'Bar', 1, 4, 1)", {FORNO});
    bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, modelo, ordem, ativo) VALUES "
            "(1, 'Talho', 'rede', '', 'dolar', 'ASEP', 3, 1)");
    for (const char *tabela : {"seccoes", "impressoras", "balancas"})
        bd.exec(QStringLiteral("UPDATE %1 SET sync_pendente = 0").arg(QLatin1String(tabela)));
}

// What the pages could change, read on a connection of its own (a new
// row's uid, drawn at random, aside).
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(
               caminho,
               "SELECT (SELECT group_concat(e, ';') FROM (SELECT id || ':' || nome || ':' || "
               "ifnull(impressora_id, '-') || ':' || ordem || ':' || ativo || ':' || sync_pendente AS e FROM seccoes "
               "ORDER BY id)) || '|' || (SELECT group_concat(e, ';') FROM (SELECT id || ':' || nome || ':' || tipo || "
               "':' || ifnull(destino, '-') || ':' || ordem || ':' || ativo || ':' || por_defeito || ':' || "
               "sync_pendente AS e FROM impressoras ORDER BY id)) || '|' || (SELECT group_concat(e, ';') FROM (SELECT "
               "id || ':' || nome || ':' || tipo || ':' || ifnull(destino, '-') || ':' || protocolo || ':' || "
               "ifnull(modelo, '-') || ':' || ordem || ':' || ativo || ':' || sync_pendente AS e FROM balancas "
               "ORDER BY id))")
        .toString();
}

// One window for a whole sweep, as a terminal's serves act after act: each
// run puts a fresh copy of the store under it.
struct Montagem {
    const QString semente = BdTeste::semente(QStringLiteral("perifericos"), loja);
    BdTeste bd{semente};
    GestaoWidget janela{bd.db()};
    GuiaoDialogos guiao;

    Montagem()
    {
        janela.resize(1024, 768);
        janela.show();
        PaginasGestao::abrirConfiguracoes(janela);
        janela.atualizarTudo();
        guiao.limpar();
    }

    QWidget *pagina(const QString &nome) { return janela.findChild<QWidget *>(nome); }

    void deNovo()
    {
        QVERIFY(bd.reporDe(semente));
        janela.atualizarTudo();
        guiao.limpar();
    }
};

// The form as the manager fills it: the name, when given, and a section's
// printer, when given; an edit is otherwise saved as it opened.
GuiaoDialogos::Acao formulario(const QString &nome, const QString &impressora)
{
    return [nome, impressora](QDialog &d) {
        if (!nome.isEmpty()) {
            const QList<QLineEdit *> campos = d.findChildren<QLineEdit *>();
            if (campos.isEmpty())
                return int(QDialog::Rejected);
            campos.first()->setText(nome);
        }
        if (!impressora.isEmpty()) {
            auto *lista = d.findChild<QComboBox *>();
            if (!lista || lista->findText(impressora) < 0)
                return int(QDialog::Rejected);
            lista->setCurrentIndex(lista->findText(impressora));
        }
        return int(QDialog::Accepted);
    };
}

// What one tap left: the dialogs it opened (class, title, text) and the store.
struct Desfecho {
    QStringList dialogos;
    QString guardado;

    bool operator==(const Desfecho &o) const { return dialogos == o.dialogos && guardado == o.guardado; }
    QByteArray descrito() const { return (dialogos.join(QStringLiteral(" / ")) + QStringLiteral(" | ") + guardado).toUtf8(); }
};

Desfecho desfecho(Montagem &m)
{
    Desfecho d;
    for (const GuiaoDialogos::Registo &r : m.guiao.registos())
        d.dialogos << r.classe + QStringLiteral(": ") + r.titulo + QStringLiteral(": ") + r.texto;
    d.guardado = guardado(m.bd.caminho());
    m.guiao.limpar();
    return d;
}
} // namespace

void TestePerifericosLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TestePerifericosLeituras::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
    EnumeradorDispositivos::fixar({}, {});
}

void TestePerifericosLeituras::cleanup()
{
    EnumeradorDispositivos::repor();
}

void TestePerifericosLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("linha");      // empty: the page's "new" button
    QTest::addColumn<QString>("nome");       // typed in the form
    QTest::addColumn<QString>("impressora"); // chosen in a section's form
    QTest::addColumn<QString>("gravado");    // the row the tap stores with no fault
    QTest::addColumn<QString>("recusa");     // what its refusal box says first
    QTest::addColumn<QString>("alcance");    // the statements whose reads the sweep must fail, split by "|"
    QTest::addColumn<QString>("escrita");    // and with a cache of one page, the write's

    const QString seccao = "gestao.seccao_nao_guardada";
    const QString impressora = "gestao.impressora_nao_guardada";
    const QString balanca = "gestao.balanca_nao_guardada";
    QTest::newRow("nova secção") << "paginaSeccoes" << "" << "Pastelaria" << "Forno" << "3:Pastelaria:40:5:1:1" << seccao
        << "FROM seccoes s LEFT JOIN impressoras|FROM impressoras ORDER BY ordem, nome|INSERT INTO seccoes (" << "INSERT INTO seccoes (";
    QTest::newRow("editar secção") << "paginaSeccoes" << "Grelha" << "" << "" << "1:Grelha:40:1:1:1" << seccao
        << "FROM seccoes s LEFT JOIN impressoras|FROM impressoras ORDER BY ordem, nome" << "UPDATE seccoes SET nome";
    QTest::newRow("nova impressora") << "paginaImpressoras" << "" << "Sala" << "" << "41:Sala:fisica::0:1:0:1" << impressora
        << "FROM impressoras ORDER BY ordem, nome|INSERT INTO impressoras (" << "INSERT INTO impressoras (";
    QTest::newRow("editar impressora") << "paginaImpressoras" << "Cozinha" << "" << "" << "2:Cozinha:fisica::5:1:1:1"
        << impressora << "FROM impressoras ORDER BY ordem, nome" << "UPDATE impressoras SET nome";
    QTest::newRow("nova balança") << "paginaBalancas" << "" << "Peixe" << "" << "2:Peixe:rede::generico::4:1:1" << balanca
        << "FROM balancas ORDER BY ordem, nome|INSERT INTO balancas (" << "INSERT INTO balancas (";
    QTest::newRow("editar balança") << "paginaBalancas" << "Talho" << "" << "" << "1:Talho:rede::dolar:ASEP:3:1:1" << balanca
        << "FROM balancas ORDER BY ordem, nome" << "UPDATE balancas SET nome";
}

void TestePerifericosLeituras::cadaLeituraFalhada()
{
    QFETCH(QString, pagina);
    QFETCH(QString, linha);
    QFETCH(QString, nome);
    QFETCH(QString, impressora);
    QFETCH(QString, gravado);
    QFETCH(QString, recusa);
    QFETCH(QString, alcance);
    QFETCH(QString, escrita);
    const QString botao = linha.isEmpty() ? QStringLiteral("btnNovo") : QStringLiteral("btnEditar");
    Desfecho semFalha;
    VarrimentoDeLeituras varrimento;
    int recusas = 0;
    Montagem m;
    while (varrimento.proxima()) {
        m.deNovo();
        QVERIFY(!QTest::currentTestFailed());
        PaginasGestao::mostrarAba(m.pagina(pagina));
        if (!linha.isEmpty())
            PaginasGestao::tocarLinha(m.pagina(pagina), linha);
        const QString antes = guardado(m.bd.caminho());
        m.guiao.seguinte(formulario(nome, impressora));
        varrimento.falhando(m.bd, [&] { PaginasGestao::tocarBotao(m.pagina(pagina), botao); });
        QVERIFY(!QTest::currentTestFailed());
        const Desfecho d = desfecho(m);
        if (varrimento.semFalha()) {
            QVERIFY(varrimento.leituras() > 0);
            QVERIFY2(d.dialogos.size() == 1 && !d.dialogos.first().startsWith("QMessageBox"), d.descrito().constData());
            QVERIFY2(d.guardado.split(QRegularExpression("[;|]")).contains(gravado), d.descrito().constData());
            semFalha = d;
            continue;
        }
        const QByteArray caso = QByteArray::number(varrimento.falharNo()) + " of "
                                + QByteArray::number(varrimento.leituras()) + ": " + d.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        if (d == semFalha)
            continue;
        // Refused: the form, if it opened, saved nothing; one box says so and
        // names the disk.
        QStringList caixas;
        QStringList outros;
        for (const QString &dialogo : d.dialogos)
            (dialogo.startsWith("QMessageBox") ? caixas : outros) << dialogo;
        const QString inicio = t(recusa, {{"erro", "\x01"}}).section('\x01', 0, 0) + inicioDaFalhaDoDisco(m.bd.pasta());
        QVERIFY2(caixas.size() == 1 && caixas.first().section(QStringLiteral(": "), 2).startsWith(inicio),
                 caso.constData());
        QVERIFY2(outros.isEmpty() || outros == semFalha.dialogos, caso.constData());
        QVERIFY2(d.guardado == antes, caso.constData());
        ++recusas;
        // The disk answers again: the same tap ends as with no fault.
        m.guiao.seguinte(formulario(nome, impressora));
        PaginasGestao::tocarBotao(m.pagina(pagina), botao);
        const Desfecho depois = desfecho(m);
        QVERIFY2(depois == semFalha, ("after " + caso + "\n  again: " + depois.descrito()).constData());
    }
    QVERIFY(recusas > 0);
    exigirAlcance(varrimento.falhadas(), alcance.split(QLatin1Char('|'))
                                             + (CacheDoTerminal::umaPagina() ? QStringList{escrita} : QStringList()));
}

void TestePerifericosLeituras::botaoDaLinhaComODiscoEmFalha_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<int>("coluna");
    QTest::newRow("testar impressora") << "paginaImpressoras" << "impressoras" << 5;
    QTest::newRow("ler peso") << "paginaBalancas" << "balancas" << 6;
}

// A row's Test or Read button whose list could not be read says the disk,
// never that its record is gone.
void TestePerifericosLeituras::botaoDaLinhaComODiscoEmFalha()
{
    QFETCH(QString, pagina);
    QFETCH(QString, tabela);
    QFETCH(int, coluna);
    ImpressoraTcpFalsa impressora;
    BalancaTcpFalsa balanca({});
    Montagem m;
    m.bd.exec(QStringLiteral("UPDATE %1 SET destino = ? WHERE id = 1").arg(tabela),
              {tabela == "impressoras" ? impressora.destino() : balanca.destino()});
    m.janela.atualizarTudo();
    PaginasGestao::mostrarAba(m.pagina(pagina));
    auto *lista = m.pagina(pagina)->findChild<QTableWidget *>();
    QVERIFY(lista);
    QWidget *celula = lista->cellWidget(0, coluna);
    auto *botao = qobject_cast<QPushButton *>(celula);
    if (!botao && celula)
        botao = celula->findChild<QPushButton *>();
    QVERIFY(botao);
    QVERIFY(botao->isVisible());
    m.bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    m.bd.exec("PRAGMA shrink_memory");
    {
        LeiturasEmSequencia falha(m.bd.pasta(), 1, true);
        QTest::mouseClick(botao, Qt::LeftButton);
        QVERIFY(falha.recusadas() > 0);
    }
    const Desfecho d = desfecho(m);
    QVERIFY2(d.dialogos.size() == 1 && d.dialogos.first().contains(inicioDaFalhaDoDisco(m.bd.pasta())),
             d.descrito().constData());
}

QTEST_MAIN(TestePerifericosLeituras)
#include "tst_PerifericosLeituras.moc"
